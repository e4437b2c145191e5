// Which entries the chat menu offers by chat kind and role, and how a typed title is stored.
#include "TestRegistry.h"

#include "chat/ChatMenuEntries.h"

#include <QtTest/QtTest>

using namespace yorb;
using chat::ChatMenuEntry;

using Entries = QList<ChatMenuEntry>;
// Lets a list of entries be a column of the test data, which QtTest stores and fetches by its meta
// type.
Q_DECLARE_METATYPE(Entries)

class ChatMenuEntriesTest : public QObject {
  Q_OBJECT

private slots:
  // The expected lists are compared as a whole, so the order of the entries is checked along with
  // their presence.
  void entriesFollowKindAndRole_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("role");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Entries>("expected");
    using E = ChatMenuEntry;
    // These five are offered to both kinds of chat and to each role, always in this order and in
    // one block; the rows add what goes before and after.
    const Entries tail{E::rename, E::favorite, E::aiDelegate, E::voiceDelegate, E::notifications};
    QTest::newRow("private") << "private" << qint64(0) << "Ann"
                             << (Entries{E::forwardCard, E::convertToGroup} + tail +
                                 Entries{E::webhooks, E::deleteConversation});
    // A title of blanks counts as no title, and without one the card for forwarding is left out.
    // The rest of the private menu is unchanged.
    QTest::newRow("private, blank title: no card")
        << "private" << qint64(0) << " \t"
        << (Entries{E::convertToGroup} + tail + Entries{E::webhooks, E::deleteConversation});
    QTest::newRow("member") << "group" << qint64(1) << "Team"
                            << (Entries{E::members, E::groupNickname, E::forwardCard} + tail +
                                Entries{E::report, E::webhooks, E::deleteConversation});
    // Role 2 adds the runtime settings and the QR code, both between the nickname and the card.
    // The owner, role 3, has these too and also gets "dissolve" right after "report".
    QTest::newRow("admin") << "group" << qint64(2) << "Team"
                           << (Entries{E::members, E::groupNickname, E::runtimeSettings, E::groupQr,
                                       E::forwardCard} +
                               tail + Entries{E::report, E::webhooks, E::deleteConversation});
    QTest::newRow("owner") << "group" << qint64(3) << "Team"
                           << (Entries{E::members, E::groupNickname, E::runtimeSettings, E::groupQr,
                                       E::forwardCard} +
                               tail +
                               Entries{E::report, E::dissolve, E::webhooks, E::deleteConversation});
  }
  void entriesFollowKindAndRole() {
    QFETCH(QString, type);
    QFETCH(qint64, role);
    QFETCH(QString, title);
    QFETCH(Entries, expected);
    QCOMPARE(chat::chatMenuEntries({type, role, QStringLiteral("s1"), title}), expected);
  }

  // The id consists of blanks and counts as missing. The title is filled in, so the absent card
  // shows that forwarding needs an id as well as a title.
  void groupWithoutIdIsNotReportable() {
    const Entries entries = chat::chatMenuEntries(
        {QStringLiteral("group"), 1, QStringLiteral("  "), QStringLiteral("Team")});
    QVERIFY(!entries.contains(ChatMenuEntry::report));
    QVERIFY(!entries.contains(ChatMenuEntry::forwardCard));
  }

  void titleIsNormalized_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("blanks collapse") << "  one\ttwo\nthree  "
                                     << "one two three";
    QTest::newRow("only whitespace") << " \t\n "
                                     << "";
    // The limit itself is still allowed: 255 characters pass uncut.
    QTest::newRow("exactly 255") << QString(255, u'a') << QString(255, u'a');
    // Each of these characters is one code point but two QChars, so 300 of them make a string of
    // 600. Cutting at 255 QChars would leave 127 characters and half of another; cutting at 255
    // code points leaves 510 QChars.
    QString astral;
    for (int i = 0; i < 300; ++i)
      astral += QString::fromUcs4(U"\U0001F600", 1);
    QString first255;
    for (int i = 0; i < 255; ++i)
      first255 += QString::fromUcs4(U"\U0001F600", 1);
    QTest::newRow("300 code points outside the basic plane") << astral << first255;
    // 200 letters and the space take 201 of the 255 places, which leaves 54 for the rest. Each of
    // those needs two QChars, hence 2 * 54 in the expected text.
    QTest::newRow("mixed, cut at 255 code points")
        << QString(200, u'x') + QStringLiteral(" ") + astral.left(200)
        << QString(200, u'x') + QStringLiteral(" ") + astral.left(2 * 54);
  }
  void titleIsNormalized() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(chat::normalizeSessionTitle(typed), stored);
  }
};

YORB_TEST(ChatMenuEntriesTest)
#include "ChatMenuEntriesTest.moc"
