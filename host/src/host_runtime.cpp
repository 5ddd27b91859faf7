#include "host_runtime.hpp"

#include <QFileInfo>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cstdio>
#include <stdexcept>

#include "asset_origin.hpp"
#include "asset_scheme_handler.hpp"
#include "host_bridge.hpp"
#include "injected_scripts.hpp"
#include "main_window.hpp"
#include "overlay_server.hpp"
#include "profile_setup.hpp"
#include "upload_server.hpp"
#include "web_page.hpp"

namespace quillex::host {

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
  installInjectedScripts(page->scripts());

  // The bridge is made after the operations it calls; events wait for it.
  auto sendEvent = [this](const QString& name, const QJsonValue& payload) {
    if (bridge_) bridge_->sendEvent(name, payload);
  };
  HostServices services{window_.get(), &network_, uploads_.get(), overlay_.get(), sendEvent};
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
