/*
 * Turns one JSON object of a folder listing into a typed entry, giving up on the first value that
 * would make it unreliable, while an odd timestamp is merely dropped.
 */
#include "connector/remote/RemoteFileEntry.h"

#include "core/text/TextTrim.h"

#include <limits>

namespace yorb::connector {

using json::Json;

json::ReadResult<RemoteFileEntry> RemoteFileEntry::fromJson(const Json& file) {
  using Result = json::ReadResult<RemoteFileEntry>;
  if (!file.is_object())
    return Result::failure(QStringLiteral("RemoteFileEntry expects a map, got ") +
                           json::typeName(file));
  RemoteFileEntry entry;
  // The first key with non-blank text wins: an `id` of "  " beside a `path` of "/a" gives "/a". If
  // none has text, the id stays empty.
  for (const char* key : {"id", "path", "current_path"}) {
    const QString text = text::trimmed(json::textForm(json::field(file, key)));
    if (!text.isEmpty()) {
      entry.id = text;
      break;
    }
  }
  entry.name = json::textForm(json::field(file, "name"));
  // Needs a real boolean; the text "true" or the number 1 leaves the entry a file.
  const Json& directory = json::field(file, "is_directory");
  entry.isDirectory = directory.is_boolean() && directory.get<bool>();

  // Null leaves the size unset, whereas a fractional form such as 12.0 is a failure.
  const Json& size = json::field(file, "size");
  if (size.is_number_integer()) {
    entry.size = size.get<qint64>();
  } else if (size.is_number_unsigned()) {
    if (size.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
      return Result::failure(QStringLiteral("RemoteFileEntry.size is out of range"));
    entry.size = qint64(size.get<quint64>());
  } else if (!size.is_null()) {
    return Result::failure(QStringLiteral("RemoteFileEntry.size expects integer number, got ") +
                           json::typeName(size));
  }

  const Json& modified = json::field(file, "modified_at");
  // An unparsable time leaves modifiedAt unset and doesn't cost the listing its entry.
  if (!modified.is_null()) {
    const QDateTime time = QDateTime::fromString(json::textForm(modified), Qt::ISODateWithMs);
    if (time.isValid()) entry.modifiedAt = time;
  }
  const Json& mime = json::field(file, "mime_type");
  if (!mime.is_null()) entry.mimeType = json::textForm(mime);
  return Result::success(std::move(entry));
}

} // namespace yorb::connector
