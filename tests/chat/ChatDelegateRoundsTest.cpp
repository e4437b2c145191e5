// The AI delegate's consecutive replies as the banner edits them: stepping within 1 to 50, the
// dirty mark against the saved value (10 when the service keeps none), the save's delegate_start,
// and a save on a closed socket that keeps the edit and says why.
#include "ChatTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatAgentDelegate.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// The service's acknowledgement of the chat's delegate with the given limit (none: no limit).
Json delegateAck(std::optional<qint64> limit, bool active = true) {
  // Without a limit the field is left out altogether instead of being sent as null or 0.
  Json payload{{"session_id", "s1"}, {"agent_id", "a_notes"}, {"active", active}};
  if (limit) payload["max_consecutive_replies"] = *limit;
  return Json{{"cmd", "delegate_ack"}, {"seq", 7}, {"payload", payload}};
}

} // namespace

// The tests play the service: they deliver acknowledgements on the fake channel and read back the
// frames the controller sends. What is shown, what is saved and the dirty mark are checked
// separately, since an edit changes the first and last only.
class ChatDelegateRoundsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  chat::ChatController& openDelegated(std::optional<qint64> limit) {
    // QVERIFY ends a failed check with a plain return, which does not compile in a function that
    // returns a reference; the void lambda gives it a place.
    [&] { QVERIFY(f_->h.connectAndAuthenticate()); }();
    f_->h.channel().deliver(delegateAck(limit));
    // The acknowledgement is processed before the chat opens, so the controller starts out with
    // the saved limit.
    [&] { QVERIFY(f_->h.settleMainLane()); }();
    return f_->open();
  }
  // Holds the frames of the whole connection, oldest first, so back() is the latest one.
  std::vector<Json> starts() { return f_->h.record().sent("delegate_start"); }

private Q_SLOTS:
  void init() {
    i18n::setTranslationTable({});
    f_ = std::make_unique<ChatFixture>();
  }
  void cleanup() { f_.reset(); }

  void stepsStayWithinTheRange_data() {
    QTest::addColumn<qint64>("saved");
    QTest::addColumn<int>("step");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<bool>("dirty");
    // The step is cut off at the end of the range. 50 plus 1 stays 50, which equals the saved
    // value, so nothing counts as edited.
    QTest::newRow("plus at 50") << qint64(50) << 1 << qint64(50) << false;
    QTest::newRow("minus at 1") << qint64(1) << -1 << qint64(1) << false;
    QTest::newRow("plus") << qint64(5) << 1 << qint64(6) << true;
    // The 0 is this table's sign for no limit and is never delivered. The count starts at 10, and
    // 9 differs from that, so it is dirty.
    QTest::newRow("no saved value counts as 10") << qint64(0) << -1 << qint64(9) << true;
  }
  void stepsStayWithinTheRange() {
    QFETCH(qint64, saved);
    QFETCH(int, step);
    QFETCH(qint64, shown);
    QFETCH(bool, dirty);
    chat::ChatController& c =
        openDelegated(saved > 0 ? std::optional<qint64>(saved) : std::nullopt);
    QCOMPARE(c.maxConsecutiveReplies(), saved > 0 ? saved : chat::kDefaultMaxConsecutiveReplies);
    c.adjustDelegateRounds(step);
    QCOMPARE(c.maxConsecutiveReplies(), shown);
    QCOMPARE(c.maxRepliesEdited(), dirty);
  }

  void movingBackClearsTheMark() {
    chat::ChatController& c = openDelegated(std::nullopt);
    c.adjustDelegateRounds(1);
    QVERIFY(c.maxRepliesEdited());
    // The mark comes from comparing values, not from having stepped: 10, 11 and 10 again is no
    // edit.
    c.adjustDelegateRounds(-1);
    QCOMPARE(c.maxConsecutiveReplies(), qint64(10));
    QVERIFY(!c.maxRepliesEdited());
    // Nothing to save now.
    c.saveDelegateRounds();
    QVERIFY(starts().empty());
  }

  void saveSendsTheShownCount() {
    chat::ChatController& c = openDelegated(5);
    c.adjustDelegateRounds(1);
    c.adjustDelegateRounds(1);
    c.saveDelegateRounds();
    QCOMPARE(starts().size(), std::size_t(1));
    const Json payload = starts()[0]["payload"];
    // Two steps from 5 make one frame with 7. The whole payload is compared, so an additional
    // field would fail here too.
    QCOMPARE(payload,
             (Json{{"session_id", "s1"}, {"agent_id", "a_notes"}, {"max_consecutive_replies", 7}}));
    // The mark is gone as soon as the frame is sent, before the service has answered.
    QVERIFY(!c.maxRepliesEdited());
    // The service's answer brings the saved value to the shown one.
    f_->h.channel().deliver(delegateAck(7));
    QVERIFY(f_->h.settleMainLane());
    QCOMPARE(c.maxConsecutiveReplies(), qint64(7));
    QVERIFY(!c.maxRepliesEdited());
  }

  void aSaveOnAClosedSocketKeepsTheEdit() {
    chat::ChatController& c = openDelegated(5);
    c.adjustDelegateRounds(-1);
    f_->h.im->disconnect();
    QVERIFY(!f_->h.im->isConnected());
    // Created after the disconnect, so it counts the toast of the save and none from closing the
    // socket.
    ToastCapture toasts;
    c.saveDelegateRounds();
    QVERIFY(starts().empty());
    QVERIFY(c.maxRepliesEdited());
    // The edited 4 stays on show instead of falling back to the saved 5, so the user can save it
    // again later.
    QCOMPARE(c.maxConsecutiveReplies(), qint64(4));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("connection_disconnected"), true}));
  }

  void startAndStopFrames() {
    chat::ChatController& c = openDelegated(25);
    // Leaves an unsaved 26 over the saved 25; picking an agent has to drop both.
    c.adjustDelegateRounds(1);
    // Picking an agent starts over from 10.
    c.startDelegate(QStringLiteral("a_other"));
    QCOMPARE(c.maxConsecutiveReplies(), qint64(10));
    QVERIFY(!c.maxRepliesEdited());
    QCOMPARE(starts().back()["payload"]["max_consecutive_replies"], Json(10));
    // Calls the service directly, past the controller's range, with a count that is not positive;
    // the frame carries the default 10 in its place.
    QVERIFY(f_->h.im->startDelegate(QStringLiteral("s1"), QStringLiteral("a_notes"), -3));
    QCOMPARE(starts().back()["payload"]["max_consecutive_replies"], Json(10));
    c.stopDelegate();
    const auto stops = f_->h.record().sent("delegate_stop");
    QCOMPARE(stops.size(), std::size_t(1));
    QCOMPARE(stops[0]["payload"], (Json{{"session_id", "s1"}}));
    QVERIFY(stops[0]["seq"].is_number_integer());
    // Without an entry the banner's values start over and it closes.
    c.setDelegationPanelOpen(true);
    // An inactive acknowledgement removes the chat's delegate, which is what closes the panel
    // opened just before.
    f_->h.channel().deliver(delegateAck(std::nullopt, false));
    QVERIFY(f_->h.settleMainLane());
    QVERIFY(!c.delegationPanelOpen());
    QCOMPARE(c.maxConsecutiveReplies(), qint64(10));
  }
};

YORB_TEST(ChatDelegateRoundsTest)
#include "ChatDelegateRoundsTest.moc"
