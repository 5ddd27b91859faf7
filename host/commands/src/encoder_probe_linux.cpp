// Linux: the hardware H.264 encoders that VA-API drivers and GStreamer's
// hardware elements report, answered with the same record as on Windows.
#include "linux_encoders.hpp"
#include "quillex_host/encoder_status.hpp"

namespace quillex::host {
namespace {

class LinuxEncoderProbe final : public EncoderProbe {
 public:
  EncoderProbeResult probe() override {
    EncoderProbeResult result;
    result.names = vaapiEncoderNames();
    const std::vector<std::string> elements = gstreamerEncoderNames();
    result.names.insert(result.names.end(), elements.begin(), elements.end());
    return result;
  }
};

}  // namespace

std::unique_ptr<EncoderProbe> makePlatformEncoderProbe() { return std::make_unique<LinuxEncoderProbe>(); }

}  // namespace quillex::host
