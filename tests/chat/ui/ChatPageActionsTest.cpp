// What the user does on the chat page besides reading: the message action sheet's entries, the
// selection of messages by tap, the header's menu (one at a time), delegation toggle and agent
// queue entry, and the rich bodies that live only near the visible rows, measured once per
// content and width. The sheet and the selection are grabbed into the gallery.
#include "ChatPageTestBase.h"

using namespace yorb;
using namespace yorb::test;
using namespace yorb::test::chat_page;

// Fills the fixture's controller with messages or members, builds a page on it and acts with
// clicks and keys, then checks the widgets against the controller's state. The chat has to be
// opened before the page, because the page is built on f_->c. Tests with sheets, focus or back
// steps mostly use a page window, while the others use a bare page. Service data is fed in through
// the harness and settled before the widgets that depend on it are read. List rows count from 0
// while the message ids made by openWith() count from 1, so row 1 holds message 2.
class ChatPageActionsTest : public ChatPageTestBase {
  Q_OBJECT

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() {
    f_.reset();
    i18n::setTranslationTable({});
  }

  // Each letter stands for a flag set in the test body. The full row shows that forwarding brings
  // two entries, so four flags give five actions, and cancel closes the list in each row.
  void actionSheetEntries_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("copy only") << "C" << QStringList{"chat_copy", "common_cancel"};
    QTest::newRow("everything") << "FMCRV"
                                << QStringList{"chat_forward", "chat_forward_select_multiple",
                                               "chat_copy",    "chat_reply",
                                               "chat_revoke",  "common_cancel"};
    QTest::newRow("reply and revoke")
        << "RV" << QStringList{"chat_reply", "chat_revoke", "common_cancel"};
  }
  // The sheet is neither shown nor given a window: its entries can be read and clicked as they
  // are.
  void actionSheetEntries() {
    QFETCH(QString, flags);
    QFETCH(QStringList, labels);
    chat::ChatMessageMenuFlags f;
    f.canForward = flags.contains(u'F');
    f.canCopy = flags.contains(u'C');
    f.canReply = flags.contains(u'R');
    f.canRevoke = flags.contains(u'V');
    chat::ChatMessageActionSheet sheet(f, {});
    QStringList seen;
    for (QWidget* entry : sheet.entries())
      seen << qobject_cast<QAbstractButton*>(entry)->text();
    QCOMPARE(seen, labels);
    QList<std::optional<chat::ChatMessageMenuAction>> chosen;
    connect(&sheet, &chat::ChatMessageActionSheet::chosen, this,
            [&](std::optional<chat::ChatMessageMenuAction> a) { chosen << a; });
    // The first entry is an action and the last is cancel, which reports an empty choice. Both
    // clicks go to the same sheet, so choosing must not destroy it.
    qobject_cast<QAbstractButton*>(sheet.entries().first())->click();
    qobject_cast<QAbstractButton*>(sheet.entries().last())->click();
    QCOMPARE(chosen.size(), 2);
    QVERIFY(chosen[0].has_value());
    QVERIFY(!chosen[1].has_value());
  }

  // Holds the button down until the long press is reported, then lets go. The release must not
  // count as a click as well, or the sheet would also report a choice and chosen would be 1.
  void forwardLongPressLeavesTheSheetOpen() {
    chat::ChatMessageMenuFlags f;
    f.canForward = true;
    int longPresses = 0;
    chat::ChatMessageActionSheet sheet(f, [&] { ++longPresses; });
    int chosen = 0;
    connect(&sheet, &chat::ChatMessageActionSheet::chosen, this, [&] { ++chosen; });
    QWidget* forward = sheet.entries().first();
    QTest::mousePress(forward, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(longPresses, 1, 2000);
    QTest::mouseRelease(forward, Qt::LeftButton);
    QCOMPARE(chosen, 0);
  }

  void tapsSelectMessagesInSelectionMode() {
    openWith(6);
    chat::ChatPage page(*f_->c);
    shown(page);
    chat::ChatMessageListView* list = page.messageList();
    chat::MessageBubbleBody* body = list->bodyAt(5);
    QVERIFY(body);
    QVERIFY(!body->testAttribute(Qt::WA_TransparentForMouseEvents));
    const auto& messages = f_->c->messageView().messages;
    // Entering the mode already selects the given message, so the count starts at 1. The taps on
    // row 5 then take it to 2 and back to 1.
    f_->c->enterSelectionMode(messages.at(4));
    QCOMPARE(f_->c->selectedCount(), 1);
    // The bodies let the taps through to the list, which toggles the message.
    QVERIFY(body->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QString key = im::messageIdentityKey(messages.at(5));
    // Worked out once and used for the later taps too, which relies on the list not moving when
    // the selection form comes and goes. The taps go to the viewport because the body lets them
    // through.
    const QPoint at = body->box()->mapTo(list->viewport(), body->box()->rect().center());
    QVERIFY(clickAsUser(list->viewport(), at));
    QCOMPARE(f_->c->selectedCount(), 2);
    QVERIFY(f_->c->isSelected(key));
    QVERIFY(page.appBar()->isSelectionForm());
    QVERIFY(clickAsUser(list->viewport(), at));
    QCOMPARE(f_->c->selectedCount(), 1);
    QVERIFY(!f_->c->isSelected(key));
    // A tap beside every bubble changes nothing.
    QVERIFY(clickAsUser(list->viewport(), QPoint(list->width() / 2, 2)));
    QCOMPARE(f_->c->selectedCount(), 1);
    // False means the page is not left: the first step back is spent on ending the selection.
    QVERIFY(!page.handleBack());
    QVERIFY(!f_->c->selectionMode());
    QVERIFY(!body->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Tapping the only selected message off ends the selection.
    f_->c->enterSelectionMode(messages.at(5));
    QVERIFY(clickAsUser(list->viewport(), at));
    QVERIFY(!f_->c->selectionMode());
    QVERIFY(!page.appBar()->isSelectionForm());
    QVERIFY(!body->testAttribute(Qt::WA_TransparentForMouseEvents));
  }

  // Escape with the mention list open closes the list and leaves the user in the chat with his
  // text; the next Escape leaves the page.
  void escapeClosesTheMentionListFirst() {
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    // The typed "@an" has to find Ann Lee, although it is in lower case and covers just the start
    // of the nickname.
    c.setMembers({nlohmann::json{{"member_id", "1001"}, {"member_type", 1}, {"nickname", "Me"}},
                  nlohmann::json{{"member_id", "7"}, {"member_type", 1}, {"nickname", "Ann Lee"}}});
    PageWindow window(c);
    window.router.toNamed(QStringLiteral("/chat")); // a page below to go back to
    shown(window);
    chat::ComposerTextField* field = window.page->composerArea()->textField();
    QTRY_VERIFY(pointerReaches(field));
    QVERIFY(clickAsUser(field));
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("hi @an"));
    QTRY_VERIFY(c.composerState().mentionsVisible());
    // The key goes to the window and not to the field, so it takes the way a real key takes. The
    // page depth of 2 afterwards shows that the page below was not reached.
    QTest::keyClick(window.root.windowHandle(), Qt::Key_Escape);
    QVERIFY(!c.composerState().mentionsVisible());
    QCOMPARE(window.router.depth(), 2);
    QCOMPARE(c.composerText().text(), QStringLiteral("hi @an"));
    QTest::keyClick(window.root.windowHandle(), Qt::Key_Escape);
    QCOMPARE(window.router.depth(), 1);
  }

  // The opener counts its calls and then waits on the gate, standing in for a menu that stays
  // open. The second click comes during that wait and must not start another opener; the third
  // comes after it and must.
  void menuButtonOpensOneMenuAtATime() {
    openWith(0);
    chat::ChatPage page(*f_->c);
    QObject gate;
    int opened = 0;
    page.appBar()->setChatMenuOpener([&]() -> core::Task<void> {
      ++opened;
      co_await core::awaitSignal(&gate, &QObject::objectNameChanged);
    });
    page.appBar()->menuButton()->click();
    page.appBar()->menuButton()->click();
    QCOMPARE(opened, 1);
    // Changing the object name fires the signal that the opener waits for. Handling the events
    // then lets the finished opener free the button for the next click.
    gate.setObjectName(QStringLiteral("closed"));
    QCoreApplication::processEvents();
    page.appBar()->menuButton()->click();
    QCOMPARE(opened, 2);
    // Uses a different name because the signal is not sent when the name stays the same. The
    // second opener thus ends before gate and page are destroyed.
    gate.setObjectName(QStringLiteral("closed again"));
    QCoreApplication::processEvents();
  }

  void delegationToggleFollowsTheDelegateEntry() {
    openWith(0);
    chat::ChatPage page(*f_->c);
    shown(page);
    core::IconButton* toggle = page.appBar()->delegationButton();
    // The panel's flag alone does not bring up the toggle: it stays hidden until the session has a
    // delegate entry.
    f_->c->setDelegationPanelOpen(true);
    QVERIFY(!toggle->isVisible());
    im::ImDelegateStates states;
    states.insert(QStringLiteral("s1"), im::ImDelegateEntry{QStringLiteral("a7")});
    f_->h.im->state().delegateStates = states;
    QVERIFY(toggle->isVisible());
    const QColor open = toggle->iconColor();
    toggle->click();
    QVERIFY(!f_->c->delegationPanelOpen());
    // With the panel closed the icon keeps 55 % of its opacity. An open alpha of 1.0 gives 55 on
    // both sides, and comparing rounded hundredths leaves room for the colour's limited precision.
    QCOMPARE(qRound(toggle->iconColor().alphaF() * 100), qRound(open.alphaF() * 55));
    // No listen entry without a call controller.
    QVERIFY(!page.appBar()->listenButton());
  }

  void queueEntryFollowsTheToolbarAndOpensTheSheet() {
    openWith(0);
    QVERIFY(f_->h.connectAndAuthenticate());
    PageWindow window(*f_->c);
    shown(window);
    auto* row = window.page->findChild<chat::AgentToolbarRow*>();
    QVERIFY(row && !row->isVisible());
    // The row stays hidden until a snapshot for this session arrives. rebuildNow() then applies it
    // at once, so the next checks need no waiting.
    f_->h.im->applyAgentToolbarSnapshot(Json{{"session_id", "s1"},
                                             {"agent_id", "a7"},
                                             {"toolbar_id", "t"},
                                             {"revision", 1},
                                             {"visible", true},
                                             {"items",
                                              {{{"item_id", "show_queue"},
                                                {"kind", "button"},
                                                {"action_id", "show_queue"},
                                                {"local_action", "show_queue"},
                                                {"badge_text", "Queue"},
                                                {"label", "Queue"}}}}});
    row->rebuildNow();
    QVERIFY(row->isVisible());
    auto* entry =
        qobject_cast<chat::ToolbarItemButton*>(row->itemView(QStringLiteral("show_queue")));
    QVERIFY(entry && entry->isVisible());
    // The queue's count stands in for the label; the badge is not shown.
    QCOMPARE(entry->labelText(), QStringLiteral("0"));
    QVERIFY(entry->secondaryText().isEmpty());
    QVERIFY(clickAsUser(entry));
    // Searches the overlay on each call and keeps no pointer, because the sheet is destroyed
    // during the test. A null result therefore serves below as the sign that it has closed.
    const auto sheet = [] {
      core::OverlayHost* overlay = core::OverlayHost::root();
      if (overlay)
        for (QWidget* e : overlay->entries())
          if (auto* found = e->findChild<agentrun::AgentQueueSheet*>()) return found;
      return static_cast<agentrun::AgentQueueSheet*>(nullptr);
    };
    QTRY_VERIFY(sheet() && sheet()->isVisible());

    // Edit on a queued row: once the hold is granted the sheet closes and the caret waits in the
    // composer with the event's text.
    f_->h.channel().deliver(Json{{"cmd", "queue_snapshot"},
                                 {"seq", 1},
                                 {"payload",
                                  {{"session_id", "s1"},
                                   {"queued",
                                    {{{"event_id", "q1"},
                                      {"position", 1},
                                      {"content", "Shorten the notes"},
                                      {"actions", {"cancel"}}}}}}}});
    // A delivered frame is handled on the main lane, so that has to settle before the sheet can be
    // expected to show the row.
    QVERIFY(f_->h.settleMainLane());
    QTRY_VERIFY(sheet()->rowFor(QStringLiteral("q1")));
    QWidget* edit = sheet()->rowFor(QStringLiteral("q1"))->editButton();
    QTRY_VERIFY(edit->isEnabled() && pointerReaches(edit));
    QVERIFY(clickAsUser(edit));
    // The answer may be delivered only after the request has gone out, otherwise there would be no
    // hold for it to confirm. Its seq 2 follows the snapshot's 1.
    QTRY_VERIFY(!f_->h.record().sent("event_hold").empty());
    f_->h.channel().deliver(Json{
        {"cmd", "event_hold_result"},
        {"seq", 2},
        {"payload", {{"session_id", "s1"}, {"event_id", "q1"}, {"ok", true}, {"held", true}}}});
    QVERIFY(f_->h.settleMainLane());
    QTRY_VERIFY(!sheet());
    auto* field = window.page->findChild<chat::ComposerTextField*>();
    QVERIFY(field);
    QCOMPARE(field->toPlainText(), QStringLiteral("Shorten the notes"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
  }

  // The toolbar's progress items show as rings in the row; a rate limit's tap opens the usage card.
  void rateLimitRingsOpenTheUsageCard() {
    openWith(0);
    PageWindow window(*f_->c);
    shown(window);
    auto* row = window.page->findChild<chat::AgentToolbarRow*>();
    QVERIFY(row && row->groups().isEmpty());
    // One hour ahead, in UTC. Of a five-hour window 4 of 5 hours have then passed, which is the 80
    // % checked below.
    const QString reset = QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate);
    f_->h.im->applyAgentToolbarSnapshot(Json{{"session_id", "s1"},
                                             {"agent_id", "a7"},
                                             {"toolbar_id", "t"},
                                             {"revision", 1},
                                             {"visible", true},
                                             {"items",
                                              {{{"item_id", "rate_limit_5h"},
                                                {"kind", "progress"},
                                                {"local_action", "get_rate_limits"},
                                                {"center_text", "5h"},
                                                {"percent", 42.56},
                                                {"progress_desc", "5-hour usage limit"},
                                                {"progress_detail", reset.toStdString()}},
                                               {{"item_id", "ctx"},
                                                {"kind", "progress"},
                                                {"local_action", "thread_compact"},
                                                {"center_text", "压缩"},
                                                {"percent", 30}},
                                               {{"item_id", "rate_limit_7d"},
                                                {"kind", "progress"},
                                                {"local_action", "get_rate_limits"},
                                                {"center_text", "7d"},
                                                {"percent", 12},
                                                {"disabled", true}}}}});
    // Builds the items now, because the rings are looked up by item id straight after.
    row->rebuildNow();
    const QList<chat::CountdownRing*> rings = {
        qobject_cast<chat::CountdownRing*>(row->itemView(QStringLiteral("rate_limit_5h"))),
        qobject_cast<chat::CountdownRing*>(row->itemView(QStringLiteral("rate_limit_7d")))};
    QVERIFY(rings[0] && rings[1]);
    auto* compact = qobject_cast<chat::CountdownRing*>(row->itemView(QStringLiteral("ctx")));
    QVERIFY(compact);
    // The compact item shows its percentage as the label and not its centre text, and its ring
    // fills the height of the row.
    QCOMPARE(compact->label(), QStringLiteral("30"));
    QCOMPARE(compact->diameter(), row->metrics().rowHeight);
    // The five-hour ring knows its window: an hour before the reset, 80 % of it has passed.
    auto* timed = qobject_cast<chat::TimedUsageRing*>(rings[0]);
    QVERIFY(timed);
    // The tolerance of 0.1 % of five hours is 18 seconds. It covers the time that passes since the
    // reset time was written and the fraction of a second lost in its text form.
    QVERIFY(qAbs(*timed->secondaryValue() - 80) < 0.1);
    QVERIFY(!qobject_cast<chat::TimedUsageRing*>(rings[1])); // no reset time: a plain ring
    QVERIFY(rings[1]->isDisabledRing());
    // The disabled ring is tried first, while the overlay is still empty, so anything it opened
    // would be seen. The overlay host itself may not exist yet.
    QVERIFY(clickAsUser(rings[1]));
    QVERIFY(!core::OverlayHost::root() || core::OverlayHost::root()->entries().isEmpty());
    QVERIFY(clickAsUser(rings[0]));
    const auto card = [] {
      core::OverlayHost* overlay = core::OverlayHost::root();
      if (overlay)
        for (QWidget* e : overlay->entries())
          if (auto* found = e->findChild<chat::UsageDetailCard*>()) return found;
      return static_cast<chat::UsageDetailCard*>(nullptr);
    };
    QTRY_VERIFY(card() && card()->isVisible());
    // The figure is rounded to one decimal: 42.56 becomes 42.6, and the description uses the same
    // value.
    QCOMPARE(card()->figureText(), QStringLiteral("42.6"));
    QCOMPARE(card()->titleLabel()->text(), QStringLiteral("5-hour usage limit"));
    QVERIFY(card()->descriptionLabel()->text().contains(QStringLiteral("42.6%")));
    qobject_cast<core::ModalRoute*>(core::OverlayHost::root()->entries().last())->dismiss();
  }

  void bodiesLiveOnlyNearTheVisibleRows() {
    openWith(300);
    chat::ChatPage page(*f_->c);
    shown(page);
    chat::ChatMessageListView* list = page.messageList();
    // The page opens at the newest message, so row 299 has a body and row 0 has none. The upper
    // bound of 100 out of 300 leaves room for the rows kept ready around the view.
    QVERIFY(list->bodyAt(299));
    QVERIFY(!list->bodyAt(0));
    QVERIFY(list->liveBodyCount() > 0);
    QVERIFY(list->liveBodyCount() < 100);
    list->scrollToTop();
    QCoreApplication::processEvents();
    QVERIFY(list->bodyAt(0));
    // Taken after both ends have been shown, so a later increase would mean that a known row was
    // measured again.
    const qint64 measured = list->bodyLayoutCount();
    // Going back and forth measures nothing again: the heights are kept per content and width.
    list->scrollToBottom();
    QCoreApplication::processEvents();
    list->scrollToTop();
    QCoreApplication::processEvents();
    QCOMPARE(list->bodyLayoutCount(), measured);
    // The body's own box sits where the row placed it, under its header.
    chat::MessageBubbleBody* first = list->bodyAt(0);
    QVERIFY(first->isVisible());
    QVERIFY(first->geometry().top() >= 0);
    QVERIFY(first->geometry().bottom() < list->viewport()->height());
  }

  // However far the reader scrolls, only the rows about the visible area keep live bodies: the
  // ones passed on the way are let go, and coming back builds them again without measuring.
  void bodiesPassedOnTheWayAreLetGo() {
    openWith(300);
    chat::ChatPage page(*f_->c);
    shown(page);
    chat::ChatMessageListView* list = page.messageList();
    QScrollBar* bar = list->verticalScrollBar();
    const auto& messages = f_->c->messageView().messages;
    // Collects row numbers instead of a yes or no, so a failed comparison names the rows. The
    // allowed range is the view plus two view heights on either side: with h 600 and the bar at
    // 5000, a body must touch 3800 to 6800. A live body without an extent counts as far.
    const auto liveFarFromView = [&] {
      const int h = list->viewport()->height();
      QStringList far;
      for (int i = 0; i < messages.size(); ++i) {
        if (!list->bodyAt(i)) continue;
        const auto extent = list->messageRowExtent(im::messageIdentityKey(messages.at(i)));
        if (!extent || extent->bottom() < bar->value() - 2 * h ||
            extent->top() > bar->value() + 3 * h)
          far << QString::number(i);
      }
      return far;
    };
    // Goes up in steps of 120 so that the rows in between really come into view; a single jump
    // would skip them. The bar stops at 0 by itself, which ends the loop even when the last step
    // is shorter.
    while (bar->value() > 0) {
      bar->setValue(bar->value() - 120);
      QCoreApplication::processEvents();
    }
    QVERIFY(list->bodyAt(0));
    QCOMPARE(liveFarFromView(), QStringList());
    // The way up has passed the whole list, so the heights are known by now and the way down may
    // not add to the count.
    const qint64 measured = list->bodyLayoutCount();
    while (bar->value() < bar->maximum()) {
      bar->setValue(bar->value() + 120);
      QCoreApplication::processEvents();
    }
    QCOMPARE(liveFarFromView(), QStringList());
    QVERIFY(list->bodyAt(299));
    QCOMPARE(list->bodyLayoutCount(), measured);
  }

  void badgesOnRestrictedAndAuditedMessages() {
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    f_->openAs(QStringLiteral("group"));
    f_->c->setMembers({Json{{"member_id", "42"}, {"member_type", 1}, {"nickname", "Alice"}},
                       Json{{"member_id", "1001"}, {"member_type", 1}, {"nickname", "Neo"}}});
    im::MessageModel restricted = text("1", "1001", "only for Alice");
    restricted.visibleTo = QStringList{QStringLiteral("42")};
    f_->add(restricted);
    im::MessageModel audited = text("2", "1001", "checked turn");
    audited.extra = Json{{"audit", {{"enabled", true}, {"scope", "turn"}}}};
    f_->add(audited);
    im::MessageModel plain = text("3", "42", "nothing special");
    // Carries the same audit data as the message before and differs in its sender, so the missing
    // badge below comes down to whose message it is.
    plain.extra = Json{{"audit", {{"enabled", true}, {"scope", "turn"}}}};
    f_->add(plain);
    chat::ChatPage page(*f_->c);
    shown(page);
    chat::ChatMessageListView* list = page.messageList();
    auto badge = [&](int index, const char* name) -> QWidget* {
      chat::MessageBubbleBody* body = list->bodyAt(index);
      return body ? body->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    };
    QWidget* visible = badge(0, "chat_message_visible_to_badge");
    QVERIFY(visible);
    // visibleTo names 42 alone, yet the tooltip lists the sender Neo first and then Alice.
    QCOMPARE(visible->toolTip(),
             i18n::tr(u"chat_visible_to_names",
                      {{QStringLiteral("names"), QStringLiteral("Neo、Alice")}}));
    QVERIFY(!badge(0, "chat_message_audit_badge"));
    QWidget* audit = badge(1, "chat_message_audit_badge");
    QVERIFY(audit);
    // The badge keeps clear of the text, the label stands inside the bubble's box.
    auto inBody = [](QWidget* w, chat::MessageBubbleBody* body) {
      return QRect(w->mapTo(body, QPoint(0, 0)), w->size());
    };
    chat::MessageBubbleBody* restrictedBody = list->bodyAt(0);
    QVERIFY(restrictedBody->textView() || restrictedBody->box()->findChild<QWidget*>());
    for (QWidget* content : restrictedBody->box()->findChildren<QWidget*>()) {
      // Looks at widgets without children of their own. A container may span the whole box and
      // would overlap the badge even where its content keeps clear.
      if (content->isVisible() && content->findChildren<QWidget*>().isEmpty())
        QVERIFY(!inBody(content, restrictedBody).intersects(visible->geometry()));
    }
    chat::MessageBubbleBody* auditedBody = list->bodyAt(1);
    QVERIFY2(inBody(auditedBody->box(), auditedBody).contains(audit->geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                            .arg(audit->x())
                            .arg(audit->y())
                            .arg(audit->width())
                            .arg(audit->height())
                            .arg(inBody(auditedBody->box(), auditedBody).x())
                            .arg(inBody(auditedBody->box(), auditedBody).y())
                            .arg(auditedBody->box()->width())
                            .arg(auditedBody->box()->height())));
    for (QWidget* content : auditedBody->box()->findChildren<QWidget*>()) {
      if (content->isVisible() && content->findChildren<QWidget*>().isEmpty())
        QVERIFY(!inBody(content, auditedBody).intersects(audit->geometry()));
    }
    // Only an own message shows the audit badge.
    QVERIFY(!badge(2, "chat_message_audit_badge"));
    QVERIFY(!badge(2, "chat_message_visible_to_badge"));
    // The signal carries the row index, here 1 for the audited message, and a single click must
    // send it once.
    QSignalSpy taps(list, &chat::ChatMessageListView::auditTapped);
    QVERIFY(clickAsUser(audit));
    QCOMPARE(taps.size(), 1);
    QCOMPARE(taps.first().first().toInt(), 1);
  }

  // Reply, chosen in a message's menu with the pointer, puts the caret in the composer: the keys
  // typed next land there.
  void replyPutsTheCaretInTheComposer() {
    openWith(3);
    PageWindow window(*f_->c);
    shown(window);
    // A window that is not active has no focus widget, so the focus check at the end needs the
    // activation first.
    window.root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
    chat::ChatMessageListView* list = window.page->messageList();
    chat::MessageBubbleBody* body = list->bodyAt(1);
    QVERIFY(body);
    QVERIFY(clickAsUser(body->box(), {}, Qt::RightButton));
    QAbstractButton* reply = nullptr;
    // The lambda is called again on each try, because the sheet opens some time after the right
    // click. It sets reply on the way and accepts it once the pointer can reach it.
    QTRY_VERIFY([&] {
      for (auto* sheet : window.root.findChildren<chat::ChatMessageActionSheet*>())
        for (QWidget* e : sheet->entries())
          if (auto* b = qobject_cast<QAbstractButton*>(e); b && b->text() == u"chat_reply")
            reply = b;
      return reply && pointerReaches(reply);
    }());
    QVERIFY(clickAsUser(reply));
    QTRY_VERIFY(f_->c->replyTarget().has_value());
    QCOMPARE(f_->c->replyTarget()->msgId, QStringLiteral("2"));
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(window.page->composerArea()->textField()));
    // Typed into the window and not into the field, so the text arrives in the composer only if
    // the focus is truly there.
    for (const char key : {'o', 'k'})
      QTest::keyClick(window.root.windowHandle(), key);
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("ok"));
  }

  // In selection mode every message's check mark, its shadow included, stays clear of every
  // other bubble, the one just above included; it is pressed to pick its message.
  void selectionMarksKeepOffTheBubbleAbove() {
    openWith(8);
    PageWindow window(*f_->c);
    shown(window);
    const auto& messages = f_->c->messageView().messages;
    f_->c->enterSelectionMode(messages.at(6));
    QCoreApplication::processEvents();
    chat::ChatMessageListView* list = window.page->messageList();
    int marks = 0;
    for (int i = 0; i < messages.size(); ++i) {
      // Grows the mark by 1 pixel on three sides and 2 below to take in its shadow: a 20 by 20
      // mark at 10, 100 becomes 22 by 23 at 9, 99.
      const QRectF mark = list->selectionMarkRect(i).adjusted(-1, -1, 1, 2);
      if (mark.isEmpty()) continue;
      ++marks;
      // Compares the mark with the bubbles of the other rows, both in viewport coordinates. Its
      // own bubble is left out, as are rows without a visible body.
      for (int j = 0; j < messages.size(); ++j) {
        chat::MessageBubbleBody* other = j == i ? nullptr : list->bodyAt(j);
        if (!other || !other->isVisible()) continue;
        const QRect box(other->box()->mapTo(list->viewport(), QPoint(0, 0)), other->box()->size());
        QVERIFY2(!mark.intersects(box),
                 qPrintable(QStringLiteral("mark %1 over bubble %2").arg(i).arg(j)));
      }
    }
    QVERIFY(marks >= 6);
    QVERIFY(!f_->c->isSelected(im::messageIdentityKey(messages.at(5))));
    // Clicks the middle of the mark, away from the bubble, so the mark itself has to select the
    // message.
    QVERIFY(clickAsUser(list->viewport(), list->selectionMarkRect(5).center().toPoint()));
    QTRY_VERIFY(f_->c->isSelected(im::messageIdentityKey(messages.at(5))));
    QVERIFY(!grabScreen(&window.root, QStringLiteral("chat"),
                        screenName(QStringLiteral("chat-selection-marks"), {}), {700, 800}, false)
                 .isEmpty());
  }

  void actionScreens() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      // The look is applied before the fixture and page are made, so they are built with its texts
      // and colours. The new fixture also drops the selection left by the look before.
      f_ = std::make_unique<ChatFixture>();
      openWith(8);
      {
        // The block ends the page's life before the second window gets its overlay host, so the
        // sheet is shown over that plain window.
        chat::ChatPage page(*f_->c);
        shown(page);
        const auto& messages = f_->c->messageView().messages;
        f_->c->enterSelectionMode(messages.at(6));
        f_->c->toggleSelected(messages.at(7));
        for (const QSize size : {QSize(1280, 800), QSize(600, 800)})
          QVERIFY(!grabScreen(&page, QStringLiteral("chat"), screenName("chat-selection", look),
                              size, look.dark)
                       .isEmpty());
        // Leaves the selection first, so the file drop picture shows the usual header and no
        // marks.
        f_->c->exitSelectionMode();
        f_->c->setFilesDraggedOver(true);
        QVERIFY(!grabScreen(&page, QStringLiteral("chat"), screenName("chat-file-drop", look),
                            {700, 800}, look.dark)
                     .isEmpty());
        f_->c->setFilesDraggedOver(false);
      }
      QWidget root;
      core::OverlayHost::install(&root);
      root.resize(700, 800);
      root.show();
      chat::ChatMessageMenuFlags all{true, true, true, true};
      auto sheet = chat::showMessageActionMenu(&root, all, {});
      QTRY_VERIFY(!core::OverlayHost::root()->entries().isEmpty());
      QVERIFY(!grabScreen(&root, QStringLiteral("chat"), screenName("message-action-sheet", look),
                          {700, 800}, look.dark)
                   .isEmpty());
      // The menu's task ends when its route is dismissed. It is run to its end here because root,
      // which carries the sheet, is destroyed at the end of this round.
      qobject_cast<core::ModalRoute*>(core::OverlayHost::root()->entries().last())->dismiss();
      QVERIFY(finish(sheet));
    }
  }
};

YORB_TEST(ChatPageActionsTest)
#include "ChatPageActionsTest.moc"
