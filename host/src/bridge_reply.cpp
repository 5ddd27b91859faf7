/*
 * Every copy of a BridgeReply shares one State. The atomic exchange lets only the first answer
 * reach the sink, and when the last copy is destroyed, the destructor rejects any call that is
 * still unanswered.
 */
#include "bridge_reply.hpp"

#include <atomic>

namespace quillex::host {

struct BridgeReply::State {
  Sink sink;
  std::atomic_bool answered{false};

  void answer(bool ok, const QJsonValue& value, const QString& error) {
    if (answered.exchange(true)) return;
    sink(ok, value, error);
  }

  ~State() { answer(false, {}, QStringLiteral("the host dropped the call")); }
};

BridgeReply::BridgeReply(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void BridgeReply::resolve(const QJsonValue& value) const { state_->answer(true, value, {}); }

void BridgeReply::reject(const QString& error) const { state_->answer(false, {}, error); }

}  // namespace quillex::host
