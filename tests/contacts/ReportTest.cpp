// Abuse reports: how the report service reads every reply over loopback, the form's checks in
// their order, picking screenshots, and a whole submission against the local service, its
// scripted upload failure and the retry that uploads every screenshot again.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "chat/composer/AttachmentRules.h"
#include "chat/composer/OssService.h"
#include "contacts/ReportController.h"
#include "contacts/ReportService.h"
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"

#include <QTcpServer>
#include <QTemporaryDir>

using namespace yorb::contacts;
using yorb::test::finish;
using Json = nlohmann::json;
using yorb::test::LogCapture;
using yorb::test::SignedInService;

namespace {

// Each key shows as "<key>", its parameter appended: "<key:@count>" reads "<key:3>".
void useKeyTexts() {
  // The plain keys share one shape, so a test that expects "<report_submit_failed>" checks which
  // key was chosen and does not depend on any wording.
  yorb::i18n::TranslationTable table;
  for (const char* key :
       {"common_loading", "report_target_invalid", "report_reason_required",
        "report_screenshot_required", "report_upload_failed", "report_submit_failed",
        "report_submit_success", "report_screenshot_format_unsupported"})
    table.insert(QString::fromLatin1(key), QLatin1Char('<') + QLatin1String(key) + u'>');
  // These two keep a @count placeholder, so an expected "<report_screenshot_limit:3>" checks the
  // number handed to the translation as well as the key.
  for (const char* key : {"report_screenshot_limit", "report_description_too_long"})
    table.insert(QString::fromLatin1(key),
                 QLatin1Char('<') + QLatin1String(key) + QStringLiteral(":@count>"));
  yorb::i18n::setTranslationTable(table);
}

QByteArray pngBytes(int seed) {
  // The length is passed because it fixes the eight signature bytes exactly. Filler follows, its
  // size and letter both set by the seed: seed 2 gives 8 + 66 = 74 bytes ending in 'c', so
  // screenshots with different seeds differ in content and length.
  QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
  bytes += QByteArray(64 + seed, char('a' + seed));
  return bytes;
}

// The number goes into the file name, which lets the submission test match presign requests and
// asset keys back to the order of the form.
ReportScreenshot shot(int n) {
  return ReportScreenshot{QStringLiteral("shot%1.png").arg(n), QStringLiteral("image/png"),
                          pngBytes(n)};
}

// The source session is padded with blanks, which must be gone from both the parsed target and the
// filed report: each is compared with "s_1".
QVariantMap userTarget() {
  return {{QStringLiteral("target_type"), QStringLiteral("user")},
          {QStringLiteral("target_user_id"), QStringLiteral("1002")},
          {QStringLiteral("source_session_id"), QStringLiteral(" s_1 ")},
          {QStringLiteral("title"), QStringLiteral("Bob")}};
}

// A text of `n` code points, each outside the BMP (two UTF-16 units).
QString astral(int n) {
  QString text;
  // One code point is appended per round, so astral(500) holds 500 code points but has a size() of
  // 1000. A length check that counted UTF-16 units would refuse it.
  for (int i = 0; i < n; ++i)
    text += QString::fromUcs4(U"\U0001F600", 1);
  return text;
}

} // namespace

// Drives ReportService alone against a signed-in local service that is new for each test. Replies
// are scripted through failNext, and the request log shows what was really sent, or that nothing
// was.
class ReportServiceTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SignedInService> env_;
  // Bound to the sign-in of env_, so it is created after env_ and released before it.
  std::unique_ptr<ReportService> service_;

