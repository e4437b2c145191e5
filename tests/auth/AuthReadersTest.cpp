/*
 * Checks the auth code's small readers and mappers with tables of inputs and expected results:
 * failed requests to messages and codes, account names to their masked form, JSON to a user and
 * data URIs to bytes. No service and no session take part; errorOf() builds the errors by hand.
 * With the translation table emptied before each row, a message compares as its key. The last test
 * is the exception and reads the two translation files from the source tree.
 */
#include "TestRegistry.h"

#include "auth/AccountLogMask.h"
#include "auth/AgreementSections.h"
#include "auth/AuthFailureMapping.h"
#include "auth/AuthMethods.h"
#include "core/i18n/Translations.h"
#include "records/AuthUser.h"

#include <QtTest/QtTest>

using namespace yorb::auth;
using yorb::http::HttpError;
using yorb::http::HttpErrorKind;
using yorb::http::HttpResponse;
using Json = nlohmann::json;

namespace {

// Without a status the response stays unset, which is how "no reply" differs from a reply; the
// body is then ignored.
HttpError errorOf(HttpErrorKind kind, std::optional<int> status, Json body = nullptr) {
  HttpError error;
  error.kind = kind;
  if (status) {
    error.response = HttpResponse();
    error.response->statusCode = *status;
    error.response->data = std::move(body);
  }
  return error;
}

} // namespace

class AuthReadersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Without a translation table a text is its key, which is what these compare.
  void init() { yorb::i18n::setTranslationTable({}); }

  void httpStatusMessage_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Statuses with no text of their own give the caller's fallback back, 200 and 0 included.
    for (int status : {402, 405, 499, 200, 0})
      QTest::addRow("%d", status) << status << QStringLiteral("fallback");
    QTest::newRow("400") << 400 << QStringLiteral("auth_error_bad_request");
    QTest::newRow("401") << 401 << QStringLiteral("auth_error_unauthorized");
    QTest::newRow("403") << 403 << QStringLiteral("auth_error_forbidden");
    QTest::newRow("404") << 404 << QStringLiteral("auth_error_api_not_found");
    QTest::newRow("429") << 429 << QStringLiteral("auth_error_rate_limit");
    QTest::newRow("500") << 500 << QStringLiteral("auth_error_server");
    QTest::newRow("503") << 503 << QStringLiteral("auth_error_server");
  }
  void httpStatusMessage() {
    QFETCH(int, status);
    QFETCH(QString, message);
    // The slot has the same name as the function under test, so the call must be qualified or it
    // would find the slot.
    QCOMPARE(yorb::auth::httpStatusMessage(QStringLiteral("fallback"), status), message);
  }

  void failureResult_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status"); // -1: no reply
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("code");
    const int bad = int(HttpErrorKind::badResponse);
    QTest::newRow("service msg and code")
        << bad << 400 << QByteArray(R"({"code":10010,"msg":" captcha "})")
        << QStringLiteral("captcha") << qint64(10010);
    // A blank msg gives the caller's fallback, not the text for 401, and the code "7" is read from
    // a string as 7.
    QTest::newRow("blank msg") << bad << 401 << QByteArray(R"({"code":"7","msg":" "})")
                               << QStringLiteral("fallback") << qint64(7);
    // The body is valid JSON but a string, so the message comes from the status and the code is
    // 50001.
    QTest::newRow("no object body") << bad << 503 << QByteArray("\"down\"")
                                    << QStringLiteral("auth_error_server") << qint64(50001);
    // From here on there is no reply: the message follows the kind of error and httpStatus is 0.
    QTest::newRow("time-out") << int(HttpErrorKind::receiveTimeout) << -1 << QByteArray()
                              << QStringLiteral("auth_error_timeout") << qint64(50001);
    QTest::newRow("cancelled") << int(HttpErrorKind::cancel) << -1 << QByteArray()
                               << QStringLiteral("auth_error_canceled") << qint64(50001);
    QTest::newRow("refused connection") << int(HttpErrorKind::connectionError) << -1 << QByteArray()
                                        << QStringLiteral("auth_error_network") << qint64(50001);
    QTest::newRow("unknown without reply") << int(HttpErrorKind::unknown) << -1 << QByteArray()
                                           << QStringLiteral("auth_error_network") << qint64(50001);
  }
  void failureResult() {
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(qint64, code);
    // Parsing empty text would throw, so an empty body stands for JSON null.
    const Json data = body.isEmpty() ? Json() : Json::parse(body.toStdString());
    const auto result = yorb::auth::failureResult(
        errorOf(HttpErrorKind(kind), status < 0 ? std::nullopt : std::optional<int>(status), data),
        QStringLiteral("fallback"));
    QVERIFY(!result.success);
    QCOMPARE(result.message, message);
    QCOMPARE(result.code, code);
    QCOMPARE(result.httpStatus, status < 0 ? 0 : status);
  }

  void maskAccountForLog_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("masked");
    QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("(empty)");
    // Up to two letters show just the first one; from three on the last is shown too, as " abc "
    // trimmed gives "a***c".
    QTest::newRow("one letter") << QStringLiteral("a") << QStringLiteral("a***");
    QTest::newRow("two letters") << QStringLiteral("ab") << QStringLiteral("a***");
    QTest::newRow("three letters") << QStringLiteral(" abc ") << QStringLiteral("a***c");
    QTest::newRow("e-mail") << QStringLiteral("alice@example.com")
                            << QStringLiteral("a***e@example.com");
    // The mask covers the part before the @ and keeps the domain. An @ at the very start has
    // nothing before it, so the next row is masked like a plain name.
    QTest::newRow("one-letter local part")
        << QStringLiteral("a@x.io") << QStringLiteral("a***@x.io");
    QTest::newRow("leading @") << QStringLiteral("@handle") << QStringLiteral("@***e");
  }
  void maskAccountForLog() {
    QFETCH(QString, account);
    QFETCH(QString, masked);
    QCOMPARE(yorb::auth::maskAccountForLog(account), masked);
  }

  void authUserFromJson() {
    // The reader is lenient here: the number 42 becomes text, "yes" counts as true and the blank
    // nickname falls back to the trimmed user name.
    const auto user = AuthUser::fromJson(Json::parse(
        R"({"id":42,"username":" bob ","nickname":"  ","username_modified":"yes","avatar_url":null,
            "phone_e164":" +8613800000000 "})"));
    QVERIFY(user.ok());
    QCOMPARE(user->id, QStringLiteral("42"));
    QCOMPARE(user->nickname, QStringLiteral("bob"));
    QVERIFY(user->usernameModified);
    QCOMPARE(user->avatarUrl, std::nullopt);
    QVERIFY(user->hasPhone());
    // A wrong type is not read as absent: 7 for avatar_url fails the whole user, while null above
    // means none.
    QVERIFY(!AuthUser::fromJson(Json::parse(R"({"id":"1","avatar_url":7})")).ok());
  }

  void decodeBase64DataUri_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // null: none
    QTest::newRow("data URI") << " data:image/png;base64,aGk= " << QByteArray("hi");
    QTest::newRow("Base64 alone") << "aGk=" << QByteArray("hi");
    QTest::newRow("blank") << "  " << QByteArray();
    QTest::newRow("not Base64") << "data:image/png;base64,*!" << QByteArray();
  }
  void decodeBase64DataUri() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> got = yorb::auth::decodeBase64DataUri(text);
    // Null and empty byte arrays differ in isNull(); null stands for a refused input.
    QCOMPARE(got.has_value(), !bytes.isNull());
    if (got) QCOMPARE(*got, bytes);
  }

  // The agreement pages build most keys from their section words: every one has its texts.
  void agreementKeysHaveTexts() {
    QCOMPARE(appAgreementSections().size(), 5);
    QCOMPARE(userAgreementSections().size(), 12);
    QCOMPARE(userAgreementSections()[1].bulletKeys.last(),
             QStringLiteral("user_agreement_section_account_bullet_3"));
    for (const char* locale : {"en_US", "zh_CN"}) {
      QFile file(QStringLiteral(YORB_SOURCE_DIR "/app/assets/i18n/%1.json").arg(locale));
      QVERIFY(file.open(QIODevice::ReadOnly));
      const auto table = yorb::i18n::translationTableFromJson(file.readAll());
      // value() gives an empty string for an unknown key, so an absent text and an empty one both
      // fail, with the key and locale in the message.
      for (const QString& key : agreementPageKeys())
        QVERIFY2(!table.value(key).isEmpty(), qPrintable(key + " in " + locale));
    }
  }
};

YORB_TEST(AuthReadersTest)
#include "AuthReadersTest.moc"
