/*
 * Typed readers over one call's JSON arguments. Each read that fails records its message and
 * returns a harmless default, so an operation can read every argument and then test ok() once.
 */
#include "json_args.hpp"

#include <cmath>

namespace quillex::host {

void JsonArgs::fail(const QString& message) {
  // Only the first message is kept, so the error names the first bad argument.
  if (error_.isEmpty()) error_ = message;
}

bool JsonArgs::present(const QString& name) const {
  const QJsonValue value = args_.value(name);
  // Null counts as absent, so {"size": null} takes the optional path.
  return !value.isUndefined() && !value.isNull();
}

QString JsonArgs::requiredString(const QString& name) {
  const QJsonValue value = args_.value(name);
  if (!value.isString()) {
    fail(QStringLiteral("argument \"%1\" must be a string").arg(name));
    return {};
  }
  return value.toString();
}

QString JsonArgs::optionalString(const QString& name, const QString& fallback) {
  if (!present(name)) return fallback;
  // A present value that is not a string falls through to requiredString, which records the
  // failure.
  return requiredString(name);
}

std::optional<double> JsonArgs::optionalNumber(const QString& name) {
  if (!present(name)) return std::nullopt;
  const QJsonValue value = args_.value(name);
  if (!value.isDouble()) {
    fail(QStringLiteral("argument \"%1\" must be a number").arg(name));
    return std::nullopt;
  }
  return value.toDouble();
}

std::optional<qint64> JsonArgs::optionalByteCount(const QString& name) {
  constexpr double kMaxExact = 9007199254740992.0;  // 2^53
  const std::optional<double> number = optionalNumber(name);
  if (!number) return std::nullopt;
  // Checked before the conversion: a double past qint64's range does not
  // convert to anything defined.
  if (!(*number >= 0 && *number <= kMaxExact && std::floor(*number) == *number)) {
    fail(QStringLiteral("argument \"%1\" must be a whole number of bytes from 0 to 9007199254740992").arg(name));
    return std::nullopt;
  }
  return static_cast<qint64>(*number);
}

QJsonArray JsonArgs::optionalArray(const QString& name) {
  if (!present(name)) return {};
  const QJsonValue value = args_.value(name);
  if (!value.isArray()) {
    fail(QStringLiteral("argument \"%1\" must be an array").arg(name));
    return {};
  }
  return value.toArray();
}

QString JsonArgs::choice(const QString& name, const QStringList& allowed) {
  // With an empty allowed list, QStringList::value(0) gives an empty string.
  if (!present(name)) return allowed.value(0);
  const QString word = requiredString(name);
  // Membership is checked only while no read has failed. After an earlier failure, the word is
  // returned unchecked.
  if (ok() && !allowed.contains(word)) {
    fail(QStringLiteral("argument \"%1\" must be one of: %2").arg(name, allowed.join(QStringLiteral(", "))));
    return allowed.value(0);
  }
  return word;
}

}  // namespace quillex::host
