/*
 * Throttles requests per client address with token buckets that refill lazily. allow does not use
 * a timer: it computes a bucket's tokens from the time since its last update. When the table is
 * full, it drops the buckets that are already back at burst, and clears them all if too many
 * remain.
 */
#include "rate_limiter.hpp"

#include <algorithm>
#include <chrono>

namespace quillex::server {

std::int64_t steadyMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

RateLimiter::RateLimiter(RateLimit limit, SteadyClock clock) : limit_(limit), clock_(std::move(clock)) {}

double RateLimiter::refilled(const Bucket& bucket, std::int64_t now) const {
  const double elapsed = static_cast<double>(std::max<std::int64_t>(0, now - bucket.updatedAt));
  // At 50 per second, a bucket at 0 tokens regains 10 after 200 ms, and it never rises above
  // burst.
  return std::min(limit_.burst, bucket.tokens + elapsed * limit_.perSecond / 1000.0);
}

void RateLimiter::forget(std::int64_t now) {
  std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second, now) >= limit_.burst; });
  if (buckets_.size() > limit_.maxAddresses / 2) buckets_.clear();
}

bool RateLimiter::allow(std::string_view address) {
  if (limit_.perSecond <= 0) return true;
  const std::int64_t now = clock_();
  std::lock_guard lock(mutex_);
  auto found = buckets_.find(std::string(address));
  if (found == buckets_.end()) {
    if (buckets_.size() >= limit_.maxAddresses) forget(now);
    found = buckets_.emplace(std::string(address), Bucket{limit_.burst, now}).first;
  }
  Bucket& bucket = found->second;
  bucket.tokens = refilled(bucket, now);
  bucket.updatedAt = now;
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

}  // namespace quillex::server
