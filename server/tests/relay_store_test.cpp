// What every store promises, run against the memory store and a real Redis.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "quillex_server/memory_store.hpp"
#include "quillex_server/redis_store.hpp"
#include "redis_process.hpp"

using namespace quillex::server;

namespace {

// Two fixed channel ids of the same length, used only as distinct keys; kOther is never written
// to, so anything read from it must look empty.
constexpr char kChannel[] = "0123456789abcdef0123456789abcdef";
constexpr char kOther[] = "fedcba9876543210fedcba9876543210";

// One parameter of the suite: a display name and a factory that builds a fresh store for each
// test.
struct Backend {
  const char* name;
  // The factory receives a pointer to the fixture's clock so a store that takes a time source can
  // follow it; the Redis factory ignores it.
  std::function<std::unique_ptr<RelayStore>(const std::int64_t* clock)> open;
};

// Google Test calls this to print a parameter, so failure messages show "memory" or "redis"
// instead of the struct's raw bytes.
void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

class RelayStoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  // Runs before each test, so every test starts from an empty store; passing &clock rather than
  // its value lets the memory store see any later change.
  void SetUp() override { store = GetParam().open(&clock); }
  // The store's idea of now: the memory store reads `clock`, Redis its own.
  std::int64_t now() const { return std::string_view(GetParam().name) == "memory" ? clock : systemMillis(); }

  // No test here advances this clock, so every memory-store write happens in the same millisecond
  // and revisions must grow by some other means, as the frame test checks.
  std::int64_t clock = 1'700'000'000'000;
  std::unique_ptr<RelayStore> store;
};

}  // namespace

// A channel nothing was written to must report absence on every read: not active, an empty
// receiver id, no frame even from revision 0, and no signal of either type.
TEST_P(RelayStoreTest, AnUnknownChannelReadsAsEmpty) {
  EXPECT_FALSE(store->presence(kChannel).active);
  EXPECT_EQ(store->presence(kChannel).receiverId, "");
  EXPECT_FALSE(store->frameSince(kChannel, 0));
  EXPECT_FALSE(store->signal(kChannel, SignalType::offer));
  EXPECT_FALSE(store->signal(kChannel, SignalType::answer));
}

TEST_P(RelayStoreTest, AHeartbeatMakesItsReceiverPresent) {
  store->recordHeartbeat(kChannel, "receiver-1");
  EXPECT_TRUE(store->presence(kChannel).active);
  EXPECT_EQ(store->presence(kChannel).receiverId, "receiver-1");
  // A second heartbeat on the same channel replaces the receiver id rather than being refused.
  store->recordHeartbeat(kChannel, "receiver-2");  // the overlay view was reloaded
  EXPECT_EQ(store->presence(kChannel).receiverId, "receiver-2");
}

TEST_P(RelayStoreTest, FrameRevisionsGrowAndSinceSkipsWhatTheReceiverHas) {
  const std::int64_t before = now();
  const std::int64_t first = store->putFrame(kChannel, R"({"page":1})");
  // A revision is at least the store's time at the put, so with the memory clock fixed at
  // 1,700,000,000,000 the first revision is at least that value.
  EXPECT_GE(first, before);
  const auto got = store->frameSince(kChannel, 0);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->revision, first);
  EXPECT_EQ(*got->payload, R"({"page":1})");
  // frameSince returns a frame only when its revision is greater than the one given, so asking
  // with the current revision returns nothing.
  EXPECT_FALSE(store->frameSince(kChannel, first));

  // Posts within one millisecond still get growing revisions.
  const std::int64_t second = store->putFrame(kChannel, R"({"page":2})");
  const std::int64_t third = store->putFrame(kChannel, R"({"page":3})");
  EXPECT_GT(second, first);
  EXPECT_GT(third, second);
  // Only the newest frame is kept: asking from first skips second and returns third.
  const auto newest = store->frameSince(kChannel, first);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->revision, third);
  EXPECT_EQ(*newest->payload, R"({"page":3})");
  EXPECT_FALSE(store->frameSince(kChannel, third));
}

TEST_P(RelayStoreTest, ALargeFrameComesBackByteForByte) {
  std::string payload = R"({"strokes":")";
  // Appends decimal digits until the payload reaches 12 * 1024 * 1024 = 12,582,912 bytes, far
  // larger than a typical frame, so any truncation shows.
  for (int i = 0; payload.size() < 12 * 1024 * 1024; ++i) payload += std::to_string(i * 7919LL % 1000);
  payload += "\"}";
  const std::int64_t revision = store->putFrame(kChannel, payload);
  // revision - 1 makes the frame just put strictly newer than the revision asked for.
  const auto got = store->frameSince(kChannel, revision - 1);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got->payload, payload);
}

TEST_P(RelayStoreTest, EachSignalTypeKeepsItsNewestSignal) {
  // The descriptions hold non-ASCII characters, so multibyte UTF-8 must come back unchanged.
  store->putSignal(kChannel, SignalType::offer, "session:1", R"({"type":"offer","sdp":"v=0 一"})");
  // A later offer replaces the earlier one of the same type, while the answer stored next is kept
  // apart from both.
  store->putSignal(kChannel, SignalType::offer, "session:2", R"({"type":"offer","sdp":"v=0 二"})");
  store->putSignal(kChannel, SignalType::answer, "session:1", R"({"type":"answer","sdp":"v=0"})");
  const auto offer = store->signal(kChannel, SignalType::offer);
  const auto answer = store->signal(kChannel, SignalType::answer);
  ASSERT_TRUE(offer && answer);
  EXPECT_EQ(offer->sessionId, "session:2");
  EXPECT_EQ(offer->description, R"({"type":"offer","sdp":"v=0 二"})");
  EXPECT_EQ(answer->sessionId, "session:1");
  EXPECT_EQ(answer->description, R"({"type":"answer","sdp":"v=0"})");
}

// Fills every kind of record on kChannel, then reads each from kOther, which must still look
// unknown.
TEST_P(RelayStoreTest, NothingIsReadableFromAnotherChannel) {
  store->recordHeartbeat(kChannel, "receiver");
  store->putFrame(kChannel, "{}");
  store->putSignal(kChannel, SignalType::offer, "s", "{}");
  store->putSignal(kChannel, SignalType::answer, "s", "{}");
  EXPECT_FALSE(store->presence(kOther).active);
  EXPECT_FALSE(store->frameSince(kOther, 0));
  EXPECT_FALSE(store->signal(kOther, SignalType::offer));
  EXPECT_FALSE(store->signal(kOther, SignalType::answer));
}

// Both backends run every test; the last argument names each instance after its backend, e.g.
// Stores/RelayStoreTest.AnUnknownChannelReadsAsEmpty/memory.
INSTANTIATE_TEST_SUITE_P(Stores, RelayStoreTest,
                         ::testing::Values(Backend{"memory",
                                                   [](const std::int64_t* clock) -> std::unique_ptr<RelayStore> {
                                                     // The lambda reads through the pointer on each call,
                                                     // so the store always sees the fixture's current
                                                     // clock value.
                                                     return std::make_unique<MemoryStore>(StoreOptions{},
                                                                                          [clock] { return *clock; });
                                                   }},
                                           Backend{"redis",
                                                   [](const std::int64_t*) -> std::unique_ptr<RelayStore> {
                                                     // Each test gets its own Redis from freshRedis, so
                                                     // no data carries over between tests.
                                                     return std::make_unique<RedisStore>(test_support::freshRedis());
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });
