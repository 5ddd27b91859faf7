// The relay's state in this process: the default for the desktop host and a
// single stand-alone server.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "quillex_server/relay_store.hpp"

namespace quillex::server {

// Wall-clock milliseconds since 1970 (revisions are seeded from them).
using WallClock = std::function<std::int64_t()>;
std::int64_t systemMillis();

class MemoryStore final : public RelayStore {
 public:
  explicit MemoryStore(StoreOptions options = {}, WallClock clock = systemMillis);

  void recordHeartbeat(std::string_view channel, std::string_view sourceId) override;
  Presence presence(std::string_view channel) override;
  std::int64_t putFrame(std::string_view channel, std::string payload) override;
  std::optional<Frame> frameSince(std::string_view channel, std::int64_t since) override;
  void putSignal(std::string_view channel, SignalType type, std::string_view sessionId,
                 std::string description) override;
  std::optional<Signal> signal(std::string_view channel, SignalType type) override;

  // Channels and bytes held now: expired items count until a request reads
  // their channel or the sweep that runs at most once a second drops them.
  std::size_t heldChannels();
  std::size_t heldBytes();

 private:
  struct Channel {
    std::string receiverId;
    std::int64_t heardAt = 0;
    std::optional<Frame> frame;
    std::int64_t framePostedAt = 0;
    std::int64_t lastRevision = 0;
    std::optional<Signal> sessionSignals[2];
    std::int64_t signalPostedAt[2] = {0, 0};

    std::size_t bytes() const;
    bool empty() const;
  };
  using Channels = std::unordered_map<std::string, Channel>;

  void expireItems(Channel& channel, std::int64_t now);
  Channel* find(std::string_view channel, std::int64_t now);
  // The channel to write to, created when missing, for a write that adds
  // `adds` bytes and drops what `replaced` counts of the channel's present
  // item. Throws StoreFull past the bounds.
  template <class Replaced>
  Channel& obtain(std::string_view channel, std::int64_t now, std::size_t adds, Replaced replaced);
  void sweep(std::int64_t now);
  void sweepNowAndThen(std::int64_t now);

  StoreOptions options_;
  WallClock clock_;
  std::mutex mutex_;
  Channels channels_;
  std::size_t storedBytes_ = 0;
  std::int64_t lastSweep_ = 0;
};

}  // namespace quillex::server
