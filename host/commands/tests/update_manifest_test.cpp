// The manifest request against a real HTTPS server on this machine: statuses,
// redirects, limits, TLS trust, dead and silent servers, and the deadline.
#include "quillex_host/update_manifest.hpp"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTimer>
#include <memory>

#include "manifest_fetch.hpp"
#include "qt_printers.hpp"
#include "tls_test_server.hpp"

namespace quillex::host {
namespace {

using testing::fetch;
using testing::Outcome;
using testing::RawResponse;
using testing::TlsTestServer;
using testing::trusting;
using namespace std::chrono_literals;

const QString kManifestPath = QStringLiteral("/updates/whiteboard/windows/stable/latest.json");

// Every fetch must call its callback exactly once, whether it succeeds or fails.
void expectAnsweredOnce(const Outcome& outcome) { EXPECT_EQ(outcome.calls, 1); }

// The paths asked for, each once.
QSet<QByteArray> requestedPaths(const TlsTestServer& server) {
  QSet<QByteArray> paths;
  // The path is the second space-separated word of the request line, and the set drops repeats.
  for (const QByteArray& head : server.requests()) paths.insert(head.split(' ').value(1));
  return paths;
}

TEST(UpdateManifest, ReadsAnObjectAndSendsTheAcceptHeader) {
  TlsTestServer server([](const QByteArray&) {
    return TlsTestServer::json(R"({"version":"2.1.0","package":{"url":"https://example.test/setup.exe"}})");
  });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.value.toObject().value("version").toString(), QStringLiteral("2.1.0"));
  EXPECT_EQ(outcome.value["package"]["url"].toString(), QStringLiteral("https://example.test/setup.exe"));
  ASSERT_EQ(server.requests().size(), 1);
  const QByteArray head = server.requests().front();
  // The request line must carry the path exactly as given and ask for HTTP/1.1.
  EXPECT_TRUE(head.startsWith("GET " + kManifestPath.toUtf8() + " HTTP/1.1\r\n")) << head.toStdString();
  EXPECT_TRUE(head.contains("\r\nAccept: application/json\r\n")) << head.toStdString();
}

struct BareCase {
  QByteArray body;
  QJsonValue expected;
};

void PrintTo(const BareCase& c, std::ostream* out) { PrintTo(c.body, out); }

class BareValue : public ::testing::TestWithParam<BareCase> {};

// A body that is valid JSON but not an object is still returned as it is; the fetch does not
// require an object.
TEST_P(BareValue, AnyJsonValueIsAnAnswer) {
  const QByteArray body = GetParam().body;
  TlsTestServer server([body](const QByteArray&) { return TlsTestServer::json(body); });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.value, GetParam().expected);
}

// Surrounding white space, as in " true\r\n", is allowed around a bare value.
INSTANTIATE_TEST_SUITE_P(Cases, BareValue,
                         ::testing::Values(BareCase{R"("v2.1")", QJsonValue("v2.1")}, BareCase{"42", QJsonValue(42)},
                                           BareCase{"null", QJsonValue(QJsonValue::Null)},
                                           BareCase{" true\r\n", QJsonValue(true)},
                                           BareCase{"[1,\"a\"]", QJsonArray{1, "a"}}));

class ErrorStatus : public ::testing::TestWithParam<int> {};

// Each of these 4xx and 5xx statuses fails as "HTTP" plus the code and leaves the value undefined,
// even though the body is valid JSON.
TEST_P(ErrorStatus, FailsWithTheCode) {
  const int status = GetParam();
  TlsTestServer server([status](const QByteArray&) { return TlsTestServer::json(R"({"version":"9.9.9"})", status); });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QStringLiteral("HTTP %1").arg(status));
  EXPECT_TRUE(outcome.value.isUndefined());
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorStatus, ::testing::Values(400, 403, 404, 410, 500, 502, 503));

// /hop/N redirects to /hop/N-1 (relative, then absolute), and /hop/0 answers.
TlsTestServer::Handler hops() {
  return [](const QByteArray& path) -> RawResponse {
    if (path == "/loop") return TlsTestServer::redirect("/loop");
    // mid(5) skips "/hop/". A path without a number gives 0 and is answered at once.
    const int left = path.mid(5).toInt();
    if (left == 0) return TlsTestServer::json(R"({"version":"2.0.30"})");
    // Odd counts redirect with 302 and even ones with 301: /hop/3 gives 302 to /hop/2, then 301 to
    // /hop/1, then 302 to /hop/0.
    return TlsTestServer::redirect("/hop/" + QByteArray::number(left - 1), left % 2 ? 302 : 301);
  };
}

TEST(UpdateManifest, FollowsThreeRedirects) {
  TlsTestServer server(hops());
  const Outcome outcome = fetch(server.url("/hop/3"), trusting());
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.value["version"].toString(), QStringLiteral("2.0.30"));
  // Three redirects mean four requests in all.
  EXPECT_EQ(requestedPaths(server), (QSet<QByteArray>{"/hop/3", "/hop/2", "/hop/1", "/hop/0"}));
}

