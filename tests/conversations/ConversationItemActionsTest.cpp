// What a tap on a tile opens (directly or the session picker) and what the rows of the tile menu
// do: pin through the friend or the sessions, mark read or unread, mute only what differs, delete
// only the newest session, the local pin and removal of paged items, and a page that goes while
// a request is in flight.
#include "ConversationListTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "conversations/ConversationItemActions.h"
#include "conversations/ConversationTileTexts.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"
#include "im/connection/ImRequestCompleter.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::ConversationItemActions;
using conversations::ConversationItemPtr;
using conversations::ConversationListItem;
using im::SessionModel;

namespace {

// Session times are written as small offsets from this base, so a larger offset means a newer
// session.
constexpr qint64 T = kListT0;

// Has no suspension point of its own, so a caller that awaits this answer never depends on the
// gate.
core::Task<bool> answerBool(bool value) {
  co_return value;
}
core::Task<void> nothing() {
  co_return;
}
// Answers once the gate opens: a request still in flight.
core::Task<bool> heldBool(im::ImRequestCompleter<void> gate, bool value) {
  // The gate is a by-value parameter, so the suspended coroutine owns its own completer and does
  // not refer to a member that cleanup() replaces.
  co_await gate;
  co_return value;
}
core::Task<void> heldNothing(im::ImRequestCompleter<void> gate) {
  co_await gate;
}

// Builds a tile by hand from its sessions, bypassing the list's own grouping. The list must not be
// empty, because first() seeds `latest`. The pin, badge and muted-unread fields keep their
// defaults, so a case must not rely on them here.
ConversationItemPtr itemOf(const char* key, QList<SessionModel> sessions,
                           std::optional<qint64> threads = std::nullopt) {
  ConversationListItem item;
  item.key = QString::fromLatin1(key);
  item.sessions = sessions;
  item.latest = sessions.first();
  // Muted sessions count in the sum too. The comparison is strict, so on equal activity the
  // earlier session stays the latest; with a at T + 1 and b at T + 5, b replaces a.
  for (const SessionModel& s : sessions) {
    item.unreadCount += s.unreadCount;
    if (s.activityTime() > item.latest.activityTime()) item.latest = s;
  }
  item.allMuted = std::all_of(sessions.begin(), sessions.end(),
                              [](const SessionModel& s) { return s.isMuted; });
  // An empty count means the tile knows no number of threads, which is different from a count
  // equal to the listed sessions.
  item.threadCount = threads;
  return std::make_shared<const ConversationListItem>(std::move(item));
}

} // namespace

