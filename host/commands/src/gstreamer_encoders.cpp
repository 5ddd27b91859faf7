// GStreamer: its plugins register hardware encoder elements only for devices
// they can open (NVENC, Quick Sync, V4L2 memory-to-memory encoders and so on),
// so its registry doubles as a hardware probe.
#include <string_view>

#include "linux_encoders.hpp"

#if QUILLEX_HAVE_GSTREAMER
#include <gst/gst.h>

#include "dynamic_library.hpp"
#endif

namespace quillex::host {

#if QUILLEX_HAVE_GSTREAMER
namespace {

struct GstApi {
  decltype(&gst_init_check) initCheck = nullptr;
  decltype(&g_error_free) freeError = nullptr;
  decltype(&gst_element_factory_list_get_elements) listElements = nullptr;
  decltype(&gst_plugin_feature_list_free) freeList = nullptr;
  decltype(&g_list_sort) sortList = nullptr;
  decltype(&gst_plugin_feature_rank_compare_func) compareRank = nullptr;
  decltype(&gst_element_factory_get_metadata) metadata = nullptr;
  decltype(&gst_plugin_feature_get_plugin_name) pluginName = nullptr;
  decltype(&gst_element_factory_can_src_any_caps) canProduce = nullptr;
  decltype(&gst_caps_from_string) parseCaps = nullptr;
  decltype(&gst_mini_object_unref) unref = nullptr;
  bool ready = false;  // loaded and initialised
};

const GstApi& gstApi() {
  static const GstApi api = [] {
    static const DynamicLibrary gst("libgstreamer-1.0.so.0");
    GstApi g;
    const bool complete = gst.bind(g.initCheck, "gst_init_check") && gst.bind(g.freeError, "g_error_free") &&
                          gst.bind(g.listElements, "gst_element_factory_list_get_elements") &&
                          gst.bind(g.freeList, "gst_plugin_feature_list_free") && gst.bind(g.sortList, "g_list_sort") &&
                          gst.bind(g.compareRank, "gst_plugin_feature_rank_compare_func") &&
                          gst.bind(g.metadata, "gst_element_factory_get_metadata") &&
                          gst.bind(g.pluginName, "gst_plugin_feature_get_plugin_name") &&
                          gst.bind(g.canProduce, "gst_element_factory_can_src_any_caps") &&
                          gst.bind(g.parseCaps, "gst_caps_from_string") && gst.bind(g.unref, "gst_mini_object_unref");
    if (complete) {
      GError* error = nullptr;
      g.ready = g.initCheck(nullptr, nullptr, &error);
      if (error) g.freeError(error);
    }
    return g;
  }();
  return api;
}

bool contains(const char* text, std::string_view word) {
  return text != nullptr && std::string_view(text).find(word) != std::string_view::npos;
}

// vaapih264enc and vah264enc drive the same devices as our direct VA-API
// probe, which names them by vendor; listing them again would only add a
// vendor-less duplicate.
bool isVaapiPlugin(const char* plugin) {
  const std::string_view name = plugin ? plugin : "";
  return name == "va" || name == "vaapi";
}

}  // namespace

std::vector<std::string> gstreamerEncoderNames() {
  std::vector<std::string> names;
  const GstApi& gst = gstApi();
  if (!gst.ready) return names;
  // The list's element-kind flags select elements of any of those kinds (and
  // GStreamer before 1.18 knows no hardware flag), so the class is checked
  // again below.
  GList* factories = gst.listElements(
      GST_ELEMENT_FACTORY_TYPE_ENCODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO | GST_ELEMENT_FACTORY_TYPE_HARDWARE,
      GST_RANK_NONE);
  // Highest rank first, then by name: the order GStreamer itself would pick
  // them in, and the same on every run.
  factories = gst.sortList(factories, gst.compareRank);
  GstCaps* h264 = gst.parseCaps("video/x-h264");
  for (GList* item = factories; item != nullptr && h264 != nullptr; item = item->next) {
    auto* factory = static_cast<GstElementFactory*>(item->data);
    const char* klass = gst.metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (!contains(klass, "Encoder") || !contains(klass, "Video") || !contains(klass, "Hardware")) continue;
    if (isVaapiPlugin(gst.pluginName(GST_PLUGIN_FEATURE_CAST(factory)))) continue;
    if (!gst.canProduce(factory, h264)) continue;
    const char* longName = gst.metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
    if (longName != nullptr) names.emplace_back(longName);
  }
  if (h264 != nullptr) gst.unref(GST_MINI_OBJECT_CAST(h264));
  gst.freeList(factories);
  return names;
}

#else

// Built without the GStreamer headers: this source is simply not asked.
std::vector<std::string> gstreamerEncoderNames() { return {}; }

#endif

}  // namespace quillex::host