TEST(UpdateManifest, FollowsFiveRedirects) {
  TlsTestServer server(hops());
  const Outcome outcome = fetch(server.url("/hop/5"), trusting());
  EXPECT_EQ(outcome.error, QString());
  // Five redirects is the most allowed: /hop/5 down to /hop/0 is six distinct paths.
  EXPECT_EQ(requestedPaths(server).size(), 6);
}

TEST(UpdateManifest, SixRedirectsAreTooMany) {
  TlsTestServer server(hops());
  const Outcome outcome = fetch(server.url("/hop/6"), trusting());
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QStringLiteral("NETWORK Too many redirects"));
  // The sixth redirect fails before it is followed, so /hop/0 is never asked for.
  EXPECT_FALSE(requestedPaths(server).contains("/hop/0"));
}

TEST(UpdateManifest, RedirectLoopFails) {
  TlsTestServer server(hops());
  const Outcome outcome = fetch(server.url("/loop"), trusting());
  expectAnsweredOnce(outcome);
  // A redirect to itself ends with the same error as a chain that is too long.
  EXPECT_EQ(outcome.error, QStringLiteral("NETWORK Too many redirects"));
}

TEST(UpdateManifest, RedirectToPlainHttpIsRefused) {
  TlsTestServer server([](const QByteArray&) { return TlsTestServer::redirect("http://127.0.0.1:9/latest.json"); });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QStringLiteral("NETWORK Insecure redirect"));
}

TEST(UpdateManifest, PlainHttpAddressIsRefused) {
  // The 1 s deadline keeps the test short whatever happens.
  const Outcome outcome = fetch(QUrl("http://127.0.0.1:9/latest.json"), trusting(1s));
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QStringLiteral("NETWORK Protocol \"http\" is not allowed"));
}

// A string value filling the body to the given size.
QByteArray stringBody(qsizetype size) { return '"' + QByteArray(size - 2, 'a') + '"'; }

// At 65536 bytes, exactly the cap, the string inside the two quotes is 65534 characters long.
TEST(UpdateManifest, BodyOf65536BytesIsRead) {
  TlsTestServer server([](const QByteArray&) { return TlsTestServer::json(stringBody(65536)); });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  EXPECT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.value.toString().size(), 65534);
}

TEST(UpdateManifest, BodyPastTheCapIsCutAndFailsAsFormatError) {
  // Sizes just over, well over and far over the cap are all cut at 65536 bytes. The parser
  // therefore reports the missing quote at column 65537, and received bytes stay below the body
  // cap plus the head cap.
  for (const qsizetype size : {qsizetype(65537), qsizetype(70000), qsizetype(4'000'000)}) {
    TlsTestServer server([size](const QByteArray&) { return TlsTestServer::json(stringBody(size)); });
    const Outcome outcome = fetch(server.url(kManifestPath), trusting());
    expectAnsweredOnce(outcome);
    EXPECT_EQ(outcome.error,
              QStringLiteral("更新信息格式错误：syntax error while parsing value - invalid string: missing closing "
                             "quote at line 1 column 65537"))
        << size;
    EXPECT_EQ(outcome.most.body, kManifestMaxBytes) << size;
    EXPECT_LT(outcome.most.received, kManifestMaxBytes + kManifestMaxHeadBytes) << "read no further: " << size;
  }
}

TEST(UpdateManifest, ValidJsonEndingAtTheCapIsKept) {
  // The manifest ends where reading stops; white space after it is not read.
  const QByteArray manifest = R"({"version":"2.1"})";
  // The manifest plus spaces fills exactly 65536 bytes; "garbage" lies past the cap and never
  // reaches the parser.
  const QByteArray body = manifest + QByteArray(65536 - manifest.size(), ' ') + "garbage";
  TlsTestServer server([body](const QByteArray&) { return TlsTestServer::json(body); });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  EXPECT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.value["version"].toString(), QStringLiteral("2.1"));
}

struct MalformedCase {
  QByteArray body;
  const char* error;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { PrintTo(c.body, out); }

class MalformedBody : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedBody, FailsAsFormatError) {
  const QByteArray body = GetParam().body;
  TlsTestServer server([body](const QByteArray&) { return TlsTestServer::json(body); });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QStringLiteral("更新信息格式错误：") + QString::fromUtf8(GetParam().error));
}

// Error texts carry the parser's line and column. In the third case the stray x is at column 19,
// after 17 bytes of object and one space. In the last case the 129th "[" passes the depth limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedBody,
    ::testing::Values(
        MalformedCase{"",
                      "syntax error while parsing value - unexpected end of input; expected '[', '{', or "
                      "a literal at line 1 column 1"},
        MalformedCase{"<html>Not JSON</html>", "syntax error while parsing value - invalid literal at line 1 column 1"},
        MalformedCase{R"({"version":"2.1"} x)",
                      "syntax error while parsing value - invalid literal; expected end of input at line "
                      "1 column 19"},
        MalformedCase{"{\"version\":\n  2.1,}",
                      "syntax error while parsing object key - unexpected '}'; expected string literal at "
                      "line 2 column 7"},
        MalformedCase{QByteArray(129, '[') + QByteArray(129, ']'),
                      "nesting exceeds the depth limit of 128 at line 1 column 129"}));

