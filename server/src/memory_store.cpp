/*
 * Keeps relay state per channel in process memory: the receiver id last heard, the latest frame,
 * and one offer slot and one answer slot, each dropped lazily once its own lifetime passes. Each
 * read or write reads the clock first, then takes the mutex. Reads go through find, which expires
 * stale items and erases a channel left empty. Writes go through obtain, which also enforces the
 * byte and channel caps. storedBytes_ is kept equal to the summed sizes of the held items, so
 * every write subtracts the old item's size and adds the new one's.
 */
#include "quillex_server/memory_store.hpp"

#include <algorithm>
#include <chrono>

namespace quillex::server {

std::int64_t systemMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// The offer type uses slot 0 and every other type uses slot 1; both per-channel arrays are indexed
// this way.
std::size_t indexOf(SignalType type) { return type == SignalType::offer ? 0 : 1; }

// An item lives for strictly less than its lifetime: posted at 1000 with a 500 ms lifetime, it is
// gone at 1500.
bool expired(std::int64_t since, std::int64_t now, std::chrono::milliseconds lifetime) {
  return now - since >= lifetime.count();
}

}  // namespace

std::size_t MemoryStore::Channel::bytes() const {
  std::size_t total = receiverId.size();
  if (frame) total += frame->payload->size();
  for (const auto& signal : sessionSignals) {
    if (signal) total += signal->sessionId.size() + signal->description.size();
  }
  return total;
}

bool MemoryStore::Channel::empty() const {
  return receiverId.empty() && !frame && !sessionSignals[0] && !sessionSignals[1];
}

MemoryStore::MemoryStore(StoreOptions options, WallClock clock) : options_(options), clock_(std::move(clock)) {}

// The channel is measured before and after the drop, so storedBytes_ falls by exactly what was
// freed. The timestamps and lastRevision are left as they are.
void MemoryStore::expireItems(Channel& channel, std::int64_t now) {
  const std::size_t before = channel.bytes();
  if (!channel.receiverId.empty() && expired(channel.heardAt, now, options_.presenceWindow)) channel.receiverId.clear();
  if (channel.frame && expired(channel.framePostedAt, now, options_.frameLifetime)) channel.frame.reset();
  for (std::size_t i = 0; i < 2; ++i) {
    if (channel.sessionSignals[i] && expired(channel.signalPostedAt[i], now, options_.signalLifetime)) {
      channel.sessionSignals[i].reset();
    }
  }
  storedBytes_ -= before - channel.bytes();
}

// Returns null both for unknown channels and for channels whose items have all expired, erasing
// the latter. Callers use the pointer while still holding the mutex.
MemoryStore::Channel* MemoryStore::find(std::string_view channel, std::int64_t now) {
  sweepNowAndThen(now);
  const auto found = channels_.find(std::string(channel));
  if (found == channels_.end()) return nullptr;
  expireItems(found->second, now);
  if (found->second.empty()) {
    channels_.erase(found);
    return nullptr;
  }
  return &found->second;
}

template <class Replaced>
MemoryStore::Channel& MemoryStore::obtain(std::string_view channel, std::int64_t now, std::size_t adds,
                                          Replaced replaced) {
  Channel* existing = find(channel, now);
  // replaced(*existing) is the size of the item this write will overwrite, so replacing a 10-byte
  // frame with a 12-byte one needs only 2 more bytes of room.
  const auto fits = [&] {
    return storedBytes_ - (existing ? replaced(*existing) : 0) + adds <= options_.maxStoredBytes;
  };
  if (!fits() || (!existing && channels_.size() >= options_.maxChannels)) {
    // Expired items of channels nobody asked for may still hold the room.
    sweep(now);
    // The sweep may have erased this very channel, so it is looked up again before both caps are
    // checked a second time.
    existing = find(channel, now);
    if (!fits()) throw StoreFull("the relay holds as many bytes as it may");
    if (!existing && channels_.size() >= options_.maxChannels) {
      throw StoreFull("the relay holds as many channels as it may");
    }
  }
  return existing ? *existing : channels_[std::string(channel)];
}

