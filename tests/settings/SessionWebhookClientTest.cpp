// Incoming webhooks: the create body and its UTC expiry, how the records and the envelope are
// read, the help document, and the requests against the local service (list, create, the list of
// all webhooks with its query, posting to a webhook URL, delete).
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "settings/SessionWebhookClient.h"

#include <QTimeZone>
#include <QtTest/QtTest>

using namespace yorb;
using settings::SessionWebhook;
using settings::SessionWebhookClient;
using Json = nlohmann::json;

// The first four tests call static readers and builders with fixed data and need no service. The
// last two sign in, bind a client to that session and send real requests.
class SessionWebhookClientTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void createBodySendsExpiryAsUtc() {
    // The fixed offset of 8 * 3600 seconds is UTC+8, so 23:59 becomes 15:59 UTC on the same day,
    // whatever time zone the machine is in.
    const QDateTime local(QDate(2025, 3, 7), QTime(23, 59), QTimeZone(8 * 3600));
    const http::JsonBody body =
        SessionWebhookClient::createBody(QStringLiteral("s1"), std::optional<QDateTime>(local));
    // The body is compared as text, which also fixes the order of the members, the three digits of
    // milliseconds and the closing Z.
    QCOMPARE(QString::fromStdString(body.dump()),
             QStringLiteral("{\"session_id\":\"s1\",\"expires_at\":\"2025-03-07T15:59:00.000Z\"}"));
    // Without an expiry the member is left out altogether, not sent as null.
    QCOMPARE(
        QString::fromStdString(SessionWebhookClient::createBody(QStringLiteral("s1"), {}).dump()),
        QStringLiteral("{\"session_id\":\"s1\"}"));
  }

  void readsWebhooks() {
    // Four items go in, but 1 and null are no objects and are skipped, so two webhooks come out.
    // One entry that can't be read does not cost the user the others.
    const Json data{{"items", Json::array({1, nullptr,
                                           Json{{"id", 5},
                                                {"url", "u1"},
                                                {"status", "expired"},
                                                {"expires_at", "2999-01-01T00:00:00Z"}},
                                           Json{{"id", "6"}, {"url", "u2"}}})}};
    const auto hooks = SessionWebhookClient::webhooksFromData(data);
    QVERIFY(hooks);
    QCOMPARE(hooks->size(), 2);
    // The id came as the number 5 and is kept as text, the same form as the "6" of the next
    // record.
    QCOMPARE(hooks->at(0).id, QStringLiteral("5"));
    // The status alone makes a webhook expired: its expires_at lies in the year 2999. The second
    // record has neither a status nor a date and counts as valid.
    QVERIFY(hooks->at(0).isExpired());
    QVERIFY(!hooks->at(1).isExpired());
    QVERIFY(!hooks->at(1).expiresAt);
    QVERIFY(!hooks->at(1).lastUsedAt);
    // Null data is accepted as an answer, while an array in place of the object with the items is
    // a failure.
    QVERIFY(SessionWebhookClient::webhooksFromData(Json(nullptr)));
    QVERIFY(!SessionWebhookClient::webhooksFromData(Json::array()));
  }

  void readsIntegrations() {
    // The first record has only its ids, the second all the members, and the bare text "x" is
    // skipped like the non-objects among the webhooks.
    const Json data{{"items", Json::array({Json{{"id", "1"}, {"session_id", "s1"}},
                                           Json{{"id", "2"},
                                                {"session_id", "g1"},
                                                {"session_title", "Team"},
                                                {"session_type", 2}},
                                           "x"})}};
    const auto entries = SessionWebhookClient::integrationsFromData(data);
    QVERIFY(entries);
    QCOMPARE(entries->size(), 2);
    // Without a session_title the session id stands in as the title. A missing session_type means
    // no group, and 2 means a group.
    QCOMPARE(entries->at(0).shownTitle(), QStringLiteral("s1"));
    QVERIFY(!entries->at(0).isGroup());
    QVERIFY(!entries->at(0).createdAt);
    QVERIFY(entries->at(1).isGroup());
    Json bad = data;
    // A session_type of the wrong kind inside a record fails the whole list. This is stricter than
    // for an item that is no object at all, which is only skipped.
    bad["items"][1]["session_type"] = "x";
    QVERIFY(!SessionWebhookClient::integrationsFromData(bad));
  }

  void helpTextIsTheDocument() {
    const QString url = QStringLiteral("http://h/v1/hooks/t");
    const QString expected =
        i18n::tr(u"chat_webhook_help_intro") + QStringLiteral("\n\n1. ") +
        i18n::tr(u"chat_webhook_help_step1") + QStringLiteral("\n2. ") +
        i18n::tr(u"chat_webhook_help_step2") + QStringLiteral("\n3. ") +
        i18n::tr(u"chat_webhook_help_step3") +
        QStringLiteral(
            "\n\nURL:\nhttp://h/v1/hooks/t\n\ncurl:\ncurl -X POST 'http://h/v1/hooks/t' "
            "\\\n  -H 'Content-Type: application/json' \\\n  -d '{\n    \"content\": "
            "\"hello from webhook\",\n    \"msg_type\": \"text\",\n    \"client_msg_id\": "
            "\"ext-001\"\n  }'\n\nJSON:\n{\n  \"content\": \"hello from webhook\",\n  "
            "\"msg_type\": \"text\",\n  \"client_msg_id\": \"ext-001\"\n}\n");
    // The blanks around the URL must not reach the document, where it stands both on its own line
    // and inside the quotes of the curl command. The fixed parts are compared to the last line
    // break, the translated ones through the same keys.
    QCOMPARE(settings::webhookHelpText(QStringLiteral("  ") + url + QStringLiteral(" ")), expected);
  }

  void envelopeRules() {
    test::SignedInService env;
    QVERIFY(env.ready());
    SessionWebhookClient client;
    client.bindAuth(env.binder());
    const QString session = QStringLiteral("s_alice_bob");
    // A reply without code fails with the operation's key, data or not.
    QVERIFY(env.service.failNext(QStringLiteral("/api/webhooks"),
                                 {{"status", 200}, {"body", "{\"data\":{\"items\":[]}}"}}));
    // The reply's data holds a readable, empty list, so the failure can come only from the missing
    // code.
    auto noCode = test::finish(client.listWebhookIntegrations());
    QVERIFY(noCode && !noCode->ok);
    QCOMPARE(noCode->error, i18n::tr(u"settings_webhook_load_failed"));
    // A blank msg shows the operation's key rather than nothing.
    QVERIFY(env.service.failNext(QStringLiteral("/api/webhooks"),
                                 {{"status", 200}, {"code", 7}, {"msg", " "}}));
    // The code 7 refuses the request, and its msg is a single blank. The error then is the text
    // for creating, as the one above was the text for loading: each operation brings its own.
    auto blank = test::finish(client.createSessionWebhook(session, {}));
    QVERIFY(blank && !blank->ok);
    QCOMPARE(blank->error, i18n::tr(u"chat_webhook_create_failed"));
  }

  void webhookRoundTripOnTheService() {
    test::SignedInService env;
    QVERIFY(env.ready());
    SessionWebhookClient client;
    client.bindAuth(env.binder());
    const QString session = QStringLiteral("s_alice_bob");
    // The expiry is local time here. It goes out as UTC and is read back, so a slip in either
    // conversion shows as a shifted time below.
    const QDateTime expiry = QDateTime::currentDateTime().addDays(3);
    auto created = test::finish(client.createSessionWebhook(session, expiry));
    QVERIFY(created && created->ok);
    auto listed = test::finish(client.listSessionWebhooks(session));
    QVERIFY(listed && listed->ok);
    QCOMPARE(listed->value.size(), 1);
    QVERIFY(listed->value[0].expiresAt);
    // Both times are compared in the text form of webhookDateText, so no more precision is asked
    // for than that text has.
    QCOMPARE(webhookMinute(*listed->value[0].expiresAt), webhookMinute(expiry));

    // The log is emptied so that sent[0] below is the request of this listing and not one of the
    // create or list calls above.
    env.clearRequests();
    auto all = test::finish(client.listWebhookIntegrations());
    QVERIFY(all && all->ok);
    QCOMPARE(all->value.size(), 1);
    QCOMPARE(all->value[0].sessionId, session);
    const Json sent = env.requests(QStringLiteral("/api/webhooks"));
    QCOMPARE(QString::fromStdString(sent[0]["query"].get<std::string>()),
             QStringLiteral("limit=200&offset=0"));

    // Posting the documented JSON to the URL puts it into the chat.
    const QString url = listed->value[0].url;
    // The test's request function takes a path, so the scheme and host of the webhook URL are cut
    // off. The post does not go through the client.
    const QString path = QUrl(url).path();
    const auto posted = env.service.request("POST", path,
                                            Json{{"content", "hello from webhook"},
                                                 {"msg_type", "text"},
                                                 {"client_msg_id", "ext-001"}});
    QCOMPARE(posted.status, 200);

    // The caller hands in the message key for a failed delete, whereas the create and list calls
    // bring their own.
    auto removed = test::finish(
        client.deleteWebhook(listed->value[0].id, QStringLiteral("chat_webhook_delete_failed")));
    QVERIFY(removed && removed->ok);
    // Listing again shows that the webhook is gone from the service, not just that the delete was
    // answered with ok.
    auto after = test::finish(client.listSessionWebhooks(session));
    QVERIFY(after && after->ok && after->value.isEmpty());
  }

private:
  // A short name for the text form in which the round trip compares expiry times.
  static QString webhookMinute(const QDateTime& t) { return settings::webhookDateText(t); }
};

YORB_TEST(SessionWebhookClientTest)
#include "SessionWebhookClientTest.moc"
