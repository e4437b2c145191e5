// The message actions of an open chat over a chat service on a scripted socket: forwarding
// separately and merged (what is sent, in which order, with which extra data, and the feedback),
// what is never forwarded, the missing target, the turn audit mark, one message menu at a time
// and its dispatch, the revoke's confirmation and its refusal.
#include "ChatTestSupport.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatActionHandler.h"
#include "chat/ChatForwardDelegate.h"
#include "chat/ChatPageRules.h"
#include "chat/ConversationAuditStore.h"
#include "core/async/Awaiters.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "im/sessions/SessionListModel.h"
#include "records/MessageIdentityKey.h"
#include "records/cards/ChatMessageCard.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using chat::ChatActionHandler;
using chat::ChatForwardMode;
using chat::ChatMessageMenuAction;

namespace {

// Used in two ways: as an old mark on an original, which a forward has to drop, and as the exact
// mark the audit test expects on a new copy.
const Json kAudit{{"enabled", true}, {"scope", "turn"}};

// Builds a message of session s1 from the other side, 1002. Status, type and extra stay at their
// defaults, so a test that needs an own, unsent or system message changes the copy it gets.
// createdAt matters because forwarding sorts by it.
im::MessageModel msg(const char* id, const char* content, qint64 createdAt) {
  im::MessageModel m;
  m.msgId = QString::fromLatin1(id);
  m.sessionId = QStringLiteral("s1");
  m.senderId = QStringLiteral("1002");
  m.content = QString::fromUtf8(content);
  m.createdAt = createdAt;
  return m;
}

} // namespace

// Each test drives the real controller and action handler, with a scripted ui() in place of the
// screen. Results are read from three places: the send_msg frames recorded by the fixture, the
// captured toasts and the clipboard list. QtTest runs all slots on one object, so what a test
// changes in the members lasts until init() sets it back.
class ChatMessageActionsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ChatFixture> f_;
  // What the scripted screen was asked and answers.
  QString target_ = QStringLiteral("s2");
  // Counts how often a target was asked for, which tells a flow that stopped before the picker
  // from one that got no answer there.
  int targetSheets_ = 0;
  QStringList clipboard_;

  // Returns a new set of callbacks each time, but they read the members when they run, so a test
  // may change target_ between two forwards. The menu, confirmation and side menu callbacks are
  // not set here; the tests that reach them add their own.
  chat::ChatMessageActionUi ui() {
    chat::ChatMessageActionUi ui;
    // Stands for the target sheet. It counts before it searches, so a sheet without target_ among
    // its entries is counted too and then answers nullopt, as a closed sheet would.
    ui.pickTarget = [this](QList<chat::ChatForwardTarget> targets)
        -> core::Task<std::optional<chat::ChatForwardTarget>> {
      ++targetSheets_;
      for (const chat::ChatForwardTarget& t : targets)
        if (t.sessionId == target_) co_return t;
      co_return std::nullopt;
    };
    ui.setClipboard = [this](const QString& text) {
      clipboard_ << text;
      return true;
    };
    return ui;
  }
  // The title is the id in upper case, so "s2" is titled "S2". It has to differ from the id,
  // because a title equal to the session id counts as no title.
  void listSession(const char* id, qint64 updatedAt, const char* type = "private") {
    im::SessionModel s;
    s.sessionId = QString::fromLatin1(id);
    s.title = QString::fromLatin1(id).toUpper();
    s.type = QString::fromLatin1(type);
    s.updatedAt = updatedAt;
    f_->h.im->sessionList().append(s);
  }
  // Reads the record afresh on each call, in the order of sending, so index 0 is the first frame
  // of the test.
  std::vector<Json> sends() { return f_->h.record().sent("send_msg"); }
  // A frame without content adds an empty string, which keeps the positions in line with those of
  // sends().
  QStringList sentContents() {
    QStringList out;
    for (const Json& f : sends())
      out << QString::fromStdString(f["payload"].value("content", ""));
    return out;
  }
  // The view is rebuilt first so that a message added just before is known to the controller. The
  // first call starts the selection and later ones toggle, so selecting the same message twice
  // would take it out again.
  void select(chat::ChatController& c, const im::MessageModel& m) {
    c.rebuildMessageView();
    if (c.selectionMode())
      c.toggleSelected(m);
    else
      c.enterSelectionMode(m);
  }
  // A failing QVERIFY returns only from this helper, not from the test that called it, so the
  // checks after the call still run.
  void forwardSelected(chat::ChatController& c, ChatForwardMode mode) {
    QVERIFY(finish(c.forwarding().forwardSelectedMessages(ui(), mode)));
  }

