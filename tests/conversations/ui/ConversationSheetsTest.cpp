// The sheets of the conversation list on screen: the tile menu (its rows, one open at a time,
// acting after it closed), the session picker (header, order, rows that follow the live session,
// the visitor entry) and their pictures, light and dark, in English and Chinese.
#include "ConversationListTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "conversations/ConversationItemActions.h"
#include "conversations/ConversationTileTexts.h"
#include "conversations/ui/ConversationSheets.h"
#include "core/i18n/Translations.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::ConversationItemActions;
using conversations::ConversationItemPtr;
using conversations::ConversationListItem;
using conversations::ConversationSheetRow;
using conversations::SessionPickerTile;
using im::SessionModel;

namespace {

// Read once when the program loads, so ages within a case are exact differences that no clock tick
// between two calls can change.
const qint64 kNow = QDateTime::currentMSecsSinceEpoch();
constexpr qint64 kMinute = 60'000;

// A task that finishes with true and never suspends for anything; it answers the callbacks that
// must return a Task<bool>.
core::Task<bool> yes() {
  co_return true;
}

// Builds the list item by hand from its sessions, which must not be empty because first() is read
// unconditionally. Unread counts add up: threads with 4, 0 and 0 give 4. The latest session is
// replaced only by a strictly newer one, so on a tie the earlier entry stays.
ConversationItemPtr itemOf(const char* key, QList<SessionModel> sessions) {
  ConversationListItem item;
  item.key = QString::fromLatin1(key);
  item.sessions = sessions;
  item.latest = sessions.first();
  for (const SessionModel& s : sessions) {
    item.unreadCount += s.unreadCount;
    if (s.activityTime() > item.latest.activityTime()) item.latest = s;
  }
  return std::make_shared<const ConversationListItem>(std::move(item));
}

// One thread with the peer a_1 of type 2, so all threads made here fit the key "private:2:a_1".
// The age is in minutes: 5 puts it 300'000 ms before kNow. Both time fields get the same value, so
// it makes no difference which of them a reader takes.
SessionModel threadOf(const char* id, const QString& title, const QString& last, qint64 agoMin,
                      qint64 unread = 0) {
  SessionModel m = SessionOf(id).peer("a_1", 2).unread(unread);
  m.peerNickname = QStringLiteral("Helper");
  m.title = title;
  m.lastMessage = last;
  m.updatedAt = kNow - agoMin * kMinute;
  m.lastMessageTime = m.updatedAt;
  return m;
}

// Looks at the last overlay entry only and gives null when there is none or when it is no modal
// route. The cases use it both as "is a sheet open" and to reach the sheet's widgets.
core::ModalRoute* openSheet() {
  const QList<QWidget*> entries = core::OverlayHost::root()->entries();
  return entries.isEmpty() ? nullptr : qobject_cast<core::ModalRoute*>(entries.last());
}

} // namespace

// Fixture for the sheets. Each case calls start() with its sessions, opens a sheet over root_ and
// reads the outcome from calls_, where the stub callbacks write what they were asked to do. The
// actions hold the list, the chat service and the texts by reference, so the harness has to
// outlive them.
class ConversationSheetsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ListHarness> h_;
  std::unique_ptr<conversations::ConversationTileTexts> texts_;
  std::unique_ptr<ConversationItemActions> actions_;
  std::unique_ptr<QWidget> root_;
  QStringList calls_;

  void start(QList<SessionModel> sessions, QSize window = {400, 720}) {
    h_ = std::make_unique<ListHarness>();
    // The sessions go in before the harness starts, so the list has them from its start.
    h_->setSessions(sessions);
    h_->start();
    texts_ = std::make_unique<conversations::ConversationTileTexts>(h_->chat.registry, *h_->chat.im,
                                                                    *h_->list);
    ConversationItemActions::Environment env;
    // Only the id is noted, as in "open t2"; the other arguments are dropped.
    env.openChat = [this](QString id, QString, QString, QList<core::SessionMember>) {
      calls_ << QStringLiteral("open ") + id;
    };
    // The flag is formatted as a number, so pinning g is noted as "pin g 1".
    env.setSessionPinned = [this](QString id, bool on) {
      calls_ << QStringLiteral("pin %1 %2").arg(id).arg(on);
      return yes();
    };
    env.confirmDelete = [] { return yes(); };
    env.navigate = [this](QString name, QVariant) { calls_ << QStringLiteral("go ") + name; };
    env.hasFriendService = false;
    actions_ = std::make_unique<ConversationItemActions>(*h_->list, *h_->chat.im, *texts_, env);
    root_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(root_.get());
    column->addWidget(new QLabel(QStringLiteral("Conversations")));
    column->addStretch(1);
    root_->resize(window);
    // The host must be in place before a sheet is shown: openSheet() reads its entries through
    // OverlayHost::root().
    core::OverlayHost::install(root_.get());
    root_->show();
    QCoreApplication::processEvents();
  }
  // Dismisses sheets until the last overlay entry is no longer one. Events run after each
  // dismissal so that the route can go; a route still listed after that is simply dismissed again
  // in the next round.
  void closeAll() {
    while (core::ModalRoute* route = openSheet()) {
      route->dismiss();
      QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 2000);
  }
  // Collects the texts of sheetRow0, sheetRow1 and so on in order and stops at the first number
  // missing. Without an open sheet the list is empty, so a comparison fails instead of crashing.
  QStringList rowLabels() {
    QStringList out;
    if (core::ModalRoute* route = openSheet())
      for (int i = 0;; ++i) {
        auto* row = route->findChild<ConversationSheetRow*>(QStringLiteral("sheetRow%1").arg(i));
        if (!row) break;
        out << row->text();
      }
    return out;
  }

