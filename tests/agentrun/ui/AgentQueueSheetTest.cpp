// The agent queue sheet over a window, on a chat service whose socket the test drives: the rows
// follow the queue store, the row buttons and clear all send their commands, a row held for
// 500 ms (fake clock) and dragged with the mouse into a gap sends the new order, and dropped onto
// another row asks, edits the target and cancels the dragged one only when the edit succeeds.
// Pressed and moved through the window as a pointer does; grabbed light and dark, wide and narrow.
#include "FakeTimerSource.h"
#include "ImTestSupport.h"
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "agentrun/ui/AgentQueueSheet.h"
#include "core/i18n/Translations.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using agentrun::AgentQueueEvent;
using agentrun::AgentQueueSheet;
using agentrun::QueueRow;

namespace {

// The payloads delivered below name the same session as "s"; the two must agree for their events
// to show in the sheet.
const QString kSession = QStringLiteral("s");

// The content also serves as its own preview. An event can be held with an empty reason, which the
// merge test needs: such a target is held again as "manual".
Json queuedItem(const std::string& id, int position, const std::string& content, bool held = false,
                const std::string& reason = {}) {
  return Json{{"event_id", id},       {"position", position},
              {"content", content},   {"content_preview", content},
              {"held", held},         {"held_reason", reason},
              {"actions", {"cancel"}}};
}

// Returns null while there is no overlay or no visible button with this text, so a test can poll
// it until the dialog has opened or gone.
QPushButton* dialogButton(const QString& text) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    for (QPushButton* button : entry->findChildren<QPushButton*>())
      if (button->text() == text && button->isVisible()) return button;
  return nullptr;
}

// The visible labels are joined into one text, so a test can look for words without knowing which
// label carries them.
QString dialogText() {
  core::OverlayHost* overlay = core::OverlayHost::root();
  QStringList texts;
  if (overlay)
    for (QWidget* entry : overlay->entries())
      for (QLabel* label : entry->findChildren<QLabel*>())
        if (label->isVisible()) texts << label->text();
  return texts.join(u'\n');
}

} // namespace

