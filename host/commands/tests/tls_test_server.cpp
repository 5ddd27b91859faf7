/*
 * Serves canned HTTPS responses on the loopback address. The constructor loads the test
 * certificate and key, listens on a free port and routes new connections to accept. accept reads
 * each connection up to the blank line that ends the request head, records that head, passes the
 * request path to the handler and writes back the handler's bytes. json and redirect build
 * complete HTTP/1.1 responses that close the connection, and trustingClientConfiguration adds the
 * same certificate as an extra authority for clients.
 */
#include "tls_test_server.hpp"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <stdexcept>

namespace quillex::host::testing {
namespace {

QByteArray readTestFile(const char* name) {
  // QUILLEX_TEST_TLS_DIR is pasted in as a string literal, so it must be defined as a quoted path
  // at build time.
  QFile file(QStringLiteral(QUILLEX_TEST_TLS_DIR "/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("missing test file ") + name);
  return file.readAll();
}

QSslCertificate testCertificate() { return QSslCertificate(readTestFile("server.pem"), QSsl::Pem); }

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    default:
      // Any other status gets a generic phrase, so the status line still has three parts.
      return "Status";
  }
}

}  // namespace

TlsTestServer::TlsTestServer(Handler handler) : handler_(std::move(handler)) {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setLocalCertificate(testCertificate());
  // The key is read as an elliptic-curve key in PEM form.
  configuration.setPrivateKey(QSslKey(readTestFile("server.key"), QSsl::Ec, QSsl::Pem));
  // The server asks no certificate of its clients.
  configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(configuration);
  QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] { accept(); });
  // Without a port argument, the system picks a free one, which url() reads back.
  if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("test server cannot listen");
}

QUrl TlsTestServer::url(const QString& path) const {
  // The first .arg fills %1 with the port and the second fills %2 with the path, which should
  // begin with a slash.
  return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

QSslConfiguration TlsTestServer::trustingClientConfiguration() {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.addCaCertificate(testCertificate());
  return configuration;
}

RawResponse TlsTestServer::json(const QByteArray& body, int status) {
  return {"HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
              "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
              "\r\nConnection: close\r\n\r\n" + body,
          true};
}

RawResponse TlsTestServer::redirect(const QByteArray& location, int status) {
  return {"HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\nLocation: " + location +
              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
          true};
}

void TlsTestServer::accept() {
  while (QTcpSocket* connection = server_.nextPendingConnection()) {
    auto* socket = static_cast<QSslSocket*>(connection);
    // Each connection gets its own head buffer on the heap, deleted when the socket is destroyed.
    auto* head = new QByteArray;
    QObject::connect(socket, &QObject::destroyed, [head] { delete head; });
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, head] {
      // After an answer the buffer ends with the blank line, so later bytes on that connection,
      // such as a body or a second request, are ignored.
      if (head->endsWith("\r\n\r\n")) return;  // already answered
      *head += socket->readAll();
      if (!head->contains("\r\n\r\n")) return;
      *head = head->left(head->indexOf("\r\n\r\n") + 4);
      requests_.append(*head);
      const QList<QByteArray> requestLine = head->left(head->indexOf("\r\n")).split(' ');
      const RawResponse response = handler_(requestLine.value(1));
      socket->write(response.bytes);
      // With thenClose false the socket stays open and silent, which the deadline tests use to
      // make a server that never finishes.
      if (response.thenClose) socket->disconnectFromHost();
    });
    // deleteLater on disconnect frees the socket, and that in turn frees its head buffer.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace quillex::host::testing
