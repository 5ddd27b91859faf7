/*
 * Runs one MP4 conversion on a thread of its own. start builds the request inside that thread, and
 * the converter's progress goes through report, which throttles it and queues each event to the
 * object's thread. The thread's finished signal brings answer to that same thread, where it
 * replies and schedules the object's deletion. The thread writes result_, and answer reads it only
 * after finished, so the two never use it at the same time. cancel_ is how the window's side stops
 * a running conversion.
 */
#include "recording_conversion.hpp"

#include <QDir>
#include <QJsonObject>
#include <QThread>
#include <cstdio>

#include "temporary_file_journal.hpp"

namespace quillex::host {

namespace {
constexpr auto kReportInterval = std::chrono::milliseconds(100);
}

std::filesystem::path toFilesystemPath(const QString& path) {
  const QByteArray utf8 = path.toUtf8();
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()), utf8.size()));
}

QString fromFilesystemPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

RecordingConversion::RecordingConversion(const std::filesystem::path& source, const std::string& encoderPreference,
                                         const QString& pagePath, BridgeReply reply, EventSink sendEvent,
                                         std::shared_ptr<TemporaryFileJournal> journal, QObject* parent)
    : QObject(parent),
      source_(source),
      encoderPreference_(encoderPreference),
      pagePath_(pagePath),
      reply_(std::move(reply)),
      sendEvent_(std::move(sendEvent)),
      journal_(std::move(journal)) {}

RecordingConversion::~RecordingConversion() {
  // There is nothing to stop when start was never called.
  if (!thread_) return;
  // Set before wait, so the converter, which holds a pointer to it, can stop early. wait returns
  // once the thread has ended, and only then is the thread deleted.
  cancel_ = true;
  thread_->wait();
  delete thread_;
}

void RecordingConversion::start() {
  thread_ = QThread::create([this] {
    Mp4ConversionRequest request;
    request.source = source_;
    request.target = freeMp4Path(source_);
    request.encoderPreference = encoderPreference_;
    request.onProgress = [this](double fraction) { report(fraction); };
    request.cancel = &cancel_;
    QString temporary;
    if (journal_) {
      // The journal lists the temporary file as soon as the converter reports it. It is struck
      // after convertToMp4 returns, whether the conversion succeeded or not.
      request.onTemporaryFile = [this, &temporary](const std::filesystem::path& path) {
        temporary = fromFilesystemPath(path);
        journal_->add(temporary);
      };
    }
    result_ = convertToMp4(request);
    if (!temporary.isEmpty()) journal_->strike(temporary);
    // On failure the recording is left where it is; only a finished MP4 removes it.
    if (!result_.error.empty()) return;
    // The MP4 is in place: the recording now exists twice, and the user
    // asked for one MP4. A WebM that cannot be removed stays, which loses nothing.
    std::error_code error;
    // remove answers false with no error when the file is already gone, and that case is not
    // reported.
    if (!std::filesystem::remove(source_, error) && error) {
      std::fprintf(stderr, "quillex: the converted recording stays: %s\n", error.message().c_str());
    }
  });
  thread_->setObjectName(QStringLiteral("mp4 conversion"));
  // finished is emitted on the converting thread; answer runs on this
  // object's, the window's.
  connect(thread_, &QThread::finished, this, &RecordingConversion::answer);
  thread_->start(QThread::LowPriority);
}

void RecordingConversion::report(double fraction) {
  const auto now = std::chrono::steady_clock::now();
  // A report of 1 or more always passes. Others pass only when 100 ms have gone by since the last
  // one sent, so reports at 0, 40 and 120 ms send the first and the last.
  if (fraction < 1 && now - lastReport_ < kReportInterval) return;
  lastReport_ = now;
  QMetaObject::invokeMethod(
      this,
      [this, fraction] {
        sendEvent_(QString::fromLatin1(kConversionProgressEvent),
                   QJsonObject{{QStringLiteral("path"), pagePath_}, {QStringLiteral("progress"), fraction}});
      },
      Qt::QueuedConnection);
}

void RecordingConversion::answer() {
  if (result_.error.empty()) {
    reply_.resolve(QJsonObject{
        {QStringLiteral("path"), QDir::toNativeSeparators(fromFilesystemPath(result_.path))},
        {QStringLiteral("mode"), result_.remuxed ? QStringLiteral("remux") : QStringLiteral("transcode")},
        {QStringLiteral("encoder"), QString::fromStdString(result_.encoder)},
        {QStringLiteral("seconds"), result_.seconds},
    });
  } else {
    reply_.reject(QString::fromUtf8(kConversionFailurePrefix) + QString::fromStdString(result_.error));
  }
  // Deletion waits for the event loop; the destructor then finds the thread already ended.
  deleteLater();
}

}  // namespace quillex::host
