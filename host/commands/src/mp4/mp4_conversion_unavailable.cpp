// The conversion in a build without FFmpeg's libraries (the Windows cross
// check, a machine without the -dev packages): every call says so, and the
// recording stays as it was saved.
#include "quillex_host/mp4_conversion.hpp"

namespace quillex::host {

Mp4ConversionResult convertToMp4(const Mp4ConversionRequest&) {
  Mp4ConversionResult result;
  result.error = kMp4ConversionUnsupported;
  return result;
}

}  // namespace quillex::host
