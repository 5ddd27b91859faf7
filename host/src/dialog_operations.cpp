// Native dialogs for the page: message box, folder picker, save dialog. Each
// opens window-modal without a nested event loop and answers when it closes,
// so the page (and the window) keep running meanwhile.
#include <QFileDialog>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "asset_origin.hpp"
#include "json_args.hpp"
#include "main_window.hpp"
#include "operations.hpp"
#include "write_permissions.hpp"

namespace quillex::host {
namespace {

// The result is null unless there is exactly one non-empty path; a cancelled dialog passes an
// empty list and so answers null.
QJsonValue pathOrNull(const QStringList& files) {
  if (files.size() != 1 || files.front().isEmpty()) return QJsonValue(QJsonValue::Null);
  return QDir::toNativeSeparators(files.front());
}

void messageBox(const HostServices& services, const QJsonObject& object, const BridgeReply& reply) {
  JsonArgs args(object);
  const QString text = args.requiredString(QStringLiteral("text"));
  const QString title = args.optionalString(QStringLiteral("title"), productName());
  const QString kind =
      args.choice(QStringLiteral("kind"), {QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("error")});
  const QString buttons = args.choice(QStringLiteral("buttons"), {QStringLiteral("ok"), QStringLiteral("ok_cancel")});
  if (!args.ok()) return reply.reject(args.error());

  // The kind has already been checked by choice(), so anything other than error or warning is
  // info.
  const QMessageBox::Icon icon = kind == QLatin1String("error")     ? QMessageBox::Critical
                                 : kind == QLatin1String("warning") ? QMessageBox::Warning
                                                                    : QMessageBox::Information;
  const bool withCancel = buttons == QLatin1String("ok_cancel");
  auto* box = new QMessageBox(icon, title, text, withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                              services.window);
  // The box deletes itself after closing; because the box is the connection's context, the lambda
  // goes with it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setDefaultButton(QMessageBox::Ok);
  // Escape or the title bar's close button means Cancel when there is one.
  box->setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::Ok);
  QObject::connect(box, &QMessageBox::finished, box, [box, reply] {
    // When OK is the only button, Escape also answers "ok", since the escape button is then OK.
    const bool ok = box->standardButton(box->clickedButton()) == QMessageBox::Ok;
    reply.resolve(QJsonObject{{QStringLiteral("button"), ok ? QStringLiteral("ok") : QStringLiteral("cancel")}});
  });
  // open() shows the box window-modal and returns at once; the answer arrives later through
  // finished.
  box->open();
}

void pickFolder(const HostServices& services, const QJsonObject& object, const BridgeReply& reply) {
  JsonArgs args(object);
  const QString title = args.optionalString(QStringLiteral("title"));
  const QString start = args.optionalString(QStringLiteral("defaultPath"));
  if (!args.ok()) return reply.reject(args.error());

  auto* dialog = new QFileDialog(services.window, title, start);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  // The user's answer is what lets the page write there later.
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, reply, permissions = services.permissions](int result) {
                     // A rejected dialog gives an empty list, which grants nothing and answers
                     // null.
                     const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
                     // Permission is granted only for one accepted choice, and only when a
                     // permissions service exists; it is granted before the page receives the
                     // path.
                     if (chosen.size() == 1 && permissions) permissions->allowChosenFolder(chosen.front());
                     reply.resolve(QJsonObject{{QStringLiteral("path"), pathOrNull(chosen)}});
                   });
  dialog->open();
}

// "视频 (*.webm)" from {name, extensions}; extensions are reduced to letters
// and digits so that a filter cannot smuggle in other patterns.
QStringList nameFilters(const QJsonArray& filters, JsonArgs& args, QString* defaultSuffix) {
  static const QRegularExpression kNotExtension(QStringLiteral("[^A-Za-z0-9]"));
  QStringList result;
  for (const QJsonValue& value : filters) {
    if (!value.isObject()) {
      // A malformed filter fails the shared args and returns no filters; saveDialog's args.ok()
      // check then rejects the whole call.
      args.fail(QStringLiteral("every filter must be an object {name, extensions}"));
      return {};
    }
    JsonArgs filter(value.toObject());
    const QString name = filter.requiredString(QStringLiteral("name"));
    const QJsonArray extensions = filter.optionalArray(QStringLiteral("extensions"));
    if (!filter.ok()) {
      args.fail(filter.error());
      return {};
    }
    QStringList patterns;
    for (const QJsonValue& extension : extensions) {
      if (!extension.isString()) {
        args.fail(QStringLiteral("filter extensions must be strings"));
        return {};
      }
      // Removes every character outside A–Z, a–z and 0–9, so ".we bm" becomes "webm" and "mp4;*"
      // becomes "mp4".
      const QString clean = extension.toString().remove(kNotExtension);
      if (clean.isEmpty()) continue;
      // The first usable extension of the first filter that has one becomes the dialog's default
      // suffix.
      if (defaultSuffix->isEmpty()) *defaultSuffix = clean;
      patterns << QStringLiteral("*.") + clean;
    }
    // A filter with no usable extension matches every file, so {name:"全部", extensions:[]} gives
    // "全部 (*)".
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // For example, {name:"视频", extensions:["webm","mp4"]} gives "视频 (*.webm *.mp4)".
    result << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
  }
  return result;
}

void saveDialog(const HostServices& services, const QJsonObject& object, const BridgeReply& reply) {
  JsonArgs args(object);
  const QString title = args.optionalString(QStringLiteral("title"));
  const QString start = args.optionalString(QStringLiteral("defaultPath"));
  QString defaultSuffix;
  // nameFilters reports its errors into args, so it must run before args.ok() is checked.
  const QStringList filters = nameFilters(args.optionalArray(QStringLiteral("filters")), args, &defaultSuffix);
  if (!args.ok()) return reply.reject(args.error());

  auto* dialog = new QFileDialog(services.window, title);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  // A name typed without extension gets the filter's one, as users expect.
  if (!defaultSuffix.isEmpty()) dialog->setDefaultSuffix(defaultSuffix);
  if (!start.isEmpty()) {
    const QFileInfo info(start);
    // Any path that is not an existing folder is treated as a file: "D:/out/board.webm" opens in
    // "D:/out" with "board.webm" already typed.
    if (info.isDir()) {
      dialog->setDirectory(start);
    } else {
      dialog->setDirectory(info.absolutePath());
      dialog->selectFile(info.fileName());
    }
  }
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, reply, permissions = services.permissions](int result) {
                     const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
                     if (chosen.size() == 1 && permissions) permissions->allowChosenFile(chosen.front());
                     reply.resolve(QJsonObject{{QStringLiteral("path"), pathOrNull(chosen)}});
                   });
  dialog->open();
}

}  // namespace

// Each lambda holds its own copy of services, so the table stays usable after the caller's
// services object is gone.
void addDialogOperations(OperationTable& table, const HostServices& services) {
  table[QStringLiteral("message_box")] = [services](const QJsonObject& args, const BridgeReply& reply) {
    messageBox(services, args, reply);
  };
  table[QStringLiteral("pick_folder")] = [services](const QJsonObject& args, const BridgeReply& reply) {
    pickFolder(services, args, reply);
  };
  table[QStringLiteral("save_dialog")] = [services](const QJsonObject& args, const BridgeReply& reply) {
    saveDialog(services, args, reply);
  };
}

}  // namespace quillex::host
