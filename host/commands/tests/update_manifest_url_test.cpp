/*
 * Tests how updateManifestUrl builds the manifest address: the origin comes from
 * QUILLEX_UPDATE_ORIGIN when it holds text, otherwise from the build setting, and a fixed path is
 * appended. The fixture saves the variable before each test and restores it after, so the tests do
 * not depend on their order or on the caller's environment.
 */
#include <gtest/gtest.h>

#include "qt_printers.hpp"
#include "quillex_host/commands.hpp"

namespace quillex::host {
namespace {

// Restores the variable whatever the test did with it.
class OriginVariable : public ::testing::Test {
 protected:
  // Same save-and-restore as the trust fixture, so a test may set or unset the variable freely.
  void SetUp() override {
    saved_ = qgetenv("QUILLEX_UPDATE_ORIGIN");
    hadValue_ = qEnvironmentVariableIsSet("QUILLEX_UPDATE_ORIGIN");
  }
  void TearDown() override {
    if (hadValue_) {
      qputenv("QUILLEX_UPDATE_ORIGIN", saved_);
    } else {
      qunsetenv("QUILLEX_UPDATE_ORIGIN");
    }
  }

 private:
  QByteArray saved_;
  bool hadValue_ = false;
};

TEST_F(OriginVariable, BuildSettingByDefault) {
  qunsetenv("QUILLEX_UPDATE_ORIGIN");
  EXPECT_EQ(updateManifestUrl().toString(),
            QStringLiteral(QUILLEX_TEST_UPDATE_ORIGIN "/updates/whiteboard/windows/stable/latest.json"));
}

TEST_F(OriginVariable, EmptyVariableKeepsTheBuildSetting) {
  // A value made only of blanks counts as empty and leaves the build origin in place.
  qputenv("QUILLEX_UPDATE_ORIGIN", "  ");
  EXPECT_EQ(updateManifestUrl().toString(),
            QStringLiteral(QUILLEX_TEST_UPDATE_ORIGIN "/updates/whiteboard/windows/stable/latest.json"));
}

TEST_F(OriginVariable, EnvironmentOverridesTheOrigin) {
  qputenv("QUILLEX_UPDATE_ORIGIN", "https://127.0.0.1:8443");
  EXPECT_EQ(updateManifestUrl(), QUrl("https://127.0.0.1:8443/updates/whiteboard/windows/stable/latest.json"));
}

TEST_F(OriginVariable, TrailingSlashesAreNotDoubled) {
  // Both trailing slashes are dropped, so the path joins with a single "/".
  qputenv("QUILLEX_UPDATE_ORIGIN", "https://staging.quillex.test//");
  EXPECT_EQ(updateManifestUrl(), QUrl("https://staging.quillex.test/updates/whiteboard/windows/stable/latest.json"));
}

}  // namespace
}  // namespace quillex::host
