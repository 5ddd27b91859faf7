// What the relay remembers per channel, behind one interface so a single
// server can keep it in memory and several servers can share it in Redis.
//
// Each item lives on its own clock, the same in every store:
// - presence: the receiver's last heartbeat, counted as present for
//   `presenceWindow` after it arrived;
// - frame: the newest full frame with its revision, kept `frameLifetime`
//   after it was posted;
// - offer and answer: the newest of each type, kept `signalLifetime`.
// A channel exists while any of its items does; reading never creates one.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillex::server {

struct StoreOptions {
  // Below the publisher's 15 s silence limit, so a receiver that closed is
  // reported absent before the publisher gives up on its own, and above the
  // 5 s heartbeat period with room for one late heartbeat.
  std::chrono::milliseconds presenceWindow{12'000};
  // A frame outlives quiet stretches of a lesson; a receiver that reloads
  // after it expired announces a new source id and the publisher sends a
  // fresh frame.
  std::chrono::milliseconds frameLifetime{10 * 60'000};
  // A publisher waits 10 s for an answer; an older offer or answer only
  // makes a receiver negotiate a link nobody waits for.
  std::chrono::milliseconds signalLifetime{60'000};
  // Bounds of the memory store; Redis has its own (maxmemory).
  std::size_t maxChannels = 100'000;
  std::size_t maxStoredBytes = std::size_t{1} << 30;
};

enum class SignalType { offer, answer };

struct Presence {
  bool active = false;
  std::string receiverId;  // "" when not active
};

struct Frame {
  std::int64_t revision = 0;
  std::shared_ptr<const std::string> payload;  // JSON text of an object
};

struct Signal {
  std::string sessionId;
  std::string description;  // JSON text of an object
};

// The store cannot be reached or answered nonsense (Redis down): the request
// fails with 503 and the client tries again on its next round.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The memory store holds as many channels or bytes as it may.
class StoreFull : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Channel ids reach a store already validated and in lower case.
class RelayStore {
 public:
  virtual ~RelayStore() = default;

  virtual void recordHeartbeat(std::string_view channel, std::string_view sourceId) = 0;
  virtual Presence presence(std::string_view channel) = 0;

  // Stores the frame and answers its revision: larger than every revision
  // the channel had before and never below the wall clock in milliseconds,
  // so a receiver that kept the revision of an expired channel or of a
  // restarted server still sees the next frame as newer.
  virtual std::int64_t putFrame(std::string_view channel, std::string payload) = 0;
  // The frame when its revision is above `since`.
  virtual std::optional<Frame> frameSince(std::string_view channel, std::int64_t since) = 0;

  virtual void putSignal(std::string_view channel, SignalType type, std::string_view sessionId,
                         std::string description) = 0;
  virtual std::optional<Signal> signal(std::string_view channel, SignalType type) = 0;
};

}  // namespace quillex::server
