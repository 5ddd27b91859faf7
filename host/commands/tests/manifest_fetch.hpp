// Runs one update manifest request to its answer inside a test, and keeps
// what the request reported while reading.
#pragma once

#include <QJsonValue>
#include <QString>
#include <chrono>

#include "quillex_host/update_manifest.hpp"

namespace quillex::host::testing {

struct Outcome {
  QJsonValue value;
  QString error;
  int calls = 0;
  qint64 elapsedMs = 0;
  ManifestReadCounts most;  // the largest counts reported during the request
};

// Trusts the certificate of the local test server.
ManifestFetchOptions trusting(std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Runs the request to its answer, then a little longer to catch a second one.
Outcome fetch(QNetworkAccessManager& network, const QUrl& url, const ManifestFetchOptions& options);
Outcome fetch(const QUrl& url, const ManifestFetchOptions& options);

}  // namespace quillex::host::testing
