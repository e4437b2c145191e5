// Abuse reports: POST "/reports/assets/presign" signs an upload of one screenshot to this
// service's own PUT target ("/reports/upload/{key}", no authentication), POST "/reports" files a
// report that refers to uploaded assets by key. GET "/_control/reports" lists what was filed
// (each body as received, with the reporter) and the uploads; POST "/_control/reports"
// {fail_put, status?} answers the fail_put-th upload from now with that status (500 by
// default). Scripted failures of "/_control/fail" apply to the two service paths as to any.
#include "DevContext.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace yorb::devservice {

namespace {

// What stays of an accepted PUT: the size of the body and the type the client declared, not the
// image bytes themselves.
struct ReportUpload {
  qint64 length = 0;
  QByteArray contentType;
};

// State shared by the handlers below. Each one holds a copy of the same shared pointer, so the
// book lives as long as the routes do and starts empty with every run of the service.
struct ReportBook {
  // Goes into each key, so two uploads of the same file name still get different keys.
  int counter = 0;
  // Entries stay after an upload, so a client can repeat a PUT to the same key, for example after
  // a scripted failure.
  QHash<QString, QString> presigned; // key -> content type
  QHash<QString, ReportUpload> uploads;
  Json reports = Json::array();
  // Counts PUTs with a known key, including those that then fail by script or by a wrong length.
  int putsSeen = 0;
  QHash<int, int> failingPuts; // ordinal of the upload -> status
};

const QSet<QString>& reportReasons() {
  static const QSet<QString> reasons{QStringLiteral("harassment"), QStringLiteral("pornography"),
                                     QStringLiteral("violence"),   QStringLiteral("fraud"),
                                     QStringLiteral("spam"),       QStringLiteral("impersonation"),
                                     QStringLiteral("illegal"),    QStringLiteral("other")};
  return reasons;
}

// The comparison is exact: "image/PNG" or a type with parameters after it is refused.
bool isReportImageType(const QString& type) {
  return type == u"image/jpeg" || type == u"image/png" || type == u"image/webp";
}

// Makes a client's file name fit for one path segment of the upload URL. Each character other than
// an ASCII letter, digit, dot, underscore or hyphen becomes an underscore, then leading dots go,
// then the rest is cut to 60. "../my shot.png" becomes ".._my_shot.png" and then "_my_shot.png". A
// name of dots alone ends up empty, which the counter in the key makes harmless.
QString safeName(const QString& name) {
  QString safe;
  for (const QChar c : name)
    safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'_' || c == u'-'
                ? c
                : u'_';
  while (safe.startsWith(u'.'))
    safe.remove(0, 1);
  return safe.left(60);
}

HttpReply invalid(const QString& why) {
  return HttpReply::fail(400, codes::kInvalidInput, why);
}

} // namespace

