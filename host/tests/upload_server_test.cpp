// The loopback file endpoint, spoken to over a real socket.
#include "upload_server.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <memory>
#include <vector>

using namespace quillex::host;

namespace {

// The one origin that the fixture's server is built with; put sends it in the Origin header by
// default.
const QByteArray kOrigin = "quillex://app.quillex.local";

class UploadServerTest : public testing::Test {
 protected:
  // Registers a ticket for a file in the temporary folder and returns the URL whose port and path
  // the requests use; size -1 announces no size, while a given size makes a differing body fail,
  // as RefusesOddRequests shows.
  QUrl begin(const QString& name, qint64 size = -1) {
    QString error;
    const QUrl url = server.beginWrite(WriteTicket{folder.filePath(name), size}, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return url;
  }

  // Sends the request and answers everything the endpoint sent back.
  static QByteArray exchange(const QUrl& url, const QByteArray& request, bool hangUpAfterSending = false) {
    // Connects to the loopback port from the URL; "no connection" comes back as the answer text,
    // so a failed connect shows in the assertion message.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), url.port());
    if (!socket.waitForConnected(5000)) return "no connection";
    socket.write(request);
    socket.waitForBytesWritten(5000);
    // abort drops the connection at once without waiting for any answer, as a client that dies
    // mid-upload would.
    if (hangUpAfterSending) {
      socket.abort();
      return {};
    }
    QByteArray response;
    // Reads until the endpoint closes or stays silent for 5 s; the final readAll picks up bytes
    // that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
      response += socket.readAll();
    return response + socket.readAll();
  }

  // Builds a raw PUT whose Content-Length is the true body size; extraHeaders go after it, which
  // lets a test add a second Content-Length.
  static QByteArray put(const QUrl& url, const QByteArray& body, const QByteArray& origin = kOrigin,
                        const QByteArray& extraHeaders = {}) {
    return "PUT " + url.path().toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
  }

  QByteArray contents(const QString& name) const {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  void writeFile(const QString& name, const QByteArray& bytes) const {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Hidden files are listed too, so a leftover temporary file cannot escape the count.
  QStringList entries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir folder;
  UploadServer server{QString::fromLatin1(kOrigin)};
};

}  // namespace

TEST_F(UploadServerTest, WritesTheBodyToTheTicketsPath) {
  // A body of over 3 MiB; the last check, that only a.webm remains, shows no temporary file is
  // left beside it.
  const QByteArray body(3 * 1024 * 1024 + 5, 'q');
  const QUrl url = begin(QStringLiteral("a.webm"));
  const QByteArray answer = exchange(url, put(url, body));
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 204")) << answer.toStdString();
  EXPECT_TRUE(answer.contains("Access-Control-Allow-Origin: quillex://app.quillex.local\r\n"));
  EXPECT_EQ(contents(QStringLiteral("a.webm")), body);
  EXPECT_EQ(entries(), QStringList{QStringLiteral("a.webm")});
}

TEST_F(UploadServerTest, ReplacesAnExistingFile) {
  writeFile(QStringLiteral("b.png"), "old contents that are longer");
  const QUrl url = begin(QStringLiteral("b.png"));
  EXPECT_TRUE(exchange(url, put(url, "new")).startsWith("HTTP/1.1 204"));
  EXPECT_EQ(contents(QStringLiteral("b.png")), "new");
}

TEST_F(UploadServerTest, AnInterruptedUploadLeavesTheOldFileAlone) {
  writeFile(QStringLiteral("c.webm"), "old");
  const QUrl url = begin(QStringLiteral("c.webm"));
  // chop cuts the last 600 bytes, all of them body, so the endpoint gets the full head announcing
  // 1000 bytes but only 400 of them.
  QByteArray partial = put(url, QByteArray(1000, 'x'));
  partial.chop(600);
  exchange(url, partial, /*hangUpAfterSending=*/true);
  // Cleanup follows the hang-up on the endpoint's side, so this polls at most 50 times, 20 ms
  // apart, for the temporary file to go.
  for (int i = 0; i < 50 && entries().size() > 1; ++i) QThread::msleep(20);
  EXPECT_EQ(contents(QStringLiteral("c.webm")), "old");
  EXPECT_EQ(entries(), QStringList{QStringLiteral("c.webm")}) << "the temporary file is removed";
}

TEST_F(UploadServerTest, ServesOnlyTheAssetOrigin) {
  const QUrl url = begin(QStringLiteral("d.bin"));
  // A foreign origin and a request with no Origin header at all are both refused with 403, and
  // neither creates the file.
  EXPECT_TRUE(exchange(url, put(url, "x", "https://evil.example")).startsWith("HTTP/1.1 403"));
  const QByteArray noOrigin = "PUT " + url.path().toUtf8() + " HTTP/1.1\r\nContent-Length: 1\r\n\r\nx";
  EXPECT_TRUE(exchange(url, noOrigin).startsWith("HTTP/1.1 403"));
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("d.bin"))));
}

