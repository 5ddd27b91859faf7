// Compressed bodies for tests, made with zlib.
#pragma once

#include <QByteArray>

namespace quillex::host::testing {

enum class Wrapper { Gzip, Zlib };

// `start`, `count` copies of `fill` and `end`, compressed without ever
// holding the whole text: a body that expands a thousandfold costs the test
// little memory.
QByteArray compressed(const QByteArray& start, char fill = 0, qint64 count = 0, const QByteArray& end = {},
                      Wrapper wrapper = Wrapper::Gzip);

}  // namespace quillex::host::testing
