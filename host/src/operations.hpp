// The operations the page may call, by name. Each takes the call's JSON
// arguments and answers through the reply; none may block the window.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "bridge_reply.hpp"

class QNetworkAccessManager;

namespace quillex::host {

class MainWindow;
class OverlayServer;
class TemporaryFileJournal;
class UploadServer;
class WritePermissions;

using Operation = std::function<void(const QJsonObject& args, const BridgeReply& reply)>;
using OperationTable = std::map<QString, Operation>;

struct HostServices {
  QPointer<MainWindow> window;
  QNetworkAccessManager* network = nullptr;
  UploadServer* uploads = nullptr;
  OverlayServer* overlay = nullptr;
  // Where the page may write, and what it wrote; shared with the file endpoint.
  std::shared_ptr<WritePermissions> permissions;
  // Lists the temporary files beside the user's files while they exist.
  std::shared_ptr<TemporaryFileJournal> journal;
  // Sends an event to the page (the bridge's sendEvent); window thread only.
  std::function<void(const QString& name, const QJsonObject& payload)> sendEvent;
};

OperationTable buildOperationTable(const HostServices& services);

void addDialogOperations(OperationTable& table, const HostServices& services);
void addFolderOperations(OperationTable& table);
void addWindowOperations(OperationTable& table, const HostServices& services);
void addFileOperations(OperationTable& table, const HostServices& services);
void addBoardCopyOperations(OperationTable& table, const HostServices& services);
void addCommandOperations(OperationTable& table, const HostServices& services);
void addOverlayOperations(OperationTable& table, const HostServices& services);
void addRecordingConversionOperations(OperationTable& table, const HostServices& services);

}  // namespace quillex::host
