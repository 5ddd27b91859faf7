// Serves the compiled-in page (resources under ":/ui") on the asset origin.
#pragma once

#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace quillex::host {

// Registers the asset scheme with the web engine. Must run before the
// QApplication exists: Chromium reads the scheme list once at start-up.
void registerAssetScheme();

// Resource path (":/ui/...") for a request path, or an empty string when the
// path names no file of the page (the caller answers "not found").
QString resourcePathForRequest(const QString& urlPath);

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace quillex::host
