// The GStreamer side of the Linux probe, against encoder elements this test
// registers itself: the test machines have no hardware encoder to find.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "linux_encoders.hpp"
#include "quillex_host/encoder_status.hpp"

// GStreamer and GLib keep their type system and registry for the life of the
// process on purpose; the sanitizer build must not count that as leaks.
extern "C" const char* __lsan_default_suppressions() {
  // Each line tells LeakSanitizer to ignore allocations whose stack passes through that shared
  // library.
  return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgstreamer-1.0.so\n";
}

namespace quillex::host {
namespace {

// One fake element. longName is what the probe reports, klass its classification, and sourceCaps
// the format on its src pad; rank sets its place in the list.
struct FakeElement {
  const char* factory;
  const char* longName;
  const char* klass;
  const char* sourceCaps;
  guint rank;
};

// Each entry meets one filter: hardware H.264 encoders at two ranks, then a software encoder whose
// class lacks "Hardware", a hardware encoder of another codec, and a hardware decoder.
constexpr std::array<FakeElement, 5> kElements{{
    {"quillexqsvh264enc", "Intel Quick Sync Video H.264 Encoder (test)", "Codec/Encoder/Video/Hardware", "video/x-h264",
     GST_RANK_NONE},
    {"quillexnvh264enc", "NVENC H.264 Video Encoder (test)", "Codec/Encoder/Video/Hardware", "video/x-h264",
     GST_RANK_PRIMARY},
    {"quillexx264enc", "Software H.264 Encoder (test)", "Codec/Encoder/Video", "video/x-h264", GST_RANK_PRIMARY},
    {"quillexvp9enc", "AMD VP9 Encoder (test)", "Codec/Encoder/Video/Hardware", "video/x-vp9", GST_RANK_PRIMARY},
    {"quillexh264dec", "NVIDIA H.264 Decoder (test)", "Codec/Decoder/Video/Hardware", "video/x-raw", GST_RANK_PRIMARY},
}};

// This one is kept apart because it is registered in its own plugin, named "va".
constexpr FakeElement kVaapiElement{"quillexvah264enc", "VA-API H.264 Encoder (test)", "Codec/Encoder/Video/Hardware",
                                    "video/x-h264", GST_RANK_PRIMARY};

// The class_init of every fake type. `data` is the FakeElement given as class_data, which is
// static storage and so outlives the type. An encoder takes raw video on its sink pad, while a
// decoder takes H.264 there.
void initClass(gpointer klass, gpointer data) {
  const auto* element = static_cast<const FakeElement*>(data);
  auto* elementClass = static_cast<GstElementClass*>(klass);
  gst_element_class_set_static_metadata(elementClass, element->longName, element->klass, "test", "test");
  const bool decoder = std::string_view(element->klass).find("Decoder") != std::string_view::npos;
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
                                         gst_caps_from_string(decoder ? "video/x-h264" : "video/x-raw")));
  gst_element_class_add_pad_template(elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                                                                        gst_caps_from_string(element->sourceCaps)));
}

bool registerElement(GstPlugin* plugin, const FakeElement& element) {
  // The fields, in GTypeInfo order, are class_size, base_init, base_finalize, class_init,
  // class_finalize, class_data, instance_size, n_preallocs, instance_init and value_table. The
  // factory name doubles as the GType name.
  const GTypeInfo info{sizeof(GstElementClass), nullptr, nullptr, initClass, nullptr, &element,
                       sizeof(GstElement),      0,       nullptr, nullptr};
  const GType type = g_type_register_static(GST_TYPE_ELEMENT, element.factory, &info, GTypeFlags(0));
  return gst_element_register(plugin, element.factory, element.rank, type);
}

gboolean registerFakes(GstPlugin* plugin) {
  bool ok = true;
  // The call comes before `&& ok`, so every element is registered even after one fails.
  for (const FakeElement& element : kElements) ok = registerElement(plugin, element) && ok;
  return ok;
}

gboolean registerVaapiFake(GstPlugin* plugin) { return registerElement(plugin, kVaapiElement); }

class GstreamerEncoders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    // A static plugin goes into the in-process registry, so gstreamerEncoderNames finds the fakes
    // with no plugin files on disk.
    ASSERT_TRUE(gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "quillexfake", "test encoders",
                                           registerFakes, "1.0", "LGPL", "test", "test", "test"));
    // Named like GStreamer's VA-API plugin; where the real one is installed
    // the name is taken and this part of the test has nothing to show.
    vaapiRegistered_ = gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "va", "test VA encoders",
                                                  registerVaapiFake, "1.0", "LGPL", "test", "test", "test");
  }

  // Set once per suite and read by the VA-API test to decide whether to skip.
  static bool vaapiRegistered_;
};

bool GstreamerEncoders::vaapiRegistered_ = false;

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(GstreamerEncoders, ListsHardwareH264EncodersByRankWithTheirLongNames) {
  // Real encoders on the machine may appear too, so the fakes are found by search rather than at
  // fixed positions.
  const std::vector<std::string> names = gstreamerEncoderNames();
  const auto nvidia = std::find(names.begin(), names.end(), "NVENC H.264 Video Encoder (test)");
  const auto intel = std::find(names.begin(), names.end(), "Intel Quick Sync Video H.264 Encoder (test)");
  ASSERT_NE(nvidia, names.end());
  ASSERT_NE(intel, names.end());
  EXPECT_LT(nvidia, intel);  // primary rank before no rank
}

// The software encoder lacks "Hardware" in its class, the VP9 encoder puts out no H.264, and the
// decoder's class names it a decoder.
TEST_F(GstreamerEncoders, SkipsSoftwareOtherCodecsAndDecoders) {
  const std::vector<std::string> names = gstreamerEncoderNames();
  EXPECT_FALSE(contains(names, "Software H.264 Encoder (test)"));
  EXPECT_FALSE(contains(names, "AMD VP9 Encoder (test)"));
  EXPECT_FALSE(contains(names, "NVIDIA H.264 Decoder (test)"));
}

TEST_F(GstreamerEncoders, SkipsTheVaapiPluginsWhichTheDirectProbeCovers) {
  if (!vaapiRegistered_) GTEST_SKIP() << "GStreamer's own va plugin is installed";
  EXPECT_FALSE(contains(gstreamerEncoderNames(), "VA-API H.264 Encoder (test)"));
}

TEST_F(GstreamerEncoders, ThePlatformProbeLabelsWhatGstreamerFound) {
  // The real platform probe sees the registered fakes. The NVIDIA label comes first because labels
  // follow the fixed family order. The list may be longer than two, since unknown or real names
  // follow the labels.
  const EncoderStatus status = encoderStatus(makePlatformEncoderProbe()->probe());
  EXPECT_TRUE(status.available);
  ASSERT_GE(status.encoders.size(), 2u);
  EXPECT_EQ(status.encoders[0], kNvidiaLabel);
  EXPECT_TRUE(contains(status.encoders, std::string(kIntelLabel)));
  EXPECT_EQ(status.message, kEncodersFoundMessage);
}

}  // namespace
}  // namespace quillex::host
