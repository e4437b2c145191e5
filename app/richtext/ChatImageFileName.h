#pragma once

#include <QString>
#include <QUrl>

namespace yorb::richtext {

// The name a chat image is saved under: the last path segment of its address, percent-decoded
// (kept as it is when that fails), every character outside A-Z, a-z, 0-9, ".", "_" and "-"
// replaced by "_"; ".png" appended when it has no dot, and "chat_image_<ms>.png" when nothing but
// dots is left (so the name never names a folder). `nowMs` is the time in milliseconds since the
// epoch.
QString chatImageFileName(const QUrl& url, qint64 nowMs);

} // namespace yorb::richtext