private Q_SLOTS:
  // The local database is prepared once in home_; init() then gives every test an empty one for
  // its user.
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  // Runs before every test and also before every row of a data-driven one, so rows never see each
  // other's sessions or sent frames.
  void init() {
    // Short texts make the expected toasts readable, and @count shows the number being filled in:
    // three messages give "queued 3". A key left out of this table comes back as the key itself,
    // which the revoke test relies on.
    i18n::setTranslationTable({{"chat_forward_queued", "queued @count"},
                               {"chat_forward_failed", "forward failed"},
                               {"chat_forward_no_target", "no target"},
                               {"chat_forward_select_hint", "select first"},
                               {"chat_forward_merged_header", "History"},
                               {"chat_forward_sender", "From"},
                               {"chat_forward_time", "At"},
                               {"chat_forward_empty_content", "(empty)"},
                               {"chat_revoke_failed", "revoke failed"},
                               {"chat_copy_success", "copied"},
                               {"conversations_thread_untitled", "Untitled"}});
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    f_ = std::make_unique<ChatFixture>();
    QVERIFY(f_->h.connectAndAuthenticate());
    f_->h.connection().lastPongAtMs = 0;
    // s1 is the session of the open chat and s2 the usual target. Both are offered as targets, s2
    // with the later update time.
    listSession("s1", kT0);
    listSession("s2", kT0 + 5);
    target_ = QStringLiteral("s2");
    targetSheets_ = 0;
    clipboard_.clear();
  }
  // The fixture goes first, so nothing in it still lives when the database is switched to no user.
  void cleanup() {
    f_.reset();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // Three selected, forwarded one by one: in time order, without the original send's keys, the
  // selection ended; what cannot be forwarded is never selected.
  void separateForwardOfTheSelection() {
    chat::ChatController& c = f_->open();
    // The latest message is added first, so only sorting by createdAt (10, 20, 30) can give the
    // order first, second, third.
    im::MessageModel third = msg("13", "third @1002", kT0 + 30);
    // Of these four keys only files belongs to the content and survives the forward; the mentions,
    // the origin and the old audit mark were meant for the original send.
    third.extra = Json{{"mention_user_ids", {"1002"}},
                       {"delegate_origin", "x"},
                       {"audit", kAudit},
                       {"files", {"f"}}};
    im::MessageModel sending = msg("14", "not yet", kT0 + 5);
    sending.status = QStringLiteral("sending");
    im::MessageModel event = msg("15", "joined", kT0 + 6);
    event.msgType = 3;
    // Five messages are tried and three stay selected: the one still sending and the one of type 3
    // are turned down by the controller, not by this loop.
    for (const im::MessageModel& m :
         {third, msg("11", "first", kT0 + 10), sending, event, msg("12", "second", kT0 + 20)}) {
      f_->add(m);
      select(c, m);
    }
    QCOMPARE(c.selectedMessages().size(), 3);
    ToastCapture toasts;
    forwardSelected(c, ChatForwardMode::separate);
    // The at sign of the third text is sent as the full-width U+FF20, so "@1002" stays readable
    // but is no longer the plain mention text.
    QCOMPARE(sentContents(), (QStringList{"first", "second", QStringLiteral("third \uFF201002")}));
    for (const Json& f : sends())
      QCOMPARE(f["payload"]["session_id"], Json("s2"));
    // The first message had no extra, and its copy has no such key at all rather than an empty
    // object.
    QVERIFY(!sends()[0]["payload"].contains("extra"));
    QCOMPARE(sends()[2]["payload"]["extra"], (Json{{"files", {"f"}}}));
    QCOMPARE(toasts.size(), 1);
    // A toast is captured as its text and an error flag. The whole batch gives one toast, with the
    // number of messages in it.
    QCOMPARE(toasts[0], (QVariantList{"queued 3", false}));
    QVERIFY(!c.selectionMode());
    QCOMPARE(c.selectedCount(), 0);
  }

  void mergedForwardSendsOneTranscript() {
    chat::ChatController& c = f_->open();
    const im::MessageModel a = msg("21", "hello @7", kT0 + 10);
    im::MessageModel b = msg("22", "back", kT0 + 20);
    b.senderId = QStringLiteral("1001");
    for (const im::MessageModel& m : {b, a})
      f_->add(m);
    ToastCapture toasts;
    QList<im::MessageModel> both{b, a};
    QVERIFY(
        finish(ChatActionHandler::forwardMessages(false, ui(), c, both, ChatForwardMode::merged)));
    QCOMPARE(sends().size(), std::size_t(1));
    // value() yields an empty string for a missing entry, so a send that never happened shows as a
    // failed comparison instead of an access out of range.
    const QStringList lines = sentContents().value(0).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("[History]"));
    QVERIFY(lines.value(2).startsWith(QStringLiteral("1. From: ")));
    QCOMPARE(lines.value(4), QStringLiteral("hello \uFF207"));
    QCOMPARE(lines.value(6), QStringLiteral("---"));
    QVERIFY(lines.value(8).startsWith(QStringLiteral("2. From: ")));
    QCOMPARE(lines.value(10), QStringLiteral("back"));
    QCOMPARE(lines.size(), 11);
    QVERIFY(!sends()[0]["payload"].contains("extra"));
    // The number counts the forwarded messages, 2, and not the single frame that carried them.
    QCOMPARE(toasts[0], (QVariantList{"queued 2", false}));
  }

  // Nothing forwardable, no target, nothing selected: nothing is sent, each with its own toast.
  void forwardFailures() {
    chat::ChatController& c = f_->open();
    im::MessageModel empty = msg("31", "  ", kT0);
    im::MessageModel streaming = msg("32", "partial", kT0 + 1);
    // The text "partial" could be forwarded by itself; it is the id in this set that marks the
    // message as unfinished and rules it out.
    f_->h.im->state().messages.streamingMessageIds.insert(streaming.msgId);
    {
      ToastCapture toasts;
      QList<im::MessageModel> none{empty, streaming};
      QVERIFY(finish(
          ChatActionHandler::forwardMessages(true, ui(), c, none, ChatForwardMode::separate)));
      QCOMPARE(toasts[0], (QVariantList{"forward failed", true}));
    }
    {
      ToastCapture toasts;
      // With no sessions there is nothing to pick. The sheet count of 1 below comes from this
      // step, so it also proves that the step before ended without asking for a target.
      f_->h.im->sessionList().assign({});
      QList<im::MessageModel> one{msg("33", "x", kT0)};
      QVERIFY(finish(
          ChatActionHandler::forwardMessages(false, ui(), c, one, ChatForwardMode::separate)));
      QCOMPARE(toasts[0], (QVariantList{"no target", true}));
      QCOMPARE(targetSheets_, 1);
    }
    {
      ToastCapture toasts;
      // Nothing was selected in this test, so the hint comes before any target is asked for and
      // the count is not raised.
      forwardSelected(c, ChatForwardMode::merged);
      QCOMPARE(toasts[0], (QVariantList{"select first", true}));
    }
    QVERIFY(sends().empty());
  }

  // Each target is named as the conversation list names it (an untitled one never by its id), with
  // the key of its avatar colour and its last message's preview.
  void forwardTargetsAreNamedAsTheListNamesThem_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("peerId");
    QTest::addColumn<qint64>("peerType");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("sessionTitle");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("avatarKey");
    // The nickname wins over the username and is trimmed, " Ann " becoming "Ann". The avatar key
    // of a person is the peer id.
    QTest::newRow("a person by nickname") << "private"
                                          << "u7" << qint64(1) << " Ann "
                                          << "ann"
                                          << "s9"
                                          << "Ann"
                                          << "u7";
    QTest::newRow("a person by username") << "private"
                                          << "u7" << qint64(1) << ""
                                          << "ann"
                                          << ""
                                          << "ann"
                                          << "u7";
    // Peer type 2 puts "agent:" before the peer id in the avatar key, so an agent and a person
    // with the same id have different keys.
    QTest::newRow("an agent by the session's title") << "private"
                                                     << "a1" << qint64(2) << ""
                                                     << ""
                                                     << "Release notes"
                                                     << "Release notes"
                                                     << "agent:a1";
    // A title that merely repeats the session id s9 counts as missing, hence "Untitled".
    QTest::newRow("an agent whose title is the id") << "private"
                                                    << "a1" << qint64(2) << ""
                                                    << ""
                                                    << "s9"
                                                    << "Untitled"
                                                    << "agent:a1";
    // Without a peer id the avatar key falls back to the session id.
    QTest::newRow("a peer without names") << "private"
                                          << "" << qint64(1) << ""
                                          << ""
                                          << ""
                                          << "Untitled"
                                          << "s9";
    QTest::newRow("a group by its title") << "group"
                                          << "" << qint64(0) << ""
                                          << ""
                                          << "Team"
                                          << "Team"
                                          << "s9";
  }
  void forwardTargetsAreNamedAsTheListNamesThem() {
    QFETCH(QString, type);
    QFETCH(QString, peerId);
    QFETCH(qint64, peerType);
    QFETCH(QString, nickname);
    QFETCH(QString, username);
    QFETCH(QString, sessionTitle);
    chat::ChatController& c = f_->open();
    im::SessionModel s;
    s.sessionId = QStringLiteral("s9");
    s.type = type;
    s.peerId = peerId;
    s.peerType = peerType;
    s.peerNickname = nickname;
    s.peerUsername = username;
    s.title = sessionTitle;
    s.lastMessage = QStringLiteral("**See** you");
    // Later than s1 and s2, which puts this session first among the targets, where the checks
    // below look for it.
    s.updatedAt = kT0 + 50;
    f_->h.im->sessionList().append(s);
    const QList<chat::ChatForwardTarget> targets = c.forwardTargets();
    // first() must not be called on an empty list, so this check has to come before it.
    QVERIFY(!targets.isEmpty());
    const chat::ChatForwardTarget& target = targets.first();
    QCOMPARE(target.sessionId, QStringLiteral("s9"));
    QTEST(target.title, "title");
    QTEST(target.avatarKey, "avatarKey");
    QCOMPARE(target.subtitle, QStringLiteral("See you"));
  }

  // A copy forwarded into the open chat shows there at once; elsewhere it is not announced.
  void forwardIntoTheOpenChatShowsThere() {
    chat::ChatController& c = f_->open();
    f_->h.im->state().messages.currentSessionId = QStringLiteral("s1");
    // The open message list learns of the copy through this bus, so the subscription has to stand
    // before the forward.
    f_->h.im->subscribeMessageChangeBus();
    f_->add(msg("41", "again", kT0));
    target_ = QStringLiteral("s1");
    QVERIFY(finish(ChatActionHandler::forwardOne(ui(), c, msg("41", "again", kT0))));
    QCOMPARE(sends().size(), std::size_t(1));
    // The copy arrives through the event loop after the forward is done, hence the wait; 2 is the
    // original plus its copy.
    QTRY_COMPARE_WITH_TIMEOUT(f_->h.im->openMessages().size(), 2, 2000);
    QCOMPARE(f_->h.im->openMessages().last().content, QStringLiteral("again"));
  }

  // With the feature on and the user auditing the target's agent, every copy carries a fresh mark.
  void auditMarkWhenAuditIsOn() {
    auto* flags = f_->h.registry.put(std::make_unique<core::FeatureFlagService>());
    flags->bindableFeatures().setValue(QStringList{QStringLiteral("conversation_audit")});
    im::SessionModel agentChat;
    agentChat.sessionId = QStringLiteral("s3");
    agentChat.peerId = QStringLiteral("a1");
    agentChat.peerType = 2;
    agentChat.updatedAt = kT0 + 9;
    f_->h.im->sessionList().append(agentChat);
    QTemporaryDir dir;
    auto prefs = core::Preferences::openFile(dir.filePath(QStringLiteral("audit.ini"))).store;
    auto* store = f_->h.registry.put(
        std::make_unique<chat::ConversationAuditStore>([prefs] { return prefs; }));
    const QString me = f_->h.im->auth().currentUserId().value_or(QString());
    // The switch belongs to one agent and one user. Of the two targets used here only s3 has the
    // agent a1 as its peer.
    store->setEnabled(QStringLiteral("a1"), me, true);
    chat::ChatController& c = f_->open();
    im::MessageModel m = msg("51", "check", kT0);
    // The original carries an old, disabled mark and an unrelated key. To s3 the mark is replaced
    // by the enabled one, to s2 it is dropped, and k is kept both times.
    m.extra = Json{{"audit", {{"enabled", false}}}, {"k", 1}};
    for (const char* target : {"s3", "s2"}) {
      target_ = QString::fromLatin1(target);
      QVERIFY(finish(ChatActionHandler::forwardOne(ui(), c, m)));
    }
    QCOMPARE(sends().size(), std::size_t(2));
    QCOMPARE(sends()[0]["payload"]["extra"], (Json{{"audit", kAudit}, {"k", 1}}));
    QCOMPARE(sends()[1]["payload"]["extra"], (Json{{"k", 1}}));
  }

  // The side menu's share: nothing unless the menu could close; then the open chat's card goes
  // to the chosen target.
  void shareTheOpenConversation() {
    chat::ChatController& c = f_->open();
    chat::ChatMessageActionUi share = ui();
    bool closes = false;
    // Reads closes by reference, so the same share object first refuses and later agrees to close.
    share.closeSideMenu = [&] { return closes; };
    ToastCapture toasts;
    QVERIFY(finish(ChatActionHandler::shareConversation(share, c)));
    QCOMPARE(targetSheets_, 0);
    closes = true;
    QVERIFY(finish(ChatActionHandler::shareConversation(share, c)));
    QCOMPARE(sends().size(), std::size_t(1));
    QCOMPARE(sends()[0]["payload"]["session_id"], Json("s2"));
    const auto card = cards::ChatMessageCard::fromMessageText(sentContents().value(0));
    QVERIFY(card);
    const auto* conversation = card->as<cards::ChatConversationCard>();
    QVERIFY(conversation);
    QCOMPARE(conversation->sessionId, QStringLiteral("s1"));
    QCOMPARE(conversation->title, c.chatTitle());
    // The capture covers both attempts, so this being the first toast shows that the refused one
    // gave none.
    QCOMPARE(toasts[0], (QVariantList{"queued 1", false}));
  }

  // A second menu while one shows yields nothing; the key is free again once the first closed.
  void oneMessageMenuAtATime() {
    chat::ChatController& c = f_->open();
    // Holds the menu open: the scripted menu waits until this object's name changes.
    auto gate = std::make_shared<QObject>();
    int shown = 0;
    std::optional<ChatMessageMenuAction> answer = ChatMessageMenuAction::copy;
    chat::ChatMessageActionUi menu = ui();
    // The callback refers to the test's locals, so answer and gate are read when it runs and can
    // be changed between two menus. It calls longPress before it waits, like a press on a menu
    // that is still open.
    menu.showMenu =
        [&](chat::ChatMessageMenuFlags,
            std::function<void()> longPress) -> core::Task<std::optional<ChatMessageMenuAction>> {
      ++shown;
      longPress();
      co_await core::awaitSignal(gate.get(), &QObject::objectNameChanged);
      co_return answer;
    };
    const im::MessageModel m = msg("61", "yorb text", kT0);
    ToastCapture toasts;
    // The task is kept rather than finished: it waits at the gate, with the menu key taken, while
    // the second menu is asked for.
    core::Task<void> first =
        ChatActionHandler::showMessageMenu(menu, {true, true, true, false}, c, m);
    QVERIFY(finish(ChatActionHandler::showMessageMenu(menu, {true, true, true, false}, c, m)));
    QCOMPARE(shown, 1);
    QVERIFY(chat::isRunningForKey(QStringLiteral("chat_message_menu")));
    // The long press copied the id without closing the menu.
    QCOMPARE(clipboard_, QStringList{"61"});
    // This key is not in the table, so the expected text goes through tr() as well.
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"chat_message_id_copied"), false}));
    gate->setObjectName(QStringLiteral("closed"));
    QVERIFY(finish(first));
    QCOMPARE(clipboard_, (QStringList{"61", "yorb text"}));
    QCOMPARE(toasts[1], (QVariantList{"copied", false}));
    QVERIFY(!chat::isRunningForKey(QStringLiteral("chat_message_menu")));

    // Select multiple starts the selection with that message; reply makes it the reply target.
    answer = ChatMessageMenuAction::selectMultiple;
    // A new gate is needed because setObjectName only signals a real change, and the old object is
    // already named "closed".
    gate = std::make_shared<QObject>();
    core::Task<void> select =
        ChatActionHandler::showMessageMenu(menu, {true, true, true, false}, c, m);
    gate->setObjectName(QStringLiteral("closed"));
    QVERIFY(finish(select));
    QVERIFY(c.selectionMode());
    QVERIFY(c.isSelected(im::messageIdentityKey(m)));
  }

  // Cancelled: no request and no offer. Refused: the failure toast, and the offer still follows
  // for the user's own text.
  void revokeConfirmationAndRefusal() {
    chat::ChatController& c = f_->open();
    im::MessageModel own = msg("71", "my words", kT0);
    own.senderId = f_->h.im->auth().currentUserId().value_or(QString());
    f_->add(own);
    QStringList asked;
    bool confirm = false;
    chat::ChatMessageActionUi ask = ui();
    // Writes down title, message and button in one string, with "|!" at the end for a destructive
    // question, and answers with the current value of confirm.
    ask.confirm = [&](QString message, QString title, QString button,
                      bool destructive) -> core::Task<bool> {
      asked << title + u'|' + message + u'|' + button +
                   QString::fromLatin1(destructive ? "|!" : "|");
      co_return confirm;
    };
    ToastCapture toasts;
    QVERIFY(finish(ChatActionHandler::confirmRevoke(ask, c, own)));
    QCOMPARE(asked,
             QStringList{"chat_revoke_confirm_title|chat_revoke_confirm_content|chat_revoke|!"});
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(c.revokedText(), QString());

    // No session service to reach: refused like a failed request.
    confirm = true;
    QVERIFY(finish(ChatActionHandler::confirmRevoke(ask, c, own)));
    QCOMPARE(toasts[0], (QVariantList{"revoke failed", true}));
    QCOMPARE(c.revokedText(), QStringLiteral("my words"));
    // A refused revoke leaves the message in the open chat.
    QCOMPARE(f_->h.im->openMessages().size(), 1);
  }
};

YORB_TEST(ChatMessageActionsTest)
#include "ChatMessageActionsTest.moc"
