// The only window: standard frame, one web-view filling it.
#pragma once

#include <QMainWindow>

class QWebEngineProfile;
class QWebEngineView;

namespace quillex::host {

class WebPage;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWebEngineProfile* profile);

  QWebEngineView* view() const { return view_; }
  WebPage* page() const { return page_; }

  // While held, a close request (title bar, Alt+F4, system shutdown prompt)
  // is refused and announced through closeRequested(); the page decides.
  void setCloseRequestsHeld(bool held) { closeRequestsHeld_ = held; }
  // Closes without asking again (the page confirmed, or asked to go).
  void closeForGood();

 signals:
  void closeRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWebEngineView* view_;
  WebPage* page_;
  bool closeRequestsHeld_ = false;
  bool closing_ = false;
};

}  // namespace quillex::host
