// One saved recording being turned into MP4 for the page: the conversion runs
// on a thread of its own (minutes for a long lesson), progress goes to the
// page as events at most ten times a second, and the answer comes back on
// the window's thread. Destroying it (the window closing) cancels the
// conversion and waits the moment it takes to stop.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "bridge_reply.hpp"
#include "quillex_host/mp4_conversion.hpp"

class QThread;

namespace quillex::host {
class TemporaryFileJournal;
}

namespace quillex::host {

inline constexpr char kConversionProgressEvent[] = "recording-conversion-progress";
inline constexpr char kConversionFailurePrefix[] = "转换 MP4 失败，已保留 WebM 文件：";

class RecordingConversion : public QObject {
 public:
  using EventSink = std::function<void(const QString& name, const QJsonObject& payload)>;

  // pagePath is the path as the page wrote it: progress events carry it
  // unchanged, so the page can tell its conversions apart.
  // journal (may be null) lists the MP4's temporary file while it exists.
  RecordingConversion(const std::filesystem::path& source, const std::string& encoderPreference,
                      const QString& pagePath, BridgeReply reply, EventSink sendEvent,
                      std::shared_ptr<TemporaryFileJournal> journal, QObject* parent = nullptr);
  ~RecordingConversion() override;

  // Starts the thread; the object deletes itself once it has answered.
  void start();

 private:
  void report(double fraction);  // on the converting thread
  void answer();                 // on the window's thread

  std::filesystem::path source_;
  std::string encoderPreference_;
  QString pagePath_;
  BridgeReply reply_;
  EventSink sendEvent_;
  std::shared_ptr<TemporaryFileJournal> journal_;
  std::atomic_bool cancel_{false};
  QThread* thread_ = nullptr;
  Mp4ConversionResult result_;
  std::chrono::steady_clock::time_point lastReport_{};
};

// Between QString and std::filesystem::path without a detour through the
// locale: both ends are Unicode.
std::filesystem::path toFilesystemPath(const QString& path);
QString fromFilesystemPath(const std::filesystem::path& path);

}  // namespace quillex::host
