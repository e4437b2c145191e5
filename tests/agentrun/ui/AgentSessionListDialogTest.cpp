// The session list that stands in for the agent's session dialog: entries as the list loader
// gives them, a bound entry opening its chat, an unbound one bound first, a deleted one doing
// nothing, errors of the loader and the binder shown in place, and its grab in every look.
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agentrun/ui/AgentSessionListDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest/QtTest>

using namespace yorb;
using agentrun::AgentSessionBinding;
using core::Outcome;

namespace {

AgentSessionBinding binding(const QString& agentSession, const QString& cwd, const QString& chat,
                            const QString& status, const QString& title) {
  AgentSessionBinding b;
  b.agentSessionId = agentSession;
  b.cwd = cwd;
  b.yorbSessionId = chat;
  b.workerStatus = status;
  if (!title.isEmpty()) b.title = title;
  return b;
}

core::Task<Outcome<QList<AgentSessionBinding>>> listed(QList<AgentSessionBinding> entries,
                                                       QString error) {
  if (!error.isEmpty()) co_return Outcome<QList<AgentSessionBinding>>::failure(error);
  co_return Outcome<QList<AgentSessionBinding>>::success(std::move(entries));
}

core::Task<Outcome<agentrun::AgentSessionBindResult>> bound(QString chat, QString error) {
  using Result = Outcome<agentrun::AgentSessionBindResult>;
  if (!error.isEmpty()) co_return Result::failure(error);
  co_return Result::success(agentrun::AgentSessionBindResult{chat});
}

const QList<AgentSessionBinding> kEntries{
    binding("as1", "/work/site", "s_bound", "active", "Site chat"),
    binding("as2", "/work/api", "", "inactive", "API refactor"),
    binding("as3", "/work/old", "", "deleted", "")};

} // namespace

class AgentSessionListDialogTest : public QObject {
  Q_OBJECT

  QStringList opened_;
  QStringList binds_;
  QString bindResult_ = QStringLiteral("s_new");
  QString bindError_;
  int closed_ = 0;

  std::unique_ptr<agentrun::AgentSessionListStandIn> make(QString loadError = {}) {
    agentrun::AgentSessionListLoader loader = [loadError](QString agentId) {
      Q_UNUSED(agentId);
      return listed(kEntries, loadError);
    };
    agentrun::AgentSessionBinder binder = [this](QString cwd, QString agentSession, QString title) {
      binds_ << cwd + u' ' + agentSession + u' ' + title;
      return bound(bindResult_, bindError_);
    };
    return std::make_unique<agentrun::AgentSessionListStandIn>(
        QStringLiteral("a1"), QStringLiteral("codex"), loader, binder,
        [this](const QString& chat) { opened_ << chat; }, [this] { ++closed_; });
  }
  void click(agentrun::AgentSessionListStandIn& list, int row) {
    QListWidget* entries = list.list();
    emit entries->itemClicked(entries->item(row));
    QCoreApplication::processEvents();
  }

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    opened_.clear();
    binds_.clear();
    bindResult_ = QStringLiteral("s_new");
    bindError_.clear();
    closed_ = 0;
  }

  void entriesOpenOrBindTheirChat() {
    auto list = make();
    QTRY_COMPARE(list->list()->count(), 3);
    click(*list, 2); // deleted
    QVERIFY(opened_.isEmpty() && binds_.isEmpty());
    click(*list, 0);
    QCOMPARE(opened_, QStringList{"s_bound"});
    QVERIFY(binds_.isEmpty());
    click(*list, 1);
    QTRY_COMPARE(opened_, (QStringList{"s_bound", "s_new"}));
    QCOMPARE(binds_, QStringList{"/work/api as2 API refactor"});
    QCOMPARE(closed_, 2);
  }

  void failuresAreShownInPlace() {
    auto failing = make(QStringLiteral("会话列表请求超时"));
    QTRY_COMPARE(failing->status()->text(), QStringLiteral("会话列表请求超时"));
    QCOMPARE(failing->list()->count(), 0);

    bindError_ = QStringLiteral("agent_offline: no worker");
    auto list = make();
    QTRY_COMPARE(list->list()->count(), 3);
    click(*list, 1);
    QTRY_COMPARE(list->status()->text(), bindError_);
    // An empty chat id is a failed bind too.
    bindError_.clear();
    bindResult_.clear();
    click(*list, 1);
    QTRY_VERIFY(list->status()->text() != QStringLiteral("agent_offline: no worker"));
    QVERIFY(opened_.isEmpty());
    QCOMPARE(closed_, 0);
  }

  void theListInEveryLook() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      auto list = make();
      QTRY_COMPARE(list->list()->count(), 3);
      const QString file = test::grabScreen(
          list.get(), QStringLiteral("agentrun"),
          test::screenName(QStringLiteral("agent_session_list"), look), QSize(520, 360), look.dark);
      QVERIFY(!file.isEmpty());
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(AgentSessionListDialogTest)
#include "AgentSessionListDialogTest.moc"
