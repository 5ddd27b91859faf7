// The board's window follows the page into fullscreen and back: the page's
// focus mode asks for it with requestFullscreen(), and Escape leaves it again,
// as it does in a browser.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWebEnginePage>

class QWebEngineFullScreenRequest;
class QWidget;

namespace quillex::host {

class WindowFullScreen : public QObject {
  Q_OBJECT
 public:
  // Becomes a child of the window and lives as long as it does.
  WindowFullScreen(QWidget* window, QWebEnginePage* page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void handleRequest(QWebEngineFullScreenRequest request);
  void enter();
  void leave();

  QWidget* window_;
  QPointer<QWebEnginePage> page_;  // goes before this object, with the view
  bool fullScreen_ = false;
  // What the window looked like before: a maximized window goes back to
  // maximized, any other to its old place and size.
  bool wasMaximized_ = false;
  QRect geometry_;
};

}  // namespace quillex::host
