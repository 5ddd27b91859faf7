/*
 * Supplies the product's names and the asset origin as text and as URLs; isAssetOrigin accepts
 * only the asset scheme and host, with no explicit port and no user info.
 */
#include "asset_origin.hpp"

namespace quillex::host {

QString productName() { return QStringLiteral("Velmoran白板"); }

QString windowTitle() { return QStringLiteral("Velmoran白板 · 高品质手写白板"); }

QString assetOrigin() { return QStringLiteral("%1://%2").arg(QLatin1String(kAssetScheme), QLatin1String(kAssetHost)); }

QUrl assetUrl(const QString& path) { return QUrl(assetOrigin() + path); }

bool isAssetOrigin(const QUrl& url) {
  return url.scheme() == QLatin1String(kAssetScheme) && url.host() == QLatin1String(kAssetHost) && url.port() == -1 &&
         url.userInfo().isEmpty();
}

}  // namespace quillex::host
