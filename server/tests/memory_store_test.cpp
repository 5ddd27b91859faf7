// The memory store's clocks and bounds, on a clock the test moves.
#include "quillex_server/memory_store.hpp"

#include <gtest/gtest.h>

using namespace quillex::server;
using std::chrono::milliseconds;

namespace {

constexpr char kChannel[] = "0123456789abcdef0123456789abcdef";

// Pads i with zeros to 32 digits, so 7 becomes 31 zeros then "7": a distinct channel id for each
// i.
std::string channelNumber(int i) {
  std::string id = std::to_string(i);
  return std::string(32 - id.size(), '0') + id;
}

// Options with the given fields changed (designated initializers would
// have to name every field).
template <class Change>
StoreOptions options(Change change) {
  StoreOptions options;
  change(options);
  return options;
}

class MemoryStoreTest : public ::testing::Test {
 protected:
  // The clock lambda captures this and reads clock on every call, so a test moves time by adding
  // to clock; the fixture must outlive each store.
  MemoryStore open(StoreOptions options = {}) {
    return MemoryStore(options, [this] { return clock; });
  }

  std::int64_t clock = 1'700'000'000'000;
};

}  // namespace

TEST_F(MemoryStoreTest, PresenceLastsTwelveSecondsAfterTheLastHeartbeat) {
  MemoryStore store = open();
  store.recordHeartbeat(kChannel, "receiver");
  clock += 11'999;
  EXPECT_TRUE(store.presence(kChannel).active);
  store.recordHeartbeat(kChannel, "receiver");
  clock += 11'999;
  EXPECT_TRUE(store.presence(kChannel).active);
  // Now 12,000 ms after the second heartbeat: the window ends at exactly twelve seconds, and an
  // inactive presence reports no receiver.
  clock += 1;
  EXPECT_FALSE(store.presence(kChannel).active);
  EXPECT_EQ(store.presence(kChannel).receiverId, "");
}

TEST_F(MemoryStoreTest, ItemsExpireOnTheirOwnClocksAndTheChannelWithTheLast) {
  MemoryStore store = open(options([](StoreOptions& o) {
    o.presenceWindow = milliseconds(10);
    o.frameLifetime = milliseconds(300);
    o.signalLifetime = milliseconds(100);
  }));
  store.recordHeartbeat(kChannel, "receiver");
  const std::int64_t revision = store.putFrame(kChannel, "{}");
  store.putSignal(kChannel, SignalType::offer, "s", "{}");
  // At 100 ms the 10 ms presence and the 100 ms signal have lapsed, the signal at exactly its
  // lifetime, while the 300 ms frame keeps the channel held.
  clock += 100;
  EXPECT_FALSE(store.presence(kChannel).active);
  EXPECT_FALSE(store.signal(kChannel, SignalType::offer));
  EXPECT_TRUE(store.frameSince(kChannel, 0));
  EXPECT_EQ(store.heldChannels(), 1u);
  // At 300 ms the frame lapses too, and with no item left the channel and its bytes are dropped.
  clock += 200;
  EXPECT_FALSE(store.frameSince(kChannel, 0));
  EXPECT_EQ(store.heldChannels(), 0u);
  EXPECT_EQ(store.heldBytes(), 0u);
  // A receiver still holding the old revision sees the next frame as newer.
  EXPECT_GT(store.putFrame(kChannel, "{}"), revision);
}

TEST_F(MemoryStoreTest, ARestartedServerAnswersRevisionsAboveTheOldOnes) {
  std::int64_t last = 0;
  {
    MemoryStore before = open();
    // Three frames 220 ms apart; the only thing the two stores share is the clock the test
    // advances.
    for (int i = 0; i < 3; ++i, clock += 220) last = before.putFrame(kChannel, "{}");
  }
  clock += 1000;
  MemoryStore after = open();
  EXPECT_GT(after.putFrame(kChannel, "{}"), last);
}

TEST_F(MemoryStoreTest, RefusesNewChannelsPastItsBoundUntilOnesExpire) {
  // At most 3 channels: channels 0 to 2 fill it, so a heartbeat or a frame for a fourth throws
  // StoreFull.
  MemoryStore store = open(options([](StoreOptions& o) { o.maxChannels = 3; }));
  for (int i = 0; i < 3; ++i) store.recordHeartbeat(channelNumber(i), "receiver");
  EXPECT_THROW(store.recordHeartbeat(channelNumber(3), "receiver"), StoreFull);
  EXPECT_THROW(store.putFrame(channelNumber(3), "{}"), StoreFull);
  store.putFrame(channelNumber(0), "{}");  // channels it holds still take writes
  EXPECT_FALSE(store.frameSince(channelNumber(3), 0));
  // Twelve seconds on, the three presences lapse, channels 1 and 2 are freed, and channel 3 fits.
  clock += 12'000;
  store.recordHeartbeat(channelNumber(3), "receiver");
  EXPECT_EQ(store.heldChannels(), 2u);  // channel 0 keeps its frame
}

TEST_F(MemoryStoreTest, RefusesBytesPastItsBoundButLetsAFrameReplaceItself) {
  MemoryStore store = open(options([](StoreOptions& o) { o.maxStoredBytes = 1000; }));
  // At most 1,000 bytes: a frame replacing the channel's own frame is measured without the 900 it
  // replaces, so 1,000 fits.
  store.putFrame(kChannel, std::string(900, 'x'));
  store.putFrame(kChannel, std::string(1000, 'x'));  // replaces the 900
  EXPECT_EQ(store.heldBytes(), 1000u);
  EXPECT_THROW(store.putSignal(kChannel, SignalType::offer, "s", "{}"), StoreFull);
  EXPECT_THROW(store.putFrame(channelNumber(1), "{}"), StoreFull);
  EXPECT_EQ(store.frameSince(kChannel, 0)->payload->size(), 1000u);
  store.putFrame(kChannel, "{}");
  store.putSignal(kChannel, SignalType::offer, "s", "{}");
  // The frame "{}" is 2 bytes, the session id "s" 1 and the description "{}" 2, so 5 in all.
  EXPECT_EQ(store.heldBytes(), 2u + 1u + 2u);
}

TEST_F(MemoryStoreTest, ForgetsChannelsNobodyAsksForAgain) {
  MemoryStore store = open();
  // All hundred presences lapse together at 12,000 ms.
  for (int i = 0; i < 100; ++i) store.recordHeartbeat(channelNumber(i), "receiver");
  clock += 12'000;
  // Any request a second later sweeps them; none of them is read again.
  store.presence(kChannel);
  EXPECT_EQ(store.heldChannels(), 0u);
}
