/*
 * Tests JsonArgs, which reads call arguments by type and keeps the first error. It also tests its
 * byte-count rule: a whole number from 0 to 2^53. Finally it tests BridgeReply, which gives one
 * answer per call, even across copies, and rejects a call dropped unanswered.
 */
#include "json_args.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <optional>

#include "bridge_reply.hpp"

using namespace quillex::host;

TEST(JsonArgs, ReadsPresentAndAbsentArguments) {
  JsonArgs args(QJsonObject{{"text", "hi"}, {"title", QJsonValue::Null}, {"size", 3}, {"filters", QJsonArray{1}}});
  EXPECT_EQ(args.requiredString("text"), "hi");
  // A null value counts as absent, so the fallback is returned. choice returns its first word when
  // the argument is missing.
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
  // Both reads fail, but error keeps only the first one, about text.
  args.requiredString("text");
  args.optionalString("title");
  EXPECT_FALSE(args.ok());
  EXPECT_EQ(args.error(), "argument \"text\" must be a string");
}

TEST(JsonArgs, RefusesWordsOutsideTheChoice) {
  JsonArgs args(QJsonObject{{"kind", "loud"}});
  // A word outside the choice reads as the first word and records an error that lists every
  // allowed word.
  EXPECT_EQ(args.choice("kind", {"info", "warning", "error"}), "info");
  EXPECT_EQ(args.error(), "argument \"kind\" must be one of: info, warning, error");
  JsonArgs missing(QJsonObject{});
  // A missing required string reads as empty and records the same message as a value of the wrong
  // type.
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
    // The copy shares one answer with reply: the resolve comes first and wins, and the later
    // reject is ignored.
    BridgeReply copy = reply;
    copy.resolve(QStringLiteral("first"));
    reply.reject(QStringLiteral("second"));
  }
  { BridgeReply dropped(sink); }
  EXPECT_EQ(answers, (QStringList{"ok first", "error the host dropped the call"}));
}

struct ByteCountCase {
  QJsonValue value;
  std::optional<qint64> expected;  // nullopt: refused, unless the value is absent
};

class ByteCount : public testing::TestWithParam<ByteCountCase> {};

TEST_P(ByteCount, IsAWholeNumberFromZeroTo2Pow53) {
  JsonArgs args(QJsonObject{{"size", GetParam().value}});
  EXPECT_EQ(args.optionalByteCount("size"), GetParam().expected);
  // A null size is absent: it reads as nullopt without an error. Every other nullopt case must
  // leave an error behind.
  if (GetParam().expected || GetParam().value.isNull()) {
    EXPECT_TRUE(args.ok()) << args.error().toStdString();
  } else {
    EXPECT_FALSE(args.ok());
  }
}

// 9007199254740994 is the next double above 2^53, and 1e19 lies past the qint64 range. Strings and
// booleans are refused even when they spell a number.
INSTANTIATE_TEST_SUITE_P(Cases, ByteCount,
                         testing::Values(ByteCountCase{0, 0}, ByteCountCase{3, 3},
                                         ByteCountCase{524288000.0, 524288000},
                                         ByteCountCase{9007199254740992.0, 9007199254740992LL},
                                         ByteCountCase{QJsonValue::Null, {}}, ByteCountCase{1e308, {}},
                                         ByteCountCase{9007199254740994.0, {}}, ByteCountCase{1e19, {}},
                                         ByteCountCase{-1, {}}, ByteCountCase{-0.5, {}}, ByteCountCase{1.5, {}},
                                         ByteCountCase{"3", {}}, ByteCountCase{true, {}}));

TEST(JsonArgs, SaysWhatAByteCountMustBe) {
  JsonArgs args(QJsonObject{{"size", 1e308}});
  args.optionalByteCount("size");
  EXPECT_EQ(args.error(), "argument \"size\" must be a whole number of bytes from 0 to 9007199254740992");
}