void MemoryStore::sweep(std::int64_t now) {
  // This walks every channel, so its cost grows with the channel count. erase returns the next
  // iterator, which keeps the loop valid while entries are removed.
  lastSweep_ = now;
  for (auto it = channels_.begin(); it != channels_.end();) {
    expireItems(it->second, now);
    it = it->second.empty() ? channels_.erase(it) : std::next(it);
  }
}

void MemoryStore::sweepNowAndThen(std::int64_t now) {
  // Expired channels nobody asks for again are dropped by a pass over all
  // of them, at most once a second.
  if (now - lastSweep_ >= 1000) sweep(now);
}

void MemoryStore::recordHeartbeat(std::string_view channel, std::string_view sourceId) {
  const std::int64_t now = clock_();
  std::lock_guard lock(mutex_);
  Channel& entry = obtain(channel, now, sourceId.size(), [](const Channel& c) { return c.receiverId.size(); });
  storedBytes_ -= entry.receiverId.size();
  entry.receiverId = sourceId;
  storedBytes_ += entry.receiverId.size();
  entry.heardAt = now;
}

Presence MemoryStore::presence(std::string_view channel) {
  const std::int64_t now = clock_();
  std::lock_guard lock(mutex_);
  const Channel* entry = find(channel, now);
  if (!entry || entry->receiverId.empty()) return {};
  return {true, entry->receiverId};
}

std::int64_t MemoryStore::putFrame(std::string_view channel, std::string payload) {
  const std::int64_t now = clock_();
  std::lock_guard lock(mutex_);
  Channel& entry = obtain(channel, now, payload.size(),
                          [](const Channel& c) { return c.frame ? c.frame->payload->size() : std::size_t{0}; });
  if (entry.frame) storedBytes_ -= entry.frame->payload->size();
  // Revisions are wall-clock milliseconds but rise strictly per channel: if the clock still reads
  // 5000 after revision 5000, the next one is 5001, and if the clock stepped back, counting
  // continues from the last revision.
  const std::int64_t revision = std::max(entry.lastRevision + 1, now);
  storedBytes_ += payload.size();
  // The payload sits behind a shared pointer, so returning the Frame from frameSince shares the
  // text instead of copying it.
  entry.frame = Frame{revision, std::make_shared<const std::string>(std::move(payload))};
  entry.framePostedAt = now;
  entry.lastRevision = revision;
  return revision;
}

std::optional<Frame> MemoryStore::frameSince(std::string_view channel, std::int64_t since) {
  const std::int64_t now = clock_();
  std::lock_guard lock(mutex_);
  const Channel* entry = find(channel, now);
  // A since equal to the held revision yields nothing, so a poller that passes back the last
  // revision it saw only receives newer frames.
  if (!entry || !entry->frame || entry->frame->revision <= since) return std::nullopt;
  return entry->frame;
}

void MemoryStore::putSignal(std::string_view channel, SignalType type, std::string_view sessionId,
                            std::string description) {
  const std::int64_t now = clock_();
  std::lock_guard lock(mutex_);
  const std::size_t index = indexOf(type);
  Channel& entry = obtain(channel, now, sessionId.size() + description.size(), [index](const Channel& c) {
    return c.sessionSignals[index]
               ? c.sessionSignals[index]->sessionId.size() + c.sessionSignals[index]->description.size()
               : 0;
  });
  auto& slot = entry.sessionSignals[index];
  if (slot) storedBytes_ -= slot->sessionId.size() + slot->description.size();
  slot = Signal{std::string(sessionId), std::move(description)};
  storedBytes_ += slot->sessionId.size() + slot->description.size();
  entry.signalPostedAt[index] = now;
}

std::optional<Signal> MemoryStore::signal(std::string_view channel, SignalType type) {
  const std::int64_t now = clock_();
  std::lock_guard lock(mutex_);
  const Channel* entry = find(channel, now);
  if (!entry) return std::nullopt;
  // A slot can be empty even though the channel exists; that also yields nullopt.
  return entry->sessionSignals[indexOf(type)];
}

std::size_t MemoryStore::heldChannels() {
  std::lock_guard lock(mutex_);
  return channels_.size();
}

std::size_t MemoryStore::heldBytes() {
  std::lock_guard lock(mutex_);
  return storedBytes_;
}

}  // namespace quillex::server
