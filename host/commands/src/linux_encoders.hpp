// The two Linux sources of hardware H.264 encoders. Each answers the names it
// found in its own enumeration order, and an empty list whenever its library,
// devices or drivers are missing or fail: on Linux that only ever means "no
// hardware encoder here", never an error the user could act on.
#pragma once

#include <string>
#include <vector>

namespace quillex::host {

// One name per DRM render node whose VA-API driver encodes H.264 from 4:2:0
// frames: the driver's vendor string, which names the GPU's maker.
std::vector<std::string> vaapiEncoderNames();

// The long names of GStreamer's hardware video encoders that produce H.264,
// except those of its VA-API plugins, which vaapiEncoderNames() already covers.
std::vector<std::string> gstreamerEncoderNames();

}  // namespace quillex::host
