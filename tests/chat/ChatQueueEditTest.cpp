// Editing a queued agent event in the composer: the hold with the reason "editing" and its
// renewal every 120 s, the event's text in the composer and the user's draft put aside, the
// submit as "queue_edit" with the draft back afterwards, a failed start or submit, and the release
// of the hold as the first step of closing the chat, before the draft is saved (fake clock).
#include "ChatTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatDraftRegistry.h"
#include "chat/composer/QueueEditHint.h"
#include "core/i18n/Translations.h"
#include "records/agentrun/AgentQueueEvent.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::agentrun::AgentQueueEvent;

namespace {

const QString kDraft = QStringLiteral("chat_draft_1001_s1");

AgentQueueEvent queuedEvent(const QString& id, const QString& content) {
  AgentQueueEvent e;
  e.eventId = id;
  e.sessionId = QStringLiteral("s1");
  e.state = QStringLiteral("queued");
  e.queuePosition = 1;
  e.contentPreview = QStringLiteral("preview");
  e.content = content;
  return e;
}

} // namespace

class ChatQueueEditTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  yorb::chat::ChatController& c() { return *f_->c; }
  std::vector<Json> sent(const std::string& cmd) {
    std::vector<Json> out;
    for (const Json& f : f_->h.record().sent(cmd))
      out.push_back(f["payload"]);
    return out;
  }
  void deliver(const std::string& cmd, const Json& payload) {
    f_->h.channel().deliver(Json{{"cmd", cmd}, {"seq", 1}, {"payload", payload}});
    QVERIFY(f_->h.settleMainLane());
  }
  void answerHold(bool ok, const std::string& id = "e1") {
    deliver("event_hold_result",
            Json{{"session_id", "s1"}, {"event_id", id}, {"ok", ok}, {"held", ok}});
  }
  // Starts editing `id` while the composer holds `draft`; the hold is answered with ok.
  void startEditing(const QString& draft, const QString& id = QStringLiteral("e1"),
                    const QString& content = QStringLiteral("queued text")) {
    f_->type(draft);
    auto started = c().startQueueEdit(queuedEvent(id, content));
    answerHold(true, id.toStdString());
    QVERIFY(started.isFinished());
    QVERIFY(*started.result());
  }
  void expectComposer(const QString& text) {
    QCOMPARE(c().composerText().text(), text);
    QCOMPARE(c().composerText().value().selectionBase, int(text.size()));
    QCOMPARE(c().composerText().value().selectionExtent, int(text.size()));
  }

