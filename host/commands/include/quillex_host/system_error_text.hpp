// Texts built from what the operating system reports: error descriptions with
// their codes, and UTF-16 names turned into UTF-8. Plain C++ so the Windows
// probe can use it under the cross compiler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillex::host {

// "description (0x8000FFFF)"; only "0x8000FFFF" when the system had no
// description. The description is trimmed, since system message tables end
// their texts with a line break.
std::string systemErrorText(std::string_view description, std::uint32_t code);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD, as Windows' own
// conversion does, so a broken driver name still shows.
std::string utf8FromUtf16(std::u16string_view text);

// True when the UTF-8 text is empty or holds only white space (ASCII and the
// Unicode space characters drivers are known to pad names with).
bool isBlank(std::string_view utf8);

}  // namespace quillex::host
