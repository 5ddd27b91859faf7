#include "address_policy.hpp"

#include <QRegularExpression>

namespace quillex::host {

bool isOpenableAddress(const QString& address) {
  static const QRegularExpression kAllowed(QStringLiteral("^(?:https?://|mailto:|tel:)[A-Za-z0-9_]"));
  return kAllowed.match(address).hasMatch();
}

}  // namespace quillex::host
