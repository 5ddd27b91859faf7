// The hardware H.264 encoder status the recording settings show: which
// encoder families this machine has, found through a platform probe.
//
// Everything here is plain C++ without Qt, so that the Windows probe and this
// logic also build with the mingw-w64 cross compiler on their own.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillex::host {

inline constexpr std::string_view kNvidiaLabel = "NVIDIA 硬件编码（独立显卡）";
inline constexpr std::string_view kAmdLabel = "AMD VCN/AMF（AMD 集成显卡 / AMD 显卡）";
inline constexpr std::string_view kIntelLabel = "Intel Quick Sync（Intel 集成显卡 / Intel Arc）";

// The page matches these texts, so every platform answers with the same ones.
inline constexpr std::string_view kEncodersFoundMessage = "已检测到 Windows H.264 硬件编码器";
inline constexpr std::string_view kNoEncoderMessage = "未检测到 Windows H.264 硬件编码器";
inline constexpr std::string_view kStartupFailedPrefix = "Media Foundation 初始化失败：";
inline constexpr std::string_view kEnumerationFailedPrefix = "枚举硬件编码器失败：";

// What a platform probe found: the encoders' names as the system reports them,
// in enumeration order, or a complete error message (prefix and system text).
struct EncoderProbeResult {
  std::vector<std::string> names;
  std::string error;
};

// One platform's way of asking for hardware H.264 encoders. probe() blocks for
// as long as the drivers take and reports failures in the result, never by
// throwing.
class EncoderProbe {
 public:
  virtual ~EncoderProbe() = default;
  virtual EncoderProbeResult probe() = 0;
};

// The probe of the platform this was built for (Media Foundation on Windows,
// VA-API and GStreamer on Linux, nothing elsewhere).
std::unique_ptr<EncoderProbe> makePlatformEncoderProbe();

struct EncoderStatus {
  bool available = false;
  std::vector<std::string> encoders;
  std::string message;
};

// Family labels in the fixed order NVIDIA, AMD, Intel (each once), then the
// names that match no family, as reported and each once. Blank names are
// dropped: a driver that reports no name tells the user nothing.
std::vector<std::string> encoderList(const std::vector<std::string>& reportedNames);

EncoderStatus encoderStatus(const EncoderProbeResult& result);

// The status as one JSON object with the fields available, encoders, message
// in that order; for tools that run without Qt.
std::string encoderStatusJson(const EncoderStatus& status);

}  // namespace quillex::host
