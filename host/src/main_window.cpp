#include "main_window.hpp"

#include <QCloseEvent>
#include <QWebEngineView>

#include "asset_origin.hpp"
#include "web_page.hpp"
#include "window_full_screen.hpp"

namespace quillex::host {

MainWindow::MainWindow(QWebEngineProfile* profile) : view_(new QWebEngineView(this)) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(quillex::host::windowTitle());
  resize(1440, 900);
  setMinimumSize(820, 620);
  page_ = new WebPage(profile, view_);
  view_->setPage(page_);
  setCentralWidget(view_);
  new WindowFullScreen(this, page_);

  // A page that reloads (or whose renderer died) has not subscribed yet: until
  // it does, the window closes without asking, so it can never get stuck.
  connect(page_, &QWebEnginePage::loadStarted, this, [this] { closeRequestsHeld_ = false; });
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] { closeRequestsHeld_ = false; });
}

void MainWindow::closeForGood() {
  closing_ = true;
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closeRequestsHeld_ && !closing_) {
    event->ignore();
    emit closeRequested();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace quillex::host
