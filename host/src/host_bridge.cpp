#include "host_bridge.hpp"

#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <exception>

#include "asset_origin.hpp"

namespace quillex::host {

HostBridge::HostBridge(QWebEnginePage* page, OperationTable operations, QObject* parent)
    : QObject(parent), page_(page), operations_(std::move(operations)) {}

void HostBridge::call(const QJsonObject& request) {
  const QJsonValue id = request.value(QStringLiteral("id"));
  if (!id.isString() && !id.isDouble()) return;  // nobody to answer

  // Only the page served from the asset origin may use the host; anything
  // else (a page navigated elsewhere, a stale document) is refused before
  // its request is even looked at.
  if (!page_ || !isAssetOrigin(page_->url())) {
    answer(id, false, {}, QStringLiteral("host calls are accepted only from %1").arg(assetOrigin()));
    return;
  }

  const QJsonValue operation = request.value(QStringLiteral("operation"));
  const QJsonValue args = request.value(QStringLiteral("args"));
  if (!operation.isString()) {
    answer(id, false, {}, QStringLiteral("the operation name must be a string"));
    return;
  }
  if (!args.isUndefined() && !args.isNull() && !args.isObject()) {
    answer(id, false, {}, QStringLiteral("the arguments of %1 must be an object").arg(operation.toString()));
    return;
  }

  QPointer<HostBridge> self(this);
  BridgeReply reply([self, id](bool ok, const QJsonValue& value, const QString& error) {
    if (!self) return;
    if (QThread::currentThread() == self->thread()) {
      self->answer(id, ok, value, error);
    } else {
      QMetaObject::invokeMethod(
          self,
          [self, id, ok, value, error] {
            if (self) self->answer(id, ok, value, error);
          },
          Qt::QueuedConnection);
    }
  });
  // Run on the next turn of the event loop, outside the channel's message
  // handling: operations open dialogs and close the window.
  QTimer::singleShot(
      0, this, [this, name = operation.toString(), object = args.toObject(), reply] { run(name, object, reply); });
}

void HostBridge::run(const QString& name, const QJsonObject& args, const BridgeReply& reply) {
  const auto found = operations_.find(name);
  if (found == operations_.end()) {
    reply.reject(QStringLiteral("unknown host operation: %1").arg(name));
    return;
  }
  // No exception may cross into the event loop: it would end the process.
  try {
    found->second(args, reply);
  } catch (const std::exception& error) {
    reply.reject(QStringLiteral("%1 failed: %2").arg(name, QString::fromUtf8(error.what())));
  } catch (...) {
    reply.reject(QStringLiteral("%1 failed").arg(name));
  }
}

void HostBridge::answer(const QJsonValue& id, bool ok, const QJsonValue& value, const QString& error) {
  QJsonObject reply{{QStringLiteral("id"), id}, {QStringLiteral("ok"), ok}};
  if (ok) {
    reply.insert(QStringLiteral("value"), value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
  } else {
    reply.insert(QStringLiteral("error"), error);
  }
  emit replied(reply);
}

void HostBridge::sendEvent(const QString& name, const QJsonObject& payload) { emit hostEvent(name, payload); }

}  // namespace quillex::host
