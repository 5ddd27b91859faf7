// What only Redis adds: the expiry lives in the keys, concurrent servers
// never pair a revision with another post's payload, and an unreachable
// Redis is an error the relay can answer.
#include "quillex_server/redis_store.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "redis_process.hpp"

using namespace quillex::server;
using test_support::freshRedis;
using test_support::redisCommand;

namespace {

constexpr char kChannel[] = "0123456789abcdef0123456789abcdef";

// PTTL on the key of one item of kChannel; the braces are a Redis hash tag, so all of a channel's
// keys share one cluster slot. stoll throws if the answer is not a number.
std::int64_t millisecondsLeft(const std::string& item) {
  return std::stoll(redisCommand({"PTTL", std::string("quillex:overlay:{") + kChannel + "}:" + item}));
}

}  // namespace

TEST(RedisStore, EveryKeyExpiresOnItsItemsClock) {
  RedisStore store(freshRedis());
  store.recordHeartbeat(kChannel, "receiver");
  store.putFrame(kChannel, "{}");
  store.putSignal(kChannel, SignalType::offer, "s", "{}");
  store.putSignal(kChannel, SignalType::answer, "s", "{}");
  // Each item's lifetime in ms: presence 12 s, frame 10 minutes, offer and answer 1 minute.
  const std::pair<const char*, std::int64_t> items[] = {
      {"presence", 12'000}, {"frame", 600'000}, {"offer", 60'000}, {"answer", 60'000}};
  for (const auto& [item, lifetime] : items) {
    const std::int64_t left = millisecondsLeft(item);
    // PTTL answers -2 for a missing key and -1 for one without expiry, so a positive value shows
    // the key exists and expires.
    EXPECT_GT(left, 0) << item;
    EXPECT_LE(left, lifetime) << item;
  }
}

// Two stores on one Redis post 200 frames each from two threads at once.
TEST(RedisStore, ServersPostingAtOnceGetDistinctRevisionsMatchingTheirPayloads) {
  const RedisAddress address = freshRedis();
  RedisStore first(address);
  RedisStore second(address);
  std::vector<std::int64_t> revisions[2];
  const auto post = [&](RedisStore& store, int who) {
    for (int i = 0; i < 200; ++i) {
      revisions[who].push_back(store.putFrame(kChannel, std::to_string(who) + ":" + std::to_string(i)));
    }
  };
  std::thread a(post, std::ref(first), 0);
  std::thread b(post, std::ref(second), 1);
  a.join();
  b.join();
  std::set<std::int64_t> all(revisions[0].begin(), revisions[0].end());
  all.insert(revisions[1].begin(), revisions[1].end());
  // 400 distinct revisions: no two posts got the same one.
  EXPECT_EQ(all.size(), 400u);
  const auto newest = first.frameSince(kChannel, 0);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->revision, *all.rbegin());
  // The newest revision is the last post of one thread; its payload must be that thread's 200th,
  // "who:199".
  const int who = revisions[0].back() == newest->revision ? 0 : 1;
  EXPECT_EQ(newest->revision, revisions[who].back());
  EXPECT_EQ(*newest->payload, std::to_string(who) + ":199");
}

TEST(RedisStore, AnUnreachableRedisIsUnavailableAndLaterRequestsRecover) {
  const RedisAddress address = freshRedis();
  RedisStore unreachable(RedisAddress{"127.0.0.1", 1});
  // With nothing answering at this address, ping, reads and writes all throw StoreUnavailable.
  EXPECT_THROW(unreachable.ping(), StoreUnavailable);
  EXPECT_THROW(unreachable.presence(kChannel), StoreUnavailable);
  EXPECT_THROW(unreachable.putFrame(kChannel, "{}"), StoreUnavailable);

  // A connection Redis dropped is replaced, not reused.
  RedisStore store(address, StoreOptions{}, 1);
  store.recordHeartbeat(kChannel, "receiver");
  redisCommand({"CLIENT", "KILL", "TYPE", "normal"});  // every client but the test's own
  // The first request after the kill fails on the dropped connection; the next one reconnects and
  // still sees the heartbeat, since only connections were closed, not data.
  EXPECT_THROW(store.presence(kChannel), StoreUnavailable);
  EXPECT_TRUE(store.presence(kChannel).active);
}

TEST(RedisAddress, ReadsHostAndPort) {
  const std::tuple<const char*, const char*, int> good[] = {
      {"127.0.0.1:6380", "127.0.0.1", 6380},
      {"redis.internal", "redis.internal", 6379},
      {"[::1]:7000", "::1", 7000},
      {"[::1]", "::1", 6379},
  };
  for (const auto& [text, host, port] : good) {
    const auto address = parseRedisAddress(text);
    ASSERT_TRUE(address) << text;
    EXPECT_EQ(address->host, host) << text;
    EXPECT_EQ(address->port, port) << text;
  }
  // Rejected: empty text, empty host, empty port, port 0, a port past 65535, trailing non-digits,
  // an unclosed bracket.
  for (const char* bad : {"", ":6379", "host:", "host:0", "host:65536", "host:12x", "[::1:6379"}) {
    EXPECT_FALSE(parseRedisAddress(bad)) << bad;
  }
}
