#include "main_window.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWebEngineView>

#include "asset_origin.hpp"
#include "web_page.hpp"
#include "window_full_screen.hpp"

namespace quillex::host {

MainWindow::MainWindow(QWebEngineProfile* profile) : view_(new QWebEngineView(this)) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(quillex::host::windowTitle());
  // 1440 × 900, but never larger than the screen's free area: without a
  // window manager to fit it, a larger window would run off a small screen.
  QSize size(1440, 900);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableSize());
  resize(size);
  setMinimumSize(QSize(820, 620).boundedTo(size));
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