private Q_SLOTS:
  // Sets the default look before each case too, because a check that fails inside gallery()
  // returns before its own reset.
  void init() {
    applyScreenLook({});
    calls_.clear();
  }
  // The sheets close while their host still lives; then each object goes before the ones it refers
  // to, the harness last.
  void cleanup() {
    closeAll();
    root_.reset();
    actions_.reset();
    texts_.reset();
    h_.reset();
  }

  void itemMenuOpensOnceAndActsAfterClosing() {
    // A group session with no pin set and nothing unread, which is why the menu below offers to
    // pin and to mark unread.
    const QList<SessionModel> sessions = {SessionOf("g").group().at(kNow)};
    start(sessions);
    const ConversationItemPtr item = itemOf("session:g", sessions);
    conversations::showItemMenu(root_.get(), *actions_, item);
    QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 2000);
    QCOMPARE(rowLabels(),
             (QStringList{i18n::tr(u"conversations_pin"), i18n::tr(u"conversations_mark_unread"),
                          i18n::tr(u"conversations_mute_notifications"),
                          i18n::tr(u"conversations_favorite"), i18n::tr(u"common_delete")}));
    // A second long press while it is open opens nothing.
    conversations::showItemMenu(root_.get(), *actions_, item);
    // Gives a wrongly opened second sheet the chance to appear before the entries are counted.
    QCoreApplication::processEvents();
    QCOMPARE(core::OverlayHost::root()->entries().size(), 1);

    // Row 0 is the pin row, by the order of labels compared above.
    auto* pin = openSheet()->findChild<ConversationSheetRow*>(QStringLiteral("sheetRow0"));
    QTRY_VERIFY(pointerReaches(pin));
    QVERIFY(clickAsUser(pin));
    QTRY_COMPARE_WITH_TIMEOUT(calls_, QStringList{QStringLiteral("pin g 1")}, 2000);
    // Checked without waiting: at the moment the pin call is seen the sheet must already be gone,
    // which proves that the action ran after the closing.
    QVERIFY(!openSheet());
    // The guard was released with the sheet.
    conversations::showItemMenu(root_.get(), *actions_, item);
    QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 2000);
  }

  // The three threads cover the title cases: t1 has its own id as title, t2 has none and t3 has a
  // real one. Only t1 starts with a last message, so a preview on t3 can come from nothing but the
  // streamed text.
  void pickerListsTheSessionsAndFollowsThem() {
    const QList<SessionModel> sessions = {
        threadOf("t1", QStringLiteral("t1"), QStringLiteral("plain last words"), 5),
        threadOf("t2", QString(), QString(), 60, 2), threadOf("t3", QStringLiteral("Plan"), {}, 3)};
    start(sessions);
    const ConversationItemPtr item = itemOf("private:2:a_1", sessions);
    conversations::showSessionPicker(root_.get(), *actions_, item,
                                     conversations::sortSessionsNewestFirst(sessions));
    QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 2000);
    core::ModalRoute* sheet = openSheet();
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("sessionPickerCount"))->text(),
             conversations::threadCountText(3));
    QVERIFY(
        sheet->findChild<QAbstractButton*>(QStringLiteral("sessionPickerProfile"))->isEnabled());
    // A row is built again when what it shows changes: always look it up afresh.
    const auto row = [sheet](const char* id) {
      // Several tiles may carry the same object name while a replaced one still exists, so only
      // the visible one counts.
      for (auto* t : sheet->findChildren<SessionPickerTile*>(QStringLiteral("sessionPickerTile_") +
                                                             QLatin1String(id)))
        if (t->isVisible()) return t;
      // The cast gives both returns the same type, which the lambda's deduced return type
      // requires.
      return static_cast<SessionPickerTile*>(nullptr);
    };
    // A title that only repeats the id gives way to the display title; nothing: the untitled text.
    QCOMPARE(row("t1")->title(), h_->chat.im->sessionDisplayTitle(QStringLiteral("t1"), QString()));
    QCOMPARE(row("t3")->title(), QStringLiteral("Plan"));
    // The row follows the live session, a streamed reply and an agent's run.
    SessionModel renamed = sessions[1];
    renamed.title = QStringLiteral("Renamed");
    // The position is looked up by id, so the change does not depend on how the live list is
    // ordered.
    h_->chat.im->sessionList().replaceAt(h_->chat.im->sessionList().indexOf("t2"), renamed);
    QTRY_COMPARE_WITH_TIMEOUT(row("t2")->title(), QStringLiteral("Renamed"), 2000);
    h_->chat.im->state().messages.streamPreviewTexts =
        QHash<QString, QString>{{QStringLiteral("t3"), QStringLiteral("Drafting the plan")}};
    QTRY_COMPARE_WITH_TIMEOUT(row("t3")->preview(), QStringLiteral("Drafting the plan"), 2000);

    // A press survives a change that arrives before its release.
    QTRY_VERIFY(pointerReaches(row("t2")));
    // The press goes to the window at a point in window coordinates, so Qt picks the widget under
    // the pointer, as with a real mouse. The point is kept so that the release lands on the same
    // spot.
    QWidget* top = row("t2")->window();
    const QPoint at = row("t2")->mapTo(top, row("t2")->rect().center());
    SessionPickerTile* pressed = row("t2");
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
    // Clearing the streamed text changes t3 while t2 is held down. Waiting for t3's preview to
    // empty shows that the update has reached the picker; only then does comparing t2 with the
    // pressed tile mean anything.
    h_->chat.im->state().messages.streamPreviewTexts = QHash<QString, QString>{};
    QTRY_COMPARE(row("t3")->preview(), QString());
    QCOMPARE(row("t2"), pressed); // the pressed row is not replaced under the pointer
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(calls_, QStringList{QStringLiteral("open t2")}, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 2000);
  }

  // The unread badge ends the title line; in a two-line row it stays clear of the preview.
  void unreadBadgeEndsTheTitleLine() {
    // The first thread has a message and so two lines, the second has none and so one. They are 5
    // and 6 minutes old, already newest first, and are passed on without sorting.
    const QList<SessionModel> sessions = {
        threadOf("t1", QStringLiteral("Build"), QStringLiteral("All passed"), 5, 4),
        threadOf("t2", QStringLiteral("Notes"), QString(), 6, 3)};
    start(sessions);
    conversations::showSessionPicker(root_.get(), *actions_, itemOf("private:2:a_1", sessions),
                                     sessions);
    QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 2000);
    auto* twoLines =
        openSheet()->findChild<SessionPickerTile*>(QStringLiteral("sessionPickerTile_t1"));
    auto* oneLine =
        openSheet()->findChild<SessionPickerTile*>(QStringLiteral("sessionPickerTile_t2"));
    // Guards the geometry checks: if both rows had the same number of lines, they would no longer
    // test the two layouts.
    QVERIFY(!twoLines->preview().isEmpty() && oneLine->preview().isEmpty());
    const QRectF badge = twoLines->unreadBadgeRect();
    QVERIFY(!badge.isEmpty());
    QVERIFY(badge.top() >= 0);
    // The badge has to end in the upper half, with 4 pixels of tolerance: a row 64 high allows a
    // bottom edge up to 36.
    QVERIFY2(badge.bottom() <= twoLines->height() / 2.0 + 4,
             qPrintable(QString::number(badge.bottom())));
    // The right margin is 20 pixels, so in a row 400 wide the badge ends at 380.
    QCOMPARE(badge.right(), twoLines->width() - 20.0);
    QCOMPARE(oneLine->unreadBadgeRect().center().y(), oneLine->height() / 2.0);
  }

  // Two visitors with different peers share one item. Their times differ by a single millisecond,
  // enough to give them a definite order.
  void visitorPickerHasNoProfileAndNoNewSession() {
    const QList<SessionModel> sessions = {SessionOf("v1").visitor().peer("w1").at(kNow),
                                          SessionOf("v2").visitor().peer("w2").at(kNow - 1)};
    start(sessions);
    conversations::showSessionPicker(root_.get(), *actions_, itemOf("visitor:group", sessions),
                                     sessions);
    QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 2000);
    core::ModalRoute* sheet = openSheet();
    auto* profile = sheet->findChild<QAbstractButton*>(QStringLiteral("sessionPickerProfile"));
    QCOMPARE(profile->text(), i18n::tr(u"conversations_customer_service_title"));
    QVERIFY(!profile->isEnabled());
    QVERIFY(!sheet->findChild<QWidget*>(QStringLiteral("sessionPickerNew")));
  }

  // Takes three pictures for each look and window size: the item menu, the session picker and the
  // visitor picker. start() runs anew for each size, so a picture does not inherit the pin or the
  // window of the one before.
  void gallery() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      const bool zh = look.locale.startsWith(u"zh");
      const auto t = [zh](const char* en, const char* cn) {
        return zh ? QString::fromUtf8(cn) : QString::fromUtf8(en);
      };
      // The ages are 3 minutes, 90 minutes and 60 * 30 minutes, which is 30 hours, so the rows
      // show different kinds of age. The last thread has neither title nor message and pictures
      // the fallback texts.
      const QList<SessionModel> sessions = {
          threadOf("t1", t("Build pipeline", "构建流水线"),
                   t("**Done**: all three targets passed", "**完成**：三个目标都通过了"), 3, 4),
          threadOf("t2", t("Release notes", "发布说明"), t("Drafted the summary", "已起草摘要"),
                   90),
          threadOf("t3", QString(), QString(), 60 * 30)};
      for (const QSize size : {QSize(400, 720), QSize(900, 700)}) {
        start(sessions, size);
        // Pins t2 in the live list. Index 1 relies on the list keeping the order the sessions were
        // given in; the item is built afterwards from the live list, so it carries the pin.
        SessionModel pinned = sessions[1];
        pinned.isPinned = true;
        h_->chat.im->sessionList().replaceAt(1, pinned);
        const ConversationItemPtr item =
            itemOf("private:2:a_1", h_->chat.im->sessionList().items());
        conversations::showItemMenu(root_.get(), *actions_, item);
        QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 2000);
        QVERIFY(!grabScreen(root_.get(), QStringLiteral("conversations"),
                            screenName(QStringLiteral("item-menu"), look), size, look.dark)
                     .isEmpty());
        // The menu must be gone before the picker is shown, otherwise the next wait for
        // openSheet() would be met by the menu itself.
        closeAll();
        conversations::showSessionPicker(
            root_.get(), *actions_, item,
            conversations::sortSessionsNewestFirst(h_->chat.im->sessionList().items()));
        QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 2000);
        QVERIFY(!grabScreen(root_.get(), QStringLiteral("conversations"),
                            screenName(QStringLiteral("session-picker"), look), size, look.dark)
                     .isEmpty());
        closeAll();
        SessionModel visitor = SessionOf("v1").visitor().peer("w1").at(kNow - kMinute).unread(1);
        visitor.title = t("Pricing question", "价格咨询");
        visitor.lastMessage = t("Is there a team plan?", "有团队版吗？");
        const ConversationItemPtr visitors = itemOf("visitor:group", {visitor});
        conversations::showSessionPicker(root_.get(), *actions_, visitors, {visitor});
        QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 2000);
        QVERIFY(!grabScreen(root_.get(), QStringLiteral("conversations"),
                            screenName(QStringLiteral("visitor-picker"), look), size, look.dark)
                     .isEmpty());
        closeAll();
      }
    }
    applyScreenLook({});
  }
};

// Registers the class with the test runner. The .moc include below is needed because a Q_OBJECT
// class is defined in a .cpp file.
YORB_TEST(ConversationSheetsTest)
#include "ConversationSheetsTest.moc"
