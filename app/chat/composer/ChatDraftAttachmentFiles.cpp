/*
 * Turns a draft's staged attachments into files in a per-user folder, and deletes them again from
 * the list that was stored for them. folderFor() makes the folder, write() puts one copy per
 * attachment with content into it and returns a JSON list, and removeListed() later takes such a
 * list and deletes what it names. The link between writing and deleting is each entry's
 * "tempPath", which isInside() checks against the folder before anything is removed. Names are
 * built from cleaned keys, and contents go through QSaveFile, so a failed write leaves an earlier
 * copy in place.
 */
#include "chat/composer/ChatDraftAttachmentFiles.h"

#include "core/profile/ProfileDirectories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace yorb::chat {

namespace {

// The execute bit is what lets the owner enter the folder and open files in it; read and write
// alone would not do.
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Compares code units with ASCII ranges because QChar::isLetterOrNumber() would also accept
// letters of other scripts.
bool isKeyChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
         u == u'_' || u == u'-';
}

// Only [A-Za-z0-9_-]; a text that had to change keeps a digest of itself, so two texts never share
// a name.
QString sanitised(const QString& text) {
  QString out = text;
  // An empty text counts as changed, so it becomes "_" and a digest and never an empty path part.
  bool changed = out.isEmpty();
  for (QChar& c : out)
    if (!isKeyChar(c)) {
      c = u'_';
      changed = true;
    }
  if (!changed) return out;
  // The digest is taken from the original text, not from `out`: "a b" and "a/b" both clean to
  // "a_b" and differ only in the ten hex digits after it, while a real "a_b" stays bare.
  const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
  return out + u'_' + QString::fromLatin1(digest.toHex().left(10));
}

// The lower-cased text after the last dot when it is 1 to 8 of [a-z0-9]; else none.
QString extensionOf(const QString& fileName) {
  // "photo.JPG" gives "jpg" and "a.tar.gz" gives "gz"; "name" and "name." give none. An extension
  // with one unsuitable character is dropped whole, not cleaned.
  const qsizetype dot = fileName.lastIndexOf(u'.');
  if (dot < 0 || dot + 1 >= fileName.size()) return {};
  const QString ext = fileName.mid(dot + 1).toLower();
  if (ext.size() > 8) return {};
  for (QChar c : ext)
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return {};
  return ext;
}

// mkpath() also succeeds on a folder that exists already, so its permissions are set again on each
// call.
bool makePrivateFolder(const QString& path) {
  return QDir().mkpath(path) && QFile::setPermissions(path, kOwnerOnly);
}

} // namespace

ChatDraftAttachmentFiles::ChatDraftAttachmentFiles(QString root) : root_(std::move(root)) {}

QString ChatDraftAttachmentFiles::folderFor(const QString& userId, QString* error) const {
  QString root = root_;
  if (root.isEmpty()) {
    const core::DirectoryResult cache = core::currentProfileCacheDirectory();
    if (!cache.ok()) {
      if (error) *error = cache.error;
      return {};
    }
    root = cache.path;
  }
  const QString base = root + QStringLiteral("/chat_draft_attach");
  // Trimming comes before cleaning, so an id with stray spaces around it leads to the same folder
  // as the bare id.
  const QString folder = base + u'/' + sanitised(userId.trimmed());
  // The base is made on its own first: mkpath(folder) would create it too, but with default
  // permissions.
  if (!makePrivateFolder(base) || !makePrivateFolder(folder)) {
    if (error) *error = QStringLiteral("Unable to create draft folder ") + folder;
    return {};
  }
  return folder;
}

QString ChatDraftAttachmentFiles::copyName(const QString& attachmentKey, int index,
                                           const QString& fileName) {
  // Key "k1", index 0 and "Cat.PNG" give "k1_0.png". The index keeps attachments of one draft
  // apart even when their file names are equal.
  QString name = sanitised(attachmentKey) + u'_' + QString::number(index);
  const QString ext = extensionOf(fileName);
  if (!ext.isEmpty()) name += u'.' + ext;
  return name;
}

