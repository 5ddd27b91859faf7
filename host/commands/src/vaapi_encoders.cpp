// VA-API: opens every DRM render node, asks its driver whether it has an
// H.264 encode entry point for 4:2:0 frames (the NV12 input the recorder
// uses), and names the device by the driver's vendor string.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "linux_encoders.hpp"
#include "quillex_host/system_error_text.hpp"

#if QUILLEX_HAVE_VAAPI
#include <va/va.h>
#include <va/va_drm.h>

#include "dynamic_library.hpp"
#endif

namespace quillex::host {

#if QUILLEX_HAVE_VAAPI
namespace {

struct VaApi {
  decltype(&vaGetDisplayDRM) getDisplayDrm = nullptr;
  decltype(&vaInitialize) initialize = nullptr;
  decltype(&vaTerminate) terminate = nullptr;
  decltype(&vaQueryVendorString) vendorString = nullptr;
  decltype(&vaMaxNumProfiles) maxProfiles = nullptr;
  decltype(&vaQueryConfigProfiles) profiles = nullptr;
  decltype(&vaMaxNumEntrypoints) maxEntrypoints = nullptr;
  decltype(&vaQueryConfigEntrypoints) entrypoints = nullptr;
  decltype(&vaGetConfigAttributes) attributes = nullptr;
  decltype(&vaSetInfoCallback) setInfoCallback = nullptr;
  decltype(&vaSetErrorCallback) setErrorCallback = nullptr;
  bool complete = false;
};

const VaApi& vaApi() {
  static const VaApi api = [] {
    static const DynamicLibrary drm("libva-drm.so.2");
    VaApi va;
    va.complete = drm.bind(va.getDisplayDrm, "vaGetDisplayDRM") && drm.bind(va.initialize, "vaInitialize") &&
                  drm.bind(va.terminate, "vaTerminate") && drm.bind(va.vendorString, "vaQueryVendorString") &&
                  drm.bind(va.maxProfiles, "vaMaxNumProfiles") && drm.bind(va.profiles, "vaQueryConfigProfiles") &&
                  drm.bind(va.maxEntrypoints, "vaMaxNumEntrypoints") &&
                  drm.bind(va.entrypoints, "vaQueryConfigEntrypoints") &&
                  drm.bind(va.attributes, "vaGetConfigAttributes");
    // Optional: only used to keep libva's start-up chatter out of the log.
    drm.bind(va.setInfoCallback, "vaSetInfoCallback");
    drm.bind(va.setErrorCallback, "vaSetErrorCallback");
    return va;
  }();
  return api;
}

std::vector<std::filesystem::path> renderNodes() {
  std::vector<std::filesystem::path> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) nodes.push_back(entry.path());
  }
  // renderD128 before renderD129: the first GPU first, as every tool lists them.
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
    return std::atoi(a.filename().c_str() + 7) < std::atoi(b.filename().c_str() + 7);
  });
  return nodes;
}

bool isH264(VAProfile profile) {
  return profile == VAProfileH264ConstrainedBaseline || profile == VAProfileH264Main || profile == VAProfileH264High;
}

bool acceptsYuv420(const VaApi& va, VADisplay display, VAProfile profile, VAEntrypoint entrypoint) {
  VAConfigAttrib format{VAConfigAttribRTFormat, 0};
  return va.attributes(display, profile, entrypoint, &format, 1) == VA_STATUS_SUCCESS &&
         format.value != VA_ATTRIB_NOT_SUPPORTED && (format.value & VA_RT_FORMAT_YUV420) != 0;
}

bool encodesH264(const VaApi& va, VADisplay display) {
  const int maxProfiles = va.maxProfiles(display);
  const int maxEntrypoints = va.maxEntrypoints(display);
  if (maxProfiles <= 0 || maxEntrypoints <= 0) return false;
  std::vector<VAProfile> profiles(static_cast<std::size_t>(maxProfiles));
  int profileCount = 0;
  if (va.profiles(display, profiles.data(), &profileCount) != VA_STATUS_SUCCESS) return false;
  std::vector<VAEntrypoint> entrypoints(static_cast<std::size_t>(maxEntrypoints));
  for (int p = 0; p < std::min(profileCount, maxProfiles); ++p) {
    if (!isH264(profiles[p])) continue;
    int entrypointCount = 0;
    if (va.entrypoints(display, profiles[p], entrypoints.data(), &entrypointCount) != VA_STATUS_SUCCESS) continue;
    for (int e = 0; e < std::min(entrypointCount, maxEntrypoints); ++e) {
      const VAEntrypoint entrypoint = entrypoints[e];
      if ((entrypoint == VAEntrypointEncSlice || entrypoint == VAEntrypointEncSliceLP) &&
          acceptsYuv420(va, display, profiles[p], entrypoint)) {
        return true;
      }
    }
  }
  return false;
}

// The encoder's name on this node, or an empty text when it has none.
std::string probeNode(const VaApi& va, const std::filesystem::path& node) {
  const int fd = open(node.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return {};
  std::string name;
  if (VADisplay display = va.getDisplayDrm(fd)) {
    if (va.setInfoCallback) va.setInfoCallback(display, nullptr, nullptr);
    if (va.setErrorCallback) va.setErrorCallback(display, nullptr, nullptr);
    int major = 0;
    int minor = 0;
    if (va.initialize(display, &major, &minor) == VA_STATUS_SUCCESS && encodesH264(va, display)) {
      const char* vendor = va.vendorString(display);
      name = vendor ? vendor : "";
      // A driver without a vendor string still has an encoder the user has.
      if (isBlank(name)) name = "VA-API H.264 (" + node.filename().string() + ")";
    }
    va.terminate(display);  // also frees a display whose initialisation failed
  }
  close(fd);
  return name;
}

}  // namespace

std::vector<std::string> vaapiEncoderNames() {
  std::vector<std::string> names;
  const std::vector<std::filesystem::path> nodes = renderNodes();
  if (nodes.empty()) return names;  // no GPU: libva need not even be loaded
  const VaApi& va = vaApi();
  if (!va.complete) return names;
  for (const auto& node : nodes) {
    std::string name = probeNode(va, node);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

#else

// Built without the VA-API headers: this source is simply not asked.
std::vector<std::string> vaapiEncoderNames() { return {}; }

#endif

}  // namespace quillex::host
