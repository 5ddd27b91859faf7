// Which addresses the page may hand to the system's default handler.
#pragma once

#include <QString>

namespace quillex::host {

// True for "http://", "https://", "mailto:" or "tel:" (in any case) followed
// by a word character (letter, digit or underscore). Everything else (file:, javascript:,
// custom protocol handlers) could start programs, so it is refused.
bool isOpenableAddress(const QString& address);

}  // namespace quillex::host
