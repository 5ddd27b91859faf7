#include "window_full_screen.hpp"

#include <QKeyEvent>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWidget>
#include <QWindow>

namespace quillex::host {

WindowFullScreen::WindowFullScreen(QWidget* window, QWebEnginePage* page)
    : QObject(window), window_(window), page_(page) {
  connect(page_, &QWebEnginePage::fullScreenRequested, this, &WindowFullScreen::handleRequest);
}

void WindowFullScreen::handleRequest(QWebEngineFullScreenRequest request) {
  // The page's document already fills the view; only the window changes.
  request.accept();
  if (request.toggleOn()) {
    enter();
  } else {
    leave();
  }
}

void WindowFullScreen::enter() {
  if (fullScreen_) return;
  fullScreen_ = true;
  wasMaximized_ = window_->isMaximized();
  geometry_ = window_->geometry();
  // Key presses reach the native window before any widget: Escape is seen
  // whichever part of the page has the focus.
  if (QWindow* handle = window_->windowHandle()) handle->installEventFilter(this);
  window_->showFullScreen();
}

void WindowFullScreen::leave() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  if (QWindow* handle = window_->windowHandle()) handle->removeEventFilter(this);
  if (wasMaximized_) {
    window_->showMaximized();
  } else {
    window_->showNormal();
    // Not every window manager puts a window back where it was before
    // fullscreen; the old place and size are set again to be sure.
    window_->setGeometry(geometry_);
  }
}

bool WindowFullScreen::eventFilter(QObject* watched, QEvent* event) {
  if (fullScreen_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && page_) {
      // Chromium leaves fullscreen and then asks the window to follow
      // (handleRequest with toggleOn false).
      page_->triggerAction(QWebEnginePage::ExitFullScreen);
    }
  }
  // The page still hears the key: its own Escape handling keeps working.
  return QObject::eventFilter(watched, event);
}

}  // namespace quillex::host
