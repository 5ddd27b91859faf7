// Which channel ids the relay takes. The board makes 32 hexadecimal digits
// (16 random bytes) and accepts either case; the relay takes 16 to 64
// hexadecimal digits, so ids of 8 to 32 bytes fit, and folds them to lower
// case so both spellings of an id reach the same channel. Anything else is
// refused before it reaches a store or a key name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillex::server {

inline constexpr std::size_t kMinChannelIdLength = 16;
inline constexpr std::size_t kMaxChannelIdLength = 64;

std::optional<std::string> canonicalChannelId(std::string_view text);

}  // namespace quillex::server
