// The limits of the update manifest request, and the request with them
// adjustable: tests use a short deadline and trust their own certificate,
// while the host uses fetchUpdateManifest() from commands.hpp.
#pragma once

#include <QByteArrayView>
#include <QSslConfiguration>
#include <chrono>
#include <optional>

#include "quillex_host/commands.hpp"

namespace quillex::host {

inline constexpr qsizetype kManifestMaxBytes = 65536;
inline constexpr int kManifestMaxRedirects = 5;
inline constexpr int kManifestMaxDepth = 128;
inline constexpr std::chrono::milliseconds kManifestDeadline{12000};

struct ManifestFetchOptions {
  // Counted from the call, across redirects, waiting and reading.
  std::chrono::milliseconds deadline = kManifestDeadline;
  // Replaces the TLS settings (trusted certificates) of the request; unset in
  // the host, which verifies servers against the system's certificates.
  std::optional<QSslConfiguration> tls;
};

void fetchUpdateManifest(QNetworkAccessManager& network, const QUrl& url, ManifestCallback done,
                         const ManifestFetchOptions& options);

struct JsonParseResult {
  QJsonValue value;  // undefined when error is set
  QString error;     // the parser's description, with the line and column
};

// Parses bytes as exactly one JSON value of any kind (also a bare string or
// number), at most maxDepth arrays and objects deep, with only white space
// after it.
JsonParseResult parseJsonValue(QByteArrayView bytes, int maxDepth = kManifestMaxDepth);

}  // namespace quillex::host