private Q_SLOTS:
  // A failed QVERIFY2 here leaves init() early, and Qt Test then skips the test function, so the
  // tests can rely on both members being set.
  void init() {
    useKeyTexts();
    env_ = std::make_unique<SignedInService>();
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    service_ = std::make_unique<ReportService>();
    service_->bindAuth(env_->binder());
    // Pins the report client's own time limits, 10 s to connect and 20 s to receive; a change to
    // either must be made here too.
    QCOMPARE(service_->client()->options().connectTimeoutMs, 10000);
    QCOMPARE(service_->client()->options().receiveTimeoutMs, 20000);
  }
  void cleanup() {
    // The reverse of the order in init(): the service goes while the environment it was bound to
    // still exists.
    service_.reset();
    env_.reset();
  }

  void presignGivesKeyAndUrl() {
    // The name is passed with blanks around it, and the logged request body further down must hold
    // the trimmed "a.png".
    const auto result =
        finish(service_->presignAsset(QStringLiteral(" a.png "), QStringLiteral("image/png")));
    QVERIFY(result && result->success);
    QVERIFY(result->data->assetKey.startsWith(QStringLiteral("report_")));
    QVERIFY(result->data->uploadUrl.contains(QStringLiteral("/reports/upload/")));
    const Json sent = env_->requests(QStringLiteral("/reports/assets/presign"));
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0]["body"]["filename"], "a.png");
  }

  void blankNameOrTypeIsRefusedUnsent_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("name") << QStringLiteral("  ") << QStringLiteral("image/png");
    // A null string stands for the missing type, while the row above uses blanks, so both forms of
    // "nothing given" are covered.
    QTest::newRow("type") << QStringLiteral("a.png") << QString();
  }
  void blankNameOrTypeIsRefusedUnsent() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    // The refusal is made locally but reads like one from the server: code 10003, status 400 and
    // the upload-failed text. Only the empty request log at the end tells the two apart.
    const auto result = finish(service_->presignAsset(name, type));
    QVERIFY(result && !result->success);
    QCOMPARE(result->code, 10003);
    QCOMPARE(result->httpStatus, 400);
    QCOMPARE(result->message, QStringLiteral("<report_upload_failed>"));
    QVERIFY(env_->requests(QStringLiteral("/reports/assets/presign")).empty());
  }

  // Replies the service may give, and the result each one reads as.
  void repliesMapToResults_data() {
    QTest::addColumn<bool>("presign");
    QTest::addColumn<QString>("spec");
    // Qt Test checks the type of each value streamed into a row against its column, hence the
    // explicit qint64(...) around the codes below.
    QTest::addColumn<qint64>("code");
    // The rows with a status of 400 or more all use presign, because the log check at the end of
    // the test looks for presignAsset by name. A failing create row would need its own operation
    // name there.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const auto spec = [](const Json& j) { return QString::fromStdString(j.dump()); };
    // Scripts the exact reply text. The reply is dumped once into the "body" string and the whole
    // spec is dumped again, so {"code":0} travels as {"body":"{\"code\":0}"}. Status is left out
    // when 0, and those rows expect 200.
    const auto body = [&](const Json& reply, int status = 0) {
      Json j{{"body", reply.dump()}};
      if (status) j["status"] = status;
      return spec(j);
    };
    QTest::newRow("presign 500") << true << spec({{"status", 500}, {"code", 50001}})
                                 << qint64(50001) << 500 << QStringLiteral("scripted failure");
    // The code arrives as the text "40011" and must still be read as the number 40011; the message
    // must lose its blanks.
    QTest::newRow("text code, blank-padded msg")
        << true << body({{"code", "40011"}, {"msg", " msg "}}, 400) << qint64(40011) << 400
        << QStringLiteral("msg");
    // HTTP 200 does not mean success: a non-zero code in the reply makes it a failure, and that
    // code and the trimmed message are passed on.
    QTest::newRow("refusal in a 200") << false << spec({{"code", 40020}, {"msg", " too many "}})
                                      << qint64(40020) << 200 << QStringLiteral("too many");
    // A success code without data still counts as a failure. The reply's "ok" is not shown; the
    // result gets code 50001 and the text of the create operation.
    QTest::newRow("create without data")
        << false << body({{"code", 0}, {"msg", "ok"}}) << qint64(50001) << 200
        << QStringLiteral("<report_submit_failed>");
    QTest::newRow("create with a list as data")
        << false << body({{"code", 0}, {"data", Json::array({1})}}) << qint64(50001) << 200
        << QStringLiteral("<report_submit_failed>");
    // An incomplete presign reply is treated the same way, but with the upload text, since each
    // operation has its own fallback message.
    QTest::newRow("presign without asset key")
        << true << body({{"code", 0}, {"data", {{"upload_url", "x"}}}}) << qint64(50001) << 200
        << QStringLiteral("<report_upload_failed>");
    // The empty expected message means the wording is not pinned; the test then only asks that
    // there is some message.
    QTest::newRow("not JSON") << true << spec({{"status", 502}, {"body", "oops"}}) << qint64(50001)
                              << 502 << QString();
  }
  void repliesMapToResults() {
    QFETCH(bool, presign);
    QFETCH(QString, spec);
    QFETCH(qint64, code);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString path =
        presign ? QStringLiteral("/reports/assets/presign") : QStringLiteral("/reports");
    // Must come before the call below, since the script applies to the next request on that path.
    QVERIFY(env_->service.failNext(path, Json::parse(spec.toStdString())));
    // Created before the request is made, so that the lines logged during the call are captured.
    LogCapture logs;
    // The two calls return different payload types. The presign result is copied over without its
    // data, which lets both kinds of row share the checks that follow.
    yorb::http::ApiResult<std::monostate> result;
    if (presign) {
      const auto r =
          finish(service_->presignAsset(QStringLiteral("a.png"), QStringLiteral("image/png")));
      QVERIFY(r);
      result = {r->success, std::nullopt, r->code, r->httpStatus, r->message};
    } else {
      ReportRequest request{
          {QStringLiteral("k")}, {}, QStringLiteral("spam"), {}, {}, QStringLiteral("user"),
          QStringLiteral("1002")};
      const auto r = finish(service_->createReport(request));
      QVERIFY(r);
      result = *r;
    }
    QVERIFY(!result.success);
    QCOMPARE(result.code, code);
    QCOMPARE(result.httpStatus, status);
    // An empty string is the row's way of saying "any text"; the next line still refuses a blank
    // result.
    if (!message.isEmpty()) QCOMPARE(result.message, message);
    QVERIFY(!result.message.isEmpty());
    // A request that failed over HTTP is logged under its operation name.
    if (status >= 400)
      QCOMPARE(logs.count(QStringLiteral("ReportService.presignAsset failed: ")), 1);
  }

  void noReplyIsCodeAndStatusZero() {
    // Finds a port with no listener: the server takes a free one, its number is read while it is
    // still open, since a closed server reports 0, and closing it makes the connection fail.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QVERIFY(service_->client()->setBaseUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(port)));
    LogCapture logs;
    // An empty request will do, because the connection fails before a server could judge its
    // content.
    const auto r = finish(service_->createReport(ReportRequest{}));
    QVERIFY(r && !r->success);
    QCOMPARE(r->code, 50001);
    // Status 0 marks that no HTTP reply came at all, unlike the 502 row above, where a reply came
    // but could not be read.
    QCOMPARE(r->httpStatus, 0);
    QVERIFY(!r->message.isEmpty());
    // A request without a reply leaves two log lines, one "failed" and one "error", each written
    // once.
    QCOMPARE(logs.count(QStringLiteral("ReportService.createReport failed: ")), 1);
    QCOMPARE(logs.count(QStringLiteral("ReportService.createReport error: ")), 1);
  }
};

