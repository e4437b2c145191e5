// The quick-bind card of an empty chat with a coding agent: its row labels, the reveal that waits
// for both the directories and the delay on the chat's clock, one bind at a time (from a row or
// the folder picker), and the card in the empty view of the chat page, pressed through the window
// and grabbed wide and narrow in both looks and languages.
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "chat/composer/RecentBoundDirectoryStore.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPage.h"
#include "chat/ui/QuickBindDirectoryPanel.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// A one-shot gate a coroutine waits on until the test opens it.
struct Gate {
  std::shared_ptr<QObject> object = std::make_shared<QObject>();
  void open() { object->setObjectName(QStringLiteral("open")); }
};

core::Task<QList<chat::RecentBoundDirectory>> directoriesAfter(Gate gate, QStringList paths) {
  if (gate.object->objectName().isEmpty())
    co_await core::awaitSignal(gate.object.get(), &QObject::objectNameChanged);
  QList<chat::RecentBoundDirectory> out;
  for (const QString& p : paths)
    out << chat::RecentBoundDirectory{p, QStringLiteral("a7"), QStringLiteral("studio"), 0};
  co_return out;
}

core::Task<bool> boundAfter(Gate gate, bool ok) {
  if (gate.object->objectName().isEmpty())
    co_await core::awaitSignal(gate.object.get(), &QObject::objectNameChanged);
  co_return ok;
}

core::Task<std::optional<QString>> picked(std::optional<QString> path) {
  co_return path;
}

const QStringList kPaths{QStringLiteral("/Users/demo/projects/yorb-api"),
                         QStringLiteral("C:\\work\\website\\"),
                         QStringLiteral("/srv/builds/nightly")};

} // namespace

class QuickBindDirectoryPanelTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<FakeImScheduler> clock_;
  std::unique_ptr<QWidget> window_;
  Gate loaded_;
  Gate bound_;
  bool bindOk_ = true;
  std::optional<QString> pick_;
  QStringList binds_;
  int picks_ = 0;

  chat::QuickBindDirectoryPanel* panel(QStringList paths = kPaths) {
    chat::QuickBindDirectoryInputs inputs;
    inputs.loadRecent = [this, paths] { return directoriesAfter(loaded_, paths); };
    inputs.bind = [this](QString path) {
      binds_ << path;
      return boundAfter(bound_, bindOk_);
    };
    inputs.pickDirectory = [this] {
      ++picks_;
      return picked(pick_);
    };
    inputs.scheduler = clock_.get();
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 700);
    auto* card = new chat::QuickBindDirectoryPanel(std::move(inputs), window_.get());
    card->layoutAt(360);
    card->move(100, 40);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) return nullptr;
    return card;
  }

  // An agent chat (client type "claude", host "studio") without messages on the page.
  void emptyAgentChat(ChatFixture& f, bool chinese) {
    im::SessionModel s;
    s.sessionId = QStringLiteral("s1");
    s.type = QStringLiteral("private");
    s.peerId = QStringLiteral("a7");
    s.peerType = 2;
    s.peerNickname = chinese ? QStringLiteral("工作室的 Claude") : QStringLiteral("Claude");
    f.h.im->sessionList().append(s);
    auto* agents = f.h.registry.put(std::make_unique<agents::AgentService>());
    agents::Agent agent;
    agent.id = QStringLiteral("a7");
    agent.agentName = s.peerNickname;
    agent.agentClientType = QStringLiteral("claude");
    agent.hostname = QStringLiteral("studio");
    agents->agents = QList<agents::Agent>{agent};
    f.open();
  }

