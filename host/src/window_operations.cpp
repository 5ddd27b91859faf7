// The window's life as the page steers it, and handing addresses to the
// system's default handler.
#include <QDesktopServices>
#include <QTimer>

#include "address_policy.hpp"
#include "json_args.hpp"
#include "main_window.hpp"
#include "operations.hpp"
#include "web_page.hpp"

namespace quillex::host {
namespace {

void openAddress(const QJsonObject& object, const BridgeReply& reply) {
  JsonArgs args(object);
  const QString address = args.requiredString(QStringLiteral("path"));
  if (!args.ok()) return reply.reject(args.error());
  if (!isOpenableAddress(address)) {
    return reply.reject(
        QStringLiteral("refused to open \"%1\": only http, https, mailto and tel addresses").arg(address));
  }
  if (!QDesktopServices::openUrl(QUrl(address))) {
    return reply.reject(QStringLiteral("the system could not open \"%1\"").arg(address));
  }
  reply.resolve(QJsonObject());
}

}  // namespace

void addWindowOperations(OperationTable& table, const HostServices& services) {
  table[QStringLiteral("open_address")] = openAddress;

  // From now on a close request (title bar, Alt+F4) is held back and the page
  // hears "close-requested"; it decides whether to destroy the window.
  table[QStringLiteral("subscribe_close_requests")] = [services](const QJsonObject&, const BridgeReply& reply) {
    if (!services.window) return reply.reject(QStringLiteral("the window is gone"));
    services.window->setCloseRequestsHeld(true);
    reply.resolve(QJsonObject());
  };

  // {} → {}: the page has started (its board is on screen); a renderer that
  // ends from now on does not count towards starting without the stored board.
  table[QStringLiteral("page_started")] = [services](const QJsonObject&, const BridgeReply& reply) {
    if (!services.window) return reply.reject(QStringLiteral("the window is gone"));
    services.window->page()->noteStarted();
    reply.resolve(QJsonObject());
  };

  table[QStringLiteral("destroy_window")] = [services](const QJsonObject&, const BridgeReply& reply) {
    if (!services.window) return reply.reject(QStringLiteral("the window is gone"));
    reply.resolve(QJsonObject());
    // After the answer is on its way: the page goes with the window.
    QPointer<MainWindow> window = services.window;
    QTimer::singleShot(0, window, [window] {
      if (window) window->closeForGood();
    });
  };
}

}  // namespace quillex::host
