// Everything the running host owns, created in start-up order and destroyed
// in reverse: the web profile must outlive the page that uses it.
#pragma once

#include <QNetworkAccessManager>
#include <memory>

class QLockFile;
class QWebChannel;
class QWebEngineProfile;

namespace quillex::host {

class AssetSchemeHandler;
class HostBridge;
class MainWindow;
class OverlayServer;
class TemporaryFileJournal;
class UploadServer;
class WritePermissions;

class HostRuntime {
 public:
  HostRuntime();
  ~HostRuntime();

  // Creates the profile, the window and the bridge and loads the page.
  // Throws std::runtime_error when the host cannot start.
  void start();

 private:
  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<AssetSchemeHandler> assets_;
  std::shared_ptr<WritePermissions> permissions_;
  std::shared_ptr<TemporaryFileJournal> journal_;
  std::unique_ptr<QLockFile> running_;
  std::unique_ptr<UploadServer> uploads_;
  std::unique_ptr<OverlayServer> overlay_;
  QNetworkAccessManager network_;
  std::unique_ptr<MainWindow> window_;
  QWebChannel* channel_ = nullptr;  // owned by the window's page
  HostBridge* bridge_ = nullptr;    // owned by the channel
};

}  // namespace quillex::host
