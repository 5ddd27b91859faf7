// Turns the encoder names a probe reports into the list the page shows: one
// label per known family, in a fixed order, then every other name once.
#include <algorithm>
#include <array>
#include <cstdio>

#include "quillex_host/encoder_status.hpp"
#include "quillex_host/system_error_text.hpp"

namespace quillex::host {
namespace {

struct Family {
  std::string_view label;
  std::array<std::string_view, 4> words;  // empty entries are unused
};

// Tested in this order, so a name mentioning two vendors ("Intel ... AMD")
// counts for the first family listed here.
constexpr std::array<Family, 3> kFamilies{{
    {kNvidiaLabel, {"nvidia", "nvenc", "", ""}},
    {kAmdLabel, {"amd", "advanced micro devices", "amf", "vcn"}},
    {kIntelLabel, {"intel", "quick sync", "qsv", ""}},
}};

// Only ASCII letters: vendor words are ASCII, and other bytes of a UTF-8
// name must stay untouched.
std::string asciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Index into kFamilies, or kFamilies.size() when no family matches.
std::size_t familyOf(std::string_view name) {
  const std::string lower = asciiLowerCase(name);
  for (std::size_t i = 0; i < kFamilies.size(); ++i) {
    for (std::string_view word : kFamilies[i].words) {
      if (!word.empty() && lower.find(word) != std::string::npos) return i;
    }
  }
  return kFamilies.size();
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

std::vector<std::string> encoderList(const std::vector<std::string>& reportedNames) {
  std::array<bool, kFamilies.size()> found{};
  std::vector<std::string> others;
  for (const std::string& name : reportedNames) {
    if (isBlank(name)) continue;
    const std::size_t family = familyOf(name);
    if (family < kFamilies.size()) {
      found[family] = true;
    } else if (std::find(others.begin(), others.end(), name) == others.end()) {
      others.push_back(name);
    }
  }
  std::vector<std::string> list;
  for (std::size_t i = 0; i < kFamilies.size(); ++i) {
    if (found[i]) list.emplace_back(kFamilies[i].label);
  }
  list.insert(list.end(), others.begin(), others.end());
  return list;
}

EncoderStatus encoderStatus(const EncoderProbeResult& result) {
  if (!result.error.empty()) return {false, {}, result.error};
  EncoderStatus status;
  status.encoders = encoderList(result.names);
  status.available = !status.encoders.empty();
  status.message = std::string(status.available ? kEncodersFoundMessage : kNoEncoderMessage);
  return status;
}

std::string encoderStatusJson(const EncoderStatus& status) {
  std::string json = "{\"available\":";
  json += status.available ? "true" : "false";
  json += ",\"encoders\":[";
  for (std::size_t i = 0; i < status.encoders.size(); ++i) {
    if (i > 0) json += ',';
    appendJsonString(json, status.encoders[i]);
  }
  json += "],\"message\":";
  appendJsonString(json, status.message);
  json += '}';
  return json;
}

}  // namespace quillex::host