// A test plays the service's side: deliver() hands the sheet's chat service a frame, and sent()
// reads back the commands that went out. Presses go to the window, with points worked out from the
// rows and gaps as they are laid out at that moment. The long press runs on timers_, which a test
// advances by hand, while dialogs and closing are waited for in real time.
class AgentQueueSheetTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;
  std::unique_ptr<QWidget> window_;
  FakeTimerSource timers_;
  // The sheet can be destroyed while a test still looks at it; the QPointer then reads as null
  // instead of dangling.
  QPointer<AgentQueueSheet> sheet_;
  QList<QString> editsAsked_;
  // The answer open()'s starter gives when an edit is asked for. It is read at the time of the
  // click, so it can be set before or after open().
  bool editStarts_ = true;

  void deliver(const std::string& cmd, const Json& payload) {
    h_->channel().deliver(Json{{"cmd", cmd}, {"seq", 1}, {"payload", payload}});
    // The frame is worked off before deliver() returns, so a test can check the rows on its next
    // line.
    QVERIFY(h_->settleMainLane());
  }
  // Only the payloads are returned, without the envelope. The tests take back() as the latest
  // command.
  std::vector<Json> sent(const std::string& cmd) {
    std::vector<Json> out;
    for (const Json& f : h_->record().sent(cmd))
      out.push_back(f["payload"]);
    return out;
  }
  // Three waiting events (b held without a reason) and the running one.
  void seedFour() {
    // The sheet shows the highest place on top, so from top to bottom these rows are c, b, a, run.
    // Gap 0 lies above c, gap 1 between c and b, gap 2 between b and a. The drag tests count on
    // these indexes.
    deliver("queue_snapshot",
            Json{{"session_id", "s"},
                 {"running", {"run"}},
                 {"running_items", {{{"event_id", "run"}, {"title", "Summarise the notes"}}}},
                 {"queued",
                  {queuedItem("a", 1, "Draft a welcome message"),
                   queuedItem("b", 2, "Suggest three titles for the post", true),
                   queuedItem("c", 3, "Proofread the FAQ page")}}});
  }
  void open(QSize size = {600, 800}) {
    window_ = overlayHostWindow(size);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // The lambda is no coroutine itself: it notes the event, reads editStarts_ and returns the
    // task of startResult(). That coroutine holds just a copied bool, so it does not depend on the
    // lambda and its captured pointer staying alive.
    agentrun::QueueEditStarter starter = [this](AgentQueueEvent event) -> core::Task<bool> {
      editsAsked_ << event.eventId;
      return startResult(editStarts_);
    };
    sheet_ = agentrun::showAgentQueueSheet(window_.get(), starter, *h_->im, kSession, &timers_);
    QVERIFY(sheet_);
    // The tests click and measure points right after open(), so it returns only once a pointer
    // gets through to the sheet.
    QTRY_VERIFY(pointerReaches(sheet_->clearButton()));
  }
  static core::Task<bool> startResult(bool ok) { co_return ok; }

  QStringList rowTexts() const {
    QStringList out;
    for (const QueueRow* row : sheet_->rows())
      out << row->firstLine() + QStringLiteral(" | ") + row->secondLine();
    return out;
  }
  // Mouse events are sent to the window, so a point inside a widget has to be turned into window
  // coordinates first.
  QPoint inWindow(QWidget* w, QPointF local) const {
    return w->mapTo(window_.get(), local.toPoint());
  }
  // Holds row `id` down for the long press, then moves to `to` (in the window).
  void pickUp(const QString& id) {
    QueueRow* row = sheet_->rowFor(id);
    QVERIFY(row);
    const QPoint at = inWindow(row, QPointF(row->width() / 3.0, row->height() / 2.0));
    // The press goes to the window's handle and not to the row, so Qt itself finds the widget
    // under the point. Something lying over the row would take the press, as it would for a user.
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, at);
    timers_.advance(AgentQueueSheet::kLongPressMs);
    // Without this check a drag that never began would show up only later, as a confusing failure
    // about gaps or targets.
    QCOMPARE(sheet_->draggedEventId(), id);
  }
  void moveTo(QPoint to) {
    QTest::mouseMove(window_->windowHandle(), to);
    // The move has to be handled before the test reads which gap or row is under the pointer.
    QCoreApplication::processEvents();
  }
  void drop(QPoint at) { QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, at); }
  // Gaps are counted from the top, 0 being above the first row. The centre is measured on each
  // call, as the layout may have changed since the last one.
  QPoint gapCentre(int index) {
    QWidget* gap = sheet_->gaps().at(index);
    return inWindow(gap, QPointF(gap->width() / 2.0, gap->height() / 2.0));
  }
  // The fraction runs down the row from 0 at its top edge to 1 at its bottom. For example, 0.1
  // falls in the part that counts as a gap and 0.5 in the middle half that makes the row a merge
  // target.
  QPoint rowPoint(const QString& id, qreal fraction) {
    QueueRow* row = sheet_->rowFor(id);
    return inWindow(row, QPointF(row->width() / 3.0, row->height() * fraction));
  }

