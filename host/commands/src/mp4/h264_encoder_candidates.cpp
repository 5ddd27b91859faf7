// Which H.264 encoders to try for the user's encoder preference. Plain C++,
// so that it builds everywhere, FFmpeg or not.
#include <string>
#include <vector>

#include "quillex_host/mp4_conversion.hpp"

namespace quillex::host {

std::vector<std::string> h264EncoderCandidates(std::string_view preference) {
  std::vector<std::string> candidates;
  if (preference != "software") {
#ifdef _WIN32
    // Media Foundation finds whichever vendor's encoder the machine has.
    candidates = {"h264_mf"};
#else
    // VA-API drives Intel and AMD graphics; NVIDIA's own driver speaks NVENC
    // instead, so that comes first when the user named NVIDIA.
    if (preference == "nvidia") {
      candidates = {"h264_nvenc", "h264_vaapi"};
    } else if (preference == "auto") {
      candidates = {"h264_vaapi", "h264_nvenc"};
    } else {
      candidates = {"h264_vaapi"};
    }
#endif
  }
  candidates.push_back("libx264");
  return candidates;
}

}  // namespace quillex::host
