// The limits of the update manifest request, and the request with them
// adjustable: tests use a short deadline, trust their own certificate and
// watch what the request holds, while the host uses fetchUpdateManifest()
// from commands.hpp.
#pragma once

#include <QByteArrayView>
#include <QSslConfiguration>
#include <chrono>
#include <functional>
#include <optional>

#include "quillex_host/commands.hpp"

namespace quillex::host {

// The body as the manifest, after any content coding is undone.
inline constexpr qsizetype kManifestMaxBytes = 65536;
// The body as sent. gzip adds a few bytes per block at worst, so twice the
// manifest's limit holds any manifest; more is not read either.
inline constexpr qsizetype kManifestMaxEncodedBytes = 2 * kManifestMaxBytes;
// Everything in a response that is not body: status line, headers, chunk
// lines and trailers.
inline constexpr qsizetype kManifestMaxHeadBytes = 65536;
inline constexpr int kManifestMaxRedirects = 5;
inline constexpr int kManifestMaxDepth = 128;
inline constexpr std::chrono::milliseconds kManifestDeadline{12000};

// What the request has taken in of the response it is reading.
struct ManifestReadCounts {
  qsizetype received = 0;  // bytes of the response read from the connection
  qsizetype body = 0;      // decoded body bytes held
};

struct ManifestFetchOptions {
  // Counted from the call, across redirects, waiting and reading.
  std::chrono::milliseconds deadline = kManifestDeadline;
  // Replaces the TLS settings (trusted certificates) of the request; the host
  // leaves it unset, verifying servers against the system's certificates,
  // unless updateManifestTls() names others.
  std::optional<QSslConfiguration> tls;
  // Called after every read from the connection.
  std::function<void(const ManifestReadCounts&)> onRead;
};

void fetchUpdateManifest(QNetworkAccessManager& network, const QUrl& url, ManifestCallback done,
                         const ManifestFetchOptions& options);

// The TLS settings of the host's update request: unset (the system's
// certificates) unless QUILLEX_UPDATE_CA_FILE names the PEM file of the only
// certificates to trust, for a staging or test server.
std::optional<QSslConfiguration> updateManifestTls();

struct JsonParseResult {
  QJsonValue value;  // undefined when error is set
  QString error;     // the parser's description, with the line and column
};

// Parses bytes as exactly one JSON value of any kind (also a bare string or
// number), at most maxDepth arrays and objects deep, with only white space
// after it.
JsonParseResult parseJsonValue(QByteArrayView bytes, int maxDepth = kManifestMaxDepth);

}  // namespace quillex::host
