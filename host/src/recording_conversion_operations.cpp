// Turning a saved WebM recording into an MP4 beside it, for users who want
// MP4 while the web-view's recorder writes WebM only.
#include <QDir>
#include <QFileInfo>

#include "json_args.hpp"
#include "main_window.hpp"
#include "operations.hpp"
#include "recording_conversion.hpp"
#include "write_permissions.hpp"

namespace quillex::host {

namespace {

QStringList encoderPreferences() {
  QStringList names;
  for (const std::string_view name : kEncoderPreferences) names << QString::fromLatin1(name.data(), name.size());
  return names;
}

// What is wrong with the recording to convert, in the user's words; empty
// when it can be converted.
QString sourceProblem(const QString& path) {
  const QString shown = QDir::toNativeSeparators(path);
  if (path.contains(QChar(u'\0')) || !QDir::isAbsolutePath(path)) {
    return QStringLiteral("录制文件的路径必须是绝对路径：%1").arg(shown);
  }
  const QFileInfo file(path);
  if (!file.exists()) return QStringLiteral("找不到录制文件：%1").arg(shown);
  if (!file.isFile()) return QStringLiteral("不是录制文件：%1").arg(shown);
  const QString suffix = file.suffix().toLower();
  if (suffix != QStringLiteral("webm") && suffix != QStringLiteral("mkv")) {
    return QStringLiteral("只能转换 WebM 或 MKV 录制文件：%1").arg(shown);
  }
  return {};
}

}  // namespace

void addRecordingConversionOperations(OperationTable& table, const HostServices& services) {
  // {path, encoderPreference?} → {path, mode, encoder, seconds} once the MP4
  // is written and the recording removed; meanwhile
  // "recording-conversion-progress" events {path, progress}.
  table[QStringLiteral("convert_recording_to_mp4")] = [services](const QJsonObject& object, const BridgeReply& reply) {
    const QString prefix = QString::fromUtf8(kConversionFailurePrefix);
    JsonArgs args(object);
    const QString path = args.requiredString(QStringLiteral("path"));
    const QString preference = args.choice(QStringLiteral("encoderPreference"), encoderPreferences());
    if (!args.ok()) return reply.reject(prefix + args.error());
    const QString native = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (const QString problem = sourceProblem(native); !problem.isEmpty()) return reply.reject(prefix + problem);
    // The conversion removes the recording afterwards: only one this program
    // finished writing, never a file elsewhere or one still being written.
    QString source;
    if (const QString problem = services.permissions->finishedWriteProblem(native, &source); !problem.isEmpty()) {
      return reply.reject(prefix + problem);
    }

    auto sendEvent = services.sendEvent;
    if (!sendEvent) sendEvent = [](const QString&, const QJsonObject&) {};
    // A child of the window: closing the window cancels the conversion.
    BridgeReply answer(
        [reply, permissions = services.permissions, source](bool ok, const QJsonValue& value, const QString& error) {
          if (!ok) return reply.reject(error);
          permissions->forgetWritten(source);
          reply.resolve(value);
        });
    auto* conversion = new RecordingConversion(toFilesystemPath(source), preference.toStdString(), path, answer,
                                               std::move(sendEvent), services.journal, services.window.data());
    conversion->start();
  };
}

}  // namespace quillex::host
