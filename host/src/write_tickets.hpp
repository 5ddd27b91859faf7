// One-time permissions to write one file through the loopback endpoint. The
// bridge (window thread) issues them for pages of the asset origin; the
// endpoint (its own thread) takes each at most once.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillex::host {

class TemporaryFileJournal;

struct WriteTicket {
  QString path;
  qint64 size = -1;  // expected byte count, or -1 when the page did not say
  // Called on the endpoint's thread once the file is complete under path.
  std::function<void(const QString& path)> written = {};
  // Lists the upload's temporary file while it exists; may be null.
  std::shared_ptr<TemporaryFileJournal> journal = {};
};

class WriteTickets {
 public:
  // A fresh unguessable id (128 random bits, hex) valid for two minutes.
  QByteArray issue(const WriteTicket& ticket);
  std::optional<WriteTicket> take(const QByteArray& id);

 private:
  struct Entry {
    WriteTicket ticket;
    QDeadlineTimer expiry;
  };
  QMutex mutex_;
  std::map<QByteArray, Entry> entries_;
};

}  // namespace quillex::host
