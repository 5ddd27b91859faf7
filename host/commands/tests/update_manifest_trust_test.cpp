// The certificates the host's update request trusts, as the environment
// names them, tried against the local HTTPS server with its own certificate.
#include <gtest/gtest.h>

#include "manifest_fetch.hpp"
#include "qt_printers.hpp"
#include "quillex_host/update_manifest.hpp"
#include "tls_test_server.hpp"

namespace quillex::host {
namespace {

using testing::fetch;
using testing::Outcome;
using testing::TlsTestServer;
using namespace std::chrono_literals;

// Restores the variable whatever the test did with it.
class TrustVariable : public ::testing::Test {
 protected:
  // The flag is kept apart from the value because qgetenv gives the same empty array for an unset
  // variable and for one set to empty; TearDown needs it to tell the two apart.
  void SetUp() override {
    saved_ = qgetenv(kName);
    hadValue_ = qEnvironmentVariableIsSet(kName);
  }
  void TearDown() override {
    if (hadValue_) {
      qputenv(kName, saved_);
    } else {
      qunsetenv(kName);
    }
  }

  // The request as the host makes it, with the trust the environment gives.
  static Outcome fetchLikeTheHost(const TlsTestServer& server) {
    // Uses the same updateManifestTls() choice as the host's own command, so each test checks the
    // trust the host would really apply.
    ManifestFetchOptions options;
    // A deadline keeps a stalled handshake from hanging the test.
    options.deadline = 10s;
    options.tls = updateManifestTls();
    return fetch(server.url(QStringLiteral("/latest.json")), options);
  }

  static constexpr const char* kName = "QUILLEX_UPDATE_CA_FILE";

 private:
  QByteArray saved_;
  bool hadValue_ = false;
};

// The server answers every request with the same small manifest, whatever the path.
TlsTestServer answeringAVersion() {
  return TlsTestServer([](const QByteArray&) { return TlsTestServer::json(R"({"version":"2.1.0"})"); });
}

TEST_F(TrustVariable, UnsetTrustsTheSystemOnly) {
  qunsetenv(kName);
  // Without the variable there is no custom TLS configuration, so only the system's certificates
  // count, and the server's own certificate is not among them.
  EXPECT_FALSE(updateManifestTls().has_value());
  TlsTestServer server = answeringAVersion();
  const Outcome outcome = fetchLikeTheHost(server);
  EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("NETWORK SSL handshake failed"))) << outcome.error.toStdString();
}

TEST_F(TrustVariable, ANamedCertificateIsTrusted) {
  // The directory macro is a string literal, so it joins the file name at compile time.
  qputenv(kName, QUILLEX_TEST_TLS_DIR "/server.pem");
  TlsTestServer server = answeringAVersion();
  const Outcome outcome = fetchLikeTheHost(server);
  // An empty error together with the parsed version shows that the handshake and the JSON decoding
  // both succeeded.
  EXPECT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.value["version"].toString(), QStringLiteral("2.1.0"));
}

TEST_F(TrustVariable, AFileWithoutCertificatesTrustsNothing) {
  // Two files that yield no certificates: one that does not exist and one that holds a private
  // key.
  for (const char* path : {QUILLEX_TEST_TLS_DIR "/missing.pem", QUILLEX_TEST_TLS_DIR "/server.key"}) {
    qputenv(kName, path);
    const std::optional<QSslConfiguration> tls = updateManifestTls();
    // A configuration still exists, but its CA list is empty, so nothing is trusted and there is
    // no fallback to the system store; ASSERT stops the loop at the first path that fails.
    ASSERT_TRUE(tls.has_value()) << path;
    EXPECT_TRUE(tls->caCertificates().isEmpty()) << path;
    TlsTestServer server = answeringAVersion();
    const Outcome outcome = fetchLikeTheHost(server);
    EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("NETWORK SSL handshake failed")))
        << path << ": " << outcome.error.toStdString();
  }
}

}  // namespace
}  // namespace quillex::host
