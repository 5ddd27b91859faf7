// The encoder status command: asks the platform probe and turns its answer
// into the JSON record the page reads.
#include <QJsonArray>
#include <exception>

#include "quillex_host/commands.hpp"
#include "quillex_host/encoder_status.hpp"

namespace quillex::host {
namespace {

QJsonObject toJson(const EncoderStatus& status) {
  QJsonArray encoders;
  for (const std::string& name : status.encoders) encoders.append(QString::fromStdString(name));
  // QJsonObject keeps its keys sorted, which is also the record's field order.
  return QJsonObject{{QStringLiteral("available"), status.available},
                     {QStringLiteral("encoders"), encoders},
                     {QStringLiteral("message"), QString::fromStdString(status.message)}};
}

}  // namespace

QJsonObject hardwareEncoderStatus(EncoderProbe& probe) {
  // The command never fails: even an unexpected failure inside a driver or
  // the probe becomes a message the recording settings can show.
  try {
    return toJson(encoderStatus(probe.probe()));
  } catch (const std::exception& error) {
    return toJson({false, {}, std::string(kEnumerationFailedPrefix) + error.what()});
  } catch (...) {
    return toJson({false, {}, std::string(kEnumerationFailedPrefix) + "unknown error"});
  }
}

QJsonObject hardwareEncoderStatus() {
  try {
    const std::unique_ptr<EncoderProbe> probe = makePlatformEncoderProbe();
    return hardwareEncoderStatus(*probe);
  } catch (...) {
    return toJson({false, {}, std::string(kEnumerationFailedPrefix) + "unknown error"});
  }
}

}  // namespace quillex::host