// Runs the real ConversationItemActions against a harness list and chat, with every outside effect
// replaced by a lambda that records into the members below. A case calls start() with the chat's
// sessions, builds or fetches a tile, runs an action and compares the records with the list and
// chat state. The flags and `refusing_` are read when a lambda is called, so they may change after
// start() but must be set before the action that should see them.
class ConversationItemActionsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ListHarness> h_;
  std::unique_ptr<conversations::ConversationTileTexts> texts_;
  // Declared after the harness and the texts because it is constructed from both; members are
  // destroyed in reverse order, so it goes first.
  std::unique_ptr<ConversationItemActions> actions_;
  QStringList calls_;      // what reached the service, in order
  QStringList opened_;     // chats opened: "id|title|type"
  QSet<QString> refusing_; // session ids (or "friend") whose calls fail
  // The answer the delete question gives, whether at once or after the gate opens.
  bool confirm_ = true;
  QStringList navigated_;
  // Holds the arguments of the latest navigation only, while `navigated_` gathers every route.
  QVariantMap arguments_;
  bool holding_ = false; // the service's answers wait for `gate_`
  bool askHeld_ = false; // the delete question waits for `gate_`
  // One gate serves both the service's answers and the delete question, so a single complete()
  // releases whichever of them is waiting.
  im::ImRequestCompleter<void> gate_;

  // Not a coroutine itself: it picks the held or the immediate task at the moment of the call, so
  // changing `holding_` later does not affect a request already made.
  core::Task<bool> answer(bool value) {
    return holding_ ? heldBool(gate_, value) : answerBool(value);
  }
  core::Task<void> done() { return holding_ ? heldNothing(gate_) : nothing(); }

  // Prepares the chat before the actions exist, then wires the environment. The lambdas capture
  // this fixture, so the actions must not outlive it.
  void start(QList<SessionModel> sessions) {
    h_->start();
    h_->setSessions(std::move(sessions));
    texts_ = std::make_unique<conversations::ConversationTileTexts>(h_->chat.registry, *h_->chat.im,
                                                                    *h_->list);
    ConversationItemActions::Environment env;
    env.openChat = [this](QString id, QString title, QString type, QList<core::SessionMember>) {
      opened_ << id + u'|' + title + u'|' + type;
    };
    // The call is recorded before the answer is chosen, so refused calls show up in `calls_` as
    // well. The flag is printed as a number: pinning a gives "pin a 1", unpinning it "pin a 0".
    env.setSessionPinned = [this](QString id, bool on) {
      calls_ << QStringLiteral("pin %1 %2").arg(id).arg(on);
      return answer(!refusing_.contains(id));
    };
    env.setSessionMuted = [this](QString id, bool on) {
      calls_ << QStringLiteral("mute %1 %2").arg(id).arg(on);
      return answer(!refusing_.contains(id));
    };
    // Refusal is keyed by the word "friend" and not by the peer id, so one entry refuses the
    // friend pin while the session pins can still succeed.
    env.setFriendPinned = [this](QString id, bool on) {
      calls_ << QStringLiteral("friend %1 %2").arg(id).arg(on);
      return answer(!refusing_.contains(QStringLiteral("friend")));
    };
    env.refreshSessionList = [this] {
      calls_ << QStringLiteral("refresh");
      return done();
    };
    // Only records the id and removes nothing from the chat, so a tile that disappears afterwards
    // was taken out by the actions.
    env.applySessionDeletion = [this](QString id) {
      calls_ << QStringLiteral("delete ") + id;
      return done();
    };
    // Held by its own flag, separate from the service calls, so a case can stop a deletion either
    // at the question or after it.
    env.confirmDelete = [this] {
      return askHeld_ ? heldBool(gate_, confirm_) : answerBool(confirm_);
    };
    env.hasFriendService = true;
    env.navigate = [this](QString name, QVariant arguments) {
      navigated_ << name;
      arguments_ = arguments.toMap();
    };
    actions_ = std::make_unique<ConversationItemActions>(*h_->list, *h_->chat.im, *texts_, env);
  }
  // A session the chat does not know reads as the count of a default model instead of
  // dereferencing an empty optional.
  qint64 listUnread(const char* id) const {
    return h_->chat.im->findSession(QString::fromLatin1(id)).value_or(SessionModel()).unreadCount;
  }

