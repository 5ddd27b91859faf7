// Identity of the application and of the origin the page is served from.
#pragma once

#include <QString>
#include <QUrl>

namespace quillex::host {

// The page is served under this scheme and host name in every installation;
// the page compares location.hostname with the host name.
inline constexpr char kAssetScheme[] = "quillex";
inline constexpr char kAssetHost[] = "app.quillex.local";

// Names the per-user data folder that keeps the web profile (boards live in
// its IndexedDB, so the name never changes between versions).
inline constexpr char kIdentifier[] = "cn.quillex.whiteboard";
inline constexpr char kVersion[] = "2.0.30";

QString productName();
QString windowTitle();

// "quillex://app.quillex.local", the value browsers send as Origin.
QString assetOrigin();
QUrl assetUrl(const QString& path);
bool isAssetOrigin(const QUrl& url);

}  // namespace quillex::host
