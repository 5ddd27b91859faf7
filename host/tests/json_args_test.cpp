#include "json_args.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "bridge_reply.hpp"

using namespace quillex::host;

TEST(JsonArgs, ReadsPresentAndAbsentArguments) {
  JsonArgs args(QJsonObject{{"text", "hi"}, {"title", QJsonValue::Null}, {"size", 3}, {"filters", QJsonArray{1}}});
  EXPECT_EQ(args.requiredString("text"), "hi");
  EXPECT_EQ(args.optionalString("title", "fallback"), "fallback");
  EXPECT_EQ(args.optionalString("missing"), "");
  EXPECT_EQ(args.optionalNumber("size"), 3.0);
  EXPECT_FALSE(args.optionalNumber("missing"));
  EXPECT_EQ(args.optionalArray("filters").size(), 1);
  EXPECT_EQ(args.choice("kind", {"info", "warning"}), "info");
  EXPECT_TRUE(args.ok());
}

TEST(JsonArgs, KeepsTheFirstTypeError) {
  JsonArgs args(QJsonObject{{"text", 42}, {"title", true}});
  args.requiredString("text");
  args.optionalString("title");
  EXPECT_FALSE(args.ok());
  EXPECT_EQ(args.error(), "argument \"text\" must be a string");
}

TEST(JsonArgs, RefusesWordsOutsideTheChoice) {
  JsonArgs args(QJsonObject{{"kind", "loud"}});
  EXPECT_EQ(args.choice("kind", {"info", "warning", "error"}), "info");
  EXPECT_EQ(args.error(), "argument \"kind\" must be one of: info, warning, error");
  JsonArgs missing(QJsonObject{});
  EXPECT_EQ(missing.requiredString("path"), "");
  EXPECT_EQ(missing.error(), "argument \"path\" must be a string");
}

TEST(BridgeReply, AnswersOnceAndRejectsWhenDropped) {
  QStringList answers;
  auto sink = [&answers](bool ok, const QJsonValue& value, const QString& error) {
    answers << (ok ? "ok " + value.toString() : "error " + error);
  };
  {
    BridgeReply reply(sink);
    BridgeReply copy = reply;
    copy.resolve(QStringLiteral("first"));
    reply.reject(QStringLiteral("second"));
  }
  { BridgeReply dropped(sink); }
  EXPECT_EQ(answers, (QStringList{"ok first", "error the host dropped the call"}));
}