TEST_F(UploadServerTest, UsesEachTicketOnce) {
  const QUrl url = begin(QStringLiteral("e.bin"));
  EXPECT_TRUE(exchange(url, put(url, "one")).startsWith("HTTP/1.1 204"));
  // The first successful PUT used up the ticket, so the same URL is now refused and the first body
  // stays.
  EXPECT_TRUE(exchange(url, put(url, "two")).startsWith("HTTP/1.1 403"));
  EXPECT_EQ(contents(QStringLiteral("e.bin")), "one");
  QUrl guessed = url;
  guessed.setPath(QStringLiteral("/upload/00000000000000000000000000000000"));
  EXPECT_TRUE(exchange(guessed, put(guessed, "x")).startsWith("HTTP/1.1 403"));
}

TEST_F(UploadServerTest, AnswersThePreflightOfTheAssetOrigin) {
  const QUrl url = begin(QStringLiteral("f.bin"));
  // A preflight from the accepted origin that also asks for private-network access gets both
  // allowances in its 204 answer.
  const QByteArray preflight = "OPTIONS " + url.path().toUtf8() + " HTTP/1.1\r\nOrigin: " + kOrigin +
                               "\r\nAccess-Control-Request-Method: PUT\r\nAccess-Control-Request-Private-Network: "
                               "true\r\n\r\n";
  const QByteArray answer = exchange(url, preflight);
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 204")) << answer.toStdString();
  EXPECT_TRUE(answer.contains("Access-Control-Allow-Methods: PUT\r\n"));
  EXPECT_TRUE(answer.contains("Access-Control-Allow-Private-Network: true\r\n"));
  const QByteArray foreign = "OPTIONS " + url.path().toUtf8() + " HTTP/1.1\r\nOrigin: https://evil.example\r\n\r\n";
  EXPECT_TRUE(exchange(url, foreign).startsWith("HTTP/1.1 403"));
  // The ticket survives the preflight for the PUT that follows.
  EXPECT_TRUE(exchange(url, put(url, "x")).startsWith("HTTP/1.1 204"));
}

TEST_F(UploadServerTest, RefusesOddRequests) {
  // Each case takes a fresh ticket for the same name; the announced size 3 against the four-byte
  // body gives 400.
  const QUrl url = begin(QStringLiteral("g.bin"), 3);
  EXPECT_TRUE(exchange(url, put(url, "four")).startsWith("HTTP/1.1 400")) << "announced size differs";
  const QUrl chunked = begin(QStringLiteral("g.bin"));
  const QByteArray chunkedRequest = "PUT " + chunked.path().toUtf8() + " HTTP/1.1\r\nOrigin: " + kOrigin +
                                    "\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n";
  EXPECT_TRUE(exchange(chunked, chunkedRequest).startsWith("HTTP/1.1 501"));
  const QUrl huge = begin(QStringLiteral("g.bin"));
  // A head of over 20000 bytes with no closing blank line is refused with 431 rather than waited
  // on.
  const QByteArray longHead = "PUT " + huge.path().toUtf8() + " HTTP/1.1\r\nX-Padding: " + QByteArray(20000, 'p');
  EXPECT_TRUE(exchange(huge, longHead).startsWith("HTTP/1.1 431"));
  // A GET gives 405 and a line that is no request gives 400; none of these cases ever creates
  // g.bin.
  EXPECT_TRUE(exchange(huge, "GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 405"));
  EXPECT_TRUE(exchange(huge, "nonsense\r\n\r\n").startsWith("HTTP/1.1 400"));
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("g.bin"))));
}

TEST_F(UploadServerTest, ReportsAWriteThatFailsAfterTheTicket) {
  // The folder sub never exists, so the ticket is issued but the write fails; the answer is 500
  // and carries the message text checked below.
  QTemporaryDir gone;
  const QString path = gone.filePath(QStringLiteral("sub/h.bin"));
  QString error;
  const QUrl url = server.beginWrite(WriteTicket{path, -1}, &error);
  const QByteArray answer = exchange(url, put(url, QByteArray(100000, 'z')));
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 500")) << answer.toStdString();
  EXPECT_TRUE(answer.contains("无法写入")) << answer.toStdString();
}

TEST_F(UploadServerTest, RefusesTwoContentLengths) {
  // A second Content-Length is refused whether it repeats the value or contradicts it.
  for (const QByteArray& second : {QByteArray("3"), QByteArray("4")}) {
    const QUrl url = begin(QStringLiteral("i.bin"));
    const QByteArray answer = exchange(url, put(url, "abc", kOrigin, "Content-Length: " + second + "\r\n"));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith("more than one Content-Length")) << answer.toStdString();
  }
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("i.bin"))));
}

