/*
 * Checks one table of action names against three functions that must agree on whether an action is
 * a system one, on its translation key and on its text, and checks that id lists come back trimmed
 * and without repeats.
 */
#include "TestRegistry.h"

#include "records/GroupSystemEvents.h"

#include <QtTest/QtTest>

using namespace yorb::contacts;

class GroupSystemEventsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void actions_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("isSystem");
    QTest::addColumn<QString>("key");
    QTest::newRow("add") << "add" << true << "chat_system_member_added";
    QTest::newRow("remove") << "remove" << true << "chat_system_member_removed";
    QTest::newRow("role") << "role" << true << "chat_system_member_role_changed";
    QTest::newRow("transfer_owner") << "transfer_owner" << true << "chat_system_owner_transferred";
    QTest::newRow("dissolve") << "dissolve" << true << "chat_system_group_dissolved";
    QTest::newRow("convert") << "convert" << true << "chat_system_converted_to_group";
    // Recognised as a system action but without a key, so its text must be empty.
    QTest::newRow("rename has no line") << "rename" << true << "";
    QTest::newRow("nickname has no line") << "nickname" << true << "";
    QTest::newRow("case matters") << "Add" << false << "";
    QTest::newRow("unknown") << "join" << false << "";
  }
  void actions() {
    QFETCH(QString, action);
    QFETCH(bool, isSystem);
    QFETCH(QString, key);
    QCOMPARE(isGroupSystemAction(action), isSystem);
    QCOMPARE(groupSystemEventKey(action), key);
    const QString text = groupSystemEventText(action, [](const QString& k) { return "T:" + k; });
    QCOMPARE(text, key.isEmpty() ? QString() : "T:" + key);
  }

  void uniqueIds() {
    // Repeats are found after trimming and without regard to case, and the first spelling stays:
    // "A" is dropped after " a ", and "b " after "B".
    QCOMPARE(uniqueTrimmedIds({" a ", "B", "", "  ", "A", "b ", "c", "a"}),
             QStringList({"a", "B", "c"}));
    QCOMPARE(uniqueTrimmedIds({}), QStringList());
  }
};

YORB_TEST(GroupSystemEventsTest)
#include "GroupSystemEventsTest.moc"
