// Windows: asks Media Foundation which hardware transforms turn NV12 video
// into H.264, the encoders a recording can use without loading the CPU.
//
// Media Foundation is started and shut down within each call: the host keeps
// nothing between calls, and the light start-up needs no network stack.
#include <windows.h>
// Media Foundation headers need the Windows types above first.
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mftransform.h>
#include <objbase.h>

#include "quillex_host/encoder_status.hpp"
#include "quillex_host/system_error_text.hpp"

namespace quillex::host {
namespace {

// MF_VERSION of the Windows 7 SDK and later; spelled out so the request does
// not change with whatever SDK version macro a tool chain defines.
constexpr ULONG kMediaFoundationVersion = 0x20070;

std::string describe(HRESULT result) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string description;
  if (length > 0 && buffer != nullptr) description = utf8FromUtf16(std::u16string(buffer, buffer + length));
  if (buffer != nullptr) LocalFree(buffer);
  return systemErrorText(description, static_cast<std::uint32_t>(result));
}

// Activation objects are COM objects, and the host asks from worker threads
// where COM may not be set up yet. A thread that already chose another model
// keeps it (RPC_E_CHANGED_MODE) and can still be used.
class ComScope {
 public:
  ComScope() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (initialized_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialized_;
};

std::vector<std::string> friendlyNames(IMFActivate** activates, UINT32 count) {
  std::vector<std::string> names;
  for (UINT32 i = 0; i < count; ++i) {
    IMFActivate* activate = activates[i];
    if (activate == nullptr) continue;
    wchar_t* name = nullptr;
    UINT32 length = 0;
    if (SUCCEEDED(activate->GetAllocatedString(MFT_FRIENDLY_NAME_Attribute, &name, &length)) && name != nullptr) {
      names.push_back(utf8FromUtf16(std::u16string(name, name + length)));
    }
    CoTaskMemFree(name);
    activate->Release();
  }
  return names;
}

class MediaFoundationEncoderProbe final : public EncoderProbe {
 public:
  EncoderProbeResult probe() override {
    ComScope com;
    HRESULT result = MFStartup(kMediaFoundationVersion, MFSTARTUP_LITE);
    if (FAILED(result)) return {{}, std::string(kStartupFailedPrefix) + describe(result)};

    MFT_REGISTER_TYPE_INFO input{MFMediaType_Video, MFVideoFormat_NV12};
    MFT_REGISTER_TYPE_INFO output{MFMediaType_Video, MFVideoFormat_H264};
    IMFActivate** activates = nullptr;
    UINT32 count = 0;
    // Sort-and-filter drops transforms the system has blocked and orders the
    // rest by merit; it adds no software encoders.
    result = MFTEnumEx(MFT_CATEGORY_VIDEO_ENCODER, MFT_ENUM_FLAG_HARDWARE | MFT_ENUM_FLAG_SORTANDFILTER, &input,
                       &output, &activates, &count);
    if (FAILED(result)) {
      MFShutdown();
      return {{}, std::string(kEnumerationFailedPrefix) + describe(result)};
    }
    EncoderProbeResult found{friendlyNames(activates, count), {}};
    CoTaskMemFree(activates);
    MFShutdown();  // a failure here changes nothing the user could act on
    return found;
  }
};

}  // namespace

std::unique_ptr<EncoderProbe> makePlatformEncoderProbe() { return std::make_unique<MediaFoundationEncoderProbe>(); }

}  // namespace quillex::host
