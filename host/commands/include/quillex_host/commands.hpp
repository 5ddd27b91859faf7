// The host's own commands for the page: the hardware encoder status the
// recording settings show, and the vendor's update manifest for the update
// check. The bridge calls these and hands the answers to the page as JSON.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <functional>

namespace quillex::host {

class EncoderProbe;

// Asks this platform's encoder probe and answers the record
// {available, encoders, message}. Blocks for as long as the drivers take, so
// call it off the UI thread. Never throws: problems are reported in message.
QJsonObject hardwareEncoderStatus();
QJsonObject hardwareEncoderStatus(EncoderProbe& probe);

// Called exactly once: with the parsed manifest (any JSON value) and an empty
// error, or with an undefined value and the error text shown to the user.
using ManifestCallback = std::function<void(const QJsonValue& value, const QString& error)>;

// Downloads and parses the update manifest at url over HTTPS. Asynchronous:
// runs in the event loop of the thread that owns network and calls done
// there, never before this function returns. The error texts are
// "HTTP <code>", "NETWORK <description>", "读取更新信息失败：<description>"
// and "更新信息格式错误：<description>".
void fetchUpdateManifest(QNetworkAccessManager& network, const QUrl& url, ManifestCallback done);

// The update manifest's address: the vendor's service origin, chosen when
// building (QUILLEX_UPDATE_ORIGIN) and overridden by the environment variable
// of the same name, followed by the manifest's fixed path.
QUrl updateManifestUrl();

}  // namespace quillex::host
