// The context file page as a user meets it: the editor shows the stored text exactly, typing and
// pressing save sends it unchanged and closes with the notice; a failed load shows the error with
// save disabled until the retry has loaded the text; and the screens.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "SnackbarCapture.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentContextController.h"
#include "agents/AgentService.h"
#include "agents/ui/AgentContextPage.h"
#include "core/i18n/Translations.h"

#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using Json = nlohmann::json;

namespace {

// The two leading blanks, the empty line and the two closing newlines are the parts that trimming
// on load or save would lose, and the tests compare against the whole string. It is plain ASCII,
// so reading it as Latin-1 gives the same text as the JSON body.
const char* const kStored =
    "  Indented on purpose: keep these two leading blanks.\n\n- Summaries stay under 200 "
    "words.\n- Quote the source's title first.\n\n";

// Starts from the default seed and replaces the agents of account 1001 with one agent, l1, that
// carries the stored text. The loop takes each account by reference so the change lands in doc; an
// account without an id reads as "" and is passed over.
QByteArray contextSeed() {
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({Json{{"id", "l1"},
                                            {"agent_name", "Local summariser"},
                                            {"provider_type", 2},
                                            {"context_file", kStored}}});
  return QByteArray::fromStdString(doc.dump());
}

const QVariantMap kTarget{{QStringLiteral("agent_id"), QStringLiteral("l1")}};

} // namespace

// Each test calls open(), works the real widgets, and then reads the outcome from three places:
// the page, the controller and the requests the local service recorded. The window owns the page,
// which refers to the controller, which holds a plain pointer to agents_, so they have to be taken
// down in that order.
class AgentContextPageTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<agents::AgentContextController> c_;
  std::unique_ptr<QWidget> window_;
  agents::AgentContextPage* page_ = nullptr;
  int closed_ = 0;

  // Builds a new controller and page and returns true once loading has ended, whether the load
  // succeeded or failed. Callers tell the two apart by shownState(): 2 with the text loaded, 1
  // after a failure.
  bool open(QSize size = QSize(1280, 800)) {
    // The old window goes before c_ is replaced, because its page was built on a reference to the
    // old controller.
    window_.reset();
    page_ = nullptr;
    c_ = std::make_unique<agents::AgentContextController>(agents_.get());
    // Closing is only counted. The window stays up, so the page can still be inspected after a
    // save.
    c_->closeWithResult = [this](QVariant) { ++closed_; };
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    c_->onInit(kTarget);
    page_ = new agents::AgentContextPage(*c_, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) return false;
    QElapsedTimer timer;
    timer.start();
    // The reply arrives through the event loop, so the wait has to pump events, at most 20 ms a
    // pass. After 10 seconds it gives up and open() returns false.
    while (c_->loading.value() && timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !c_->loading.value();
  }
  QList<Json> saved() const {
    QList<Json> out;
    for (const Json& r : env_->requests(QStringLiteral("/agents/l1/context")))
      out << r["body"];
    return out;
  }

private Q_SLOTS:
  void init() {
    // With an empty table texts come out as their keys, which is why the save notice is compared
    // with common_save_success.
    i18n::setTranslationTable({});
    closed_ = 0;
    env_ = std::make_unique<test::SignedInService>(contextSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
  }
  // Goes from the user to the used: window, controller, agent service, then the local service. The
  // default look at the end keeps a look set by screens() from reaching the next test.
  void cleanup() {
    window_.reset();
    page_ = nullptr;
    c_.reset();
    agents_.reset();
    env_.reset();
    test::applyScreenLook({});
  }

  void editsAndSavesUnchanged() {
    test::SnackbarCapture snacks;
    QVERIFY(open());
    QCOMPARE(page_->shownState(), 2);
    QCOMPARE(page_->editor()->toPlainText(), QString::fromLatin1(kStored));
    QVERIFY(page_->saveButton()->isEnabled());
    // Typed at the very start: the blanks and the newlines around stay as they were.
    QTextCursor cursor = page_->editor()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    page_->editor()->setTextCursor(cursor);
    QVERIFY(test::clickAsUser(page_->editor(), QPoint(2, 2)));
    // The click is there for the focus, but it also moves the caret to the pressed spot. Setting
    // the cursor again puts the typing at position 0, ahead of the two blanks.
    page_->editor()->setTextCursor(cursor);
    QTest::keyClicks(page_->editor(), QStringLiteral("# "));
    QCOMPARE(c_->editor.text(), QStringLiteral("# ") + QString::fromLatin1(kStored));
    QVERIFY(test::clickAsUser(page_->saveButton()));
    QTRY_COMPARE(closed_, 1);
    // Compares the full list, so a second save request or an additional field in the body would
    // fail as well as changed text.
    QCOMPARE(saved(), (QList<Json>{Json{{"context_file", std::string("# ") + kStored}}}));
    QCOMPARE(snacks.last().message, QStringLiteral("common_save_success"));
  }

  void failedLoadKeepsSaveDisabledUntilTheRetry() {
    // Set before open(), since the load to be failed starts in there.
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/l1"),
                                   Json{{"method", "GET"}, {"status", 500}}));
    QVERIFY(open());
    QCOMPARE(page_->shownState(), 1);
    QVERIFY(!page_->saveButton()->isEnabled());
    // The shortcut is sent to the page, not to the button, so a disabled button alone would not
    // stop it. Events are processed before the check so that a queued save would have shown up.
    QTest::keyClick(page_, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(saved().isEmpty());
    auto* retry = page_->findChild<QPushButton*>(QStringLiteral("agent-context-retry"));
    QVERIFY(test::clickAsUser(retry));
    QTRY_COMPARE(page_->shownState(), 2);
    QCOMPARE(page_->editor()->toPlainText(), QString::fromLatin1(kStored));
    QVERIFY(page_->saveButton()->isEnabled());
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        QVERIFY(open(size));
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                                  test::screenName(QStringLiteral("agent-context"), look), size,
                                  look.dark)
                     .isEmpty());
      }
      // Set after the two loaded shots, so that the load of the third open() is the one that
      // fails.
      QVERIFY(env_->service.failNext(QStringLiteral("/agents/l1"),
                                     Json{{"method", "GET"}, {"status", 500}}));
      QVERIFY(open(QSize(700, 800)));
      QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                                test::screenName(QStringLiteral("agent-context-failed"), look),
                                QSize(700, 800), look.dark)
                   .isEmpty());
    }
  }
};

// The Q_OBJECT class is declared in a source file, so its moc output is included below, once the
// class is complete.
YORB_TEST(AgentContextPageTest)
#include "AgentContextPageTest.moc"
