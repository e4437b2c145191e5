// The card view over a recording card sink: which cards show controls (only an agent's acting
// cards), what a control hands to the chat, how the outcome shows, the read-only form of a
// person's card, clicks that open a conversation or profile, and pictures of both forms.
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "cards/AgentQuestionReply.h"
#include "cards/ChatCardActionSink.h"
#include "cards/OpenSessionLink.h"
#include "cards/ui/ChatMessageCardView.h"
#include "chat/ui/MessageBubbleBody.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ui/ChatMarkdownAstView.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::cards;
using yorb::test::awaitTask;

namespace {

// The chat's side: which messages an agent posted, the answered approvals, what was asked.
class RecordingSink : public QObject, public ChatCardActionSink {
public:
  QSet<QString> agentMessages;
  QSet<QString> answered;
  QList<ChatMessageCardAction> actions;
  QList<ChatMessageCard> opened;
  ChatMessageCardActionResult next = ChatMessageCardActionResult::submitted();

  core::Task<ChatMessageCardActionResult> performCardAction(ChatMessageCardAction a) override {
    actions.append(a);
    co_return next;
  }
  core::Task<void> openCard(ChatMessageCard card) override {
    opened.append(card);
    co_return;
  }
  bool isApprovalSubmitted(const QString& id) const override { return answered.contains(id); }
  bool cardActsFor(const QString& messageId) const override {
    return agentMessages.contains(messageId);
  }
};

ChatMessageCard cardOf(const QString& link) {
  const auto card = ChatMessageCard::fromUri(link);
  if (!card) qFatal("not a card link: %s", qPrintable(link));
  return *card;
}

QString encodedJson(const char* json) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json)));
}

const QString kApproval = QStringLiteral(
    "yorb://card/exec_approval?approval_id=a1&approval_slug=s1&command=rm+-rf+build&host=dev-box"
    "&cwd=%2Fsrv%2Fapp&allowed_decisions=allow,allow-always,deny");
const QString kCall = QStringLiteral("yorb://card/call_owner?agent_name=Writer");
const QString kOpen = QStringLiteral(
    "yorb://card/"
    "agent_open_session?card_instance_id=c1&summary_text=Pick+a+folder&initial_cwd=%2Fsrv");
QString questionLink() {
  return QStringLiteral("yorb://card/agent_question?d=") +
         encodedJson(
             R"({"request_id":"r1","questions":[{"header":"Branch","prompt":"Which branch?",)"
             R"("options":["main","dev"]}]})");
}
const QString kConversation =
    QStringLiteral("yorb://card/conversation?session_id=g1&session_type=group&title=Team+A");

ChatMessageCardView* viewOf(const QString& link, RecordingSink* sink, const QString& messageId,
                            QWidget* parent = nullptr) {
  richtext::ChatMarkdownCardContext context;
  context.actionHandler = sink;
  context.messageId = messageId;
  return new ChatMessageCardView(cardOf(link), context, parent);
}

QStringList valuesOf(const ChatMessageCardView& view) {
  QStringList out;
  for (QPushButton* b : view.actionButtons())
    out << b->property("actionValue").toString();
  return out;
}

} // namespace

class ChatMessageCardViewTest : public QObject {
  Q_OBJECT

  RecordingSink sink_;

private Q_SLOTS:
  void init() {
    i18n::setTranslationTable({});
    sink_.agentMessages = {QStringLiteral("agent-msg")};
    sink_.answered.clear();
    sink_.actions.clear();
    sink_.opened.clear();
    sink_.next = ChatMessageCardActionResult::submitted();
  }