namespace {

using namespace std::chrono_literals;

// Sends the parts with a pause after each, as a slow client would, and stops
// once the endpoint answers; answers everything it sent back.
QByteArray sendSlowly(quint16 port, const QList<QByteArray>& parts, std::chrono::milliseconds pause) {
  // Stops sending once any answer has arrived or the connection has closed. Waiting up to pause
  // for a reply after each part is also the pause itself; with no parts it only waits for what the
  // endpoint sends unasked.
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!socket.waitForConnected(5000)) return "no connection";
  QByteArray response;
  for (const QByteArray& part : parts) {
    if (!response.isEmpty() || socket.state() != QAbstractSocket::ConnectedState) break;
    socket.write(part);
    socket.waitForBytesWritten(5000);
    if (socket.waitForReadyRead(static_cast<int>(pause.count()))) response += socket.readAll();
  }
  while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) {
    response += socket.readAll();
  }
  return response + socket.readAll();
}

// One part per byte, so sendSlowly pauses after every single byte.
QList<QByteArray> bytesOf(const QByteArray& text) {
  QList<QByteArray> bytes;
  for (const char c : text) bytes.append(QByteArray(1, c));
  return bytes;
}

}  // namespace

TEST_F(UploadServerTest, AHeadTricklingInIsCutOffAtItsDeadline) {
  // The 300 ms limit is what this test exercises; the second limit, 16, is far above the single
  // connection used.
  UploadServer quick(QString::fromLatin1(kOrigin), UploadLimits{300ms, 16});
  QString error;
  const QUrl url = quick.beginWrite(WriteTicket{folder.filePath(QStringLiteral("j.bin")), -1}, &error);
  // One byte every 50 ms would keep an idle timer waiting for ever; at this
  // pace the head below takes 15 s.
  const QByteArray head = "PUT " + url.path().toUtf8() + " HTTP/1.1\r\nOrigin: " + kOrigin +
                          "\r\nX-Slow: " + QByteArray(200, 's') + "\r\nContent-Length: 1\r\n\r\nx";
  // Every byte arrives within 50 ms of the last, so only a deadline on the whole head, not one on
  // quiet time, can answer 408 here.
  const QByteArray answer = sendSlowly(url.port(), bytesOf(head), 50ms);
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 408")) << answer.toStdString();
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("j.bin"))));
}

TEST_F(UploadServerTest, TheHeadDeadlineDoesNotCutASlowBody) {
  UploadServer quick(QString::fromLatin1(kOrigin), UploadLimits{300ms, 16});
  QString error;
  const QUrl url = quick.beginWrite(WriteTicket{folder.filePath(QStringLiteral("k.bin")), -1}, &error);
  const QByteArray request = put(url, "abcdef");
  // chopped(6) removes the six body bytes, leaving the head, which goes out as one part.
  const QByteArray head = request.chopped(6);
  // The body arrives in three parts 200 ms apart, past the 300 ms limit overall, and still gets
  // 204, so the limit no longer applies once the head is complete.
  const QByteArray answer = sendSlowly(url.port(), {head, "ab", "cd", "ef"}, 200ms);
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 204")) << answer.toStdString();
  EXPECT_EQ(contents(QStringLiteral("k.bin")), "abcdef");
}

TEST_F(UploadServerTest, RefusesConnectionsPastTheCapUntilOneCloses) {
  // The cap of 3 is filled by the idle sockets below; the 10 s limit keeps them from being cut off
  // during the test.
  UploadServer capped(QString::fromLatin1(kOrigin), UploadLimits{10s, 3});
  QString error;
  const QUrl url = capped.beginWrite(WriteTicket{folder.filePath(QStringLiteral("l.bin")), -1}, &error);
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<QTcpSocket>());
    idle.back()->connectToHost(QStringLiteral("127.0.0.1"), url.port());
    ASSERT_TRUE(idle.back()->waitForConnected(5000));
  }
  // Sends nothing: the endpoint answers before reading a byte.
  const QByteArray refused = sendSlowly(url.port(), {}, 0ms);
  EXPECT_TRUE(refused.startsWith("HTTP/1.1 503")) << refused.toStdString();

  // Closes one idle socket; the loop then retries up to 100 times, 20 ms apart, until the endpoint
  // has freed its slot.
  idle.front()->abort();
  // The endpoint frees the slot once it has seen the close.
  QByteArray answer;
  for (int attempt = 0; attempt < 100; ++attempt) {
    answer = exchange(url, put(url, "late"));
    if (!answer.startsWith("HTTP/1.1 503")) break;
    QThread::msleep(20);
  }
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 204")) << answer.toStdString();
  EXPECT_EQ(contents(QStringLiteral("l.bin")), "late");
}
