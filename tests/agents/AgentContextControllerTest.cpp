// The context file controller against the local service: the text loaded and saved exactly as it
// stands (leading blanks, trailing newlines), the save that closes with a notice, a failed save
// that keeps the text, and a failed load or a missing agent id that never lets an empty editor
// replace the stored file.
#include "SignedInDevService.h"
#include "SnackbarCapture.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentContextController.h"
#include "agents/AgentService.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::AgentContextController;
using test::finish;
using Json = nlohmann::json;

namespace {

// ASCII only, so its byte count equals its length as a QString, 37, which the caret check relies
// on. The CRLF, the tab and the two final newlines would each expose trimming or line-ending
// conversion.
const char* const kStored = "  two blanks first\r\n\ttab\n\nlast line\n\n";

// alice owns l1, a local model agent with a context file.
QByteArray contextSeed() {
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  // Iterates by reference, so the agent is written into doc itself; a copy would leave the dumped
  // seed unchanged.
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({Json{
          {"id", "l1"}, {"agent_name", "Local"}, {"provider_type", 2}, {"context_file", kStored}}});
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

// Every test starts with a new service and agent service from init(). open() builds the
// controller, also repeatedly within one test to show what a later visit loads, and saved() reads
// back what the service received.
class AgentContextControllerTest : public QObject {
  Q_OBJECT
private:
  // The controller holds a raw pointer to agents_, so it is declared last and destroyed first.
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<AgentContextController> c_;
  int closed_ = 0;

  // True means only that loading ended within 10 seconds, and a failed load ends it too. Callers
  // therefore check loaded or loadFailed themselves. closed_ is not reset here and counts across
  // openings.
  bool open(const QVariant& arguments) {
    c_ = std::make_unique<AgentContextController>(agents_.get());
    c_->closeWithResult = [this](QVariant) { ++closed_; };
    c_->onInit(arguments);
    QElapsedTimer timer;
    timer.start();
    // Pumps the event loop, since the reply is handled on this thread and a plain wait would block
    // it. If onInit() starts no load, the loop ends at once.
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
    // With an empty table, messages come out as their keys, which the tests compare.
    i18n::setTranslationTable({});
    closed_ = 0;
    env_ = std::make_unique<test::SignedInService>(contextSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
    // Drops the requests made while signing in, so later counts cover the controller alone.
    env_->clearRequests();
  }
  void cleanup() {
    c_.reset();
    agents_.reset();
    env_.reset();
  }

  void roundTripsUnchanged() {
    test::SnackbarCapture snacks;
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("l1")}}));
    QVERIFY(c_->loaded.value());
    QCOMPARE(c_->editor.text(), QString::fromLatin1(kStored));
    QCOMPARE(c_->editor.caret(), int(qstrlen(kStored)));
    QVERIFY(finish(c_->save()));
    // Comparing the whole list also rules out a second request and extra keys in the body.
    QCOMPARE(saved(), (QList<Json>{Json{{"context_file", kStored}}}));
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(snacks.last().message, QStringLiteral("common_save_success"));
    QVERIFY(snacks.last().title.isEmpty());
    QVERIFY(!snacks.last().atBottom);
    QCOMPARE(closed_, 1);

    // What was saved is what the next opening shows.
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("l1")}}));
    c_->editor.editByUser(QStringLiteral("\n  indented\n\n\n"), 0, 0);
    QVERIFY(finish(c_->save()));
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("l1")}}));
    QCOMPARE(c_->editor.text(), QStringLiteral("\n  indented\n\n\n"));
  }

  void failedSaveKeepsTheText() {
    test::SnackbarCapture snacks;
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("l1")}}));
    c_->editor.editByUser(QStringLiteral("edited "), 7, 7);
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/l1/context"), Json{{"status", 503}}));
    QVERIFY(finish(c_->save()));
    QCOMPARE(snacks.last().message, QStringLiteral("common_error"));
    QCOMPARE(c_->editor.text(), QStringLiteral("edited "));
    QCOMPARE(closed_, 0);
    // Saving stays possible, so the user can retry with the kept text.
    QVERIFY(c_->canSave());
  }

  // Until the text has loaded nothing is saved: a failed load leaves the stored file alone.
  void failedLoadNeverOverwrites() {
    // Limited to GET, the request that loads the agent.
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/l1"),
                                   Json{{"method", "GET"}, {"status", 500}}));
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("l1")}}));
    QVERIFY(c_->loadFailed.value());
    QVERIFY(!c_->canSave());
    // Calls save() despite canSave() being false, to show that save() itself refuses rather than
    // relying on a disabled button.
    QVERIFY(finish(c_->save()));
    QVERIFY(saved().isEmpty());

    // The injected failure covered one request, so the same controller recovers by loading again.
    QVERIFY(finish(c_->loadContext()));
    QVERIFY(c_->loaded.value() && !c_->loadFailed.value());
    QCOMPARE(c_->editor.text(), QString::fromLatin1(kStored));
    QVERIFY(c_->canSave());
  }

  void noAgentIdSendsNothing_data() {
    QTest::addColumn<QVariant>("arguments");
    // Covers arguments that are no map at all, next to a map whose id is empty.
    QTest::newRow("none") << QVariant();
    QTest::newRow("empty") << QVariant(QVariantMap{{QStringLiteral("agent_id"), QString()}});
  }
  void noAgentIdSendsNothing() {
    QFETCH(QVariant, arguments);
    QVERIFY(open(arguments));
    QVERIFY(c_->loadFailed.value());
    // A retry and a save must also finish without a request, not just the opening.
    QVERIFY(finish(c_->loadContext()));
    QVERIFY(finish(c_->save()));
    QCOMPARE(env_->requests({}).size(), 0u);
  }
};

YORB_TEST(AgentContextControllerTest)
#include "AgentContextControllerTest.moc"
