// Requests per client address, as a token bucket: each address may send
// `burst` requests at once and `perSecond` on average. The defaults leave
// wide room for what one machine sends (a receiver polls frames and offers
// every 750 ms and beats every 5 s, about 3 requests a second; a publisher
// posts frames at most every 220 ms and polls presence and answers, about
// 7; a page load fetches a dozen files), even with a board and its overlay
// on one address.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillex::server {

struct RateLimit {
  double perSecond = 50;  // 0 turns the limit off
  double burst = 200;
  // Addresses remembered at once; past it, buckets that refilled are
  // forgotten (they are the same as new ones), and if that is not enough,
  // all of them.
  std::size_t maxAddresses = 65'536;
};

// Monotonic milliseconds.
using SteadyClock = std::function<std::int64_t()>;
std::int64_t steadyMillis();

class RateLimiter {
 public:
  explicit RateLimiter(RateLimit limit, SteadyClock clock = steadyMillis);

  // Takes one token for `address`; false when its bucket is empty.
  bool allow(std::string_view address);

 private:
  struct Bucket {
    double tokens;
    std::int64_t updatedAt;
  };

  double refilled(const Bucket& bucket, std::int64_t now) const;
  void forget(std::int64_t now);

  RateLimit limit_;
  SteadyClock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace quillex::server