void registerReportRoutes(DevContext& context) {
  auto book = std::make_shared<ReportBook>();
  DevContext* ctx = &context;
  DevRouteTable& routes = context.http.routes();

  // The captures are copies: a share in the book and a plain pointer to the context, which
  // therefore has to outlive the route table.
  routes.add("POST", QStringLiteral("/v1/reports/assets/presign"), [=](const HttpCall& call) {
    HttpReply rejection;
    if (!ctx->authorize(call, &rejection)) return rejection;
    const QString name = jsonText(call.json, "filename").trimmed();
    const QString type = jsonText(call.json, "content_type").trimmed();
    if (name.isEmpty() || type.isEmpty())
      return invalid(QStringLiteral("filename and content_type are required"));
    if (!isReportImageType(type)) return invalid(QStringLiteral("unsupported content_type"));
    // The first presign for "a b.png" gives "report_1_a_b.png". The counter moves only after the
    // checks above, so refused requests use up no number.
    const QString key = QStringLiteral("report_%1_%2").arg(++book->counter).arg(safeName(name));
    book->presigned.insert(key, type);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(ctx->port);
    return HttpReply::ok(
        Json{{"asset_key", toStd(key)},
             {"upload_url", toStd(base + QStringLiteral("/reports/upload/") + key)},
             {"expires_in_seconds", 900}});
  });

  routes.add("PUT", QStringLiteral("/reports/upload/{key}"), [=](const HttpCall& call) {
    const QString key = call.params.value(QStringLiteral("key"));
    // This check comes before the count, so a PUT to an unknown key does not shift which upload a
    // scripted failure hits.
    if (!book->presigned.contains(key))
      return HttpReply::fail(403, 403, QStringLiteral("no such presigned upload"));
    const int ordinal = ++book->putsSeen;
    if (book->failingPuts.contains(ordinal)) {
      HttpReply reply;
      // Taking the entry out makes the failure happen once; the next PUT has a higher ordinal and
      // goes through unless that one is scripted too.
      reply.status = book->failingPuts.take(ordinal);
      reply.body = "scripted upload failure";
      reply.contentType = "text/plain";
      return reply;
    }
    // A missing header reads as 0, which can't equal the size of a non-empty body, so it is
    // refused as well.
    if (call.body.isEmpty() || call.header("content-length").toLongLong() != call.body.size())
      return invalid(QStringLiteral("content-length differs"));
    // A second upload to the same key replaces the first record.
    book->uploads.insert(key, {call.body.size(), call.header("content-type")});
    HttpReply reply;
    // Success is a bare 200: the default JSON content type has to be cleared along with the body.
    reply.body.clear();
    reply.contentType.clear();
    return reply;
  });

  routes.add("POST", QStringLiteral("/v1/reports"), [=](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = ctx->authorize(call, &rejection);
    if (!account) return rejection;
    if (!call.hasJsonObject()) return invalid(QStringLiteral("a JSON object is required"));
    const QString type = jsonText(call.json, "target_type");
    if (type != u"user" && type != u"group") return invalid(QStringLiteral("bad target_type"));
    // Groups are named by their session and people by their user id, so the field to read depends
    // on the type checked just above.
    const QString targetId =
        jsonText(call.json, type == u"group" ? "target_session_id" : "target_user_id");
    if (targetId.trimmed().isEmpty()) return invalid(QStringLiteral("the target is required"));
    if (!reportReasons().contains(jsonText(call.json, "reason_code")))
      return invalid(QStringLiteral("bad reason_code"));
    // Counts code points rather than UTF-16 units, so an emoji stored as a surrogate pair counts
    // as one. Exactly 500 is still accepted.
    if (jsonText(call.json, "description").toUcs4().size() > 500)
      return invalid(QStringLiteral("description too long"));
    const auto keys = call.json.find("asset_keys");
    if (keys == call.json.end() || !keys->is_array() || keys->empty() || keys->size() > 3)
      return invalid(QStringLiteral("one to three asset_keys are required"));
    // A presigned key is not enough; its PUT must have been accepted. Keys are not used up, so a
    // later report may name them again.
    for (const Json& key : *keys)
      if (!key.is_string() || !book->uploads.contains(jsonText(key)))
        return invalid(QStringLiteral("asset not uploaded"));
    // Reports are only ever appended, so the array's length gives the next number: "rpt_1" for an
    // empty book.
    const QString id = QStringLiteral("rpt_%1").arg(book->reports.size() + 1);
    Json kept = call.json;
    // Written after the copy, so fields of the same names in the client's body can't replace the
    // real reporter or id.
    kept["reporter_id"] = toStd(account->id);
    kept["report_id"] = toStd(id);
    book->reports.push_back(std::move(kept));
    return HttpReply::ok(Json{{"report_id", toStd(id)}, {"status", "pending"}});
  });

  routes.add("GET", QStringLiteral("/_control/reports"), [=](const HttpCall&) {
    Json uploads = Json::object();
    for (auto it = book->uploads.constBegin(); it != book->uploads.constEnd(); ++it)
      uploads[toStd(it.key())] = {{"length", it->length},
                                  {"content_type", it->contentType.toStdString()}};
    return HttpReply::ok(
        Json{{"reports", book->reports}, {"uploads", uploads}, {"puts", book->putsSeen}});
  });

  routes.add("POST", QStringLiteral("/_control/reports"), [=](const HttpCall& call) {
    const auto nth = call.json.find("fail_put");
    if (!call.hasJsonObject() || nth == call.json.end() || !nth->is_number_integer() ||
        nth->get<int>() < 1 || nth->get<int>() > 1000)
      return invalid(QStringLiteral("fail_put (1-1000) is required"));
    const auto status = call.json.find("status");
    // A status that is absent, not an integer or outside 400-599 falls back to 500 instead of
    // being refused.
    const int code = status != call.json.end() && status->is_number_integer() &&
                             status->get<int>() >= 400 && status->get<int>() <= 599
                         ? status->get<int>()
                         : 500;
    // The request counts from now, the book from the start: after 4 PUTs, fail_put 1 marks ordinal
    // 5. Marking an ordinal again replaces its status.
    book->failingPuts.insert(book->putsSeen + nth->get<int>(), code);
    return HttpReply::ok();
  });
}

} // namespace yorb::devservice
