/*
 * Tests hardwareEncoderStatus, which asks an EncoderProbe and returns a JSON record with
 * available, encoders and message. FixedProbe returns a preset result and ThrowingProbe throws.
 * The overload without arguments runs this platform's real probe, which is checked only for shape
 * and for finding nothing where no device nodes exist.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <filesystem>
#include <stdexcept>

#include "qt_printers.hpp"
#include "quillex_host/commands.hpp"
#include "quillex_host/encoder_status.hpp"

namespace quillex::host {
namespace {

class FixedProbe final : public EncoderProbe {
 public:
  // The stored result is returned as is on every call.
  explicit FixedProbe(EncoderProbeResult result) : result_(std::move(result)) {}
  EncoderProbeResult probe() override { return result_; }

 private:
  EncoderProbeResult result_;
};

class ThrowingProbe final : public EncoderProbe {
 public:
  EncoderProbeResult probe() override { throw std::runtime_error("driver crashed"); }
};

QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

TEST(HardwareEncoderStatus, RecordHasExactlyTheFieldsInOrder) {
  FixedProbe probe({{"Intel(R) Quick Sync Video H.264 Encoder MFT", "NVIDIA H.264 Encoder MFT"}, {}});
  EXPECT_EQ(QString::fromUtf8(compact(hardwareEncoderStatus(probe))),
            QStringLiteral(R"({"available":true,"encoders":["NVIDIA 硬件编码（独立显卡）",)"
                           R"("Intel Quick Sync（Intel 集成显卡 / Intel Arc）"],)"
                           R"("message":"已检测到 Windows H.264 硬件编码器"})"));
}

TEST(HardwareEncoderStatus, NothingFound) {
  FixedProbe probe({});
  EXPECT_EQ(QString::fromUtf8(compact(hardwareEncoderStatus(probe))),
            QStringLiteral(R"({"available":false,"encoders":[],"message":"未检测到 Windows H.264 硬件编码器"})"));
}

TEST(HardwareEncoderStatus, ProbeErrorsAreReportedInTheRecord) {
  FixedProbe probe({{}, "枚举硬件编码器失败：Class not registered (0x80040154)"});
  const QJsonObject record = hardwareEncoderStatus(probe);
  EXPECT_FALSE(record.value("available").toBool());
  EXPECT_TRUE(record.value("encoders").toArray().isEmpty());
  EXPECT_EQ(record.value("message").toString(),
            QStringLiteral("枚举硬件编码器失败：Class not registered (0x80040154)"));
}

TEST(HardwareEncoderStatus, NeverThrows) {
  ThrowingProbe probe;
  // A thrown exception turns into a record: not available, and a fixed prefix followed by the
  // exception's text as the message.
  const QJsonObject record = hardwareEncoderStatus(probe);
  EXPECT_FALSE(record.value("available").toBool());
  EXPECT_EQ(record.value("message").toString(), QStringLiteral("枚举硬件编码器失败：driver crashed"));
}

bool anyDevice(const char* folder, const char* prefix) {
  std::error_code error;
  // With the error_code overload, a missing or unreadable folder yields an empty range rather than
  // a throw, so the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().filename().string().starts_with(prefix)) return true;
  }
  return false;
}

// The real probe of this platform: on a machine without GPU or video encoder
// devices (the test machines) it must find nothing and still answer a record.
TEST(HardwareEncoderStatus, PlatformProbeAnswersARecord) {
  const QJsonObject record = hardwareEncoderStatus();
  // Adds the record to the test's XML report, so its real contents on each machine can be read.
  RecordProperty("record", compact(record).toStdString());
  // QJsonObject::keys() returns its keys sorted, so this checks the exact set; the order of keys
  // in the text is checked by the tests above.
  ASSERT_EQ(record.keys(), (QStringList{"available", "encoders", "message"}));
  const bool available = record.value("available").toBool();
  EXPECT_EQ(available, !record.value("encoders").toArray().isEmpty());
  EXPECT_EQ(record.value("message").toString(), available ? QStringLiteral("已检测到 Windows H.264 硬件编码器")
                                                          : QStringLiteral("未检测到 Windows H.264 硬件编码器"));
  // Only when /dev has no entry starting with dri, nvidia or video can the test insist that
  // nothing is found; otherwise real hardware may be reported.
  if (!anyDevice("/dev", "dri") && !anyDevice("/dev", "nvidia") && !anyDevice("/dev", "video")) {
    EXPECT_FALSE(available) << compact(record).toStdString();
  }
}

TEST(HardwareEncoderStatus, PlatformProbeCanBeAskedAgain) {
  // Both calls must give equal records, so anything the probe loads or sets up on the first call
  // must leave the second answer unchanged.
  EXPECT_EQ(hardwareEncoderStatus(), hardwareEncoderStatus());
}

}  // namespace
}  // namespace quillex::host
