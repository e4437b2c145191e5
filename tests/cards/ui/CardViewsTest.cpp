// The card host and the read-only card views: one view per kind, actions bound only for an
// agent's card with an action callback, the already-submitted flag, a card inside rich text taking
// the secondary accent, the thinking cards folding together and remembering it, the tool cards
// and groups, the status cards' blocks and fonts, the progress clamp, the share cards' taps; and
// pictures of every read-only view in each of its states.
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "cards/ChatCardPalette.h"
#include "cards/ChatCardStatusTables.h"
#include "cards/ui/ChatCardPieces.h"
#include "cards/ui/ChatMessageCardView.h"
#include "cards/ui/ChatShareCardViews.h"
#include "cards/ui/ChatStatusCardViews.h"
#include "cards/ui/ChatThinkingCardView.h"
#include "cards/ui/ChatToolExecutionCardView.h"
#include "chat/ui/MessageBubbleBody.h"
#include "core/appearance/ChatThinkingCollapseService.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::cards;
using yorb::test::awaitTask;

namespace {

// Returns equal cards on each call. The action tests depend on that, as they compare the card
// handed to the callback with a newly built one.
ChatExecApprovalCard approvalCard() {
  ChatExecApprovalCard c;
  c.approvalId = QStringLiteral("a1");
  c.command = QStringLiteral("git push");
  c.allowedDecisions = {QStringLiteral("allow"), QStringLiteral("deny")};
  return c;
}

// Filled by position, so a field added in the middle of the question type would shift these
// values.
ChatAgentQuestionCard questionCard() {
  ChatAgentQuestionCard c;
  c.requestId = QStringLiteral("r1");
  c.questions = {ChatAgentQuestion{1,
                                   QStringLiteral("Branch"),
                                   QStringLiteral("Which branch?"),
                                   {},
                                   {QStringLiteral("main"), QStringLiteral("dev")},
                                   false}};
  return c;
}

// One card of every kind, in the order of the kinds.
QList<ChatMessageCard> everyKind() {
  // The position is used as the kind's number: at(10) is the open-session card and at(11) the
  // call-owner card further down. A new kind has to go in at its enum position, or those indexes
  // point at the wrong cards.
  return {ChatUserProfileCard{QStringLiteral("u1"), QStringLiteral("Ada"), {}, 1},
          ChatConversationCard{
              QStringLiteral("g1"), QStringLiteral("group"), QStringLiteral("Team"), {}, {}, {}},
          approvalCard(),
          ChatExecStatusCard{QStringLiteral("running"), QStringLiteral("Building")},
          ChatToolExecutionCard{QStringLiteral("Read 3 files"), {}},
          ChatToolExecutionGroupCard{{{QStringLiteral("Read"), {}}}},
          ChatEggInstallStatusCard{QStringLiteral("i1"), QStringLiteral("running"),
                                   QStringLiteral("Installing")},
          ChatAgentStatusCard{QStringLiteral("session"), QStringLiteral("success"),
                              QStringLiteral("Bound")},
          questionCard(),
          ChatAgentPairingCard{QStringLiteral("123456"), QStringLiteral("Enter the code"), {}},
          ChatAgentOpenSessionCard{
              QStringLiteral("c1"), QStringLiteral("Pick a folder"), {}, QStringLiteral("/srv")},
          ChatCallOwnerCard{QStringLiteral("Writer"), QStringLiteral("s1"), 0},
          ChatThinkingCard{QStringLiteral("Thinking it over")},
          ChatProgressCard{QStringLiteral("Indexing"), 40}};
}

// The callback keeps a pointer to this object, so it has to outlive the hosts built from its
// inputs and must not be moved. The tests declare it before their hosts for that reason.
struct RecordedActions {
  QList<ChatMessageCardAction> actions;
  // The default message id "m1" is the one that the action tests expect back. Passing false for
  // withCallback leaves the action empty, which stands for a chat that offers no way to act.
  ChatMessageCardViewInputs inputs(ChatMessageCard card, bool agent, bool withCallback = true) {
    ChatMessageCardViewInputs in;
    in.card = std::move(card);
    in.messageId = QStringLiteral("m1");
    in.postedByAgent = agent;
    if (withCallback)
      in.action = [this](ChatMessageCardAction a) -> core::Task<ChatMessageCardActionResult> {
        // A coroutine lambda reads its captures from the closure, so whoever holds the callback
        // has to keep it until the task has finished.
        actions.append(a);
        co_return ChatMessageCardActionResult::submitted();
      };
    return in;
  }
};

// Gives null when the host shows a view of another kind, so callers check the result or compare it
// before using it.
template <class View> View* viewIn(const ChatMessageCardView& host) {
  return qobject_cast<View*>(host.view());
}

// Lays the views out in rows from the left and paints the theme's background behind them. Adding
// them to the grid makes them children of the page, so the caller only has to delete the page.
QWidget* galleryPage(int width, const QList<QWidget*>& views) {
  auto* page = new QWidget;
  // Without this the page would not be sure to paint the window colour set below.
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, core::themeOf(page).palette.background);
  page->setPalette(pal);
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setSpacing(12);
  // Takes off the two margins of 16 and allows 380 for a column: a width of 1280 gives 1248 / 380
  // = 3 columns, and 600 gives 568 / 380 = 1. The lower bound keeps the divisions below from
  // dividing by zero on a narrow page.
  const int columns = qMax(1, (width - 32) / 380);
  for (qsizetype i = 0; i < views.size(); ++i)
    grid->addWidget(views[i], int(i / columns), int(i % columns), Qt::AlignTop | Qt::AlignLeft);
  // The row after the last one takes the spare height, so the cards stay at the top. Seven views
  // in three columns give (7 + 2) / 3 = 3, and rows 0 to 2 are the ones in use.
  grid->setRowStretch(int((views.size() + columns - 1) / columns), 1);
  // In the same way an empty column on the right takes the spare width, so the cards are not
  // pulled apart.
  grid->setColumnStretch(columns, 1);
  return page;
}

} // namespace

class CardViewsTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private Q_SLOTS:
  // Set before the first test runs, so data stored under this directory, such as the folding flag,
  // goes to a temporary one that is removed afterwards.
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
  void init() {
    i18n::setTranslationTable({});
    // Cards look for this service in the process-wide registry. Removing it first makes each test
    // start with cards that fold alone, whatever ran before.
    core::ServiceRegistry::instance().remove<core::ChatThinkingCollapseService>({}, true);
  }
  // Removes the service again, so that it does not stay registered for test classes that run later
  // in the same process.
  void cleanup() {
    core::ServiceRegistry::instance().remove<core::ChatThinkingCollapseService>({}, true);
  }

  void hostBuildsOneViewPerKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("view");
    // Listed in the order of the enum, as the index becomes the kind in each row.
    const char* const views[] = {"ChatUserProfileCardView",      "ChatConversationCardView",
                                 "ChatExecApprovalCardView",     "ChatExecStatusCardView",
                                 "ChatToolExecutionCardView",    "ChatToolExecutionGroupCardView",
                                 "ChatEggInstallStatusCardView", "ChatAgentStatusCardView",
                                 "ChatAgentQuestionCardView",    "ChatAgentPairingCardView",
                                 "ChatAgentOpenSessionCardView", "ChatCallOwnerCardView",
                                 "ChatThinkingCardView",         "ChatProgressCardView"};
    // Stops the build when a kind is added without a view here. It checks the number only; a wrong
    // order shows up when the class names are compared.
    static_assert(std::size(views) == chatMessageCardTypeCount);
    for (int i = 0; i < chatMessageCardTypeCount; ++i)
      QTest::newRow(qPrintable(wireName(ChatMessageCardType(i))))
          << i << QStringLiteral("yorb::cards::") + QLatin1String(views[i]);
  }
  void hostBuildsOneViewPerKind() {
    QFETCH(int, kind);
    // Taken by value, because the list is a temporary and a reference into it would dangle.
    const ChatMessageCard card = everyKind().at(kind);
    // Checks the list itself: the card at each position must have that position as its kind, which
    // the indexes used elsewhere rely on.
    QCOMPARE(int(card.type()), kind);
    RecordedActions rec;
    ChatMessageCardView host(rec.inputs(card, true));
    QVERIFY(host.view());
    // The meta object gives the class name with its namespaces, hence the prefix in the expected
    // column.
    QTEST(QString::fromLatin1(host.view()->metaObject()->className()), "view");
    // Exactly one view: the host draws nothing of its own.
    QCOMPARE(host.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
  }

  // The acting kinds get a bound action only from an agent's card with an action callback; it
  // hands on exactly the card, the text and the message id, and the accept sends "accept".
  void actionsAreBoundOnlyForAnAgentsCard() {
    RecordedActions rec;
    // The four kinds that can be acted on: approval, question, open session and call owner.
    for (const ChatMessageCard& card :
         {ChatMessageCard(approvalCard()), ChatMessageCard(questionCard()), everyKind().at(10),
          everyKind().at(11)}) {
      // An agent's card, but no callback to send to: nothing is bound, and buttons that are still
      // drawn must be disabled.
      ChatMessageCardView none(rec.inputs(card, true, false));
      QVERIFY(!none.hasBoundAction());
      // At most the approval's decisions, locked.
      for (QPushButton* b : none.actionButtons())
        QVERIFY(!b->isEnabled());
      // The reverse case: there is a callback, but a person posted the card, so it is read-only
      // and an action run on it comes back as ignored.
      ChatMessageCardView person(rec.inputs(card, false));
      QVERIFY(!person.hasBoundAction());
      QVERIFY(person.readOnly());
      QCOMPARE(awaitTask(person.runAction(QStringLiteral("x"))),
               std::optional(ChatMessageCardActionResult::ignored()));
      ChatMessageCardView agent(rec.inputs(card, true));
      QVERIFY(agent.hasBoundAction());
      QVERIFY(agent.actionable());
    }
    // Covers all the hosts above: neither building them nor the ignored runs may have reached the
    // callback.
    QVERIFY(rec.actions.isEmpty());
    ChatMessageCardView call(rec.inputs(everyKind().at(11), true));
    // Accepting takes no text from the caller; the word "accept" is supplied by the host.
    QCOMPARE(awaitTask(call.acceptAction()),
             std::optional(ChatMessageCardActionResult::submitted()));
    QCOMPARE(rec.actions.size(), 1);
    QCOMPARE(rec.actions[0].value, QStringLiteral("accept"));
    QCOMPARE(rec.actions[0].messageId, QStringLiteral("m1"));
    QCOMPARE(rec.actions[0].card, everyKind().at(11));
    ChatMessageCardView approval(rec.inputs(approvalCard(), true));
    // Run on the host directly, the deny is sent without a question first. The dialog belongs to
    // the click on the button.
    awaitTask(approval.runAction(QStringLiteral("deny")));
    QCOMPARE(rec.actions.size(), 2);
    QCOMPARE(rec.actions[1].value, QStringLiteral("deny"));
    QCOMPARE(rec.actions[1].card, ChatMessageCard(approvalCard()));
  }

  void alreadySubmittedComesFromTheApprovalQuery() {
    RecordedActions rec;
    ChatMessageCardViewInputs in = rec.inputs(approvalCard(), true);
    QVERIFY(!ChatMessageCardView(in).alreadySubmitted());
    // Matches the approval id "a1" and not the message id "m1", so this also shows which of the
    // two the host passes on.
    in.approvalQuery = [](const QString& id) { return id == u"a1"; };
    ChatMessageCardView answered(in);
    QVERIFY(answered.alreadySubmitted());
    // An approval that was answered before keeps its decisions in view, but locked.
    QVERIFY(!answered.actionButtons().first()->isEnabled());
    // A query that says no must behave like no query at all, as in the first check.
    in.approvalQuery = [](const QString&) { return false; };
    QVERIFY(!ChatMessageCardView(in).alreadySubmitted());
  }

  // A card link inside a longer reply, in the user's own message, is built not own at scale 1.0:
  // its default accent is the secondary colour, the card message itself the primary one.
  void aCardInsideRichTextTakesTheSecondaryAccent() {
    // Registers the card host with the process-wide embed factory, without which the body would
    // not turn the link into a card. The last line of the test puts the defaults back.
    ChatMessageCardView::install();
    const theme::Theme& t = core::themeOf(nullptr);
    const QString link = QStringLiteral("yorb://card/tool_execution?summary_text=Read+files");
    for (const bool inText : {true, false}) {
      chat::MessageBubbleBodyInputs in;
      in.body.messageId = QStringLiteral("own-msg");
      in.body.self = true;
      // With inText the link sits in a paragraph after other text; otherwise the link is the whole
      // message. Both are the user's own messages, so only the position of the link can explain a
      // difference in accent.
      in.body.displayText =
          inText ? QStringLiteral("Done. Here is what ran:\n\n[Read files](") + link + u')' : link;
      // The message lookup finds nothing here, as the body under test does not need another
      // message.
      chat::MessageBubbleBody body(in, [](QString) -> core::Task<std::optional<im::MessageModel>> {
        co_return std::nullopt;
      });
      const auto hosts = body.findChildren<ChatMessageCardView*>();
      QCOMPARE(hosts.size(), 1);
      // The message is the user's own in both rounds, yet the embedded card is built as not own.
      QCOMPARE(hosts[0]->own(), !inText);
      auto* tool = viewIn<ChatToolExecutionCardView>(*hosts[0]);
      QVERIFY(tool);
      QCOMPARE(tool->accent(), inText ? cardSecondaryColor(t) : t.colors.primary);
    }
    // The factory is shared by the whole process, so the change made by install must not reach
    // other tests.
    richtext::ChatMarkdownEmbedFactory::shared() = richtext::ChatMarkdownEmbedFactory::defaults();
  }

  // With the service every thinking card follows one flag, stored for the next start; without it
  // each starts expanded and folds alone.
  void thinkingCardsFoldTogether() {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    {
      // init removed the service, so these two cards are built without one and keep their folding
      // to themselves.
      auto* a = new ChatThinkingCardView({QStringLiteral("one\ntwo")}, 1.0);
      auto* b = new ChatThinkingCardView({QStringLiteral("three")}, 1.0);
      column->addWidget(a);
      column->addWidget(b);
      page.resize(400, 300);
      page.show();
      QVERIFY(QTest::qWaitForWindowExposed(&page));
      QVERIFY(!a->collapsed() && !b->collapsed());
      // Clicks near the top left, in the card's header area, and not in its middle.
      QVERIFY(test::clickAsUser(a, QPoint(20, 10)));
      QVERIFY(a->collapsed());
      QVERIFY(!b->collapsed());
      // Removes the cards built without the service before it is registered, so they do not mix
      // with the pair that follows it.
      delete a;
      delete b;
    }
    auto* service = core::ServiceRegistry::instance().put(new core::ChatThinkingCollapseService);
    // Loads the stored flag. Nothing has been stored yet, so the cards start expanded.
    service->init();
    QVERIFY(!service->collapsed());
    // The content ends in blank lines and b is blank throughout, to show how the collapsed preview
    // treats white space.
    auto* a = new ChatThinkingCardView({QStringLiteral("Plan\nCheck the tests\n\n  ")}, 1.0);
    auto* b = new ChatThinkingCardView({QStringLiteral(" \n\t ")}, 1.0);
    column->addWidget(a);
    column->addWidget(b);
    // Widgets added to a page that is already shown appear only once the event loop has run, and a
    // click before that would miss them.
    QTRY_VERIFY(a->isVisible());
    QVERIFY(test::clickAsUser(a, QPoint(20, 10)));
    // One click on a also folds b: with the service the card changes the common flag, and both
    // cards follow it.
    QVERIFY(a->collapsed() && b->collapsed());
    QCOMPARE(a->hint()->text(), QStringLiteral("chat_message_card_thinking_expand"));
    // The collapsed preview is the last line that is not blank: "Plan" is left out, and so are the
    // trailing empty lines. It may wrap to two lines.
    QCOMPARE(a->body()->text(), QStringLiteral("Check the tests"));
    QCOMPARE(a->body()->maxLines(), 2);
    QVERIFY(!b->body()); // blank content shows no body when collapsed
    // Reads the stored value directly, past the service, to show that the click was saved and not
    // just kept in memory.
    const auto store = core::Preferences::open(core::Preferences::Scope::profile).store;
    QVERIFY(store);
    QCOMPARE(store->getBool(QString::fromLatin1(core::kChatThinkingCollapsedKey)), true);
    // A second service object that reads the same store takes the part of the next start of the
    // program.
    core::ChatThinkingCollapseService restarted;
    restarted.init();
    QVERIFY(restarted.collapsed());
    // Clicking the other card unfolds both again, so the flag can be changed from each of them and
    // in both directions.
    QVERIFY(test::clickAsUser(b, QPoint(20, 10)));
    QVERIFY(!a->collapsed());
    // Expanded, the text is complete except for the blank end, which is trimmed.
    QCOMPARE(a->body()->text(), QStringLiteral("Plan\nCheck the tests"));
    // Lets the animation run out before the page and its cards are destroyed.
    QTRY_VERIFY(!a->animating());
  }

  void toolCardFoldsOnlyWithDetails_data() {
    QTest::addColumn<QString>("details");
    QTest::addColumn<bool>("folds");
    QTest::addColumn<bool>("monospace");
    QTest::newRow("no details") << "" << false << false;
    // Details made of spaces count as none, so the card gets neither a hint nor a tap target.
    QTest::newRow("blank details") << "   " << false << false;
    QTest::newRow("one line") << "exit 0" << true << false;
    // The code fence makes the details monospace; plain details such as "exit 0" keep the normal
    // font.
    QTest::newRow("fenced") << "```\nls\n```" << true << true;
  }
  void toolCardFoldsOnlyWithDetails() {
    QFETCH(QString, details);
    QFETCH(bool, folds);
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    // The summary is too long for one line at a width of 400, so the limit of two lines matters
    // while the card is folded.
    auto* view = new ChatToolExecutionCardView(
        {QStringLiteral("Ran the whole test suite on every platform and collected every result "
                        "into one report for the team to read tomorrow morning"),
         details},
        false, 1.0);
    column->addWidget(view);
    column->addStretch(1);
    page.resize(400, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(view->tapTarget() != nullptr, folds);
    QCOMPARE(view->hint() != nullptr, folds);
    QCOMPARE(view->summary()->maxLines(), 2);
    // The click is made in every row. On a card without details it has to change nothing, which
    // the next two checks show.
    QVERIFY(test::clickAsUser(view, QPoint(40, 12)));
    QCOMPARE(view->expanded(), folds);
    QCOMPARE(view->details() != nullptr, folds);
    // The checks that follow need the details view, which exists only after unfolding.
    if (!folds) return;
    // Unfolding lifts the folded limit of two lines: the value goes to 0.
    QCOMPARE(view->summary()->maxLines(), 0);
    QCOMPARE(view->hint()->text(), QStringLiteral("chat_message_card_tool_execution_collapse"));
    QFETCH(bool, monospace);
    QCOMPARE(view->details()->body()->font().families().first() == u"monospace", monospace);
  }

  void groupShowsCountAndNumberedChildren() {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* one =
        new ChatToolExecutionGroupCardView({{{QStringLiteral(" Read a file "), {}}}}, false, 1.0);
    auto* three = new ChatToolExecutionGroupCardView({{{QStringLiteral("first"), {}},
                                                       {QStringLiteral("second"), {}},
                                                       {QStringLiteral("last"), {}}}},
                                                     true, 1.0);
    column->addWidget(one);
    column->addWidget(three);
    page.resize(400, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(one->count()->text(), QStringLiteral("1"));
    QCOMPARE(three->count()->text(), QStringLiteral("3"));
    QCOMPARE(three->lastSummary()->text(), QStringLiteral("last"));
    // The list is built only when the group is opened; until then the group shows its count and
    // the last summary.
    QVERIFY(!three->list());
    QVERIFY(test::clickAsUser(one, QPoint(30, 12)));
    QVERIFY(one->expanded());
    // Opening swaps the last summary for the list, so the last step is not shown twice.
    QVERIFY(!one->lastSummary());
    // Numbering starts at 1, and a group with a single step is numbered too.
    QCOMPARE(one->list()->numbers(), QStringList{QStringLiteral("1.")});
    QVERIFY(test::clickAsUser(three, QPoint(30, 12)));
    QCOMPARE(three->list()->numbers(), (QStringList{"1.", "2.", "3."}));
  }

  void execStatusBlocks() {
    ChatExecStatusCard card;
    card.status = QStringLiteral("finished");
    card.summary = QStringLiteral("Done");
    // White space alone counts as no warning, so no block is built for it.
    card.warningText = QStringLiteral("  \n ");
    card.command = QStringLiteral("make test");
    card.detailText = QStringLiteral("12 passed");
    ChatExecStatusCardView finished(card, false, 1.0);
    QVERIFY(!finished.warningBlock());
    // The detail text of a finished command is treated as output and set in monospace; for the
    // running card at the end of the test the same text is not.
    QCOMPARE(finished.detailsText()->font().families().first(), QStringLiteral("monospace"));
    QCOMPARE(finished.commandText()->font().families().first(), QStringLiteral("monospace"));
    QVERIFY(finished.commandText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The card names no host, ids or exit label, so there is nothing to make a chip from.
    QVERIFY(finished.chips().isEmpty());
    card.status = QStringLiteral("running");
    card.warningText = QStringLiteral("Touches production");
    ChatExecStatusCardView running(card, false, 1.0);
    QVERIFY(running.warningBlock());
    QVERIFY(running.detailsText()->font().families().first() != u"monospace");
  }

  void agentStatusShowsItsLines() {
    ChatAgentStatusCard card{QStringLiteral("session"), QStringLiteral("Success"),
                             QStringLiteral("Bound"),   {},
                             QStringLiteral("ref-1"),   {}};
    const theme::Theme& t = core::themeOf(nullptr);
    ChatAgentStatusCardView session(card, true, 1.0);
    // The reference "ref-1" is set but left out for this card, while the deploy card below shows
    // it.
    QCOMPARE(session.shownTexts(),
             (QStringList{"chat_message_card_agent_status_label",
                          "chat_message_card_agent_status_category_session", "Bound"}));
    // An own card takes the primary accent; the second card, built as not own, takes the secondary
    // one.
    QCOMPARE(session.accent(), t.colors.primary);
    QCOMPARE(session.icon(), cardicons::kNeutral);
    // This category has no label of its own, so the word itself is shown where "session" gave a
    // translation key.
    card.category = QStringLiteral("deploy");
    card.detailText = QStringLiteral("line one\nline two");
    ChatAgentStatusCardView other(card, false, 1.0);
    QCOMPARE(
        other.shownTexts(),
        (QStringList{"chat_message_card_agent_status_label", "deploy", "Bound",
                     "chat_message_card_agent_status_reference: ref-1", "line one\nline two"}));
    QCOMPARE(other.accent(), cardSecondaryColor(t));
  }

  void progressClampsAndBar() {
    const theme::Theme& t = core::themeOf(nullptr);
    // 150 is cut to 100, and both the text and the bar use the cut value: "100%" and 1.0. A full
    // bar also changes the accent to the success colour.
    ChatProgressCardView over({QStringLiteral("Copying"), 150}, false, 1.0);
    QCOMPARE(over.percentText(), QStringLiteral("100%"));
    QCOMPARE(over.bar()->fraction(), std::optional<qreal>(1.0));
    QCOMPARE(over.accent(), cardcolors::kSuccess);
    // -5 is raised to 0. As the card is own and not complete, it keeps the primary accent.
    ChatProgressCardView under({QStringLiteral("Copying"), -5}, true, 1.0);
    QCOMPARE(under.percentText(), QStringLiteral("0%"));
    QCOMPARE(under.accent(), t.colors.primary);
    // No percentage is not the same as zero: there is no text, and the bar runs without a fixed
    // length.
    ChatProgressCardView none({QStringLiteral("Copying"), std::nullopt}, false, 1.0);
    QVERIFY(none.percentText().isEmpty());
    QVERIFY(none.bar()->indeterminate());
  }

  void shareCardsOpenOnlyWithACallback() {
    int opened = 0;
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* group = new ChatConversationCardView(
        {QStringLiteral("g1"), QStringLiteral("group"), QStringLiteral("Team"), {}, {}, {}}, false,
        1.0, [&opened] { ++opened; });
    // Without a callback the card can be looked at but not opened, so a click on it has to leave
    // the counter at 0.
    auto* inert = new ChatConversationCardView(
        {QStringLiteral("p1"), QStringLiteral("private"), {}, {}, {}, {}}, false, 1.0);
    // Adds 10 where the group adds 1, so the sum tells which callback ran: 11 means one call of
    // each.
    auto* profile =
        new ChatUserProfileCardView({QStringLiteral("u1"), QStringLiteral("Ada"), {}, 1}, false,
                                    1.0, [&opened] { opened += 10; });
    column->addWidget(group);
    column->addWidget(inert);
    column->addWidget(profile);
    page.resize(400, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(group->icon(), cardicons::kGroup);
    // The icon follows the conversation type, here "private", and not the name, which is empty.
    QCOMPARE(inert->icon(), cardicons::kPerson);
    QVERIFY(test::clickAsUser(inert));
    QCOMPARE(opened, 0);
    QVERIFY(test::clickAsUser(group));
    QCOMPARE(opened, 1);
    QVERIFY(test::clickAsUser(profile));
    QCOMPARE(opened, 11);
  }

  void banner() {
    const theme::Theme& t = core::themeOf(nullptr);
    const QColor accent(0x20, 0x60, 0xA0);
    // While pending, the banner takes the accent of its card, and a detail of mere white space
    // gives no detail line.
    ChatAgentInteractionResultBanner pending(QStringLiteral("Sending"), 1.0, accent,
                                             ChatAgentInteractionResultTone::pending, "  \n");
    QCOMPARE(pending.color(), accent);
    QVERIFY(!pending.detail());
    ChatAgentInteractionResultBanner error(QStringLiteral("Failed"), 1.0, accent,
                                           ChatAgentInteractionResultTone::error, " why \n");
    // An error uses the theme's error colour and ignores the accent passed in; its detail is shown
    // without the surrounding blanks.
    QCOMPARE(error.color(), t.colors.error);
    QCOMPARE(error.detail()->text(), QStringLiteral("why"));
    // A count of zero is written out and does not leave the badge empty.
    ChatCardCountBadge zero(0, cardFont(10), accent);
    QCOMPARE(zero.text(), QStringLiteral("0"));
  }

  // Takes four pages at two widths for each look, which makes eight pictures per look. The wide
  // size gives three columns and the narrow one a single column.
  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      // Has to come before the pages are built, because they read theme colours and choose their
      // texts during construction.
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        grabFolding(look, size);
        grabStatus(look, size);
        grabExec(look, size);
        grabShare(look, size);
      }
    }
  }

private:
  void grab(QWidget* page, const test::ScreenLook& look, const QString& name, QSize size) {
    // Long pages grow past the asked height so that no card is cut off: the layout gives the
    // height it needs at this width, and the larger value counts.
    const QSize shown(size.width(),
                      qMax(size.height(), page->layout()->totalHeightForWidth(size.width())));
    // An empty result means that no picture was made and fails the test. QVERIFY leaves only this
    // helper, so the caller goes on with its next step.
    QVERIFY(!test::grabScreen(page, QStringLiteral("cards"), test::screenName(name, look), shown,
                              look.dark)
                 .isEmpty());
  }

  void grabFolding(const test::ScreenLook& look, QSize size) {
    // The sample texts follow the language of the look, so the pictures also show how cards of
    // each language wrap.
    const bool zh = look.locale.startsWith(u"zh");
    const QString thinking =
        zh ? QStringLiteral("先看看失败的测试。\n问题出在时区换算上。\n\n改成用协调世界时比较。")
           : QStringLiteral("Start with the failing test.\nThe fault is in the time zone "
                            "conversion.\n\nCompare in UTC instead.");
    const QString summary = zh ? QStringLiteral("运行测试：tests/time_test.py")
                               : QStringLiteral("Ran tests/time_test.py");
    const ChatToolExecutionCard tool{summary, QStringLiteral("```\n3 passed, 1 failed\n```")};
    const ChatToolExecutionCard plain{
        zh ? QStringLiteral("读取 src/clock.py") : QStringLiteral("Read src/clock.py"), {}};
    const ChatToolExecutionGroupCard group{
        {plain,
         tool,
         {zh ? QStringLiteral("编辑 src/clock.py") : QStringLiteral("Edited src/clock.py"),
          QStringLiteral("+3 -1")}}};
    // Both thinking cards start expanded with the same text. One is clicked below, so the picture
    // shows both states side by side.
    auto* expanded = new ChatThinkingCardView({thinking}, 1.0);
    auto* collapsed = new ChatThinkingCardView({thinking}, 1.0);
    auto* toolClosed = new ChatToolExecutionCardView(tool, false, 1.0);
    auto* toolOpen = new ChatToolExecutionCardView(tool, true, 1.0);
    auto* toolPlain = new ChatToolExecutionCardView(plain, false, 1.0);
    auto* groupClosed = new ChatToolExecutionGroupCardView(group, false, 1.0);
    auto* groupOpen = new ChatToolExecutionGroupCardView(group, true, 1.0);
    // The page takes the views over as its children, and the smart pointer deletes them with it.
    std::unique_ptr<QWidget> page(
        galleryPage(size.width(), {expanded, collapsed, toolClosed, toolOpen, toolPlain,
                                   groupClosed, groupOpen}));
    page->resize(size);
    // This page is shown before it is grabbed because the clicks below need visible widgets.
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // The click folds the thinking card and unfolds the tool card and the group. No folding
    // service is registered here, so the other thinking card stays expanded.
    for (QWidget* toggled : std::initializer_list<QWidget*>{collapsed, toolOpen, groupOpen})
      QVERIFY(test::clickAsUser(toggled, QPoint(30, 12)));
    // Waits for each card to come to rest, as a picture taken in the middle of an animation would
    // differ from run to run.
    for (auto* view : page->findChildren<ChatCardToggleView*>())
      QTRY_VERIFY(!view->animating());
    grab(page.get(), look, QStringLiteral("card-views-folding"), size);
  }

  void grabStatus(const test::ScreenLook& look, QSize size) {
    const bool zh = look.locale.startsWith(u"zh");
    QList<QWidget*> views;
    const QString summary =
        zh ? QStringLiteral("工作目录已绑定") : QStringLiteral("Working folder bound");
    // The first four views differ in category and status; the install cards after them show a run
    // under way, one completed and one failed.
    views << new ChatAgentStatusCardView({QStringLiteral("session"),
                                          QStringLiteral("success"),
                                          summary,
                                          QStringLiteral("/home/demo/yorb"),
                                          QStringLiteral("s-1"),
                                          {}},
                                         false, 1.0);
    views << new ChatAgentStatusCardView(
        {QStringLiteral("approval"),
         QStringLiteral("warning"),
         zh ? QStringLiteral("审批即将过期") : QStringLiteral("The approval expires soon"),
         {},
         QStringLiteral("a-17"),
         {}},
        false, 1.0);
    views << new ChatAgentStatusCardView(
        {QStringLiteral("access"),
         QStringLiteral("error"),
         zh ? QStringLiteral("访问被拒绝") : QStringLiteral("Access was refused"),
         {},
         {},
         {}},
        true, 1.0);
    // A category without a label of its own, so the picture also shows the plain word.
    views << new ChatAgentStatusCardView(
        {QStringLiteral("deploy"),
         QStringLiteral("ok"),
         zh ? QStringLiteral("设置已更改") : QStringLiteral("Setting changed"),
         {},
         {},
         {}},
        true, 1.0);
    views << new ChatEggInstallStatusCardView(
        {QStringLiteral("egg-204"),
         QStringLiteral("running"),
         zh ? QStringLiteral("正在安装写作助手") : QStringLiteral("Installing Writing helper"),
         QStringLiteral("downloaded"),
         {},
         QStringLiteral("a_writer"),
         {},
         {}},
        false, 1.0);
    views << new ChatEggInstallStatusCardView(
        {QStringLiteral("egg-205"),
         QStringLiteral("success"),
         zh ? QStringLiteral("安装完成") : QStringLiteral("Installed"),
         QStringLiteral("completed"),
         zh ? QStringLiteral("已添加 3 个技能") : QStringLiteral("Added 3 skills"),
         {},
         {},
         {}},
        false, 1.0);
    // The failed case is the one that fills in the last two fields, the error code and its
    // message, so their layout is seen here.
    views << new ChatEggInstallStatusCardView(
        {QStringLiteral("egg-206"),
         QStringLiteral("failed"),
         zh ? QStringLiteral("安装失败") : QStringLiteral("Install failed"),
         QStringLiteral("download_failed"),
         {},
         {},
         QStringLiteral("E_NET"),
         zh ? QStringLiteral("下载超时") : QStringLiteral("The download timed out")},
        false, 1.0);
    // Nothing on this page needs a click, so it goes straight to grab without being shown first.
    std::unique_ptr<QWidget> page(galleryPage(size.width(), views));
    grab(page.get(), look, QStringLiteral("card-views-status"), size);
  }

  void grabExec(const test::ScreenLook& look, QSize size) {
    const bool zh = look.locale.startsWith(u"zh");
    QList<QWidget*> views;
    // Sets the fields that the samples have in common. What is added to a card afterwards is
    // therefore what its status is meant to show.
    const auto exec = [&](const char* status, const QString& summary) {
      ChatExecStatusCard c;
      c.status = QString::fromLatin1(status);
      c.summary = summary;
      c.approvalId = QStringLiteral("ap-9");
      c.approvalCommandId = QStringLiteral("cmd-9");
      c.host = QStringLiteral("demo-workstation");
      return c;
    };
    ChatExecStatusCard running =
        exec("running", zh ? QStringLiteral("正在运行测试") : QStringLiteral("Running the tests"));
    running.command = QStringLiteral("pytest -q tests/");
    running.detailText = zh ? QStringLiteral("已运行 40 秒") : QStringLiteral("Running for 40 s");
    ChatExecStatusCard finished =
        exec("finished", zh ? QStringLiteral("测试已通过") : QStringLiteral("The tests passed"));
    finished.command = QStringLiteral("pytest -q tests/");
    finished.exitLabel = QStringLiteral("0");
    finished.detailText = QStringLiteral("128 passed in 41.2s");
    ChatExecStatusCard resolved =
        exec("resolved-allow-always",
             zh ? QStringLiteral("已始终允许") : QStringLiteral("Allowed for good"));
    resolved.decision = QStringLiteral("allow-always");
    resolved.resolvedById = QStringLiteral("demo");
    ChatExecStatusCard denied =
        exec("resolved-deny", zh ? QStringLiteral("已拒绝执行") : QStringLiteral("Denied"));
    // The one sample here with a warning text, so its block appears in the pictures.
    denied.warningText =
        zh ? QStringLiteral("该命令会删除文件") : QStringLiteral("This command deletes files");
    denied.command = QStringLiteral("rm -rf build/");
    ChatExecStatusCard forwarded =
        exec("approval-forwarded",
             zh ? QStringLiteral("已转交给管理员") : QStringLiteral("Forwarded to the owner"));
    forwarded.channelLabel = QStringLiteral("desktop");
    ChatExecStatusCard expired =
        exec("approval-expired",
             zh ? QStringLiteral("审批已过期") : QStringLiteral("The approval expired"));
    ChatExecStatusCard unavailable =
        exec("approval-unavailable",
             zh ? QStringLiteral("无法审批") : QStringLiteral("No approver online"));
    ChatExecStatusCard refused =
        exec("denied", zh ? QStringLiteral("主机拒绝了命令")
                          : QStringLiteral("The host refused the command"));
    refused.reason = QStringLiteral("policy");
    // The order of this list is the order on the page, filled row by row.
    for (const ChatExecStatusCard& c :
         {running, finished, resolved, denied, forwarded, expired, unavailable, refused})
      views << new ChatExecStatusCardView(c, false, 1.0);
    std::unique_ptr<QWidget> page(galleryPage(size.width(), views));
    grab(page.get(), look, QStringLiteral("card-views-exec"), size);
  }

  void grabShare(const test::ScreenLook& look, QSize size) {
    const bool zh = look.locale.startsWith(u"zh");
    QList<QWidget*> views;
    // The empty callback does nothing when called, but it makes the card one that can be opened;
    // the next card has none, so both forms are in the picture.
    views << new ChatConversationCardView(
        {QStringLiteral("g1"),
         QStringLiteral("group"),
         zh ? QStringLiteral("发布小组") : QStringLiteral("Launch team"),
         {},
         {},
         {}},
        false, 1.0, [] {});
    views << new ChatConversationCardView({QStringLiteral("p1"),
                                           QStringLiteral("private"),
                                           zh ? QStringLiteral("艾达") : QStringLiteral("Ada"),
                                           {},
                                           {},
                                           {}},
                                          true, 1.0);
    views << new ChatUserProfileCardView(
        {QStringLiteral("100002"), QStringLiteral("Ada Lovelace"), {}, 1}, false, 1.0, [] {});
    views << new ChatUserProfileCardView(
        {QStringLiteral("a_writer"),
         zh ? QStringLiteral("写作助手") : QStringLiteral("Writer"),
         {},
         2},
        true, 1.0);
    const QString label =
        zh ? QStringLiteral("正在索引仓库") : QStringLiteral("Indexing the repository");
    // A normal value, one above the range, one below it and none at all: the picture shows 42%,
    // 100%, 0% and the bar without a fixed length.
    for (const std::optional<qint64> percent :
         {std::optional<qint64>(42), std::optional<qint64>(150), std::optional<qint64>(-5),
          std::optional<qint64>()})
      views << new ChatProgressCardView({label, percent}, false, 1.0);
    std::unique_ptr<QWidget> page(galleryPage(size.width(), views));
    grab(page.get(), look, QStringLiteral("card-views-share"), size);
  }
};

// As the class with Q_OBJECT is defined in this source file, its moc output has to be included at
// the end.
YORB_TEST(CardViewsTest)
#include "CardViewsTest.moc"