private Q_SLOTS:
  void init() {
    // Qt Test runs the slots on one object in one application, so the look, the noted edits and
    // the starter's answer are put back before each test.
    applyScreenLook({});
    h_ = std::make_unique<ImHarness>();
    QVERIFY(h_->connectAndAuthenticate());
    editsAsked_.clear();
    editStarts_ = true;
  }
  void cleanup() {
    // The window goes first: its sheet was given a reference to the harness's chat service, which
    // must outlive it.
    window_.reset();
    h_.reset();
  }

  void anEmptyQueueShowsItsTextAndNoHint() {
    open();
    QCOMPARE(sheet_->titleLabel()->text(), i18n::tr(u"chat_queue_title") + QStringLiteral(" (0)"));
    QVERIFY(!sheet_->clearButton()->isEnabled());
    QVERIFY(sheet_->emptyLabel()->isVisible());
    QVERIFY(!sheet_->hintLabel()->isVisible());
    QVERIFY(sheet_->rows().isEmpty());
    // The texts keep their colours when the application's style sheet is applied again (a change
    // of look), which puts back the palettes the labels had when last polished.
    const theme::Theme& t = core::themeOf(sheet_.data());
    // The style sheet belongs to the whole application. It is kept here and put back at the end,
    // so that the red label rule does not reach later tests.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(sheet + QStringLiteral("\nQLabel { color: #FF0000; }"));
    QCOMPARE(sheet_->titleLabel()->palette().color(QPalette::WindowText), t.colors.onSurface);
    QCOMPARE(sheet_->emptyLabel()->palette().color(QPalette::WindowText),
             t.colors.onSurfaceVariant);
    qApp->setStyleSheet(sheet);
  }

  void theRowsFollowTheStoreNewestPlaceFirst() {
    open();
    seedFour();
    // b is held without a reason and gets the general held badge after its place. The running
    // event has "-" where the others have a number.
    QCOMPARE(rowTexts(), (QStringList{"Proofread the FAQ page | queued  #3",
                                      "Suggest three titles for the post | queued  #2  " +
                                          i18n::tr(u"chat_queue_held_badge"),
                                      "Draft a welcome message | queued  #1",
                                      "Summarise the notes | running  -"}));
    QVERIFY(sheet_->hintLabel()->isVisible());
    // The count includes the running event: three waiting and one running.
    QCOMPARE(sheet_->titleLabel()->text(), i18n::tr(u"chat_queue_title") + QStringLiteral(" (4)"));
    QueueRow* running = sheet_->rowFor(QStringLiteral("run"));
    QVERIFY(!running->holdButton()->isEnabled());
    QVERIFY(!running->editButton()->isEnabled());
    QVERIFY(running->deleteButton()->isEnabled());
    QCOMPARE(running->objectName(), QStringLiteral("queue_row_run"));

    // A new state arrives while the sheet is open: the row keeps its widget and shows it.
    QueueRow* c = sheet_->rowFor(QStringLiteral("c"));
    deliver("event_state", Json{{"event_id", "c"},
                                {"session_id", "s"},
                                {"state", "queued"},
                                {"queue_position", 3},
                                {"content_preview", "Proofread the FAQ page"},
                                {"held", true},
                                {"held_reason", "editing"},
                                {"actions", {"cancel"}}});
    QCOMPARE(sheet_->rowFor(QStringLiteral("c")), c);
    // The reason "editing" selects a badge of its own in place of the general one.
    QVERIFY(c->secondLine().endsWith(i18n::tr(u"chat_queue_editing_badge")));
  }

  void theRowButtonsAndClearAllSendTheirCommands() {
    open();
    seedFour();
    QueueRow* b = sheet_->rowFor(QStringLiteral("b"));
    QVERIFY(clickAsUser(b->holdButton()));
    QCOMPARE(sent("event_hold").back()["hold"], false); // b was held: resume
    // The click only sends the command. The renumbering checked below follows the service's
    // answer.
    QVERIFY(clickAsUser(sheet_->rowFor(QStringLiteral("a"))->deleteButton()));
    QCOMPARE(sent("event_cancel").back()["event_id"], "a");
    // Once the service confirms, the rest is renumbered; the running turn gets no place and stays
    // neither holdable nor editable.
    deliver("event_cancel_result", Json{{"session_id", "s"}, {"event_id", "a"}, {"ok", true}});
    QCOMPARE(rowTexts().last(), QStringLiteral("Summarise the notes | running  -"));
    QVERIFY(!sheet_->rowFor(QStringLiteral("run"))->holdButton()->isEnabled());
    QVERIFY(!sheet_->rowFor(QStringLiteral("run"))->editButton()->isEnabled());
    QVERIFY(clickAsUser(sheet_->clearButton()));
    QCOMPARE(sent("queue_clear").size(), std::size_t(1));
  }

  void editClosesTheSheetOnlyWhenTheEditStarts_data() {
    QTest::addColumn<bool>("starts");
    QTest::newRow("started: closes") << true;
    QTest::newRow("refused: stays") << false;
  }
  void editClosesTheSheetOnlyWhenTheEditStarts() {
    QFETCH(bool, starts);
    editStarts_ = starts;
    open();
    seedFour();
    QVERIFY(clickAsUser(sheet_->rowFor(QStringLiteral("a"))->editButton()));
    // The starter is asked once, for the clicked event, whether or not it then agrees.
    QCOMPARE(editsAsked_, QList<QString>{QStringLiteral("a")});
    // Closing may take a while and may destroy the sheet, so the first case waits and accepts a
    // null pointer as closed.
    if (starts)
      QTRY_VERIFY(!sheet_ || !sheet_->isVisible());
    else
      QVERIFY(sheet_ && sheet_->isVisible());
  }

  void aShortPressDoesNotDrag() {
    open();
    seedFour();
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, rowPoint("a", 0.5));
    // One millisecond short of the long press, so no drag may have begun.
    timers_.advance(AgentQueueSheet::kLongPressMs - 1);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, rowPoint("a", 0.5));
    // This takes the clock past the mark: 499 + 10 = 509 ms with a long press of 500. A timer that
    // the release had not stopped would start the drag now.
    timers_.advance(10);
    QVERIFY(sheet_->draggedEventId().isEmpty());
    QVERIFY(!sheet_->dragFeedback());
  }

  void draggingTheFirstIntoTheTopGapSendsTheNewOrder() {
    open();
    seedFour();
    pickUp(QStringLiteral("a"));
    QVERIFY(sheet_->dragFeedback());
    QCOMPARE(sheet_->dragFeedback()->objectName(), QStringLiteral("queue_drag_feedback_a"));
    // Right above itself a drop would change nothing: no gap lights up.
    moveTo(gapCentre(2));
    QCOMPARE(sheet_->hoverGapIndex(), -1);
    // The topmost gap puts a above c, which is a real change of order, so this gap lights up.
    moveTo(gapCentre(0));
    QCOMPARE(sheet_->hoverGapIndex(), 0);
    QVERIFY(sheet_->gaps().at(0)->isLit());
    drop(gapCentre(0));
    QCOMPARE(sent("queue_reorder").size(), std::size_t(1));
    // The ids go out in queue order, the next to run first, which is the sheet read from bottom to
    // top. With a dropped on top the sheet shows a, c, b, so the command says b, c, a. The running
    // event has no place and is left out.
    QCOMPARE(sent("queue_reorder").back()["ordered_event_ids"], Json({"b", "c", "a"}));
    QCOMPARE(sheet_->hoverGapIndex(), -1);
    QVERIFY(!sheet_->dragFeedback() || !sheet_->dragFeedback()->isVisible());
    // The local order shows at once: the dragged event on top as #3.
    QCOMPARE(sheet_->rows().first()->event().eventId, QStringLiteral("a"));
    QCOMPARE(sheet_->rows().first()->secondLine(), QStringLiteral("queued  #3"));
  }

  void droppingRightBelowItselfSendsNothing() {
    open();
    seedFour();
    pickUp(QStringLiteral("c"));
    moveTo(gapCentre(1));
    // c is the top row and gap 1 lies right under it, so a drop there leaves the order as it is.
    QCOMPARE(sheet_->hoverGapIndex(), -1);
    drop(gapCentre(1));
    QVERIFY(sent("queue_reorder").empty());
  }

  void droppingOntoARowAsksThenMerges_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("editOk");
    QTest::newRow("confirmed, edited") << true << true;
    QTest::newRow("confirmed, edit refused") << true << false;
    // The second value plays no part here, because the test returns before an edit result is
    // delivered.
    QTest::newRow("cancelled") << false << false;
  }
  void droppingOntoARowAsksThenMerges() {
    QFETCH(bool, confirm);
    QFETCH(bool, editOk);
    ToastCapture toasts;
    open();
    seedFour();
    pickUp(QStringLiteral("a"));
    // The top quarter of b is a gap; its middle half makes b the merge target.
    moveTo(rowPoint("b", 0.1));
    QCOMPARE(sheet_->mergeTargetEventId(), QString());
    moveTo(rowPoint("b", 0.5));
    QCOMPARE(sheet_->mergeTargetEventId(), QStringLiteral("b"));
    QCOMPARE(sheet_->hoverGapIndex(), -1);
    QVERIFY(sheet_->rowFor(QStringLiteral("b"))->isMergeTarget());
    drop(rowPoint("b", 0.5));
    QPushButton* merge = nullptr;
    // The dialog may open some time after the drop, so the button is looked up again until it is
    // found. The inner parentheses mark the assignment as intended; the button is clicked further
    // down.
    QTRY_VERIFY((merge = dialogButton(i18n::tr(u"chat_queue_merge"))));
    // Both names cut to 20 characters.
    QVERIFY(dialogText().contains(QStringLiteral("Suggest three titles...")));
    QVERIFY(dialogText().contains(QStringLiteral("Draft a welcome mess...")));
    QVERIFY(sent("queue_reorder").empty());
    // Counted before the answer to the dialog, so that only a hold sent by the merge itself makes
    // a difference below.
    const std::size_t holdsBefore = sent("event_hold").size();
    if (!confirm) {
      QVERIFY(clickAsUser(dialogButton(i18n::tr(u"common_cancel"))));
      QTRY_VERIFY(!dialogButton(i18n::tr(u"chat_queue_merge")));
      QVERIFY(sent("queue_edit").empty());
      return;
    }
    QVERIFY(clickAsUser(merge));
    QTRY_COMPARE(sent("queue_edit").size(), std::size_t(1));
    QCOMPARE(sent("queue_edit").back()["event_id"], "b");
    // The dragged event's text comes first and the target's follows on a new line.
    QCOMPARE(sent("queue_edit").back()["content"],
             "Draft a welcome message\nSuggest three titles for the post");
    deliver("queue_edit_result", Json{{"session_id", "s"}, {"event_id", "b"}, {"ok", editOk}});
    if (editOk) {
      // The dragged event is cancelled only after the service has accepted the edit. Cancelled
      // earlier, its text would be lost if the edit were refused.
      QTRY_COMPARE(sent("event_cancel").size(), std::size_t(1));
      QCOMPARE(sent("event_cancel").back()["event_id"], "a");
      // b was held without a reason: held again as "manual".
      QCOMPARE(sent("event_hold").size(), holdsBefore + 1);
      QCOMPARE(sent("event_hold").back()["reason"], "manual");
      QCOMPARE(sent("event_hold").back()["hold"], true);
      QCOMPARE(toasts.size(), 0);
    } else {
      // A refusal leaves both events in the queue: the user is told once, and neither a cancel nor
      // a new hold goes out.
      QTRY_COMPARE(toasts.size(), 1);
      QCOMPARE(toasts[0][0].toString(), i18n::tr(u"chat_queue_merge_failed"));
      QVERIFY(sent("event_cancel").empty());
      QCOMPARE(sent("event_hold").size(), holdsBefore);
    }
  }

  void screens() {
    for (const ScreenLook& look : allScreenLooks()) {
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        // The look is set before the window of this pass is built, so the sheet is made with it
        // from the start.
        applyScreenLook(look);
        // The name is joined with the look, and the grab takes the size of this pass. An empty
        // result fails the check, so a missing picture does not go unnoticed.
        const auto grab = [&](const QString& name) {
          QVERIFY(!grabScreen(window_.get(), QStringLiteral("agentrun"),
                              screenName(QStringLiteral("agent_queue_sheet_") + name, look), size,
                              look.dark)
                       .isEmpty());
        };
        // Each pass needs a service without events, since its first picture shows the empty queue.
        h_ = std::make_unique<ImHarness>();
        QVERIFY(h_->connectAndAuthenticate());
        open(size);
        grab(QStringLiteral("empty"));
        deliver(
            "queue_snapshot",
            Json{{"session_id", "s"}, {"queued", {queuedItem("a", 1, "Draft a welcome message")}}});
        grab(QStringLiteral("one"));
        // This snapshot takes the place of the one before. Its four waiting events and the running
        // one make the five rows, with one long text and both held reasons among them.
        deliver("queue_snapshot",
                Json{{"session_id", "s"},
                     {"running", {"run"}},
                     {"running_items", {{{"event_id", "run"}, {"title", "Summarise the notes"}}}},
                     {"queued",
                      {queuedItem(
                           "a", 1,
                           "Draft a welcome message for the new team members who join on Monday"),
                       queuedItem("b", 2, "Suggest three titles for the post", true, "manual"),
                       queuedItem("c", 3, "Proofread the FAQ page", true, "editing"),
                       queuedItem("d", 4, "Translate the release notes")}}});
        grab(QStringLiteral("five"));
        pickUp(QStringLiteral("a"));
        moveTo(gapCentre(0));
        grab(QStringLiteral("drag_gap"));
        moveTo(rowPoint("b", 0.5));
        grab(QStringLiteral("drag_merge"));
        // The button has been down since pickUp(). Letting go ends the drag before the window is
        // destroyed, and the next pass starts with a fresh press.
        drop(gapCentre(0));
        // As in cleanup(), the window has to go before the harness, which the next pass replaces.
        window_.reset();
      }
    }
    // The look applies to the whole application, so the default is put back for whatever runs
    // next.
    applyScreenLook({});
  }
};

YORB_TEST(AgentQueueSheetTest)
#include "AgentQueueSheetTest.moc"