// Tests the form logic on controllers built without a service. A submission that passes the checks
// therefore ends in "<report_submit_failed>", which is how a test here recognises that the form
// was accepted.
class ReportControllerTest : public QObject {
  Q_OBJECT

  static void useChatRules(ReportController& c) {
    // Taken by reference, because the hooks have to be set on the controller's own environment and
    // not on a copy.
    auto& env = c.environment();
    env.fileName = [](const QString& path) {
      return yorb::chat::attachmentFileName(path, yorb::chat::ChatAttachmentType::image, 1);
    };
    env.mimeType = [](const QString& name) {
      return yorb::chat::attachmentMimeType(name, yorb::chat::ChatAttachmentType::image);
    };
    // Keeps two cases apart: a file that cannot be opened gives no value, while an empty file
    // gives an empty array. The "empty" row of the picking test goes through the second.
    env.readBytes = [](const QString& path) -> std::optional<QByteArray> {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
      return file.readAll();
    };
  }

private Q_SLOTS:
  void init() { useKeyTexts(); }

  void targetFromRoute_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("group");
    // Blanks and letter case are ignored, but the word itself must match: "groups" in the next row
    // is not taken for a group.
    QTest::newRow("blank-padded Group") << QStringLiteral(" Group ") << true;
    QTest::newRow("groups") << QStringLiteral("groups") << false;
    QTest::newRow("absent") << QString() << false;
  }
  void targetFromRoute() {
    QFETCH(QString, type);
    QFETCH(bool, group);
    QVariantMap args = userTarget();
    args[QStringLiteral("target_type")] = type;
    const ReportTarget t = ReportTarget::fromArguments(args);
    QCOMPARE(t.type == ReportTargetType::group, group);
    QCOMPARE(t.sourceSessionId, QStringLiteral("s_1"));
    // Route arguments can hold anything, so a value that is not a map has to give an empty target.
    QVERIFY(ReportTarget::fromArguments(QStringLiteral("not a map")).title.isEmpty());
  }

  // The first failing check names the problem; later ones are not looked at.
  void checksInOrder_data() {
    QTest::addColumn<QVariantMap>("target");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("shots");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    const QVariantMap user = userTarget();
    // A complete user target apart from its title, which shows that an id alone is not enough.
    QVariantMap untitled = user;
    untitled.remove(QStringLiteral("title"));
    // Carries a user id where a group needs a session id; the one must not stand in for the other.
    const QVariantMap groupNoSession{{QStringLiteral("target_type"), QStringLiteral("group")},
                                     {QStringLiteral("target_user_id"), QStringLiteral("1002")},
                                     {QStringLiteral("title"), QStringLiteral("Team")}};
    const QVariantMap groupNoTitle{{QStringLiteral("target_type"), QStringLiteral("group")},
                                   {QStringLiteral("target_session_id"), QStringLiteral("g_1")}};
    // This row also lacks a reason and a screenshot. The rows are built this way so that the
    // expected text shows which check ran first, not merely which one fails.
    QTest::newRow("user without title")
        << untitled << QString() << 0 << QString() << QStringLiteral("<report_target_invalid>");
    QTest::newRow("group without session") << groupNoSession << QString() << 0 << QString()
                                           << QStringLiteral("<report_target_invalid>");
    QTest::newRow("group without title")
        << groupNoTitle << QString() << 0 << QString() << QStringLiteral("<report_target_invalid>");
    QTest::newRow("no reason") << user << QStringLiteral("  ") << 0 << QString()
                               << QStringLiteral("<report_reason_required>");
    // The description is too long as well, at 600 code points, yet the missing screenshot is
    // reported, so that check comes earlier.
    QTest::newRow("no screenshot") << user << QStringLiteral("spam") << 0 << astral(600)
                                   << QStringLiteral("<report_screenshot_required>");
    QTest::newRow("four screenshots") << user << QStringLiteral("spam") << 4 << astral(600)
                                      << QStringLiteral("<report_screenshot_limit:3>");
    // The raw text has 502 code points with its leading blank. Trimmed it has 501, one over the
    // limit of 500.
    QTest::newRow("501 code points")
        << user << QStringLiteral("spam") << 1 << QStringLiteral(" ") + astral(501)
        << QStringLiteral("<report_description_too_long:500>");
    // The same raw length of 502, but two of those are trailing blanks, so 500 remain and the text
    // passes. This pair pins both the limit and the trimming before the count.
    QTest::newRow("500 code points pass")
        << user << QStringLiteral("spam") << 1 << astral(500) + QStringLiteral("  ")
        << QStringLiteral("<report_submit_failed>"); // no service: the checks all passed
  }
  void checksInOrder() {
    QFETCH(QVariantMap, target);
    QFETCH(QString, reason);
    QFETCH(int, shots);
    QFETCH(QString, description);
    QFETCH(QString, expected);
    ReportController c;
    c.onInit(target);
    // Written straight to the property, since selectReason() ignores a blank code and the test
    // needs one in the form.
    c.reasonCode = reason;
    QList<ReportScreenshot> list;
    for (int i = 0; i < shots; ++i)
      list << shot(i);
    // Also assigned directly, because addScreenshot() stops at three and the limit row needs four.
    c.screenshots = list;
    c.description = description;
    QVERIFY(finish(c.submit()));
    QCOMPARE(c.message.value().value_or(QString()), expected);
    QVERIFY(c.messageIsError.value());
    QVERIFY(!c.submitting.value());
    // A refused submission must leave the chosen screenshots in the form, so the user can correct
    // it and press again.
    QCOMPARE(c.screenshots.value().size(), shots);
  }

  void statusClearsOnEdits() {
    ReportController c;
    c.onInit(userTarget());
    c.setMessage(QStringLiteral("failed"));
    // A blank message is ignored as a whole: the old text stays and so does the error flag,
    // although false is passed here.
    c.setMessage(QStringLiteral("   "), false);
    QCOMPARE(c.message.value(), std::optional<QString>(QStringLiteral("failed")));
    QVERIFY(c.messageIsError.value());
    // Assigning the property is enough to clear the status, because the controller listens for
    // changes to the description.
    c.description = QStringLiteral("x");
    QVERIFY(!c.message.value());
    c.setMessage(QStringLiteral("failed"));
    c.selectReason(QStringLiteral("  "));
    QVERIFY(c.message.value()); // a blank code is no choice
    // The code is stored without its blanks, and a real choice clears the status.
    c.selectReason(QStringLiteral(" fraud "));
    QCOMPARE(c.reasonCode.value(), QStringLiteral("fraud"));
    QVERIFY(!c.message.value());
    c.screenshots = {shot(1)};
    c.setMessage(QStringLiteral("failed"));
    // The list holds one item, so index 5 is out of range. That must change nothing, the status
    // included; index 0 then removes the item and clears it.
    c.removeScreenshot(5);
    QVERIFY(c.message.value());
    c.removeScreenshot(0);
    QVERIFY(!c.message.value());
    QVERIFY(c.screenshots.value().isEmpty());
    // The same edit that cleared the status above must leave it alone once the page has closed.
    c.onClose();
    c.setMessage(QStringLiteral("failed"));
    c.description = QStringLiteral("y");
    QVERIFY(c.message.value()); // the listener is gone with the page
  }

  void pickedFilesAreTyped_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type"); // empty: refused
    QTest::addColumn<QString>("toast");
    // The type follows the file name and not the content: these bytes start with a PNG signature,
    // yet "a.JPG" gives image/jpeg. Upper case in the extension makes no difference.
    QTest::newRow("jpeg") << QStringLiteral("a.JPG") << pngBytes(1) << QStringLiteral("image/jpeg")
                          << QString();
    QTest::newRow("webp") << QStringLiteral("a.webp") << pngBytes(1) << QStringLiteral("image/webp")
                          << QString();
    // Without an extension the type falls back to image/png, and the file name is kept as it was.
    QTest::newRow("no extension") << QStringLiteral("shot") << pngBytes(1)
                                  << QStringLiteral("image/png") << QString();
    QTest::newRow("gif") << QStringLiteral("a.gif") << pngBytes(1) << QString()
                         << QStringLiteral("<report_screenshot_format_unsupported>");
    QTest::newRow("heic") << QStringLiteral("a.heic") << pngBytes(1) << QString()
                          << QStringLiteral("<report_screenshot_format_unsupported>");
    // The name is acceptable here, so the refusal comes from the content, and it shows the upload
    // text instead of the format one.
    QTest::newRow("empty") << QStringLiteral("a.png") << QByteArray() << QString()
                           << QStringLiteral("<report_upload_failed>");
  }
  void pickedFilesAreTyped() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(QString, toast);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closed before the controller reads it, so that the bytes are flushed to disk.
    file.close();
    ReportController c;
    c.onInit(userTarget());
    useChatRules(c);
    QStringList toasts;
    c.environment().showToast = [&](QString text, bool isError) {
      // Inside a lambda a failed QVERIFY returns from the lambda only; the test is marked as
      // failed but runs on, with that toast left out of the list.
      QVERIFY(isError);
      toasts << text;
    };
    // Set beforehand so that the last check can show that neither an accepted nor a refused file
    // clears the status.
    c.setMessage(QStringLiteral("kept"));
    c.addPickedFile(file.fileName());
    QCOMPARE(toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
    QCOMPARE(c.screenshots.value().size(), type.isEmpty() ? 0 : 1);
    if (!type.isEmpty()) {
      QCOMPARE(c.screenshots.value()[0].mimeType, type);
      QCOMPARE(c.screenshots.value()[0].fileName, name);
    }
    QVERIFY(c.message.value()); // adding leaves the status alone
  }

  void fourthAddShowsTheLimitWithoutAsking() {
    ReportController c;
    c.onInit(userTarget());
    // Fills the form to its limit of three, so the next add must be refused before the user is
    // asked for a source.
    c.screenshots = {shot(1), shot(2), shot(3)};
    int asked = 0;
    // A coroutine lambda reads its captures from the closure and not from its own frame. The
    // closure stored in the environment must therefore outlive the running task.
    c.environment().pickSource = [&]() -> yorb::core::Task<std::optional<bool>> {
      ++asked;
      co_return false;
    };
    QStringList toasts;
    c.environment().showToast = [&](QString text, bool) { toasts << text; };
    QVERIFY(finish(c.addScreenshot()));
    QCOMPARE(asked, 0);
    QCOMPARE(toasts, QStringList{QStringLiteral("<report_screenshot_limit:3>")});
  }
};

