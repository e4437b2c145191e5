// What the message actions decide from data alone: the merged transcript's exact text, mentions
// made harmless, the extra data a forwarded copy keeps, the turn audit mark, which messages may
// be forwarded, the re-edit text of a revoke and the audit switch's preference key.
#include "TestAwait.h"
#include "TestRegistry.h"

#include "chat/ConversationAuditStore.h"
#include "chat/MessageForwardRules.h"
#include "core/prefs/Preferences.h"

#include <QtTest/QtTest>

using namespace yorb;
using chat::ForwardTranscriptEntry;
using Json = nlohmann::json;

// Lets QTest::addColumn and QFETCH carry Json values inside a QVariant, which the extra and kept
// columns below depend on.
Q_DECLARE_METATYPE(Json)

namespace {

// Builds the time in the machine's own zone, because the expected transcript shows local
// wall-clock time; a UTC value would make the test depend on where it runs. The fixed 42 seconds
// must not show up: 09:05:42 is expected as "09:05".
qint64 localMs(int y, int mo, int d, int h, int mi) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, 42), Qt::LocalTime).toMSecsSinceEpoch();
}

// Without a status argument the model keeps its own default, so a test can tell "not set" from a
// given text.
im::MessageModel message(qint64 msgType, const QString& content, const char* status = nullptr) {
  im::MessageModel m;
  m.msgId = QStringLiteral("9");
  m.msgType = msgType;
  m.content = content;
  if (status) m.status = QString::fromLatin1(status);
  return m;
}

} // namespace

class MessageForwardRulesTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void transcriptText() {
    // The first entry has a padded sender name, which must come out trimmed. The second has a
    // blank sender and no content, which must turn into "-" and the placeholder passed as the
    // first argument.
    const QList<ForwardTranscriptEntry> entries{
        {QStringLiteral(" Alice "), QStringLiteral("hello"), localMs(2026, 3, 7, 9, 5)},
        {QStringLiteral("  "), QString(), localMs(2026, 12, 31, 23, 59)}};
    const QString text =
        chat::formatForwardTranscript(QStringLiteral("[empty]"), entries, QStringLiteral("Sender"),
                                      QStringLiteral("Time"), QStringLiteral("Chat history"));
    // Compared as one exact string: numbering starts at 1, the "---" rule stands between entries
    // and not after the last one, and the text ends without a line break.
    QCOMPARE(text, QStringLiteral("[Chat history]\n"
                                  "\n"
                                  "1. Sender: Alice\n"
                                  "Time: 2026-03-07 09:05\n"
                                  "hello\n"
                                  "\n"
                                  "---\n"
                                  "\n"
                                  "2. Sender: -\n"
                                  "Time: 2026-12-31 23:59\n"
                                  "[empty]"));
    // With no entries the result is empty, not a heading standing alone. The comparison accepts a
    // null or an empty string.
    QCOMPARE(chat::formatForwardTranscript(QStringLiteral("x"), {}, QStringLiteral("S"),
                                           QStringLiteral("T"), QStringLiteral("H")),
             QString());
  }

  void mentionsAreSimplified_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("id") << "@123 hi" << QStringLiteral("\uFF20123 hi");
    QTest::newRow("two") << "a @1 b @22" << QStringLiteral("a \uFF201 b \uFF2022");
    // A sign followed by a letter is left as it is, so names and mail addresses come through
    // unchanged.
    QTest::newRow("name stays") << "@bob hi"
                                << "@bob hi";
    QTest::newRow("mail stays") << "x@y.z"
                                << "x@y.z";
    QTest::newRow("no sign") << "plain"
                             << "plain";
  }
  void mentionsAreSimplified() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(chat::simplifyMentionsForForward(in), out);
  }

  void forwardedExtraDropsTheOriginalSendsKeys_data() {
    QTest::addColumn<Json>("extra");
    // The expected value is JSON null where the function returns no value; the test folds both
    // into null with value_or before comparing.
    QTest::addColumn<Json>("kept"); // null: none
    const Json audit{{"enabled", true}, {"scope", "turn"}};
    // An empty object gives no value rather than an empty object, and so does an object that loses
    // its last key in the next row.
    QTest::newRow("empty") << Json::object() << Json();
    QTest::newRow("only dropped keys")
        << Json{{"mention_user_ids", {"1"}}, {"delegate_origin", "x"}, {"audit", audit}} << Json();
    // Keys outside the dropped set survive with their values: mention_user_ids goes, files stays
    // as [1, 2].
    QTest::newRow("others kept") << Json{{"mention_user_ids", {"1"}}, {"files", {1, 2}}}
                                 << Json{{"files", {1, 2}}};
  }
  void forwardedExtraDropsTheOriginalSendsKeys() {
    QFETCH(Json, extra);
    QFETCH(Json, kept);
    const auto out = chat::forwardedExtra(extra);
    QCOMPARE(out.value_or(Json()), kept);
  }

  void turnAuditMark() {
    const Json mark{{"enabled", true}, {"scope", "turn"}};
    // Switching the mark on without any extra data creates an object that holds just the audit
    // key.
    QCOMPARE(chat::withTurnAudit(std::nullopt, true).value_or(Json()), (Json{{"audit", mark}}));
    // An existing audit value is replaced, not merged or kept: "old" gives way to the mark, while
    // the unrelated key a stays.
    QCOMPARE(chat::withTurnAudit(Json{{"a", 1}, {"audit", "old"}}, true).value_or(Json()),
             (Json{{"a", 1}, {"audit", mark}}));
    // With the mark off, missing extra data stays missing and existing data comes back unchanged,
    // so an unaudited turn gains no key.
    QVERIFY(!chat::withTurnAudit(std::nullopt, false));
    const Json plain{{"a", 1}};
    QCOMPARE(chat::withTurnAudit(plain, false).value_or(Json()), plain);
  }

  void whatMayBeForwarded_data() {
    QTest::addColumn<qint64>("msgType");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << qint64(1) << "hi"
                           << "" << false << true;
    QTest::newRow("delivered") << qint64(1) << "hi"
                               << "success" << false << true;
    QTest::newRow("failed") << qint64(1) << "hi"
                            << "failed" << false << true;
    // The leading blank is deliberate: the status has to be trimmed before it is compared, or this
    // message would count as forwardable.
    QTest::newRow("sending") << qint64(1) << "hi"
                             << " sending" << false << false;
    // The streaming flag alone refuses the message, although its type, content and status match
    // the accepted "plain" row.
    QTest::newRow("streaming") << qint64(1) << "hi"
                               << "" << true << false;
    QTest::newRow("group event") << qint64(3) << "joined"
                                 << "" << false << false;
    // Content made of blanks and line breaks counts as empty.
    QTest::newRow("blank") << qint64(1) << " \n"
                           << "" << false << false;
  }
  void whatMayBeForwarded() {
    QFETCH(qint64, msgType);
    QFETCH(QString, content);
    QFETCH(QString, status);
    QFETCH(bool, streaming);
    QFETCH(bool, ok);
    im::MessageModel m = message(msgType, content);
    // An empty column leaves the model's default status in place instead of overwriting it with an
    // empty string.
    if (!status.isEmpty()) m.status = status;
    QCOMPARE(chat::canForwardMessage(m, streaming), ok);
  }

  void reeditTextOnlyForOwnPlainText_data() {
    QTest::addColumn<QString>("sender");
    QTest::addColumn<qint64>("senderType");
    QTest::addColumn<qint64>("msgType");
    QTest::addColumn<bool>("offered");
    // The sender id is trimmed before it is compared with the user id 1001.
    QTest::newRow("own text") << " 1001 " << qint64(1) << qint64(1) << true;
    // The literal sender "me" counts as the user's own message even though it differs from the id
    // 1001.
    QTest::newRow("sent from here") << "me" << qint64(1) << qint64(1) << true;
    QTest::newRow("someone else") << "1002" << qint64(1) << qint64(1) << false;
    // A matching id is not enough: sender type 2 has its own id space, so 1001 there is somebody
    // else.
    QTest::newRow("agent with my id") << "1001" << qint64(2) << qint64(1) << false;
    QTest::newRow("own group event") << "1001" << qint64(1) << qint64(3) << false;
  }
  void reeditTextOnlyForOwnPlainText() {
    QFETCH(QString, sender);
    QFETCH(qint64, senderType);
    QFETCH(qint64, msgType);
    QFETCH(bool, offered);
    im::MessageModel m = message(msgType, QStringLiteral("my words"));
    m.senderId = sender;
    m.senderType = senderType;
    // An empty result means that no re-edit is offered, which is why the content is a non-empty
    // text in each row.
    QCOMPARE(chat::revokeReeditText(m, QStringLiteral("1001")),
             offered ? QStringLiteral("my words") : QString());
  }

  void auditPreferenceKey_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("key");
    // The key is the prefix, then the user, then the agent, joined by dots; the agent id is
    // trimmed first.
    QTest::newRow("plain") << " a1 "
                           << "1001"
                           << "conversation_audit_enabled.1001.a1";
    // The ids are percent-encoded, so the blank becomes %20 and the slash %2F. A dot is not
    // encoded, which is why u.1 appears as it is.
    QTest::newRow("encoded") << "a b/c"
                             << "u.1"
                             << "conversation_audit_enabled.u.1.a%20b%2Fc";
    // If either id is blank there is no key at all; value_or turns that into the empty string
    // expected here.
    QTest::newRow("no agent") << " "
                              << "1001"
                              << "";
    QTest::newRow("no user") << "a1"
                             << ""
                             << "";
  }
  void auditPreferenceKey() {
    QFETCH(QString, agent);
    QFETCH(QString, user);
    QFETCH(QString, key);
    QCOMPARE(chat::ConversationAuditStore::preferenceKey(agent, user).value_or(QString()), key);
  }

  // A stored switch is read on first use; without a key the switch stays off.
  void auditSwitchLoadsOnce() {
    QTemporaryDir dir;
    auto prefs = core::Preferences::openFile(dir.filePath(QStringLiteral("p.ini"))).store;
    QVERIFY(prefs);
    // Written before the audit store exists, so the true seen below can have come from nowhere but
    // the preferences.
    prefs->setBool(QStringLiteral("conversation_audit_enabled.1001.a1"), true);
    chat::ConversationAuditStore store([prefs] { return prefs; });
    // The first observation must already hold the stored value, without waiting for a later
    // change.
    QVERIFY(store.observeEnabled(QStringLiteral("a1"), QStringLiteral("1001")).value());
    store.setEnabled(QStringLiteral("a1"), QStringLiteral("1001"), false);
    // After the await the new value has to be visible in the store and, in the next check, in the
    // preferences too, where false is written over the old true.
    QCOMPARE(test::awaitTask(store.isEnabled(QStringLiteral("a1"), QStringLiteral("1001"))),
             std::optional<bool>(false));
    QCOMPARE(prefs->getBool(QStringLiteral("conversation_audit_enabled.1001.a1")),
             std::optional<bool>(false));
    // A blank agent id has no preference key, so this switch-on must leave no trace: observing the
    // same blank agent still gives false.
    store.setEnabled(QStringLiteral(""), QStringLiteral("1001"), true);
    QVERIFY(!store.observeEnabled(QString(), QStringLiteral("1001")).value());
  }
};

// The moc include below belongs to this file because a class with Q_OBJECT is defined in a .cpp;
// without it the meta-object code would be missing at link time.
YORB_TEST(MessageForwardRulesTest)
#include "MessageForwardRulesTest.moc"
