/*
 * Runs one update manifest fetch to completion inside a test. fetch wraps the options with an
 * onRead hook that records the largest counts, starts fetchUpdateManifest, and spins a local event
 * loop until the answer or a 30 second guard. It then spins a second loop so that a stray second
 * answer still raises calls.
 */
#include "manifest_fetch.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "tls_test_server.hpp"

namespace quillex::host::testing {

using namespace std::chrono_literals;

ManifestFetchOptions trusting(std::chrono::milliseconds deadline) {
  ManifestFetchOptions options;
  options.deadline = deadline;
  // Only the deadline and the TLS configuration are set; every other option keeps its default.
  options.tls = TlsTestServer::trustingClientConfiguration();
  return options;
}

Outcome fetch(QNetworkAccessManager& network, const QUrl& url, const ManifestFetchOptions& options) {
  auto outcome = std::make_shared<Outcome>();
  ManifestFetchOptions watched = options;
  watched.onRead = [outcome](const ManifestReadCounts& counts) {
    // Keeps the largest received and body counts seen over all read reports.
    outcome->most.received = qMax(outcome->most.received, counts.received);
    outcome->most.body = qMax(outcome->most.body, counts.body);
  };
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  fetchUpdateManifest(
      network, url,
      [outcome, &loop, &clock](const QJsonValue& value, const QString& error) {
        // Only the first answer is stored; later ones just raise calls, so a test can expect
        // exactly one.
        if (++outcome->calls == 1) {
          outcome->value = value;
          outcome->error = error;
          outcome->elapsedMs = clock.elapsed();
        }
        loop.quit();
      },
      watched);
  // The completion callback must not run inside fetchUpdateManifest itself.
  EXPECT_EQ(outcome->calls, 0) << "answered before returning";
  QTimer::singleShot(30s, &loop, &QEventLoop::quit);
  if (outcome->calls == 0) loop.exec();
  // Long enough for a stray second answer, from the deadline timer too.
  QEventLoop settle;
  // For deadlines up to 1 s the settle wait is deadline + 100 ms (500 ms gives 600 ms), so a late
  // deadline timer can still fire; otherwise it is 200 ms.
  QTimer::singleShot(options.deadline <= 1s ? options.deadline + 100ms : 200ms, &settle, &QEventLoop::quit);
  settle.exec();
  return *outcome;
}

Outcome fetch(const QUrl& url, const ManifestFetchOptions& options) {
  QNetworkAccessManager network;
  return fetch(network, url, options);
}

}  // namespace quillex::host::testing