namespace {

// Copies in pieces, so a large staged file is never held whole; the copy appears only once
// complete. A draft copy that is its own source (a restored draft saved again) stays as it is.
bool copyFile(const QString& from, const QString& to, QString* error) {
  // canonicalFilePath() is empty for a missing file, so two missing files would compare equal; the
  // exists() test rules that out.
  if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath() &&
      QFileInfo::exists(to))
    return true;
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) {
    if (error) *error = source.errorString();
    return false;
  }
  // QSaveFile writes to a temporary file and renames it in commit(). Each early return below skips
  // commit(), which discards the partial data and leaves an older copy untouched.
  QSaveFile target(to);
  if (!target.open(QIODevice::WriteOnly)) {
    if (error) *error = target.errorString();
    return false;
  }
  QByteArray chunk;
  // Reads up to 1 MiB at a time: a file of 2.5 MiB takes three writes. An empty read means either
  // the end or an error.
  while (!(chunk = source.read(1 << 20)).isEmpty()) {
    if (target.write(chunk) != chunk.size()) {
      if (error) *error = target.errorString();
      return false;
    }
  }
  // Must come before commit(), or a read that failed halfway would be stored as a complete,
  // shorter copy.
  if (source.error() != QFileDevice::NoError) {
    if (error) *error = source.errorString();
    return false;
  }
  if (!target.commit()) {
    if (error) *error = target.errorString();
    return false;
  }
  return true;
}

} // namespace

nlohmann::json ChatDraftAttachmentFiles::write(const QString& folder, const QString& attachmentKey,
                                               const QList<ChatPendingAttachment>& attachments,
                                               QString* error) const {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < attachments.size(); ++i) {
    const ChatPendingAttachment& a = attachments.at(i);
    // The index still counts skipped attachments: if the second of three has no content, the
    // copies end in _0 and _2.
    if (!a.hasContent()) continue;
    const QString path = folder + u'/' + copyName(attachmentKey, i, a.fileName);
    if (a.isFileBacked()) {
      if (!copyFile(a.sourcePath, path, error)) return list;
    } else {
      QSaveFile file(path);
      // The order matters: commit() is reached only after every byte was accepted.
      if (!file.open(QIODevice::WriteOnly) || file.write(a.bytes) != a.bytes.size() ||
          !file.commit()) {
        if (error) *error = file.errorString();
        return list;
      }
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // "contentLength" is present in each entry, as null when the length is not known.
    nlohmann::json entry = {{"type", core::enumName(a.type).toStdString()},
                            {"fileName", a.fileName.toStdString()},
                            {"contentType", a.contentType.toStdString()},
                            {"tempPath", path.toStdString()},
                            {"contentLength", nullptr}};
    if (a.contentLength) entry["contentLength"] = *a.contentLength;
    list.push_back(std::move(entry));
  }
  return list;
}

// Resolves only the parent of `path`, not its last part, so a link lying in the folder counts as
// inside wherever it points. With folder /c/u, "/c/u/f" passes, while "/c/u/sub/f" and "/c/u/../f"
// do not.
bool ChatDraftAttachmentFiles::isInside(const QString& folder, const QString& path) {
  if (folder.isEmpty() || path.isEmpty()) return false;
  const QFileInfo target(path);
  const QString name = target.fileName();
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
  const QString own = QFileInfo(folder).canonicalFilePath();
  // A folder that does not exist resolves to an empty path; without the first test it would match
  // a missing parent.
  return !own.isEmpty() && parent == own;
}

// Entries of the wrong shape are skipped one by one, so one bad entry does not stop the others
// from being deleted. The result counts only removals that succeeded.
int ChatDraftAttachmentFiles::removeListed(const QString& folder, const nlohmann::json& list) {
  if (!list.is_array()) return 0;
  int removed = 0;
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) continue;
    const auto it = entry.find("tempPath");
    if (it == entry.end() || !it->is_string()) continue;
    const QString path = QString::fromStdString(it->get<std::string>());
    // Comes before any removal, as the path is taken from the stored list. The link test below is
    // needed beside exists(), which follows links and says false for a dangling one.
    if (!isInside(folder, path)) continue;
    // A link inside the folder goes itself; what it points to stays.
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
      if (QFile::remove(path)) ++removed;
  }
  return removed;
}

} // namespace yorb::chat