// A whole report against the local service: presigns, real PUTs through the object-store client
// and the create call.
class ReportSubmitDevServiceTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SignedInService> env_;
  std::unique_ptr<ReportService> service_;
  std::unique_ptr<yorb::chat::OssService> oss_;
  // Holds a plain pointer to service_, and its upload hook uses oss_, so it must be the first of
  // these to go.
  std::unique_ptr<ReportController> c_;
  // The results the page was closed with. An empty list means the form is still open.
  QList<QVariant> closedWith_;
  QStringList toasts_;

  // Asks the local service anew on each call for what it has really received: the filed reports,
  // the uploads and the number of PUTs.
  Json reports() const {
    return env_->service.request("GET", QStringLiteral("/_control/reports")).data();
  }

private Q_SLOTS:
  void init() {
    useKeyTexts();
    env_ = std::make_unique<SignedInService>();
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    service_ = std::make_unique<ReportService>();
    service_->bindAuth(env_->binder());
    oss_ = std::make_unique<yorb::chat::OssService>();
    c_ = std::make_unique<ReportController>(service_.get());
    closedWith_.clear();
    toasts_.clear();
    auto& env = c_->environment();
    env.upload = [this](QString url, QByteArray bytes, QString type) {
      return oss_->uploadToOss(std::move(url), std::move(bytes), std::move(type));
    };
    env.showToast = [this](QString text, bool isError) {
      // Marks a toast that is not an error with " (ok)", so one string comparison covers both the
      // text and the flag.
      toasts_ << text + (isError ? QString() : QStringLiteral(" (ok)"));
    };
    env.closePage = [this](QVariant result) { closedWith_ << result; };
    c_->onInit(userTarget());
    // Reason and description are padded with blanks; the filed report must hold them trimmed.
    c_->selectReason(QStringLiteral(" spam "));
    c_->description = QStringLiteral("  keeps sending links  ");
    c_->screenshots = {shot(1), shot(2), shot(3)};
  }
  void cleanup() {
    // Released in reverse order of creation, so that the controller does not outlive the service
    // and the uploader it uses.
    c_.reset();
    oss_.reset();
    service_.reset();
    env_.reset();
  }

  void failedUploadKeepsTheFormAndTheRetryUploadsAllAgain() {
    // Scripts the second PUT to fail, so the first screenshot is already uploaded when the
    // submission breaks off.
    QVERIFY(
        env_->service.request("POST", QStringLiteral("/_control/reports"), Json{{"fail_put", 2}})
            .ok());
    QVERIFY(finish(c_->submit()));
    QCOMPARE(c_->message.value().value_or(QString()), QStringLiteral("<report_upload_failed>"));
    QVERIFY(c_->messageIsError.value());
    QVERIFY(!c_->submitting.value());
    QCOMPARE(c_->screenshots.value().size(), 3);
    QCOMPARE(c_->reasonCode.value(), QStringLiteral("spam"));
    // Screenshots go one at a time, presign and then PUT: shot1 succeeds, shot2 is presigned and
    // its PUT fails, shot3 is not reached. That makes two presigns, not three.
    QCOMPARE(env_->requests(QStringLiteral("/reports/assets/presign")).size(), size_t(2));
    QVERIFY(env_->requests(QStringLiteral("/reports")).empty());
    QVERIFY(closedWith_.isEmpty());

    // Empties the request log so that the retry is counted alone: three presigns instead of five
    // in all.
    env_->clearRequests();
    QVERIFY(finish(c_->submit()));
    const Json presigns = env_->requests(QStringLiteral("/reports/assets/presign"));
    QCOMPARE(presigns.size(), size_t(3));
    for (int i = 0; i < 3; ++i)
      QCOMPARE(presigns[size_t(i)]["body"]["filename"],
               QStringLiteral("shot%1.png").arg(i + 1).toStdString());
    // Copied into a value, because reports() returns a temporary and a reference into it would
    // dangle. The reference on the report below is fine, as it points into this copy.
    const Json filed = reports()["reports"];
    QCOMPARE(filed.size(), size_t(1));
    const Json& report = filed[0];
    QCOMPARE(report["target_type"], "user");
    QCOMPARE(report["target_user_id"], "1002");
    QCOMPARE(report["target_session_id"], "");
    QCOMPARE(report["source_session_id"], "s_1");
    QCOMPARE(report["reason_code"], "spam");
    QCOMPARE(report["description"], "keeps sending links");
    QCOMPARE(report["asset_keys"].size(), size_t(3));
    for (int i = 0; i < 3; ++i) {
      // The keys must follow the order of the form, and each must belong to a file the service
      // really received.
      const std::string key = report["asset_keys"][size_t(i)];
      QVERIFY2(QString::fromStdString(key).endsWith(QStringLiteral("shot%1.png").arg(i + 1)),
               key.c_str());
      QVERIFY(reports()["uploads"].contains(key));
    }
    QCOMPARE(c_->message.value().value_or(QString()), QStringLiteral("<report_submit_success>"));
    QVERIFY(!c_->messageIsError.value());
    QCOMPARE(toasts_, QStringList{QStringLiteral("<report_submit_success> (ok)")});
    // The page closes once and with true, its sign to the caller that a report was filed.
    QCOMPARE(closedWith_, QList<QVariant>{QVariant(true)});
    QVERIFY(!c_->submitting.value());
  }

  void refusedPresignStopsWithItsMessage() {
    QVERIFY(env_->service.failNext(QStringLiteral("/reports/assets/presign"),
                                   Json{{"status", 500}, {"code", 50001}, {"msg", " busy "}}));
    QVERIFY(finish(c_->submit()));
    // The reply's own message is shown, trimmed, in place of the general upload text.
    QCOMPARE(c_->message.value().value_or(QString()), QStringLiteral("busy"));
    // No PUT and no create call: a refused presign ends the attempt at the first screenshot.
    QCOMPARE(reports()["puts"], 0);
    QVERIFY(env_->requests(QStringLiteral("/reports")).empty());
  }

  void createWithoutDataFails() {
    QVERIFY(env_->service.failNext(QStringLiteral("/reports"),
                                   Json{{"body", "{\"code\":0,\"msg\":\"ok\"}"}}));
    // The uploads succeed here and only the last step fails, so the page must stay open with the
    // create text.
    QVERIFY(finish(c_->submit()));
    QCOMPARE(c_->message.value().value_or(QString()), QStringLiteral("<report_submit_failed>"));
    QVERIFY(closedWith_.isEmpty());
  }

  // A second press while the first submission runs does nothing; closing the page mid-way ends
  // the attempt without touching the gone controller.
  void oneSubmissionAtATimeAndClosingMidway() {
    yorb::core::Task<void> first = c_->submit();
    // submit() runs up to its first wait before it returns, so the flag is already set here. The
    // second press relies on that to be turned away.
    QVERIFY(c_->submitting.value());
    QVERIFY(finish(c_->submit()));
    QVERIFY(finish(first));
    QCOMPARE(reports()["reports"].size(), size_t(1));
    c_->submitting = false;
    yorb::core::Task<void> again = c_->submit();
    QVERIFY(c_->submitting.value());
    // Destroys the controller while its task is suspended. The task must still run to its end, so
    // code after a wait in submit() has to check that the controller exists before using it.
    c_.reset();
    QVERIFY(finish(again));
  }
};

// Registers the classes with the test runner. Because they use Q_OBJECT inside a .cpp file, the
// moc output has to be included at the end, under this file's name.
YORB_TEST(ReportServiceTest)
YORB_TEST(ReportControllerTest)
YORB_TEST(ReportSubmitDevServiceTest)
#include "ReportTest.moc"
