// A tiny HTTPS server on 127.0.0.1 for the manifest tests. It answers each
// request with the bytes a handler returns, so a test can send any status,
// header, redirect or broken body it needs, or stall on purpose.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QSslServer>
#include <QUrl>
#include <functional>

namespace quillex::host::testing {

struct RawResponse {
  QByteArray bytes;       // written as they are, status line included
  bool thenClose = true;  // false keeps the connection open and silent
};

class TlsTestServer {
 public:
  using Handler = std::function<RawResponse(const QByteArray& path)>;

  explicit TlsTestServer(Handler handler);

  QUrl url(const QString& path) const;
  // Request heads received so far, in order.
  const QList<QByteArray>& requests() const { return requests_; }

  // What the client needs to trust this server's certificate.
  static QSslConfiguration trustingClientConfiguration();

  // A complete response with a JSON body and Content-Length.
  static RawResponse json(const QByteArray& body, int status = 200);
  static RawResponse redirect(const QByteArray& location, int status = 302);

 private:
  void accept();

  Handler handler_;
  QSslServer server_;
  QList<QByteArray> requests_;
};

}  // namespace quillex::host::testing