private Q_SLOTS:
  void initTestCase() {
    // The recent directories live in the profile's preferences: a profile of this run's own.
    QVERIFY(home_.isValid());
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
  }
  void init() {
    clock_ = std::make_unique<FakeImScheduler>();
    loaded_ = Gate{};
    bound_ = Gate{};
    bindOk_ = true;
    pick_.reset();
    binds_.clear();
    picks_ = 0;
    applyScreenLook({});
  }
  void cleanup() { window_.reset(); }

  void labels_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::newRow("trailing slash") << "/home/u/proj/"
                                    << "proj";
    QTest::newRow("windows") << "C:\\work\\app"
                             << "app";
    QTest::newRow("blank pieces are skipped") << "/srv/data/ /"
                                              << "data";
    QTest::newRow("root alone") << "/"
                                << "/";
    QTest::newRow("blanks alone") << "  "
                                  << "  ";
  }
  void labels() {
    QFETCH(QString, path);
    QFETCH(QString, label);
    QCOMPARE(chat::quickBindDirectoryLabel(path), label);
  }

  // Hidden for the whole delay even with the directories there at once, and until they are
  // there however long the delay is past; then shown, with none as well.
  void revealWaitsForTheDelayAndTheDirectories_data() {
    QTest::addColumn<bool>("loadFirst");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("directories at once") << true << kPaths;
    QTest::newRow("directories late") << false << kPaths;
    QTest::newRow("none at once") << true << QStringList{};
  }
  void revealWaitsForTheDelayAndTheDirectories() {
    QFETCH(bool, loadFirst);
    QFETCH(QStringList, paths);
    if (loadFirst) loaded_.open();
    chat::QuickBindDirectoryPanel* card = panel(paths);
    QVERIFY(card);
    QCOMPARE(card->isLoading(), !loadFirst);
    clock_->advance(499);
    QVERIFY(!card->isRevealed() && !card->isVisible());
    clock_->advance(1);
    QCOMPARE(card->isRevealed(), loadFirst);
    if (!loadFirst) {
      clock_->advance(10000);
      QVERIFY(!card->isVisible());
      loaded_.open();
      QTRY_VERIFY(card->isRevealed());
    }
    QVERIFY(card->isVisible());
    QCOMPARE(card->entries(), paths);
    QCOMPARE(card->entryRows().size(), paths.size());
    QVERIFY(card->pickButton()->isVisible() && card->pickButton()->isEnabled());
  }

  void aRowBindsItsPathOneAtATime() {
    loaded_.open();
    chat::QuickBindDirectoryPanel* card = panel();
    QVERIFY(card);
    clock_->advance(500);
    QVERIFY(card->isVisible());
    QCOMPARE(card->entryRows().at(1)->text(), QStringLiteral("website"));
    QVERIFY(clickAsUser(card->entryRows().at(1)));
    QTRY_VERIFY(card->isBinding());
    QCOMPARE(card->bindingPath(), kPaths.at(1));
    // While it runs, neither another row nor the picker starts a second one.
    QVERIFY(!card->entryRows().at(0)->isEnabled() && !card->pickButton()->isEnabled());
    QVERIFY(clickAsUser(card->entryRows().at(0)));
    auto direct = card->bindDirectory(kPaths.at(2));
    QVERIFY(!awaitTask(direct).value_or(true));
    QCOMPARE(binds_, QStringList{kPaths.at(1)});
    bound_.open();
    QTRY_VERIFY(!card->isBinding());
    QVERIFY(card->bindingPath().isEmpty());
    QVERIFY(card->entryRows().at(0)->isEnabled() && card->pickButton()->isEnabled());
  }

  // A failed bind (the chat said so itself) leaves the card ready for another try.
  void aFailedBindResets() {
    loaded_.open();
    bound_.open();
    bindOk_ = false;
    chat::QuickBindDirectoryPanel* card = panel();
    QVERIFY(card);
    clock_->advance(500);
    auto binding = card->bindDirectory(kPaths.at(0));
    QCOMPARE(awaitTask(binding), std::optional<bool>(false));
    QVERIFY(!card->isBinding() && card->entryRows().at(0)->isEnabled());
  }

  void thePickerBindsWhatWasChosen_data() {
    QTest::addColumn<bool>("choosesOne");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("binds");
    QTest::newRow("a path in blanks") << true << "  /srv/x  " << QStringList{"/srv/x"};
    QTest::newRow("nothing chosen") << false << "" << QStringList{};
    QTest::newRow("blank") << true << "   " << QStringList{};
  }
  void thePickerBindsWhatWasChosen() {
    QFETCH(bool, choosesOne);
    QFETCH(QString, chosen);
    QFETCH(QStringList, binds);
    loaded_.open();
    bound_.open();
    if (choosesOne) pick_ = chosen;
    chat::QuickBindDirectoryPanel* card = panel({});
    QVERIFY(card);
    clock_->advance(500);
    QVERIFY(clickAsUser(card->pickButton()));
    QTRY_COMPARE(picks_, 1);
    QTRY_COMPARE(binds_, binds);
  }

  // On the page: only in the empty chat, revealed on the chat's clock; a row sends the
  // open-session link to the chat; grabbed with the directories bound there before.
  void theEmptyChatOffersIt() {
    chat::RecentBoundDirectoryStore::instance().remember(QStringLiteral("a7"),
                                                         QStringLiteral("studio"), kPaths.at(0));
    ChatFixture f;
    emptyAgentChat(f, false);
    chat::ChatPage page(*f.c);
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    chat::QuickBindDirectoryPanel* card = page.messageList()->quickBindPanel();
    QVERIFY(card);
    QVERIFY(!card->isVisible());
    f.h.clock->advance(499);
    QVERIFY(!card->isVisible());
    f.h.clock->advance(1);
    QTRY_VERIFY(card->isVisible());
    QVERIFY(card->entries().contains(kPaths.at(0)));
    // Below the empty view's texts, which move up to keep the whole column in the middle.
    const int middle = page.messageList()->viewport()->height() / 2;
    QVERIFY(card->geometry().top() > middle - card->height() / 2);
    QVERIFY(card->geometry().bottom() > middle);
    QVERIFY(qAbs(card->geometry().center().x() - page.messageList()->viewport()->width() / 2) <= 1);
    // A message arrives: the chat is no longer empty and the card goes.
    im::MessageModel m;
    m.msgId = QStringLiteral("1");
    m.senderId = QStringLiteral("a7");
    m.senderType = 2;
    m.content = QStringLiteral("Ready.");
    m.status = QStringLiteral("success");
    f.add(m);
    QTRY_VERIFY(!page.messageList()->quickBindPanel());
  }

  void notInOtherChats_data() {
    QTest::addColumn<QString>("clientType");
    QTest::newRow("openclaw") << "openclaw";
    QTest::newRow("no client type") << "";
  }
  void notInOtherChats() {
    QFETCH(QString, clientType);
    ChatFixture f;
    emptyAgentChat(f, false);
    auto* agents = f.h.registry.find<agents::AgentService>();
    QList<agents::Agent> list = agents->agents.value();
    list.first().agentClientType = clientType;
    agents->agents = list;
    chat::ChatPage page(*f.c);
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(!page.messageList()->quickBindPanel());
  }

  void screens() {
    chat::RecentBoundDirectoryStore& store = chat::RecentBoundDirectoryStore::instance();
    for (const QString& p : kPaths)
      store.remember(QStringLiteral("a7"), QStringLiteral("studio"), p);
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        ChatFixture f;
        emptyAgentChat(f, look.locale == u"zh_CN");
        chat::ChatPage page(*f.c);
        f.h.clock->advance(500);
        QVERIFY(page.messageList()->quickBindPanel());
        QVERIFY(!grabScreen(&page, QStringLiteral("chat"),
                            screenName(QStringLiteral("quick-bind-empty-chat"), look), size,
                            look.dark)
                     .isEmpty());
        QVERIFY(page.messageList()->quickBindPanel()->isVisible());
      }
    }
    applyScreenLook({});
  }
};

YORB_TEST(QuickBindDirectoryPanelTest)
#include "QuickBindDirectoryPanelTest.moc"
