// The relay's state in Redis, so several servers behind a load balancer
// share every channel. Each item is one key whose expiry Redis keeps:
//   <prefix>{<channel>}:presence  the receiver's source id, expiring after the presence window
//   <prefix>{<channel>}:frame     a hash {revision, payload}, written by one script
//   <prefix>{<channel>}:offer     the session id and description, length-prefixed
//   <prefix>{<channel>}:answer
// The braces keep a channel's keys in one slot of a Redis cluster.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quillex_server/relay_store.hpp"

struct redisContext;

namespace quillex::server {

struct RedisAddress {
  std::string host = "127.0.0.1";
  int port = 6379;
};

// "host:port" or "host" (port 6379); nullopt when malformed.
std::optional<RedisAddress> parseRedisAddress(std::string_view text);

class RedisStore final : public RelayStore {
 public:
  // `connections`: how many requests may talk to Redis at once (one per
  // server thread is enough; the calls block their thread).
  RedisStore(RedisAddress address, StoreOptions options = {}, std::size_t connections = 4,
             std::string prefix = "quillex:overlay:");
  ~RedisStore() override;

  void recordHeartbeat(std::string_view channel, std::string_view sourceId) override;
  Presence presence(std::string_view channel) override;
  std::int64_t putFrame(std::string_view channel, std::string payload) override;
  std::optional<Frame> frameSince(std::string_view channel, std::int64_t since) override;
  void putSignal(std::string_view channel, SignalType type, std::string_view sessionId,
                 std::string description) override;
  std::optional<Signal> signal(std::string_view channel, SignalType type) override;

  // Throws StoreUnavailable unless Redis answers PING.
  void ping();

 private:
  class Connection;
  class Lease;

  std::string key(std::string_view channel, std::string_view item) const;
  Lease lease();
  void giveBack(std::unique_ptr<Connection> connection);

  RedisAddress address_;
  StoreOptions options_;
  std::string prefix_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t unleased_;
};

}  // namespace quillex::server
