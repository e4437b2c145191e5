// The own account: profile and username changes, the avatar upload (multipart, served back under
// "/avatars/{name}") and the deletion of the account.
#include "DevContext.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace yorb::devservice {

namespace {

const QString kApi = QStringLiteral("/v1");
// Both text limits count UTF-16 units, as QString::size() does, so an emoji such as 😀 takes two
// and 16 of them fill a nickname.
constexpr int kMaxNicknameChars = 32;
constexpr int kMaxIntroductionChars = 300;
// 5 << 20 is 5,242,880 bytes; a picture of exactly that size is still accepted.
constexpr qint64 kMaxAvatarBytes = qint64(5) << 20;

HttpReply badRequest(int code, const QString& msg) {
  return HttpReply::fail(400, code, msg);
}

// The bytes and the file name of the form-data part named `name`; none when the body is no
// multipart form or has no such part.
struct FormFile {
  QByteArray bytes;
  QString fileName;
};

// Steps from delimiter to delimiter and returns the first part whose name matches exactly. A part
// counts only when another delimiter follows it, so a body cut off before its closing boundary
// gives none.
std::optional<FormFile> formFile(const HttpCall& call, const QByteArray& name) {
  const QByteArray type = call.header("Content-Type");
  if (!type.startsWith("multipart/form-data")) return std::nullopt;
  const qsizetype at = type.indexOf("boundary=");
  if (at < 0) return std::nullopt;
  QByteArray boundary = type.mid(at + 9).trimmed();
  if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
    boundary = boundary.mid(1, boundary.size() - 2);
  if (boundary.isEmpty()) return std::nullopt;
  const QByteArray delimiter = "--" + boundary;
  static const QRegularExpression disposition(
      QStringLiteral(
          "Content-Disposition:\\s*form-data;\\s*name=\"([^\"]*)\"(?:;\\s*filename=\"([^\"]*)\")?"),
      QRegularExpression::CaseInsensitiveOption);
  qsizetype start = call.body.indexOf(delimiter);
  while (start >= 0) {
    const qsizetype headersStart = start + delimiter.size() + 2; // past the CRLF
    const qsizetype next = call.body.indexOf("\r\n" + delimiter, headersStart);
    // Nothing follows the closing delimiter, so the search ends here once all parts have been
    // passed.
    if (next < 0) return std::nullopt;
    const qsizetype headersEnd = call.body.indexOf("\r\n\r\n", headersStart);
    // The blank line has to come before the next delimiter; otherwise the headers would run into
    // the following part.
    if (headersEnd < 0 || headersEnd > next) return std::nullopt;
    const QString headers =
        QString::fromUtf8(call.body.mid(headersStart, headersEnd - headersStart));
    const auto match = disposition.match(headers);
    // The 4 skips the two line ends after the headers. With headersEnd 100 and next 110 the
    // content is the 6 bytes from 104 to 109, without the CRLF that belongs to the delimiter.
    if (match.hasMatch() && match.captured(1).toUtf8() == name)
      return FormFile{call.body.mid(headersEnd + 4, next - headersEnd - 4), match.captured(2)};
    // next points at the CRLF, so 2 further on start stands on a delimiter again, as the loop
    // expects.
    start = next + 2;
  }
  return std::nullopt;
}

} // namespace

// Handlers keep a reference to context, which must outlive their use. Those acting on an account
// call authorize() first and return the rejection when it gives null.
void registerAccountRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  // Upload and download share this map through the pointers their handlers hold. The pictures
  // exist in memory only, for as long as those handlers do.
  auto avatars = std::make_shared<QHash<QString, QByteArray>>();
  auto uploads = std::make_shared<int>(0);

  routes.add("PUT", kApi + "/users/profile", [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const QString nickname = jsonText(call.json, "nickname").trimmed();
    const QString introduction = jsonText(call.json, "introduction").trimmed();
    // Trimming came first, so a nickname of blanks is refused too; an empty introduction passes.
    if (!call.hasJsonObject() || nickname.isEmpty())
      return badRequest(codes::kInvalidInput, QStringLiteral("nickname is required"));
    if (nickname.size() > kMaxNicknameChars || introduction.size() > kMaxIntroductionChars)
      return badRequest(codes::kInvalidInput, QStringLiteral("nickname or introduction too long"));
    context.state.setProfile(account->id, nickname, introduction);
    return HttpReply::ok();
  });

  routes.add("PUT", kApi + "/users/username", [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_]{4,20}$"));
    const QString username = jsonText(call.json, "username").trimmed();
    if (!call.hasJsonObject() || !pattern.match(username).hasMatch())
      return badRequest(codes::kInvalidInput, QStringLiteral("invalid username"));
    if (account->user.value("username_modified", false))
      return badRequest(codes::kInvalidInput, QStringLiteral("username already changed once"));
    // The lookup may return the caller's own account, which is no conflict.
    const DevAccount* owner = context.state.findByLogin(username);
    if (owner && owner->id != account->id)
      return badRequest(codes::kAccountExists, QStringLiteral("username already taken"));
    context.state.setUsername(account->id, username);
    return HttpReply::ok();
  });

  routes.add("POST", kApi + "/users/avatar", [&context, avatars, uploads](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const std::optional<FormFile> file = formFile(call, "file");
    if (!file || file->bytes.isEmpty())
      return badRequest(codes::kInvalidInput, QStringLiteral("a file part is required"));
    if (file->bytes.size() > kMaxAvatarBytes)
      return badRequest(codes::kInvalidInput, QStringLiteral("the picture is too large"));
    // The counter is shared by all accounts and rises only for accepted uploads: accounts 7 and 9
    // uploading in turn get 7-1.png and 9-2.png. A new picture therefore gets a new address, and
    // the older one stays in the map.
    const QString name = QStringLiteral("%1-%2.png").arg(account->id).arg(++*uploads);
    avatars->insert(name, file->bytes);
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/avatars/%2").arg(context.port).arg(name);
    context.state.setAvatarUrl(account->id, url);
    return HttpReply::ok(Json{{"avatar_url", toStd(url)}, {"file_name", toStd(file->fileName)}});
  });

  routes.add("GET", QStringLiteral("/avatars/{name}"), [avatars](const HttpCall& call) {
    const auto it = avatars->constFind(call.params.value(QStringLiteral("name")));
    if (it == avatars->constEnd())
      return HttpReply::fail(404, 404, QStringLiteral("no such avatar"));
    HttpReply reply;
    reply.body = *it;
    reply.contentType = "image/png";
    return reply;
  });

  routes.add("DELETE", kApi + "/users/me", [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    // Uploaded pictures stay in the map; this handler only touches the state.
    context.state.removeAccount(account->id);
    return HttpReply::ok();
  });
}

} // namespace yorb::devservice
