/*
 * Translates between the file peer's protocol and the local disk: failure wording, manifest
 * reading, name encoding and small file steps. The manifest is data from another machine, so
 * parseManifest checks each path piece by piece and then checks the joined path as a whole before
 * it becomes a local path. Unusable entries are dropped one by one, without failing the rest.
 */
#include "connector/remote/FilePeerProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace yorb::connector {

namespace {

using Json = nlohmann::json;

// A missing key and a value that is not a string both give an empty text, so callers need only one
// test.
QString textField(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// Only a JSON true counts; 1 or "true" reads as false.
bool isTrue(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Whether `path` lies strictly inside `folder` once both are cleaned.
bool liesInside(const QString& folder, const QString& path) {
  QString base = QDir::cleanPath(folder);
  // The trailing slash makes the prefix end at a piece boundary: with folder "/a/b" the base is
  // "/a/b/", so "/a/bc/x" is outside. The folder itself is outside too.
  if (!base.endsWith(u'/')) base += u'/';
  return QDir::cleanPath(path).startsWith(base);
}

} // namespace

QString remoteFileErrorText(const http::HttpError& error) {
  const int status = error.statusCode();
  // The status is tested before the kind, so a reply with one of these codes gets its specific
  // text. Other codes, such as 409, fall through to the kind.
  if (status == 404) return QStringLiteral("文件不存在");
  if (status == 403) return QStringLiteral("无访问权限");
  if (status == 400) return QStringLiteral("路径无效");
  if (status >= 500) return QStringLiteral("宿主机出错");
  switch (error.kind) {
  case http::HttpErrorKind::connectTimeout:
  case http::HttpErrorKind::sendTimeout:
  case http::HttpErrorKind::receiveTimeout:
    return QStringLiteral("超时");
  case http::HttpErrorKind::cancel:
    return QStringLiteral("已取消");
  case http::HttpErrorKind::connectionError:
    return QStringLiteral("连接宿主机失败");
  default:
    return QStringLiteral("网络错误");
  }
}

bool isPlainLocalName(const QString& name) {
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  for (const QChar c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0)) return false;
  return true;
}

RemoteManifest parseManifest(const QString& targetFolder, const Json& reply,
                             const QString& folderName) {
  RemoteManifest manifest;
  if (!reply.is_object()) return manifest;
  // Read before the name check, so a truncated reply is still reported when the folder name is
  // rejected.
  manifest.truncated = isTrue(reply, "truncated");
  if (!isPlainLocalName(folderName)) return manifest;
  const auto entries = reply.find("entries");
  if (entries == reply.end() || !entries->is_array()) return manifest;
  const QString root = QDir(targetFolder).filePath(folderName);
  for (const Json& entry : *entries) {
    if (!entry.is_object()) continue;
    const QString rel = textField(entry, "rel");
    if (rel.isEmpty() || rel.startsWith(u'/')) continue;
    QStringList pieces;
    bool usable = true;
    // Empty and "." pieces vanish, so "a//./b" becomes "a/b"; one bad piece discards the entire
    // entry.
    for (const QString& piece : rel.split(u'/', Qt::SkipEmptyParts)) {
      if (piece == u".") continue;
      if (!isPlainLocalName(piece)) {
        usable = false;
        break;
      }
      pieces << piece;
    }
    if (!usable || pieces.isEmpty()) continue;
    const QString local = root + u'/' + pieces.join(u'/');
    if (!liesInside(targetFolder, local)) continue;
    // Folders need no `abs`, since only files are downloaded from the host.
    if (isTrue(entry, "is_dir")) {
      manifest.folders << local;
      continue;
    }
    const QString abs = textField(entry, "abs");
    if (abs.isEmpty()) continue;
    manifest.files.append({abs, local});
  }
  return manifest;
}

// A slash is encoded as well: "a b/c" becomes "a%20b%2Fc".
QByteArray encodeUriComponent(const QString& text) {
  return QUrl::toPercentEncoding(text, QByteArrayLiteral("-_.!~*'()"));
}

bool createLocalDirectory(const QString& path) {
  if (path.isEmpty()) return false;
  QDir().mkpath(path);
  // The folder's existence decides, not the result of mkpath, so an existing folder counts as
  // success and a file of that name as failure.
  return QFileInfo(path).isDir();
}

void deleteLocalFileQuietly(const QString& path) {
  // The isFile test keeps a folder of the same name untouched.
  if (!path.isEmpty() && QFileInfo(path).isFile()) QFile::remove(path);
}

} // namespace yorb::connector
