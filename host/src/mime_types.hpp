// Content types of the page's files, by extension.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillex::host {

// WebAssembly must be application/wasm for streaming compilation and module
// scripts must carry a JavaScript type, so the table is explicit rather than
// left to the system's MIME database. Unknown extensions are plain bytes.
QByteArray mimeTypeForPath(const QString& path);

}  // namespace quillex::host
