// The one object the page talks to, published through a QWebChannel. The
// injected bootstrap wraps it as window.__quillexHost.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>

#include "operations.hpp"

class QWebEnginePage;

namespace quillex::host {

class HostBridge : public QObject {
  Q_OBJECT
 public:
  HostBridge(QWebEnginePage* page, OperationTable operations, QObject* parent = nullptr);

  // request: {id, operation, args}. The answer comes as replied({id, ok,
  // value | error}); the id is the page's own and only echoed back.
  Q_INVOKABLE void call(const QJsonObject& request);

  void sendEvent(const QString& name, const QJsonObject& payload = QJsonObject());

 signals:
  void replied(const QJsonObject& reply);
  // The payload is an object: the web channel turns a QJsonValue argument
  // into a list, and an object inside it reached the page as [].
  void hostEvent(const QString& name, const QJsonObject& payload);

 private:
  void answer(const QJsonValue& id, bool ok, const QJsonValue& value, const QString& error);
  void run(const QString& name, const QJsonObject& args, const BridgeReply& reply);

  QPointer<QWebEnginePage> page_;
  OperationTable operations_;
};

}  // namespace quillex::host
