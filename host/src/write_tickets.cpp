/*
 * Hands out one-time write tickets under random 128-bit hex ids. issue drops expired entries, then
 * stores the ticket with a two-minute deadline. take removes the entry whether or not it has
 * expired, so an id answers at most once. One mutex guards the map for both callers.
 */
#include "write_tickets.hpp"

#include <QMutexLocker>
#include <QRandomGenerator>
#include <array>
#include <chrono>
#include <iterator>

namespace quillex::host {

QByteArray WriteTickets::issue(const WriteTicket& ticket) {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  // The 16 random bytes become a 32-character hex id.
  const QByteArray id = QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex();

  QMutexLocker lock(&mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    it = it->second.expiry.hasExpired() ? entries_.erase(it) : std::next(it);
  }
  entries_[id] = Entry{ticket, QDeadlineTimer(std::chrono::minutes(2))};
  return id;
}

std::optional<WriteTicket> WriteTickets::take(const QByteArray& id) {
  QMutexLocker lock(&mutex_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) return std::nullopt;
  const Entry entry = found->second;
  entries_.erase(found);
  // The entry is already erased at this point, so an expired id cannot be tried again.
  if (entry.expiry.hasExpired()) return std::nullopt;
  return entry.ticket;
}

}  // namespace quillex::host
