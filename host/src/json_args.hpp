// Reading the arguments of a call: the page's JSON is untrusted, so every
// read checks the type, and the first problem becomes the call's error text.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace quillex::host {

class JsonArgs {
 public:
  explicit JsonArgs(const QJsonObject& args) : args_(args) {}

  // A missing or null optional argument gives the fallback.
  QString requiredString(const QString& name);
  QString optionalString(const QString& name, const QString& fallback = {});
  std::optional<double> optionalNumber(const QString& name);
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
