#include "host_runtime.hpp"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cstdio>
#include <stdexcept>

#include "asset_origin.hpp"
#include "asset_scheme_handler.hpp"
#include "host_bridge.hpp"
#include "main_window.hpp"
#include "overlay_server.hpp"
#include "profile_setup.hpp"
#include "recording_spool.hpp"
#include "temporary_file_journal.hpp"
#include "upload_server.hpp"
#include "web_page.hpp"
#include "write_permissions.hpp"

namespace quillex::host {

namespace {

// The page may write into the user's Videos and Downloads folders and the
// data folder, but not into what the host and the web-view keep there.
// What the host keeps for itself in the data folder.
QString hostStateFolder() { return QDir(dataFolder()).filePath(QStringLiteral("host")); }

std::shared_ptr<WritePermissions> createWritePermissions() {
  const QDir data(dataFolder());
  const QString own = hostStateFolder();
  QDir().mkpath(own);
  return std::make_shared<WritePermissions>(
      QDir(own).filePath(QStringLiteral("write-permissions.ini")),
      QStringList{QStandardPaths::writableLocation(QStandardPaths::MoviesLocation),
                  QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), data.path()},
      QStringList{own, data.filePath(QStringLiteral("profile")), data.filePath(QStringLiteral("cache"))});
}

}  // namespace

HostRuntime::HostRuntime() = default;

HostRuntime::~HostRuntime() {
  // Page and view first, then the services they used, the profile last.
  window_.reset();
  uploads_.reset();
  overlay_.reset();
  if (profile_ && assets_) profile_->removeUrlSchemeHandler(assets_.get());
  profile_.reset();
}

void HostRuntime::start() {
  if (!QFileInfo(QStringLiteral(":/ui/index.html")).isFile()) {
    throw std::runtime_error("the page is missing from the executable");
  }
  profile_.reset(createProfile(nullptr));
  assets_ = std::make_unique<AssetSchemeHandler>();
  profile_->installUrlSchemeHandler(kAssetScheme, assets_.get());
  permissions_ = createWritePermissions();
  journal_ =
      std::make_shared<TemporaryFileJournal>(QDir(hostStateFolder()).filePath(QStringLiteral("temporary-files.json")));
  // Leftovers of a run that was killed. Another instance still running on
  // the same data folder may be writing them: only the only instance cleans.
  running_ = std::make_unique<QLockFile>(QDir(hostStateFolder()).filePath(QStringLiteral("running.lock")));
  if (running_->tryLock(0)) {
    for (const QString& leftover : journal_->removeLeftovers()) {
      std::fprintf(stderr, "quillex: removed the leftover %s\n", qPrintable(leftover));
    }
  }
  spool_ = std::make_shared<RecordingSpool>(QDir(hostStateFolder()).filePath(QStringLiteral("recording-spool")));
  uploads_ = std::make_unique<UploadServer>(assetOrigin());
#ifdef QUILLEX_OVERLAY_SERVER
  overlay_ = std::make_unique<OverlayServer>(assetOrigin(), QStringLiteral(":/ui"));
  if (overlay_->origin().isEmpty()) {
    // The board works without it; only the live overlay for OBS is missing.
    std::fprintf(stderr, "quillex: the overlay server did not start: %s\n", qPrintable(overlay_->error()));
  }
#endif

  window_ = std::make_unique<MainWindow>(profile_.get());
  WebPage* page = window_->page();

  // The bridge is made after the operations it calls; events wait for it.
  auto sendEvent = [this](const QString& name, const QJsonObject& payload) {
    if (bridge_) bridge_->sendEvent(name, payload);
  };
  HostServices services{window_.get(), &network_, uploads_.get(), overlay_.get(),
                        permissions_,  journal_,  spool_,         sendEvent};
  channel_ = new QWebChannel(page);
  bridge_ = new HostBridge(page, buildOperationTable(services), channel_);
  channel_->registerObject(QStringLiteral("quillexBridge"), bridge_);
  page->setWebChannel(channel_, QWebEngineScript::MainWorld);
  QObject::connect(window_.get(), &MainWindow::closeRequested, bridge_,
                   [bridge = bridge_] { bridge->sendEvent(QStringLiteral("close-requested")); });

  window_->view()->load(assetUrl(QStringLiteral("/index.html")));
  window_->show();
}

}  // namespace quillex::host