private Q_SLOTS:
  void init() {
    yorb::i18n::setTranslationTable(
        {{QStringLiteral("chat_queue_edit_unsupported"), QStringLiteral("unsupported")},
         {QStringLiteral("chat_queue_edit_failed_started"), QStringLiteral("started")},
         {QStringLiteral("chat_queue_edit_failed_gone"), QStringLiteral("gone")},
         {QStringLiteral("chat_editing_queue_task_hint"), QStringLiteral("Editing a task")}});
    yorb::chat::ChatDraftRegistry::instance().replaceAll({});
    f_ = std::make_unique<ChatFixture>();
    QVERIFY(f_->h.connectAndAuthenticate());
    // The clock runs for minutes here: no heartbeat may end the connection meanwhile.
    f_->h.connection().lastPongAtMs = 0;
    f_->open();
  }
  void cleanup() {
    f_.reset();
    yorb::i18n::setTranslationTable({});
  }

  void anEditSendsTheNewTextAndGivesTheDraftBack() {
    startEditing(QStringLiteral("my draft"));
    QVERIFY(c().isEditingQueuedEvent());
    QCOMPARE(c().editingQueueEventId(), QStringLiteral("e1"));
    QCOMPARE(
        sent("event_hold").back(),
        (Json{{"session_id", "s1"}, {"event_id", "e1"}, {"hold", true}, {"reason", "editing"}}));
    expectComposer(QStringLiteral("queued text"));
    const auto hint = yorb::chat::queueEditHint(c().editingQueueEventId());
    QVERIFY(hint.visible);
    QCOMPARE(hint.text, QStringLiteral("Editing a task"));

    // The same event again: nothing more is asked.
    auto again = c().startQueueEdit(queuedEvent(QStringLiteral("e1"), QStringLiteral("x")));
    QVERIFY(again.isFinished() && *again.result());
    QCOMPARE(sent("event_hold").size(), size_t(1));

    // Blanks send nothing and the edit goes on.
    f_->type(QStringLiteral("   "));
    auto blank = c().submitQueueEdit();
    QVERIFY(blank.isFinished());
    QVERIFY(sent("queue_edit").empty());
    QVERIFY(c().isEditingQueuedEvent());

    f_->type(QStringLiteral(" new text "));
    auto submitted = c().submitQueueEdit();
    QCOMPARE(sent("queue_edit").back(),
             (Json{{"session_id", "s1"}, {"event_id", "e1"}, {"content", "new text"}}));
    deliver("queue_edit_result", Json{{"session_id", "s1"}, {"event_id", "e1"}, {"ok", true}});
    QVERIFY(submitted.isFinished());
    QVERIFY(!c().isEditingQueuedEvent());
    expectComposer(QStringLiteral("my draft"));
    QVERIFY(!yorb::chat::queueEditHint(c().editingQueueEventId()).visible);
    // The hold stays for the service to end; no release is sent.
    QCOMPARE(sent("event_hold").size(), size_t(1));
  }

  void aFailedSubmitKeepsTheEditedText() {
    startEditing(QStringLiteral("draft"));
    f_->type(QStringLiteral("edited"));
    ToastCapture toasts;
    auto submitted = c().submitQueuedEdit(c().composerText().text());
    deliver("queue_edit_result",
            Json{{"session_id", "s1"}, {"event_id", "e1"}, {"ok", false}, {"error", "started"}});
    QVERIFY(submitted.isFinished());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("gone"), true}));
    QVERIFY(!c().isEditingQueuedEvent());
    QCOMPARE(c().composerText().text(), QStringLiteral("edited"));
  }

  void aStartThatFailsChangesNothing_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("toast");
    QTest::newRow("no answer in 5 s") << false << "unsupported";
    QTest::newRow("refused") << true << "started";
  }
  void aStartThatFailsChangesNothing() {
    QFETCH(bool, answered);
    QFETCH(QString, toast);
    f_->type(QStringLiteral("draft"));
    ToastCapture toasts;
    auto started = c().startQueueEdit(queuedEvent(QStringLiteral("e1"), QStringLiteral("queued")));
    if (answered)
      answerHold(false);
    else
      f_->h.clock->advance(5000);
    QVERIFY(started.isFinished());
    QVERIFY(!*started.result());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{toast, true}));
    QVERIFY(!c().isEditingQueuedEvent());
    QCOMPARE(c().composerText().text(), QStringLiteral("draft"));
    // The failed hold asked for the queue again.
    QCOMPARE(sent("queue_snapshot_query").back(), (Json{{"session_id", "s1"}}));
  }

  void theHoldIsRenewedEvery120s() {
    startEditing(QStringLiteral("draft"));
    f_->h.clock->advance(119999);
    QCOMPARE(sent("event_hold").size(), size_t(1));
    f_->h.clock->advance(1);
    QCOMPARE(sent("event_hold").size(), size_t(2));
    QCOMPARE(sent("event_hold").back()["reason"], Json("editing"));
    answerHold(true);
    f_->h.clock->advance(120000);
    QCOMPARE(sent("event_hold").size(), size_t(3));
    answerHold(true);
    // Once the edit ends the renewal stops.
    c().releaseEditingQueueHold();
    const size_t afterRelease = sent("event_hold").size();
    f_->h.clock->advance(240000);
    QCOMPARE(sent("event_hold").size(), afterRelease);
  }

  void switchingEventsKeepsTheUsersDraft() {
    startEditing(QStringLiteral("mine"));
    startEditing(c().composerText().text(), QStringLiteral("e2"), QStringLiteral("second"));
    // The first event's hold was released on the way.
    const auto holds = sent("event_hold");
    QCOMPARE(
        holds.at(holds.size() - 1),
        (Json{{"session_id", "s1"}, {"event_id", "e1"}, {"hold", false}, {"reason", "editing"}}));
    expectComposer(QStringLiteral("second"));
    c().releaseEditingQueueHold();
    expectComposer(QStringLiteral("mine"));
  }

  void closingReleasesTheHoldBeforeTheDraftIsSaved() {
    startEditing(QStringLiteral("my draft"));
    f_->type(QStringLiteral("half edited"));
    c().onClose();
    QCOMPARE(
        sent("event_hold").back(),
        (Json{{"session_id", "s1"}, {"event_id", "e1"}, {"hold", false}, {"reason", "editing"}}));
    QCOMPARE(f_->stored(kDraft), QString("my draft"));
  }
};

YORB_TEST(ChatQueueEditTest)
#include "ChatQueueEditTest.moc"
