#include "web_page.hpp"

#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdio>

#include "address_policy.hpp"
#include "asset_origin.hpp"
#include "injected_scripts.hpp"

namespace quillex::host {

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  // The board's paper colour shows while the page loads, instead of white.
  setBackgroundColor(QColor(0xf3, 0xf2, 0xed));
  installInjectedScripts(scripts());
  // The board's own page may use the camera and microphone (camera overlay,
  // recording sound) without a browser-style prompt, as a desktop program
  // does; other origins and other features stay refused.
  connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
    const bool media =
        feature == MediaAudioCapture || feature == MediaVideoCapture || feature == MediaAudioVideoCapture;
    setFeaturePermission(origin, feature,
                         media && isAssetOrigin(origin) ? PermissionGrantedByUser : PermissionDeniedByUser);
  });
  connect(this, &QWebEnginePage::renderProcessTerminated, this,
          [this](RenderProcessTerminationStatus status, int code) {
            // The engine may report one end twice; the page starts again once.
            if (status == NormalTerminationStatus || restartPending_) return;
            restartPending_ = true;
            ++rendererEndsBeforeStart_;
            std::fprintf(stderr, "quillex: the page's renderer ended (status %d, code %d); starting the page again\n",
                         static_cast<int>(status), code);
            // After the signal has returned: the engine is still tearing the renderer down.
            QTimer::singleShot(0, this, [this] { startAgain(); });
          });
  connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (ok && isAssetOrigin(url())) checkInjectedScripts();
  });
}

void WebPage::checkInjectedScripts() {
  // The injected fetch for the page's own files replaces the browser's; a
  // native fetch means the engine gave this document none of the host's
  // scripts (it happens when a renderer ended while the page was loading),
  // so the page can neither load its engine nor reach the host.
  runJavaScript(QStringLiteral("String(window.fetch).indexOf('[native code]') === -1"), QWebEngineScript::MainWorld,
                [this, loaded = url()](const QVariant& injected) {
                  if (injected.toBool() || url() != loaded) return;
                  if (++loadsWithoutScripts_ > kLoadsWithoutScriptsAllowed) {
                    std::fprintf(stderr, "quillex: the page keeps starting without the host's scripts\n");
                    return;
                  }
                  std::fprintf(stderr, "quillex: the page started without the host's scripts; loading it again\n");
                  reinstallInjectedScripts();
                  load(loaded);
                });
}

void WebPage::reinstallInjectedScripts() {
  // Handed to the engine again, it gives them to the renderer it runs now.
  scripts().clear();
  installInjectedScripts(scripts());
}

void WebPage::startAgain() {
  restartPending_ = false;
  // A fresh load, as at launch: reloading the page that died did not bring
  // back the scripts the host injects (the page then failed to start).
  // Twice in a row before the page said it started: something it loads at
  // start takes it down, so it starts without the stored board.
  load(assetUrl(rendererEndsBeforeStart_ >= kEndsBeforeSafeStart ? QStringLiteral("/index.html?safe-start=1")
                                                                 : QStringLiteral("/index.html")));
}

void WebPage::javaScriptAlert(const QUrl&, const QString& message) {
  QMessageBox box(QMessageBox::Information, productName(), message, QMessageBox::Ok, QWebEngineView::forPage(this));
  box.exec();
}

bool WebPage::javaScriptConfirm(const QUrl&, const QString& message) {
  QMessageBox box(QMessageBox::Question, productName(), message, QMessageBox::Ok | QMessageBox::Cancel,
                  QWebEngineView::forPage(this));
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                       const QString& source) {
  // Warnings and errors of the page go to the host's log; they are what a
  // user's bug report can include.
  if (level == InfoMessageLevel && qEnvironmentVariableIsEmpty("QUILLEX_LOG_CONSOLE")) return;
  std::fprintf(stderr, "page %s:%d: %s\n", qPrintable(source), line, qPrintable(message));
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!isMainFrame || isAssetOrigin(url)) return true;
  // Blob addresses the page made itself (downloads of its own data).
  if (url.scheme() == QLatin1String("blob") && isAssetOrigin(QUrl(url.path()))) return true;
  if (type == NavigationTypeLinkClicked && isOpenableAddress(url.toString())) QDesktopServices::openUrl(url);
  return false;
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  // One window only; links meant for a new window are handed to the system
  // browser by the injected link script.
  return nullptr;
}

}  // namespace quillex::host
