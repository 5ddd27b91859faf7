// The relay the host runs on 127.0.0.1: where the page finds it, the port it
// falls back from, and the page it serves to OBS from compiled-in resources.
#ifdef QUILLEX_OVERLAY_SERVER
#include "overlay_server.hpp"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include "operations.hpp"

using namespace quillex::host;

namespace {

const QString kAssetOrigin = QStringLiteral("quillex://app.quillex.local");
const QString kPage = QStringLiteral(":/overlay-test-page");
// A 32-character channel id sent with the requests.
constexpr char kChannel[] = "0123456789abcdef0123456789abcdef";

// Sends one raw request and gathers the reply. Reading stops when the socket is no longer
// connected or five seconds pass with no data. A failed connection returns a marker text that no
// assertion accepts.
QByteArray exchange(quint16 port, const QByteArray& request) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!socket.waitForConnected(5000)) return "no connection";
  socket.write(request);
  QByteArray response;
  while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
    response += socket.readAll();
  // Bytes that arrived together with the close are still read after the loop.
  return response + socket.readAll();
}

QByteArray get(quint16 port, const QByteArray& target, const QByteArray& headers = {}) {
  return exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n");
}

quint16 portOf(const QString& origin) { return static_cast<quint16>(QUrl(origin).port()); }

}  // namespace

TEST(OverlayServer, TheOperationAnswersTheOriginOfARunningRelay) {
  OverlayServer server(kAssetOrigin, kPage, 0);
  HostServices services;
  services.overlay = &server;
  OperationTable table;
  addOverlayOperations(table, services);
  QJsonValue answer;
  // A rejection leaves answer null, so origin reads as empty and the check below fails.
  table.at(QStringLiteral("overlay_server_origin"))(
      {},
      BridgeReply([&answer](bool ok, const QJsonValue& value, const QString&) { answer = ok ? value : QJsonValue(); }));
  const QString origin = answer[QStringLiteral("origin")].toString();
  ASSERT_TRUE(origin.startsWith(QStringLiteral("http://127.0.0.1:"))) << origin.toStdString();
  EXPECT_EQ(origin, server.origin());

  // The board's page (the asset origin) may use it; its answer names that origin.
  const QByteArray presence = get(portOf(origin), QByteArray("/api/overlay/presence?channel=") + kChannel,
                                  "Origin: " + kAssetOrigin.toUtf8() + "\r\n");
  // The presence reply names exactly the asset origin as allowed and reports no active receiver on
  // this channel.
  EXPECT_TRUE(presence.startsWith("HTTP/1.1 200 OK")) << presence.toStdString();
  EXPECT_TRUE(presence.contains("Access-Control-Allow-Origin: quillex://app.quillex.local\r\n"));
  EXPECT_TRUE(presence.endsWith(R"({"active":false,"receiverId":""})"));
}

TEST(OverlayServer, ServesTheCompiledInPageForTheOverlayLink) {
  OverlayServer server(kAssetOrigin, kPage, 0);
  const quint16 port = portOf(server.origin());
  const QByteArray page = get(port, QByteArray("/?mode=overlay&channel=") + kChannel);
  EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK")) << page.toStdString();
  EXPECT_TRUE(page.contains("Content-Type: text/html; charset=utf-8\r\n"));
  EXPECT_TRUE(page.endsWith("<!doctype html><title>overlay page</title>\n"));
  // Asset files get a script type and a one-year immutable cache header. A missing asset gets a
  // 404.
  const QByteArray script = get(port, "/assets/index-1a2b.js");
  EXPECT_TRUE(script.contains("Content-Type: text/javascript; charset=utf-8\r\n")) << script.toStdString();
  EXPECT_TRUE(script.contains("Cache-Control: public, max-age=31536000, immutable\r\n"));
  EXPECT_TRUE(get(port, "/assets/missing.js").startsWith("HTTP/1.1 404"));
  EXPECT_TRUE(get(port, "/assets").startsWith("HTTP/1.1 200 OK"));  // a folder is no file: the page's address
}

// A second listener holds the relay's requested port, so the relay must start on another port and
// still serve the page.
TEST(OverlayServer, TakesAFreePortWhenItsOwnIsTaken) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  OverlayServer server(kAssetOrigin, kPage, holder.serverPort());
  ASSERT_FALSE(server.origin().isEmpty()) << server.error().toStdString();
  EXPECT_NE(portOf(server.origin()), holder.serverPort());
  EXPECT_TRUE(get(portOf(server.origin()), "/").startsWith("HTTP/1.1 200 OK"));
}

TEST(OverlayServer, TheOperationRejectsWithoutARelay) {
  HostServices services;  // a host whose relay is not running
  OperationTable table;
  addOverlayOperations(table, services);
  QString error;
  table.at(QStringLiteral("overlay_server_origin"))(
      {}, BridgeReply([&error](bool, const QJsonValue&, const QString& message) { error = message; }));
  // With no relay in the services, the reason after the colon is "not started".
  EXPECT_EQ(error, QStringLiteral("the overlay server is not running: not started"));
}
#endif
