#include "address_policy.hpp"

#include <QRegularExpression>

namespace quillex::host {

bool isOpenableAddress(const QString& address) {
  // Schemes are case-insensitive: "HTTPS://" names the same scheme as "https://".
  static const QRegularExpression kAllowed(QStringLiteral("^(?i:https?://|mailto:|tel:)[A-Za-z0-9_]"));
  return kAllowed.match(address).hasMatch();
}

}  // namespace quillex::host