TEST(UpdateManifest, DepthOf128IsAccepted) {
  // 128 nested arrays, exactly the depth limit, must still parse.
  const QByteArray body = QByteArray(128, '[') + QByteArray(128, ']');
  TlsTestServer server([body](const QByteArray&) { return TlsTestServer::json(body); });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  EXPECT_EQ(outcome.error, QString());
  EXPECT_TRUE(outcome.value.isArray());
}

TEST(UpdateManifest, UntrustedCertificateFails) {
  TlsTestServer server([](const QByteArray&) { return TlsTestServer::json("{}"); });
  // No extra trust: the system's certificates only, as in the host.
  const Outcome outcome = fetch(server.url(kManifestPath), ManifestFetchOptions{});
  expectAnsweredOnce(outcome);
  EXPECT_TRUE(outcome.error.startsWith("NETWORK SSL handshake failed")) << outcome.error.toStdString();
  // The handshake fails before any request head reaches the server.
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST(UpdateManifest, DeadServerFails) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  // Listening and then closing leaves a port that was free a moment ago, so a connection to it is
  // refused.
  probe.close();
  const Outcome outcome = fetch(QUrl(QStringLiteral("https://127.0.0.1:%1/latest.json").arg(port)), trusting());
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QStringLiteral("NETWORK Connection refused"));
}

TEST(UpdateManifest, SilentServerHitsTheDeadline) {
  // Accepts connections (the kernel does) but never says a word, not even TLS.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const Outcome outcome =
      fetch(QUrl(QStringLiteral("https://127.0.0.1:%1/latest.json").arg(silent.serverPort())), trusting(300ms));
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QStringLiteral("NETWORK Request timed out after 300 ms"));
  // The elapsed time must reach the deadline but stay well under 5 s.
  EXPECT_GE(outcome.elapsedMs, 300);
  EXPECT_LT(outcome.elapsedMs, 5000);
}

TEST(UpdateManifest, ServerThatNeverAnswersTheRequestHitsTheDeadline) {
  TlsTestServer server([](const QByteArray&) { return RawResponse{{}, false}; });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting(400ms));
  expectAnsweredOnce(outcome);
  EXPECT_EQ(outcome.error, QStringLiteral("NETWORK Request timed out after 400 ms"));
  // The request did arrive, so the deadline still applies after the request has been sent.
  EXPECT_EQ(server.requests().size(), 1);
}

TEST(UpdateManifest, DeadlineWhileReadingTheBodyIsAReadFailure) {
  TlsTestServer server([](const QByteArray&) {
    return RawResponse{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"ver", false};
  });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting(400ms));
  expectAnsweredOnce(outcome);
  // Once the head has been read, a deadline inside the body uses the read-failure prefix instead
  // of NETWORK.
  EXPECT_EQ(outcome.error, QStringLiteral("读取更新信息失败：Request timed out after 400 ms"));
}

TEST(UpdateManifest, ConnectionLostInTheBodyIsAReadFailure) {
  TlsTestServer server([](const QByteArray&) {
    return RawResponse{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"ver", true};
  });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  expectAnsweredOnce(outcome);
  // Closing after 5 of the 100 promised bytes also fails with the read-failure prefix; the text
  // after it is not pinned.
  EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("读取更新信息失败："))) << outcome.error.toStdString();
}

TEST(UpdateManifest, DeletingTheManagerStillAnswersOnce) {
  TlsTestServer server([](const QByteArray&) { return RawResponse{{}, false}; });
  auto network = std::make_unique<QNetworkAccessManager>();
  int calls = 0;
  QString error;
  fetchUpdateManifest(
      *network, server.url(kManifestPath),
      [&](const QJsonValue&, const QString& e) {
        ++calls;
        error = e;
      },
      trusting(300ms));
  // The manager is destroyed 100 ms into a 300 ms deadline. The loop then runs past the deadline
  // to catch a second callback.
  QEventLoop loop;
  QTimer::singleShot(100ms, &loop, &QEventLoop::quit);
  loop.exec();
  network.reset();
  QTimer::singleShot(400ms, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(error.startsWith("NETWORK ")) << error.toStdString();
}

TEST(UpdateManifest, OneManagerServesRequestsOneAfterAnother) {
  TlsTestServer server([](const QByteArray& path) {
    return path.endsWith("missing") ? TlsTestServer::json("{}", 404) : TlsTestServer::json(R"({"version":"1.0"})");
  });
  QNetworkAccessManager network;
  // A 404 on one request must leave the shared manager usable for the next one.
  EXPECT_EQ(fetch(network, server.url("/missing"), trusting()).error, QStringLiteral("HTTP 404"));
  EXPECT_EQ(fetch(network, server.url(kManifestPath), trusting()).value["version"].toString(), QStringLiteral("1.0"));
}

}  // namespace
}  // namespace quillex::host
