// Platforms without a probe of their own report no hardware encoder, so the
// recording settings fall back to the browser's own encoders.
#include "quillex_host/encoder_status.hpp"

namespace quillex::host {
namespace {

class NoEncoderProbe final : public EncoderProbe {
 public:
  EncoderProbeResult probe() override { return {}; }
};

}  // namespace

std::unique_ptr<EncoderProbe> makePlatformEncoderProbe() { return std::make_unique<NoEncoderProbe>(); }

}  // namespace quillex::host
