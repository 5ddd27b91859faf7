// The web-view's page: native prompts, and the page kept on the asset origin.
#pragma once

#include <QWebEnginePage>

namespace quillex::host {

class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  WebPage(QWebEngineProfile* profile, QObject* parent);

  // The page told the host that it started; renderer ends count afresh.
  void noteStarted() {
    rendererEndsBeforeStart_ = 0;
    loadsWithoutScripts_ = 0;
  }

 protected:
  // window.alert and window.confirm become native message boxes; the page's
  // script waits for the answer, as it does in a browser.
  void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
  // The main frame stays on the asset origin: links elsewhere open in the
  // system browser (when allowed), never inside the board's window.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  // After the renderer ended: the page again, or without the stored board.
  void startAgain();
  // Loads the page again when its document lacks the scripts the host injects.
  void checkInjectedScripts();
  void reinstallInjectedScripts();

  static constexpr int kEndsBeforeSafeStart = 2;
  int rendererEndsBeforeStart_ = 0;
  bool restartPending_ = false;
  static constexpr int kLoadsWithoutScriptsAllowed = 3;
  int loadsWithoutScripts_ = 0;
};

}  // namespace quillex::host
