// Readable failure messages for Qt values in GoogleTest assertions.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
  constexpr qsizetype kShown = 80;
  *out << '"' << bytes.left(kShown).toStdString() << (bytes.size() > kShown ? "...\"" : "\"") << " (" << bytes.size()
       << " bytes)";
}

inline void PrintTo(const QJsonValue& value, std::ostream* out) {
  if (value.isUndefined()) {
    *out << "undefined";
    return;
  }
  // Wrapped in an array so bare values print too.
  *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

QT_END_NAMESPACE
