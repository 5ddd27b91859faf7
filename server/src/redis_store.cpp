/*
 * Keeps the relay state in Redis, one key per channel item, so several servers can share it. Each
 * call leases a hiredis connection from a bounded pool. lease opens connections on demand up to
 * the configured count and waits on a condition variable beyond that. The Lease destructor returns
 * the connection, or frees its place if the connection broke. Items expire through Redis's own PX
 * and PEXPIRE lifetimes, and frames are written by a Lua script so that the revision and the
 * payload change together.
 */
#include "quillex_server/redis_store.hpp"

#include <hiredis/hiredis.h>

#include <charconv>
#include <cstring>

namespace quillex::server {
namespace {

// The next revision: above the stored one and never below Redis's own clock
// in milliseconds, written with the payload in one step so two servers
// posting at once never pair a revision with the other's payload.
constexpr char kPutFrameScript[] = R"(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local last = tonumber(redis.call('HGET', KEYS[1], 'revision') or '0')
local revision = math.max(last + 1, now)
redis.call('HSET', KEYS[1], 'revision', string.format('%d', revision), 'payload', ARGV[1])
redis.call('PEXPIRE', KEYS[1], ARGV[2])
return revision
)";

constexpr timeval kConnectTimeout{2, 0};
// Long enough to move the largest frame over a slow link.
constexpr timeval kCommandTimeout{10, 0};

struct ReplyDeleter {
  void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// The whole text must be consumed, so "12x" or an empty string yields nullopt; a leading minus is
// accepted and left for callers to check.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Redis strings may contain zero bytes, so the length comes from len, not from a terminator.
std::string_view text(const redisReply* reply) { return {reply->str, reply->len}; }

std::string milliseconds(std::chrono::milliseconds duration) { return std::to_string(duration.count()); }

std::string_view itemName(SignalType type) { return type == SignalType::offer ? "offer" : "answer"; }

}  // namespace

// Splits at the last colon unless that colon sits inside brackets. "[::1]:6380" gives host ::1 and
// port 6380, "[::1]" gives host ::1 with the default port, and "host:" or "host:0" is refused.
std::optional<RedisAddress> parseRedisAddress(std::string_view text) {
  RedisAddress address;
  std::string_view host = text;
  const std::size_t colon = text.rfind(':');
  const bool bracketed = text.starts_with('[');
  if (colon != std::string_view::npos && (!bracketed || colon > text.find(']'))) {
    const auto port = parseInteger(text.substr(colon + 1));
    if (!port || *port < 1 || *port > 65535) return std::nullopt;
    address.port = static_cast<int>(*port);
    host = text.substr(0, colon);
  }
  if (bracketed) {
    if (!host.ends_with(']')) return std::nullopt;
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty()) return std::nullopt;
  address.host = host;
  return address;
}

class RedisStore::Connection {
 public:
  // A failed connect frees the context before throwing, because the destructor does not run when a
  // constructor throws.
  explicit Connection(const RedisAddress& address)
      : context_(redisConnectWithTimeout(address.host.c_str(), address.port, kConnectTimeout)) {
    if (!context_) throw StoreUnavailable("redis: out of memory");
    if (context_->err) {
      const std::string reason = context_->errstr;
      redisFree(context_);
      throw StoreUnavailable("redis at " + address.host + ":" + std::to_string(address.port) + ": " + reason);
    }
    redisSetTimeout(context_, kCommandTimeout);
  }
  ~Connection() { redisFree(context_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool broken() const { return broken_; }

  // One command; a Redis error or a broken connection throws.
  Reply run(std::initializer_list<std::string_view> args) {
    // Arguments are passed with explicit lengths, so payloads and ids may contain spaces or
    // arbitrary bytes without any quoting.
    std::vector<const char*> pointers;
    std::vector<std::size_t> lengths;
    for (const std::string_view arg : args) {
      pointers.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    Reply reply(static_cast<redisReply*>(
        redisCommandArgv(context_, static_cast<int>(pointers.size()), pointers.data(), lengths.data())));
    if (!reply) {
      // The connection's state is unknown after an I/O error: never reuse it.
      broken_ = true;
      throw StoreUnavailable(std::string("redis: ") + (context_->err ? context_->errstr : "no reply"));
    }
    // An error reply from Redis leaves the connection usable, so the connection is not marked
    // broken.
    if (reply->type == REDIS_REPLY_ERROR) throw StoreUnavailable("redis: " + std::string(text(reply.get())));
    return reply;
  }

 private:
  redisContext* context_;
  bool broken_ = false;
};

// A connection taken from the pool for one call, given back afterwards
// (or dropped, making room for a new one, when it broke).
class RedisStore::Lease {
 public:
  Lease(RedisStore& store, std::unique_ptr<Connection> connection)
      : store_(store), connection_(std::move(connection)) {}
  // This runs on every exit path, including a run that throws, so each leased connection goes back
  // to the pool or frees its slot.
  ~Lease() { store_.giveBack(std::move(connection_)); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  Connection* operator->() const { return connection_.get(); }

 private:
  RedisStore& store_;
  std::unique_ptr<Connection> connection_;
};

// unleased_ counts the connections that may still be opened; none is opened until a call needs it.
RedisStore::RedisStore(RedisAddress address, StoreOptions options, std::size_t connections, std::string prefix)
    : address_(std::move(address)), options_(options), prefix_(std::move(prefix)), unleased_(connections) {}

RedisStore::~RedisStore() = default;

// The braces make the channel a Redis Cluster hash tag, so all of a channel's keys fall in one
// slot. Prefix "q:" and channel "ab" give "q:{ab}:frame".
std::string RedisStore::key(std::string_view channel, std::string_view item) const {
  std::string key = prefix_;
  key.append("{").append(channel).append("}:").append(item);
  return key;
}

RedisStore::Lease RedisStore::lease() {
  std::unique_lock lock(mutex_);
  // Blocks until an idle connection exists or a slot is free.
  available_.wait(lock, [this] { return !idle_.empty() || unleased_ > 0; });
  if (!idle_.empty()) {
    std::unique_ptr<Connection> connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
  }
  // The slot is taken before unlocking so that other threads cannot overbook the pool, and the
  // slow connect then runs outside the lock.
  --unleased_;
  lock.unlock();
  try {
    return Lease(*this, std::make_unique<Connection>(address_));
  } catch (...) {
    // A failed connect gives its slot back; passing null counts as a broken connection.
    giveBack(nullptr);
    throw;
  }
}

void RedisStore::giveBack(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(mutex_);
    if (connection && !connection->broken()) {
      idle_.push_back(std::move(connection));
    } else {
      ++unleased_;
    }
  }
  // Notifies after the lock is released, waking one waiter for the returned connection or the
  // freed slot.
  available_.notify_one();
}

void RedisStore::ping() {
  const Reply reply = lease()->run({"PING"});
  if (reply->type != REDIS_REPLY_STATUS) throw StoreUnavailable("redis: unexpected answer to PING");
}

void RedisStore::recordHeartbeat(std::string_view channel, std::string_view sourceId) {
  // PX makes Redis drop the presence after presenceWindow unless another heartbeat sets it again
  // first.
  lease()->run({"SET", key(channel, "presence"), sourceId, "PX", milliseconds(options_.presenceWindow)});
}

Presence RedisStore::presence(std::string_view channel) {
  const Reply reply = lease()->run({"GET", key(channel, "presence")});
  if (reply->type != REDIS_REPLY_STRING || reply->len == 0) return {};
  return {true, std::string(text(reply.get()))};
}

std::int64_t RedisStore::putFrame(std::string_view channel, std::string payload) {
  const Reply reply = lease()->run(
      {"EVAL", kPutFrameScript, "1", key(channel, "frame"), payload, milliseconds(options_.frameLifetime)});
  if (reply->type != REDIS_REPLY_INTEGER) throw StoreUnavailable("redis: the frame script answered no revision");
  return reply->integer;
}

std::optional<Frame> RedisStore::frameSince(std::string_view channel, std::int64_t since) {
  const std::string frameKey = key(channel, "frame");
  Lease connection = lease();
  // Most polls find nothing newer: ask for the revision alone first.
  const Reply head = connection->run({"HGET", frameKey, "revision"});
  if (head->type != REDIS_REPLY_STRING) return std::nullopt;
  const auto revision = parseInteger(text(head.get()));
  if (!revision || *revision <= since) return std::nullopt;
  // The frame may change between the two commands, so the revision is read again together with the
  // payload and checked once more.
  const Reply both = connection->run({"HMGET", frameKey, "revision", "payload"});
  if (both->type != REDIS_REPLY_ARRAY || both->elements != 2) return std::nullopt;
  const redisReply* storedRevision = both->element[0];
  const redisReply* payload = both->element[1];
  if (storedRevision->type != REDIS_REPLY_STRING || payload->type != REDIS_REPLY_STRING) return std::nullopt;
  const auto current = parseInteger(text(storedRevision));
  if (!current || *current <= since) return std::nullopt;
  return Frame{*current, std::make_shared<const std::string>(text(payload))};
}

void RedisStore::putSignal(std::string_view channel, SignalType type, std::string_view sessionId,
                           std::string description) {
  // The value is stored as the session id's length, a colon, the id and then the description:
  // session "abc" with description "{...}" becomes "3:abc{...}".
  std::string value = std::to_string(sessionId.size());
  value.append(":").append(sessionId).append(description);
  lease()->run({"SET", key(channel, itemName(type)), value, "PX", milliseconds(options_.signalLifetime)});
}

std::optional<Signal> RedisStore::signal(std::string_view channel, SignalType type) {
  const Reply reply = lease()->run({"GET", key(channel, itemName(type))});
  if (reply->type != REDIS_REPLY_STRING) return std::nullopt;
  const std::string_view value = text(reply.get());
  const std::size_t colon = value.find(':');
  const auto length = colon == std::string_view::npos ? std::nullopt : parseInteger(value.substr(0, colon));
  // A value with no colon, or with a length larger than what follows the colon, reads as no
  // signal.
  if (!length || *length < 0 || static_cast<std::size_t>(*length) > value.size() - colon - 1) return std::nullopt;
  const std::string_view rest = value.substr(colon + 1);
  return Signal{std::string(rest.substr(0, *length)), std::string(rest.substr(*length))};
}

}  // namespace quillex::server
