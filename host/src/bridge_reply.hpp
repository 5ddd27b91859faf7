// The answer to one call from the page: a JSON value or an error text.
#pragma once

#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>

namespace quillex::host {

// Copyable handle that answers a call exactly once: later answers are ignored,
// and a call dropped unanswered (its last handle destroyed) rejects, so the
// page's promise always settles. Safe to answer from any thread.
class BridgeReply {
 public:
  using Sink = std::function<void(bool ok, const QJsonValue& value, const QString& error)>;

  explicit BridgeReply(Sink sink);

  void resolve(const QJsonValue& value) const;
  void reject(const QString& error) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quillex::host