  void onlyAnAgentsActingCardShowsControls_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<bool>("withSink");
    QTest::addColumn<bool>("actionable");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("buttons");
    QTest::newRow("approval from an agent")
        << kApproval << "agent-msg" << true << true << false << 3;
    QTest::newRow("approval from a person")
        << kApproval << "person-msg" << true << false << true << 0;
    QTest::newRow("approval without a message id")
        << kApproval << "" << true << false << false << 0;
    QTest::newRow("approval outside a chat")
        << kApproval << "agent-msg" << false << false << false << 0;
    QTest::newRow("question from an agent")
        << questionLink() << "agent-msg" << true << true << false << 2;
    QTest::newRow("question from a person")
        << questionLink() << "person-msg" << true << false << true << 0;
    QTest::newRow("open session from an agent")
        << kOpen << "agent-msg" << true << true << false << 1;
    QTest::newRow("call from a person") << kCall << "person-msg" << true << false << true << 0;
    QTest::newRow("conversation from a person: no acting kind")
        << kConversation << "person-msg" << true << false << false << 0;
  }
  void onlyAnAgentsActingCardShowsControls() {
    QFETCH(QString, link);
    QFETCH(QString, messageId);
    QFETCH(bool, withSink);
    std::unique_ptr<ChatMessageCardView> view(viewOf(link, withSink ? &sink_ : nullptr, messageId));
    QTEST(view->actionable(), "actionable");
    QTEST(view->readOnly(), "readOnly");
    QTEST(int(view->actionButtons().size()), "buttons");
    QFETCH(bool, readOnly);
    QCOMPARE(view->findChild<QLabel*>(QStringLiteral("chat_message_card_read_only")) != nullptr,
             readOnly);
    QCOMPARE(view->directoryInput() != nullptr, view->actionable() && link == kOpen);
    // A read-only card hands nothing to the chat, whatever asks it to.
    if (!view->actionable()) {
      QCOMPARE(awaitTask(view->runAction(QStringLiteral("deny"))),
               std::optional(ChatMessageCardActionResult::ignored()));
      QVERIFY(sink_.actions.isEmpty());
    }
  }

  void aControlHandsItsTextToTheChatAndShowsTheOutcome() {
    std::unique_ptr<ChatMessageCardView> view(viewOf(kApproval, &sink_, "agent-msg"));
    QCOMPARE(valuesOf(*view), (QStringList{"allow", "allow-always", "deny"}));
    // A failed send: the toast's text shows inline and the card can be tried again.
    sink_.next = ChatMessageCardActionResult::failed(QStringLiteral("Could not send."));
    view->actionButtons().at(0)->click();
    QTRY_COMPARE(sink_.actions.size(), 1);
    QCOMPARE(sink_.actions[0].value, QStringLiteral("allow"));
    QCOMPARE(sink_.actions[0].messageId, QStringLiteral("agent-msg"));
    QCOMPARE(sink_.actions[0].card, cardOf(kApproval));
    QTRY_VERIFY(view->statusLabel()->isVisibleTo(view.get()));
    QCOMPARE(view->statusLabel()->text(), QStringLiteral("Could not send."));
    QVERIFY(view->actionButtons().at(0)->isEnabled());
    // A quiet failure shows the card's own text.
    sink_.next = ChatMessageCardActionResult::failed();
    awaitTask(view->runAction(QStringLiteral("deny")));
    QCOMPARE(view->statusLabel()->text(), QStringLiteral("chat_message_card_action_failed"));
    sink_.next = ChatMessageCardActionResult::submitted();
    view->actionButtons().at(0)->click();
    QTRY_COMPARE(sink_.actions.size(), 3);
    QTRY_COMPARE(view->statusLabel()->text(), QStringLiteral("chat_message_card_action_submitted"));
    for (QPushButton* b : view->actionButtons())
      QVERIFY(!b->isEnabled());
    // Sent once: the card hands nothing more on.
    awaitTask(view->runAction(QStringLiteral("deny")));
    QCOMPARE(sink_.actions.size(), 3);

    // An approval this chat answered before comes up answered.
    sink_.answered = {QStringLiteral("a1")};
    std::unique_ptr<ChatMessageCardView> again(viewOf(kApproval, &sink_, "agent-msg"));
    QVERIFY(!again->actionButtons().at(0)->isEnabled());
    QVERIFY(again->statusLabel()->isVisibleTo(again.get()));
    // So does one that a later status of the list resolved, with that status's summary.
    sink_.answered.clear();
    ChatMessageCard resolvedCard = cardOf(kApproval);
    ChatExecApprovalCard resolved = *resolvedCard.as<ChatExecApprovalCard>();
    resolved.resolvedStatus = ChatExecStatusCard{};
    resolved.resolvedStatus->summary = QStringLiteral("Denied on another device");
    richtext::ChatMarkdownCardContext context;
    context.actionHandler = &sink_;
    context.messageId = QStringLiteral("agent-msg");
    ChatMessageCardView answered(ChatMessageCard(resolved), context);
    QVERIFY(!answered.actionButtons().at(2)->isEnabled());
    QCOMPARE(answered.statusLabel()->text(), QStringLiteral("Denied on another device"));
    QCOMPARE(awaitTask(answered.runAction(QStringLiteral("deny"))),
             std::optional(ChatMessageCardActionResult::ignored()));
  }

  void eachActingKindSendsItsOwnText() {
    std::unique_ptr<ChatMessageCardView> call(viewOf(kCall, &sink_, "agent-msg"));
    call->actionButtons().at(0)->click();
    QTRY_COMPARE(sink_.actions.size(), 1);
    QCOMPARE(sink_.actions.last().value, QStringLiteral("accept"));

    std::unique_ptr<ChatMessageCardView> question(viewOf(questionLink(), &sink_, "agent-msg"));
    question->actionButtons().at(1)->click();
    QTRY_COMPARE(sink_.actions.size(), 2);
    const auto reply = AgentQuestionReply::parse(sink_.actions.last().value);
    QVERIFY2(reply, qPrintable(sink_.actions.last().value));
    QCOMPARE(reply->value, QStringLiteral("dev"));

    std::unique_ptr<ChatMessageCardView> open(viewOf(kOpen, &sink_, "agent-msg"));
    QCOMPARE(open->directoryInput()->text(), QStringLiteral("/srv"));
    // No directory: nothing is sent, the card says why.
    open->directoryInput()->setText(QStringLiteral("  "));
    open->actionButtons().at(0)->click();
    QCOMPARE(sink_.actions.size(), 2);
    QVERIFY(open->statusLabel()->isVisibleTo(open.get()));
    open->directoryInput()->setText(QStringLiteral("/srv/app"));
    open->actionButtons().at(0)->click();
    QTRY_COMPARE(sink_.actions.size(), 3);
    const auto link = OpenSessionLink::parse(sink_.actions.last().value);
    QVERIFY2(link, qPrintable(sink_.actions.last().value));
    QCOMPARE(link->cwd, QStringLiteral("/srv/app"));
    QCOMPARE(link->cardInstanceId, QStringLiteral("c1"));
  }

  void aConversationCardOpensOnAClickFromAnySender() {
    QWidget root;
    root.resize(400, 200);
    auto* view = viewOf(kConversation, &sink_, "person-msg", &root);
    view->setGeometry(10, 10, 300, 60);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QVERIFY(test::clickAsUser(view->view(), QPoint(10, 10)));
    QTRY_COMPARE(sink_.opened.size(), 1);
    QCOMPARE(sink_.opened[0], cardOf(kConversation));
    // A right click opens nothing.
    QVERIFY(test::clickAsUser(view->view(), QPoint(10, 10), Qt::RightButton));
    QCOMPARE(sink_.opened.size(), 1);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      sink_.answered.clear();
      QWidget page;
      page.setAutoFillBackground(true);
      QPalette pal = page.palette();
      pal.setColor(QPalette::Window, core::themeOf(&page).palette.background);
      page.setPalette(pal);
      auto* column = new QVBoxLayout(&page);
      column->setContentsMargins(16, 16, 16, 16);
      column->setSpacing(12);
      for (const QString& id : {QStringLiteral("agent-msg"), QStringLiteral("person-msg")}) {
        const bool zh = look.locale.startsWith(u"zh");
        const bool agent = id == u"agent-msg";
        auto* heading =
            new QLabel(agent ? (zh ? QStringLiteral("智能体发送") : QStringLiteral("From an agent"))
                             : (zh ? QStringLiteral("他人发送") : QStringLiteral("From a person")));
        column->addWidget(heading);
        auto* grid = new QGridLayout;
        grid->setSpacing(12);
        const QStringList links{kApproval, questionLink(), kOpen, kCall};
        for (qsizetype i = 0; i < links.size(); ++i)
          grid->addWidget(viewOf(links[i], &sink_, id, &page), int(i / 2), int(i % 2),
                          Qt::AlignTop | Qt::AlignLeft);
        column->addLayout(grid);
      }
      column->addStretch(1);
      const QSize size(720, qMax(900, page.layout()->totalHeightForWidth(720)));
      QVERIFY(!test::grabScreen(&page, QStringLiteral("cards"),
                                test::screenName(QStringLiteral("card-actions"), look), size,
                                look.dark)
                   .isEmpty());
    }
  }

  // A card link inside a longer reply stands below the text before it, and the bubble ends
  // where the card does: its own paragraph, or the end of the text's line.
  void aCardInsideAReplyStandsClearOfItsText_data() {
    QTest::addColumn<QString>("text");
    const QString link = QStringLiteral("[Indexing](yorb://card/tool_execution?summary_text="
                                        "Indexed+the+notes&detail_text=42+files)");
    QTest::newRow("own paragraph") << QStringLiteral("Indexing now:\n\n") + link;
    QTest::newRow("after the text") << QStringLiteral("Indexing now: ") + link;
  }
  void aCardInsideAReplyStandsClearOfItsText() {
    QFETCH(QString, text);
    ChatMessageCardView::install();
    test::applyScreenLook({});
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    chat::MessageBubbleBodyInputs in;
    in.body.messageId = QStringLiteral("own-msg");
    in.body.displayText = text;
    in.body.self = true;
    in.cardContext.actionHandler = &sink_;
    auto* bubble = new chat::MessageBubbleBody(
        in, [](QString) -> core::Task<std::optional<im::MessageModel>> { co_return std::nullopt; });
    column->addWidget(bubble);
    column->addStretch(1);
    page.resize(480, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* card = page.findChild<ChatMessageCardView*>();
    auto* view = page.findChild<richtext::ChatMarkdownAstView*>();
    QVERIFY(card && view);
    QTRY_VERIFY(card->isVisible() && card->height() > 0);
    QWidget* box = bubble->box();
    const QRect cardRect(card->mapTo(box, QPoint(0, 0)), card->size());
    // The card stands inside the flow that holds it, and below a paragraph of text before it.
    QRect cardFlow;
    QRect textFlow;
    for (const auto& e : view->laidElements()) {
      if (e.kind != richtext::ChatMarkdownElement::Kind::richText) continue;
      const QRect r(view->mapTo(box, e.rect.topLeft().toPoint()), e.rect.size().toSize());
      if (e.text.contains(QChar::ObjectReplacementCharacter)) cardFlow = r;
      if (e.text.startsWith(u"Indexing now:")) textFlow = r;
    }
    QVERIFY(!cardFlow.isEmpty() && !textFlow.isEmpty());
    QVERIFY2(cardRect.top() >= cardFlow.top() && cardRect.bottom() <= cardFlow.bottom() + 1,
             qPrintable(QStringLiteral("card %1..%2 in its flow %3..%4")
                            .arg(cardRect.top())
                            .arg(cardRect.bottom())
                            .arg(cardFlow.top())
                            .arg(cardFlow.bottom())));
    if (textFlow != cardFlow) QVERIFY(cardRect.top() > textFlow.bottom());
    // Below the card only the box's own padding.
    QVERIFY2(qAbs(box->height() - cardRect.bottom() - 1 - 12) <= 1,
             qPrintable(QStringLiteral("card ends at %1 in a box of %2")
                            .arg(cardRect.bottom() + 1)
                            .arg(box->height())));
    QVERIFY(!test::grabScreen(&page, QStringLiteral("cards"),
                              QStringLiteral("card-in-reply-") +
                                  QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'),
                              QSize(480, qMax(160, box->height() + 16)), false)
                 .isEmpty());
    richtext::ChatMarkdownEmbedFactory::shared() = richtext::ChatMarkdownEmbedFactory::defaults();
  }

  // A card link in a message's white bubble keeps the colours it has on white when the
  // application is dark, so its texts and accents stay readable there.
  void aCardInAWhiteBubbleDrawsForWhiteInTheDarkTheme_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("self");
    QTest::newRow("inside an own reply")
        << QStringLiteral("Indexing now:\n\n[Indexing](yorb://card/tool_execution?summary_text="
                          "Indexed+the+notes&detail_text=42+files)")
        << true;
    QTest::newRow("a person's conversation card") << kConversation << false;
  }
  void aCardInAWhiteBubbleDrawsForWhiteInTheDarkTheme() {
    QFETCH(QString, text);
    QFETCH(bool, self);
    ChatMessageCardView::install();
    QList<QImage> looks;
    for (const bool dark : {false, true}) {
      test::ScreenLook look;
      look.dark = dark;
      test::applyScreenLook(look);
      chat::MessageBubbleBodyInputs in;
      in.body.messageId = QStringLiteral("own-msg");
      in.body.displayText = text;
      in.body.self = self;
      chat::MessageBubbleBody bubble(
          in,
          [](QString) -> core::Task<std::optional<im::MessageModel>> { co_return std::nullopt; });
      bubble.resize(480, bubble.heightForWidth(480) > 0 ? bubble.heightForWidth(480) : 300);
      bubble.show();
      QVERIFY(QTest::qWaitForWindowExposed(&bubble));
      auto* card = bubble.findChild<ChatMessageCardView*>();
      QVERIFY(card);
      QTRY_VERIFY(card->height() > 0);
      looks << card->grab().toImage();
    }
    test::applyScreenLook({});
    QCOMPARE(looks[1].size(), looks[0].size());
    QVERIFY(looks[1] == looks[0]);
    richtext::ChatMarkdownEmbedFactory::shared() = richtext::ChatMarkdownEmbedFactory::defaults();
  }

  // Card messages in the chat's bubbles: the agent's acting, the person's and the user's own
  // copy read-only.
  void cardMessageScreens() {
    ChatMessageCardView::install();
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      QWidget page;
      page.setAutoFillBackground(true);
      QPalette pal = page.palette();
      pal.setColor(QPalette::Window, core::themeOf(&page).palette.background);
      page.setPalette(pal);
      auto* column = new QVBoxLayout(&page);
      column->setContentsMargins(0, 12, 0, 12);
      column->setSpacing(4);
      const struct {
        const char* id;
        QString text;
        bool self;
      } rows[] = {{"agent-msg", kApproval, false},
                  {"agent-msg", questionLink(), false},
                  {"person-msg", kApproval, false},
                  {"own-msg", kCall, true},
                  {"person-msg", kConversation, false},
                  // A card inside a longer reply of the user's own: the secondary accent.
                  {"own-msg",
                   QStringLiteral("Indexing now:\n\n[Indexing](yorb://card/"
                                  "tool_execution?summary_text=Indexed+the+notes&detail_text=42+"
                                  "files)"),
                   true}};
      for (const auto& row : rows) {
        chat::MessageBubbleBodyInputs in;
        in.body.messageId = QString::fromLatin1(row.id);
        in.body.displayText = row.text;
        in.body.self = row.self;
        in.cardContext.actionHandler = &sink_;
        in.margin = QMargins(16, 4, 16, 4);
        column->addWidget(new chat::MessageBubbleBody(
            in, [](QString) -> core::Task<std::optional<im::MessageModel>> {
              co_return std::nullopt;
            }));
      }
      column->addStretch(1);
      // The bubbles hand the chat's sink on: the agent's cards act, the other two are read-only.
      QList<bool> readOnly;
      for (const ChatMessageCardView* view : page.findChildren<ChatMessageCardView*>())
        readOnly << view->readOnly();
      QCOMPARE(readOnly, (QList<bool>{false, false, true, true, false, false}));
      for (int width : {480, 800}) {
        const QSize size(width, qMax(640, page.layout()->totalHeightForWidth(width)));
        QVERIFY(!test::grabScreen(&page, QStringLiteral("cards"),
                                  test::screenName(QStringLiteral("card-messages"), look), size,
                                  look.dark)
                     .isEmpty());
      }
    }
    richtext::ChatMarkdownEmbedFactory::shared() = richtext::ChatMarkdownEmbedFactory::defaults();
  }
};

YORB_TEST(ChatMessageCardViewTest)
#include "ChatMessageCardViewTest.moc"