private Q_SLOTS:
  void init() { h_ = std::make_unique<ListHarness>(); }
  // Tears down in reverse order of construction, since the actions refer to the texts, the list
  // and the chat. The records, flags and gate are reset too, because the same fixture object runs
  // every case and data row.
  void cleanup() {
    actions_.reset();
    texts_.reset();
    h_.reset();
    calls_.clear();
    opened_.clear();
    refusing_.clear();
    navigated_.clear();
    arguments_.clear();
    confirm_ = true;
    holding_ = false;
    askHeld_ = false;
    gate_ = im::ImRequestCompleter<void>();
  }

  void tapOpensDirectlyOrThePicker_data() {
    QTest::addColumn<QList<SessionModel>>("listed"); // the item's own sessions
    QTest::addColumn<QList<SessionModel>>("others"); // more in the chat service only
    QTest::addColumn<int>("threads");                // 0: none
    QTest::addColumn<QString>("opened");             // "" : the picker
    QTest::addColumn<QStringList>("picker");
    const SessionModel a = SessionOf("a").peer("u9").at(T + 3);
    const SessionModel b = SessionOf("b").peer("u9").at(T + 2);
    const SessionModel bUnread = SessionOf("b").peer("u9").at(T + 2).unread(2);
    const SessionModel cUnread = SessionOf("c").peer("u9").at(T + 1).unread(1);
    QTest::newRow("single") << QList<SessionModel>{a} << QList<SessionModel>{} << 0 << "a"
                            << QStringList();
    // The only unread session is opened without asking, though a is newer than b.
    QTest::newRow("one of three unread")
        << QList<SessionModel>{a, bUnread, SessionOf("c").peer("u9").at(T + 1)}
        << QList<SessionModel>{} << 0 << "b" << QStringList();
    // With two unread sessions there is no single choice, so the picker offers all three, the read
    // one included.
    QTest::newRow("two unread") << QList<SessionModel>{a, bUnread, cUnread} << QList<SessionModel>{}
                                << 0 << "" << spaced("a b c");
    // The count of 3 exceeds the two listed sessions, so the tap has to look in the chat for the
    // rest. It finds c there, and as the only unread one c opens directly.
    QTest::newRow("count 3, two listed, third found by key")
        << QList<SessionModel>{a, b} << QList<SessionModel>{cUnread} << 3 << "c" << QStringList();
  }
  void tapOpensDirectlyOrThePicker() {
    QFETCH(QList<SessionModel>, listed);
    QFETCH(QList<SessionModel>, others);
    QFETCH(int, threads);
    QFETCH(QString, opened);
    QFETCH(QStringList, picker);
    // The chat knows both groups of sessions while the tile gets only `listed`, which is what
    // makes the third one discoverable.
    start(listed + others);
    const ConversationItemPtr item =
        itemOf("private:1:u9", listed, threads ? std::optional<qint64>(threads) : std::nullopt);
    // openTile() either opens a chat and returns an empty list, or opens nothing and returns the
    // sessions to choose from; the checks below cover both sides.
    const QList<SessionModel> offered = actions_->openTile(*item);
    QStringList offeredIds;
    for (const SessionModel& s : offered)
      offeredIds << s.sessionId;
    QCOMPARE(offeredIds, picker);
    QCOMPARE(opened_.size(), opened.isEmpty() ? 0 : 1);
    // The separator is part of the prefix, so the whole session id has to match and not just its
    // beginning.
    if (!opened.isEmpty())
      QVERIFY2(opened_.first().startsWith(opened + u'|'), qPrintable(opened_.first()));
  }

  // The visitor item stands for every visitor session, whatever their own keys, and an item
  // whose sessions left the live list offers the ones it was built with.
  void tapCollectsTheItemsLiveSessions_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<SessionModel>>("live");
    QTest::addColumn<QList<SessionModel>>("listed");
    QTest::addColumn<QStringList>("picker");
    const SessionModel v1 = SessionOf("v1").visitor().at(T + 3);
    const SessionModel v2 = SessionOf("v2").visitor().at(T + 2);
    const SessionModel v3 = SessionOf("v3").visitor().at(T + 1);
    // The tile lists v1 and v2 only; v3 has to come from the live sessions.
    QTest::newRow("visitors") << "visitor:group" << QList<SessionModel>{v1, v2, v3}
                              << QList<SessionModel>{v1, v2} << spaced("v1 v2 v3");
    const SessionModel a = SessionOf("a").peer("u9").at(T + 3);
    const SessionModel b = SessionOf("b").peer("u9").at(T + 2);
    // The live list holds only another peer's session, so the tile's own two are offered. They are
    // passed as b, a and expected as a, b, which shows that the fallback is sorted as well.
    QTest::newRow("gone from the list")
        << "private:1:u9" << QList<SessionModel>{SessionOf("x").peer("u1").at(T)}
        << QList<SessionModel>{b, a} << spaced("a b");
  }
  void tapCollectsTheItemsLiveSessions() {
    QFETCH(QString, key);
    QFETCH(QList<SessionModel>, live);
    QFETCH(QList<SessionModel>, listed);
    QFETCH(QStringList, picker);
    start(live);
    // A count one above the listed sessions tells the tile that it does not hold them all.
    const ConversationItemPtr item = itemOf(qPrintable(key), listed, listed.size() + 1);
    QStringList offeredIds;
    for (const SessionModel& s : actions_->openTile(*item))
      offeredIds << s.sessionId;
    QCOMPARE(offeredIds, picker);
    QVERIFY(opened_.isEmpty());
  }

  // Checks the sort step by step: z leads by its pin though it is the oldest, c follows because
  // its last message at T + 9 outweighs its own time T, and a and b tie at T + 5 and fall back to
  // the session id.
  void pickerOrderAndCountLine() {
    SessionModel pinnedOld = SessionOf("z").at(T);
    pinnedOld.isPinned = true;
    const QList<SessionModel> sorted =
        conversations::sortSessionsNewestFirst({SessionOf("b").at(T + 5), SessionOf("a").at(T + 5),
                                                pinnedOld, SessionOf("c").at(T, T + 9)});
    QStringList ids;
    for (const SessionModel& s : sorted)
      ids << s.sessionId;
    QCOMPARE(ids, spaced("z c a b"));

    // The translation table is shared by the whole process, so it is saved here and put back at
    // the end for the cases that follow.
    const i18n::TranslationTable saved = i18n::translationTable();
    i18n::setTranslationTable({});
    // Without the text, the built-in one of the locale.
    i18n::setCurrentAppLocale(i18n::AppLocale{QStringLiteral("zh"), QStringLiteral("CN")});
    QCOMPARE(conversations::threadCountText(4), QStringLiteral("4个会话"));
    i18n::setCurrentAppLocale(i18n::AppLocale{QStringLiteral("en"), QStringLiteral("US")});
    QCOMPARE(conversations::threadCountText(4), QStringLiteral("4 conversations"));
    i18n::setCurrentAppLocale(std::nullopt);
    // A text from the table takes precedence over the built-in one; its @count becomes 4 and the
    // outer blanks are trimmed, giving "4 chats".
    i18n::setTranslationTable(
        {{QStringLiteral("conversations_thread_count"), QStringLiteral(" @count chats ")}});
    QCOMPARE(conversations::threadCountText(4), QStringLiteral("4 chats"));
    i18n::setTranslationTable(saved);
  }

  void privatePinGoesThroughTheFriend() {
    start({SessionOf("a").peer("u9").at(T + 2), SessionOf("b").peer("u9").at(T + 1),
           SessionOf("g").group().at(T + 3)});
    h_->list->paging().serverPaging = true;
    // The group is newer, T + 3 against T + 2, so the private tile starts second and can only lead
    // later through its pin.
    h_->list->paging().pagedItems = {itemOf("session:g", {SessionOf("g").group().at(T + 3)}),
                                     itemOf("private:1:u9", {SessionOf("a").peer("u9").at(T + 2),
                                                             SessionOf("b").peer("u9").at(T + 1)})};
    h_->list->reload();
    const ConversationItemPtr item = h_->list->paging().pagedItems.at(1);
    QVERIFY(finish(actions_->togglePin(item)));
    // One friend call covers the peer; no session of it is pinned separately.
    QCOMPARE(calls_, QStringList{QStringLiteral("friend u9 1")});
    // Both sessions of the peer must carry the friend pin, with the time taken from the harness
    // clock, although only one request was sent.
    for (const char* id : {"a", "b"}) {
      const SessionModel s = *h_->chat.im->findSession(QString::fromLatin1(id));
      QVERIFY(s.friendIsPinned);
      QCOMPARE(s.friendPinnedAt, h_->clock().nowMs());
    }
    // The pinned tile leads at once.
    QCOMPARE(h_->list->paging().pagedItems.first()->key, QStringLiteral("private:1:u9"));
    QVERIFY(h_->list->paging().pagedItems.first()->pinned);
    // The tile was built without a count; 2 is the number of the peer's sessions.
    QCOMPARE(h_->list->paging().pagedItems.first()->threadCount, std::optional<qint64>(2));
  }

  void otherPinsGoThroughEverySession_data() {
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("friendRefuses");
    QTest::newRow("group") << true << false;
    QTest::newRow("friend pin refused") << false << true;
  }
  void otherPinsGoThroughEverySession() {
    QFETCH(bool, group);
    QFETCH(bool, friendRefuses);
    const QList<SessionModel> sessions =
        group ? QList<SessionModel>{SessionOf("g1").group().at(T + 2),
                                    SessionOf("g2").group().at(T + 1)}
              : QList<SessionModel>{SessionOf("a").peer("u9").at(T + 2),
                                    SessionOf("b").peer("u9").at(T + 1)};
    start(sessions);
    if (friendRefuses) refusing_ << QStringLiteral("friend");
    // The first session is refused on purpose: the second must still be asked, so one failure does
    // not stop the loop.
    refusing_ << sessions.first().sessionId; // a refused session pin changes nothing further
    QVERIFY(finish(actions_->togglePin(itemOf(group ? "session:g1" : "private:1:u9", sessions))));
    QStringList expected = {QStringLiteral("pin %1 1").arg(sessions[0].sessionId),
                            QStringLiteral("pin %1 1").arg(sessions[1].sessionId)};
    // For a private chat the friend pin is tried first, and its refusal leads to the pins of the
    // single sessions. The group never asks the friend service.
    if (friendRefuses) expected.prepend(QStringLiteral("friend u9 1"));
    QCOMPARE(calls_, expected);
  }

  void readStateMarksTheNewestUnreadOrClearsAll() {
    // b is the newest by its last message at T + 5, even though its own time T lies before a's T +
    // 1.
    start({SessionOf("a").peer("u9").at(T + 1), SessionOf("b").peer("u9").at(T, T + 5)});
    // Nothing is unread, so the toggle marks the tile unread: the newest session gets a count of 1
    // and the other stays at 0.
    QVERIFY(finish(
        actions_->toggleReadState(itemOf("private:1:u9", h_->chat.im->sessionList().items()))));
    QCOMPARE(listUnread("b"), 1);
    QCOMPARE(listUnread("a"), 0);
    // The mark is kept as a local override and not only as a number in the session.
    QCOMPARE(h_->chat.im->state().sessions.unreadOverrides.value(QStringLiteral("b")).count, 1);

    // The tile is an immutable snapshot, so it is built again from the live list. It now sums to
    // 1, which turns the same toggle into marking read.
    QVERIFY(finish(
        actions_->toggleReadState(itemOf("private:1:u9", h_->chat.im->sessionList().items()))));
    QCOMPARE(listUnread("b"), 0);
  }

  void muteSendsOnlyWhatDiffers() {
    ToastCapture toasts;
    start({SessionOf("a").peer("u9").at(T + 2).muted(), SessionOf("b").peer("u9").at(T + 1)});
    const ConversationItemPtr item = itemOf("private:1:u9", h_->chat.im->sessionList().items());
    // One unmuted session is enough for the toggle to mean mute, so a, already muted, needs no
    // call.
    QVERIFY(!item->allMuted);
    QVERIFY(finish(actions_->toggleMute(item)));
    QCOMPARE(calls_, QStringList{QStringLiteral("mute b 1")});
    QCOMPARE(toasts.size(), 0);

    calls_.clear();
    // The fake service changes no session, so the same tile sends b again; this time the refusal
    // must lead to a list refresh and one toast.
    refusing_ << QStringLiteral("b");
    QVERIFY(finish(actions_->toggleMute(item)));
    QCOMPARE(calls_, (QStringList{QStringLiteral("mute b 1"), QStringLiteral("refresh")}));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"chat_notification_update_failed"), true}));
  }

  // A conversation from the service's pages carries only its newest session: reading or muting
  // it reaches every session the chat service lists under its key.
  void pagedItemReadsAndMutesEverySession() {
    start(
        {SessionOf("a").peer("u9").at(T + 2).unread(1), SessionOf("b").peer("u9").at(T).unread(2)});
    // Holds a alone with one unread message; b and its two are known only to the chat, under the
    // same key.
    const ConversationItemPtr paged =
        itemOf("private:1:u9", {h_->chat.im->findSession(QStringLiteral("a")).value()});
    QVERIFY(finish(actions_->toggleReadState(paged)));
    QCOMPARE(listUnread("a"), 0);
    QCOMPARE(listUnread("b"), 0);
    // Both calls are expected although the tile names one session, in the order a, b.
    QVERIFY(finish(actions_->toggleMute(paged)));
    QCOMPARE(calls_, (QStringList{QStringLiteral("mute a 1"), QStringLiteral("mute b 1")}));
  }

  void deleteTakesOnlyTheNewestAfterConfirming() {
    // The newest session stands second in the list, so taking the first one instead of the latest
    // would send "delete a".
    const QList<SessionModel> sessions = {SessionOf("a").peer("u9").at(T + 1),
                                          SessionOf("b").peer("u9").at(T + 5)};
    start(sessions);
    h_->list->paging().serverPaging = true;
    h_->list->paging().pagedItems = {itemOf("private:1:u9", sessions), tile("session:g", T)};
    // A declined question must leave the service uncalled and both tiles in place.
    confirm_ = false;
    QVERIFY(finish(actions_->deleteLocally(h_->list->paging().pagedItems.first())));
    QVERIFY(calls_.isEmpty());
    QCOMPARE(h_->list->paging().pagedItems.size(), 2);

    confirm_ = true;
    QVERIFY(finish(actions_->deleteLocally(h_->list->paging().pagedItems.first())));
    // Only b is deleted at the service, yet the whole tile leaves the page, although a is not
    // deleted.
    QCOMPARE(calls_, QStringList{QStringLiteral("delete b")});
    QCOMPARE(h_->list->paging().pagedItems.size(), 1);
    QCOMPARE(h_->list->paging().pagedItems.first()->key, QStringLiteral("session:g"));
  }

  // The tab page deletes the actions (sign-out, another account, a refused token) while the
  // service has not answered yet: what the routine would do next never runs.
  void aGonePageEndsItsPendingRoutine_data() {
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("refused");  // a session id whose call fails
    QTest::addColumn<bool>("askHeld");     // the delete question is open, not a service call
    QTest::addColumn<QStringList>("sent"); // what reached the service before the page went
    QTest::newRow("friend pin") << "pin" << QString() << false << QStringList{"friend u9 1"};
    // Only a has been asked: the requests go out one after another, so b still waits for a's
    // answer. Resuming with the refusal could otherwise send b, refresh the list and raise a
    // toast.
    QTest::newRow("mute, one refused")
        << "mute" << QStringLiteral("a") << false << QStringList{"mute a 1"};
    QTest::newRow("delete, asking") << "delete" << QString() << true << QStringList();
    // The question is answered at once here and the deletion itself is held; a is the newest
    // session, at T + 2.
    QTest::newRow("delete, deleting") << "delete" << QString() << false << QStringList{"delete a"};
  }
  void aGonePageEndsItsPendingRoutine() {
    QFETCH(QString, routine);
    QFETCH(QString, refused);
    QFETCH(bool, askHeld);
    QFETCH(QStringList, sent);
    ToastCapture toasts;
    const QList<SessionModel> sessions = {SessionOf("a").peer("u9").at(T + 2),
                                          SessionOf("b").peer("u9").at(T + 1)};
    start(sessions);
    h_->list->paging().serverPaging = true;
    h_->list->paging().pagedItems = {itemOf("private:1:u9", sessions)};
    // Keeps its own shared pointer to the tile, independent of what happens to the page's list.
    const ConversationItemPtr item = h_->list->paging().pagedItems.first();
    if (!refused.isEmpty()) refusing_ << refused;
    // Exactly one of the two holds is active, so the routine stops at a known point: at the open
    // question or at its first service call.
    holding_ = !askHeld;
    askHeld_ = askHeld;
    // The task is kept outside the actions so that its state can still be read once they are gone.
    core::Task<void> running;
    if (routine == u"pin")
      running = actions_->togglePin(item);
    else if (routine == u"mute")
      running = actions_->toggleMute(item);
    else
      running = actions_->deleteLocally(item);
    // Proves the routine is really suspended; without this the checks after the reset could pass
    // on a routine that had already ended.
    QVERIFY(!running.isFinished());
    QCOMPARE(calls_, sent);

    // The order matters: the actions go first and the answer comes after. Opening the gate earlier
    // would let the routine continue normally and test nothing.
    actions_.reset();
    gate_.complete(core::Outcome<void>::success());
    QVERIFY(running.isCancelled());
    QCOMPARE(calls_, sent);
    QCOMPARE(toasts.size(), 0);
    // The late answer must not touch the list or the chat: the tile is still there, unpinned, and
    // neither session carries the friend pin.
    QCOMPARE(h_->list->paging().pagedItems.size(), 1);
    QVERIFY(!h_->list->paging().pagedItems.first()->pinned);
    for (const char* id : {"a", "b"})
      QVERIFY(!h_->chat.im->findSession(QString::fromLatin1(id))->friendIsPinned);
  }

  void profileOpensTheAccountOrTheGroup() {
    SessionModel bob = SessionOf("s_b").peer("1002").at(T);
    // The blanks around the nickname must be gone in the arguments, where "Bob" is expected.
    bob.peerNickname = QStringLiteral(" Bob ");
    bob.peerUsername = QStringLiteral("bob");
    start({bob, SessionOf("g").group().at(T)});
    actions_->openProfile(*itemOf("private:1:1002", {bob}));
    // The route carries the tile's key together with the session and the peer, while the names
    // travel only in the arguments.
    QCOMPARE(navigated_,
             QStringList{"/account-info?group_key=private:1:1002&session_id=s_b&peer_id=1002&"
                         "peer_type=1"});
    QCOMPARE(arguments_.value("nickname").toString(), QStringLiteral("Bob"));
    QCOMPARE(arguments_.value("username").toString(), QStringLiteral("bob"));
    QCOMPARE(arguments_.value("peer_type").toString(), QStringLiteral("1"));

    navigated_.clear();
    // A group needs only its session id, both in the route and in the arguments.
    actions_->openProfile(*itemOf("session:g", {SessionOf("g").group().at(T)}));
    QCOMPARE(navigated_, QStringList{"/group-info?session_id=g"});
    QCOMPARE(arguments_.value("session_id").toString(), QStringLiteral("g"));

    // Without a session id nothing opens.
    navigated_.clear();
    actions_->openProfile(*itemOf("session:", {SessionOf("").group()}));
    QVERIFY(navigated_.isEmpty());
  }
};

// The class with Q_OBJECT is declared in a .cpp, so the generated moc code has to be included
// after it in this same source.
YORB_TEST(ConversationItemActionsTest)
#include "ConversationItemActionsTest.moc"
