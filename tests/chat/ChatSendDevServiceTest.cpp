// The chat page against the local service stand-in, on the real clock, as a user meets it: a
// message typed into the agent chat shows at once as sending, then delivered, and the agent's
// reply streams in below it; a second text within 1.2 s and a text over 100000 code points are
// refused with their toasts; scrolling up loads an older page while the message being read stays
// where it was, also when the service's older rows land late.
#include "DevService.h"
#include "ImTestSupport.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "ToastCapture.h"
#include "chat/composer/ui/ComposerTextField.h"

#include "chat/ChatController.h"
#include "chat/ChatViewportDelegate.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPage.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "im/messages/StreamingTextStore.h"
#include "im/sessions/SessionService.h"
#include "records/MessageIdentityKey.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "store/LocalDb.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

const QString kSession = QStringLiteral("s_writer");
const QString kReply = QStringLiteral("a reply that streams in slowly");

// alice talks with the agent "a_writer".
QByteArray seed() {
  return DevService::seedWithSession(Json{{"session_id", kSession.toStdString()},
                                          {"type", "private"},
                                          {"peer_id", "a_writer"},
                                          {"peer_type", 2},
                                          {"updated_at", 1766200000000}});
}

// The index of alice's message with this text in the open list, -1 for none.
qsizetype ownMessage(const im::MessageListModel& list, const QString& content) {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list.at(i).senderType == 1 && list.at(i).content == content) return i;
  return -1;
}

// `count` messages of the agent from `firstId` on, a second apart from `from`.
std::vector<Json> agentHistory(int firstId, int count, qint64 from) {
  std::vector<Json> rows;
  for (int i = 0; i < count; ++i) {
    Json row = message(std::to_string(firstId + i), kSession.toStdString(), from + i * 1000,
                       "earlier message " + std::to_string(firstId + i));
    row["sender_id"] = "a_writer";
    row["sender_type"] = 2;
    rows.push_back(row);
  }
  return rows;
}

// Wheel notches up over the list until it stands within 200 px of its top.
void wheelUpToTheTop(chat::ChatMessageListView* list) {
  QScrollBar* bar = list->verticalScrollBar();
  // A notch (120) moves the list by 120 px, and an event by a page at most.
  for (int notches = 0; bar->value() > 200 && notches < 100; ++notches) {
    QWheelEvent wheel(QPointF(100, 100), list->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, std::min(120, bar->value() - 150)), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &wheel);
  }
}

// The row on top of the list just before older rows first come in: the one being read. (A fast
// store gives them while the wheel that asked for them is still being handled.)
struct ReaderRow {
  std::optional<chat::ChatScrollAnchor> anchor;
  QMetaObject::Connection watch;
  ReaderRow(im::MessageListModel& open, chat::ChatController& chat) {
    watch = QObject::connect(&open, &QAbstractItemModel::rowsAboutToBeInserted, &open,
                             [this, &chat](const QModelIndex&, int first, int) {
                               if (first == 0 && !anchor)
                                 anchor = chat.viewport().captureScrollAnchor();
                             });
  }
  ~ReaderRow() { QObject::disconnect(watch); }
};

// Where the anchor's row stands now against where it stood.
QString anchorMoved(chat::ChatMessageListView* list, const chat::ChatScrollAnchor& anchor) {
  const std::optional<QRect> row = list->messageRowExtent(anchor.key);
  if (!row) return QStringLiteral("the row is gone");
  const int now = row->top() - list->verticalScrollBar()->value();
  if (std::abs(now - anchor.offset) <= 1) return QString();
  return QStringLiteral("%1 at %2 moved to %3").arg(anchor.key).arg(anchor.offset).arg(now);
}

} // namespace

class ChatSendDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  QTemporaryDir prefsDir_;
  std::unique_ptr<DevService> svc_;
  std::shared_ptr<FakeImAuth> auth_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  std::unique_ptr<im::ImService> im_;
  richtext::ChatMarkdownPipeline markdown_{
      [](const QString&, const richtext::ChatMarkdownPrepared&) {}};
  core::RouteInstance route_;
  std::unique_ptr<chat::ChatController> c_;
  TokenGate gate_;
  std::unique_ptr<http::HttpClient> own_;
  std::unique_ptr<http::BoundHttpClients> clients_;

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    svc_ = std::make_unique<DevService>(seed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    const auto login = svc_->request("POST", QStringLiteral("/v1/auth/login"),
                                     Json{{"account", DevService::alice().username.toStdString()},
                                          {"password", DevService::alice().password.toStdString()},
                                          {"device_id", "test-device"},
                                          {"platform", "linux"}});
    auth_ = std::make_shared<FakeImAuth>();
    auth_->token = QString::fromStdString(login.data().value("access_token", ""));
    QVERIFY(!auth_->token.isEmpty());
    registry_ = std::make_unique<core::ServiceRegistry>();
    im::ImService::Environment env;
    env.registry = registry_.get();
    env.scheduler = im::ImScheduler::system();
    env.auth = auth_;
    const QString prefsFile = prefsDir_.filePath(QStringLiteral("preferences.ini"));
    env.preferences = [prefsFile](QString*) {
      return core::Preferences::openFile(prefsFile).store;
    };
    im_ = test::makeWiredChatService(std::move(env));
    im_->startConnection(svc_->wsUrl().toString());
    QTRY_VERIFY_WITH_TIMEOUT(im_->isAuthenticated(), 10000);
  }
  void cleanup() {
    if (c_ && !c_->isClosed()) c_->onClose();
    c_.reset();
    im_.reset();
    registry_.reset();
    clients_.reset();
    own_.reset();
    svc_.reset();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // The agent chat ready, its page on screen.
  std::unique_ptr<chat::ChatPage> openChat() {
    route_.name = route_.path = QStringLiteral("/chat");
    route_.arguments =
        QVariantMap{{"session_id", kSession}, {"title", "Writer"}, {"type", "private"}};
    chat::ChatController::Environment env;
    env.registry = registry_.get();
    env.chatService = im_.get();
    env.route = &route_;
    env.markdown = &markdown_;
    env.currentUser = [] {
      auth::AuthUser user;
      user.id = QStringLiteral("1001");
      return std::optional<auth::AuthUser>(user);
    };
    c_ = std::make_unique<chat::ChatController>(std::move(env));
    c_->onInit();
    auto page = std::make_unique<chat::ChatPage>(*c_);
    page->resize(700, 800);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get())) return nullptr;
    c_->onReady();
    return page;
  }

  void aMessageToTheAgentGoesOutAndTheHistoryPagesInPlace() {
    // 300 earlier messages of the chat, in the store only: more than the first window holds.
    QVERIFY(storeMessages(agentHistory(1000, 300, kT0)));
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                  Json{{"text", kReply.toStdString()}, {"chunk_chars", 3}, {"delay_ms", 60}});
    const std::unique_ptr<chat::ChatPage> page = openChat();
    QVERIFY(page);
    chat::ChatMessageListView* list = page->messageList();
    QScrollBar* bar = list->verticalScrollBar();
    im::MessageListModel& open = im_->openMessages();

    // The chat opens at its newest stored message.
    QTRY_VERIFY_WITH_TIMEOUT(open.size() >= 120, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!c_->viewport().isInitialStick(), 2000);

    // Typed and sent with Enter: sending at once, then delivered.
    QStringList statuses;
    const QString text = QStringLiteral("hello agent");
    connect(&open, &im::MessageListModel::changed, this, [&] {
      const qsizetype i = ownMessage(open, text);
      const QString status = i < 0 ? QString() : open.at(i).status.value_or(QString());
      if (!status.isEmpty() && (statuses.isEmpty() || statuses.last() != status))
        statuses << status;
    });
    auto* input = page->findChild<chat::ComposerTextField*>();
    QVERIFY(input);
    ToastCapture toasts;
    QTest::keyClicks(input, text);
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    QElapsedTimer sinceSend;
    sinceSend.start();
    QCOMPARE(input->toPlainText(), QString());
    QVERIFY(c_->composerFocus().hasFocus());

    // A second text at once is refused and stays. Typed before anything waits, so that a busy
    // machine cannot stretch "at once" past the send interval.
    QTest::keyClicks(input, QStringLiteral("again"));
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"chat_send_too_fast"), true}));
    QCOMPARE(input->toPlainText(), QStringLiteral("again"));

    QTRY_VERIFY_WITH_TIMEOUT(!statuses.isEmpty(), 2000);
    QCOMPARE(statuses.first(), QStringLiteral("sending"));

    QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QStringLiteral("success")), 10000);

    // The agent's reply streams in below it, and the list follows it.
    auto agentReply = [&]() -> qsizetype {
      const qsizetype mine = ownMessage(open, text);
      for (qsizetype i = mine + 1; mine >= 0 && i < open.size(); ++i)
        if (open.at(i).senderType == 2) return i;
      return -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(agentReply() >= 0, 10000);
    const QString streamId = open.at(agentReply()).msgId;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          const qsizetype n = im::StreamingTextStore::textOf(streamId).size();
          return n > 0 && n < kReply.size();
        }(),
        10000);
    QTRY_COMPARE_WITH_TIMEOUT(agentReply() >= 0 ? open.at(agentReply()).content : QString(), kReply,
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() == bar->maximum(), 5000);
    QCOMPARE(ownMessage(open, QStringLiteral("again")), -1);

    // A text over the limit, past the interval, is refused and kept.
    QTest::qWait(int(std::max<qint64>(0, 1250 - sinceSend.elapsed())));
    const QString tooLong(100001, QLatin1Char('x'));
    c_->composerText().setValue(chat::caretAtEnd(tooLong));
    QVERIFY(!c_->submitComposer());
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts[1], (QVariantList{i18n::tr(u"chat_send_too_long"), true}));
    QCOMPARE(c_->composerText().text(), tooLong);
    c_->composerText().setValue(chat::caretAtEnd(QString()));

    // Scrolling up near the top loads the older page under the message being read.
    const qsizetype before = open.size();
    const QString oldest = open.at(0).msgId;
    const ReaderRow reader(open, *c_);
    wheelUpToTheTop(list);
    QVERIFY(bar->value() > 1 && bar->value() <= 200);
    QVERIFY(c_->viewport().isPageLoadRunning());
    QTRY_VERIFY_WITH_TIMEOUT(open.size() >= before + 40, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!c_->viewport().isPageLoadRunning(), 5000);
    QVERIFY(open.at(0).msgId != oldest);
    QVERIFY(reader.anchor);
    const QString moved = anchorMoved(list, *reader.anchor);
    QVERIFY2(moved.isEmpty(), qPrintable(moved));
  }

  // The store runs short of a page: its last 10 rows come at once, the service's 40 older ones
  // 3 s later (past the age of a wheel's anchor). The message being read stays where it was
  // through both.
  void anOlderPageHoldsItsPlaceWhenTheServiceAnswersLate() {
    QVERIFY(storeMessages(agentHistory(5000, 130, kT0)));
    // The history comes through the session service.
    gate_.token = auth_->token;
    own_ =
        std::make_unique<http::HttpClient>(http::HttpClientOptions::at(svc_->baseUrl().toString()));
    clients_ = std::make_unique<http::BoundHttpClients>(&gate_, own_.get());
    registry_->put(new im::SessionService(im::ImScheduler::system()))
        ->initClient([this](http::HttpClient* client) { clients_->bindHttpClient(client); });
    const std::unique_ptr<chat::ChatPage> page = openChat();
    QVERIFY(page);
    chat::ChatMessageListView* list = page->messageList();
    QScrollBar* bar = list->verticalScrollBar();
    im::MessageListModel& open = im_->openMessages();
    QTRY_COMPARE_WITH_TIMEOUT(open.size(), qsizetype(120), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), 5000);
    // The opening's own history read is answered before the older history exists.
    QTRY_VERIFY_WITH_TIMEOUT(!svc_->requests(QStringLiteral("/messages/history")).empty(), 5000);
    QCoreApplication::processEvents();
    QVERIFY(svc_->request("POST", QStringLiteral("/_control/messages/add"),
                          Json{{"session_id", kSession.toStdString()},
                               {"messages", agentHistory(4000, 40, kT0 - 100'000)}})
                .ok());
    QVERIFY(svc_->failNext(QStringLiteral("/messages/history"), Json{{"delay_ms", 3000}}));

    const ReaderRow reader(open, *c_);
    wheelUpToTheTop(list);
    QVERIFY(bar->value() > 1 && bar->value() <= 200);
    QTRY_COMPARE_WITH_TIMEOUT(open.size(), qsizetype(130), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(open.size(), qsizetype(170), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!c_->viewport().isPageLoadRunning(), 5000);
    QCOMPARE(open.at(0).msgId, QStringLiteral("4000"));
    QVERIFY(reader.anchor);
    const QString moved = anchorMoved(list, *reader.anchor);
    QVERIFY2(moved.isEmpty(), qPrintable(moved));
  }
};

YORB_TEST(ChatSendDevServiceTest)
#include "ChatSendDevServiceTest.moc"
