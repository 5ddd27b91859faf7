// Reading the arguments of a call: the page's JSON is untrusted, so every
// read checks the type, and the first problem becomes the call's error text.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace quillex::host {

class JsonArgs {
 public:
  explicit JsonArgs(const QJsonObject& args) : args_(args) {}

  // A missing or null optional argument gives the fallback.
  QString requiredString(const QString& name);
  QString optionalString(const QString& name, const QString& fallback = {});
  std::optional<double> optionalNumber(const QString& name);
  // A whole number from 0 to 2^53, the largest the page's numbers hold
  // exactly; anything else (1e308, -1, 1.5) is an error.
  std::optional<qint64> optionalByteCount(const QString& name);
  QJsonArray optionalArray(const QString& name);
  // One of the allowed words; absent gives the first of them.
  QString choice(const QString& name, const QStringList& allowed);

  bool ok() const { return error_.isEmpty(); }
  const QString& error() const { return error_; }
  void fail(const QString& message);

 private:
  bool present(const QString& name) const;

  QJsonObject args_;
  QString error_;
};

}  // namespace quillex::host
