// Path text and gesture output recorded once and checked on every build: the
// page's WebAssembly build is checked against the same file, so both builds
// give the same bytes. QUILLEX_UPDATE_GOLDEN=1 rewrites the file after an
// intended change of geometry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "quillex/stroke_path.hpp"
#include "quillex/stroke_sampling.hpp"
#include "stroke_json.hpp"

namespace quillex {
namespace {

using testing::Json;
using testing::StrokeFixture;

// Reports an unopenable file as a non-fatal failure naming the path, then parses the stream
// anyway, so the path appears in the output even if the parse then fails.
Json readJson(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  return Json::parse(in);
}

// Both switches stay on unless the fixture holds an explicit false for them, so a missing key or
// any other value leaves pressure and the stabilizer enabled. The stabilizer scale is copied only
// after visualScale is read, so it follows the fixture's value when one is given and the default
// otherwise.
InkGestureOptions gestureOptions(const Json& o) {
  InkGestureOptions options;
  options.pressureEnabled = !(o.contains("pressureEnabled") && o["pressureEnabled"] == false);
  options.stabilizerEnabled = !(o.contains("stabilizerEnabled") && o["stabilizerEnabled"] == false);
  if (o.contains("visualScale")) options.visualScale = o["visualScale"].get<double>();
  options.stabilizer.scale = options.visualScale;
  if (const auto it = o.find("stabilizerOptions"); it != o.end()) {
    // Each stabilizer field keeps its default unless the fixture's stabilizerOptions object names
    // it.
    options.stabilizer.baseFrequency = it->value("baseFrequency", options.stabilizer.baseFrequency);
    options.stabilizer.speedFrequency = it->value("speedFrequency", options.stabilizer.speedFrequency);
    options.stabilizer.jitterDistance = it->value("jitterDistance", options.stabilizer.jitterDistance);
    options.stabilizer.maxLag = it->value("maxLag", options.stabilizer.maxLag);
  }
  return options;
}

// Each stroke fixture yields two path texts: complete, and live for an in-progress stroke. Each
// gesture replays its raw samples and records the resulting points, seven numbers per point in a
// fixed order.
Json recordOutputs(const Json& input) {
  Json out;
  for (const auto& [name, record] : input["strokes"].items()) {
    const StrokeFixture stroke(record);
    out["strokes"][name] = {{"complete", getStrokePathData(stroke.view, true)},
                            {"live", getStrokePathData(stroke.view, false)}};
  }
  for (const auto& [name, gesture] : input["gestures"].items()) {
    InkGesture ink(gestureOptions(gesture["options"]));
    const Json& raws = gesture["raw"];
    for (std::size_t i = 0; i < raws.size(); ++i) {
      const RawSample raw = testing::rawSample(raws[i]);
      // The first raw sample begins the gesture, the last finishes it, and the rest are added, all
      // at time 0. With a single raw sample only begin runs, because the i == 0 branch wins. With
      // two samples the second one finishes and nothing is added.
      if (i == 0)
        ink.begin(raw, 0);
      else if (i + 1 == raws.size())
        ink.finish(raw, 0);
      else
        ink.add(raw, 0);
    }
    // Starting from an explicit empty array keeps the recorded value an array even when the
    // gesture yields no points.
    Json points = Json::array();
    for (const StrokeSample& s : ink.points())
      points.push_back({s.x, s.y, s.time, s.pressure, s.tiltX, s.tiltY, s.velocity});
    out["gestures"][name] = points;
  }
  return out;
}

TEST(Golden, BothBuildsDrawTheRecordedBytes) {
  const std::string dir = QUILLEX_GOLDEN_DIR;
  const Json actual = recordOutputs(readJson(dir + "/strokes.json"));
  // In rewrite mode the fresh output is written with one-space indentation and the comparison is
  // skipped.
  if (const char* update = std::getenv("QUILLEX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(dir + "/expected.json") << actual.dump(1) << "\n";
    GTEST_SKIP() << "rewrote " << dir << "/expected.json";
  }
  const Json expected = readJson(dir + "/expected.json");
  for (const auto& [name, paths] : expected["strokes"].items()) {
    ASSERT_TRUE(actual["strokes"].contains(name)) << name;
    EXPECT_EQ(actual["strokes"][name]["complete"], paths["complete"]) << name << " (complete)";
    EXPECT_EQ(actual["strokes"][name]["live"], paths["live"]) << name << " (in progress)";
  }
  for (const auto& [name, points] : expected["gestures"].items()) {
    EXPECT_EQ(actual["gestures"][name], points) << name;
  }
  // Strokes are looked up by the expected file's names, so this count comparison is what catches a
  // stroke that appears only in the new output.
  EXPECT_EQ(actual["strokes"].size(), expected["strokes"].size());
}

// Only the stored expected file is read, not this build's output. Neither path form of any stroke
// may contain a NaN or infinity spelling in either case style.
TEST(Golden, EveryEngineAppearsAndNothingBrokenReachesText) {
  const Json expected = readJson(std::string(QUILLEX_GOLDEN_DIR) + "/expected.json");
  for (const auto& [name, paths] : expected["strokes"].items()) {
    for (const char* form : {"complete", "live"}) {
      const std::string text = paths[form];
      EXPECT_EQ(text.find("NaN"), std::string::npos) << name;
      EXPECT_EQ(text.find("nan"), std::string::npos) << name;
      EXPECT_EQ(text.find("Infinity"), std::string::npos) << name;
      EXPECT_EQ(text.find("inf"), std::string::npos) << name;
    }
  }
  // Each engine writes its own form: nib paths use arcs, native paths end in
  // a straight line, perfect-freehand paths close without one.
  EXPECT_NE(expected["strokes"]["fountain-pen"]["complete"].get<std::string>().find('A'), std::string::npos);
  EXPECT_NE(expected["strokes"]["marker-pen"]["complete"].get<std::string>().find(" L "), std::string::npos);
  // The round-pen path starts with M and holds no " L", and the empty fixture's complete path is
  // the empty string.
  EXPECT_EQ(expected["strokes"]["round-pen"]["complete"].get<std::string>().substr(0, 1), "M");
  EXPECT_EQ(expected["strokes"]["round-pen"]["complete"].get<std::string>().find(" L"), std::string::npos);
  EXPECT_EQ(expected["strokes"]["empty"]["complete"], "");
}

}  // namespace
}  // namespace quillex
