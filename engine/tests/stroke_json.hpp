// Stroke records as JSON (fixtures of the tests and benchmarks) turned into
// engine views, by the same reading rules as the page's engine wrapper:
// non-numbers are NaN, brushVersion is read as a number, unknown names get
// the "other" codes.
#pragma once

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillex/sample.hpp"

namespace quillex::testing {

using Json = nlohmann::json;

// Only a JSON number is read; a missing key, a string such as "3", a boolean or null all give NaN,
// unlike readAsNumber below.
inline double number(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<double>() : kNaN;
}

// JavaScript's Number(value) for the value kinds a stored record can hold.
inline double readAsNumber(const Json& record, const char* key) {
  // A missing key gives NaN, as Number(undefined) does; arrays and objects fall through to the NaN
  // at the end.
  const auto it = record.find(key);
  if (it == record.end()) return kNaN;
  if (it->is_number()) return it->get<double>();
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_null()) return 0;
  if (it->is_string()) {
    const std::string text = it->get<std::string>();
    const auto first = text.find_first_not_of(" \t\n\r");
    // Empty or whitespace-only text converts to 0, as in JavaScript.
    if (first == std::string::npos) return 0;
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    // The whole trimmed text must be consumed: " 2.5 " gives 2.5, while "2px" stops strtod at 'p'
    // and gives NaN.
    return *end == '\0' ? value : kNaN;
  }
  return kNaN;
}

// Returns missing for an absent, null or empty-string value, other for any non-string or unmatched
// name, and otherwise the 1-based position in names; for example "fountain" in the brush list
// gives 2.
inline int code(const Json& record, const char* key, std::initializer_list<const char*> names, int missing, int other) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty())) return missing;
  if (!it->is_string()) return other;
  int index = 1;
  for (const char* name : names) {
    if (it->get<std::string>() == name) return index;
    ++index;
  }
  return other;
}

inline PointerType pointerType(const Json& sample) {
  const int c = code(sample, "pointerType", {"mouse", "pen", "touch"}, 1, 4);
  // Shifting by one maps a missing pointerType to 0, the same value as "mouse", and an unknown
  // name to 3.
  return static_cast<PointerType>(c - 1);
}

inline StrokeSample strokeSample(const Json& s) {
  StrokeSample out;
  out.x = number(s, "x");
  out.y = number(s, "y");
  out.time = number(s, "time");
  out.pressure = number(s, "pressure");
  out.tiltX = number(s, "tiltX");
  out.tiltY = number(s, "tiltY");
  out.velocity = number(s, "velocity");
  out.pointerType = pointerType(s);
  out.nibScale = number(s, "nibScale");
  return out;
}

inline RawSample rawSample(const Json& s) {
  RawSample out;
  out.x = number(s, "x");
  out.y = number(s, "y");
  out.time = number(s, "time");
  out.pressure = number(s, "pressure");
  out.tiltX = number(s, "tiltX");
  out.tiltY = number(s, "tiltY");
  out.pointerType = pointerType(s);
  // Missing and unknown phases both give 0, so the two can't be told apart; "down" through
  // "cancel" give 1 to 4.
  out.phase = static_cast<Phase>(code(s, "phase", {"down", "move", "up", "cancel"}, 0, 0));
  return out;
}

// A stroke record with its samples; the view points into the vectors.
struct StrokeFixture {
  std::vector<StrokeSample> points;
  std::vector<RawSample> raws;
  StrokeView view;

  explicit StrokeFixture(const Json& record) {
    if (const auto it = record.find("points"); it != record.end() && it->is_array())
      for (const Json& s : *it) points.push_back(s.is_object() ? strokeSample(s) : StrokeSample{kNaN, kNaN});
    if (const auto it = record.find("rawPoints"); it != record.end() && it->is_array())
      for (const Json& s : *it) raws.push_back(s.is_object() ? rawSample(s) : RawSample{});
    // Set only after both vectors are filled, since a later push_back could reallocate and leave
    // the view pointing at freed storage.
    view.points = points;
    view.rawPoints = raws;
    view.size = number(record, "size");
    view.style = static_cast<StrokeStyle>(code(record, "style", {"pen", "marker", "pencil"}, 0, 4));
    view.brush = static_cast<BrushKind>(code(record, "brush", {"round", "fountain", "pencil", "marker"}, 0, 5));
    view.brushVersion = readAsNumber(record, "brushVersion");
    // Only an explicit false turns the stabilizer off; a missing key, null or any other value
    // leaves it on. pressureEnabled below uses the same rule the other way round.
    view.stabilizerOff = record.contains("stabilizer") && record["stabilizer"] == false;
    view.perfectFreehandEngine = record.contains("renderEngine") && record["renderEngine"] == "perfect-freehand-v1";
    view.engineVersion = number(record, "engineVersion");
    view.stabilizationVersion = number(record, "stabilizationVersion");
    view.inkMode = static_cast<InkModeId>(code(record, "inkMode", {"raw", "board", "smooth"}, 0, 0));
    view.pressureEnabled = !(record.contains("pressureEnabled") && record["pressureEnabled"] == false);
  }
  // Copying would leave the copy's view pointing into the source's vectors; declaring these also
  // suppresses the implicit moves, so a fixture stays where it was built.
  StrokeFixture(const StrokeFixture&) = delete;
  StrokeFixture& operator=(const StrokeFixture&) = delete;
};

}  // namespace quillex::testing
