// The agent's working-session dialog, opened over a window as the toolbar opens it: one chip per
// working directory (the one chosen last chosen again), the directory's entries, a bound entry
// opening its chat, an unbound one bound first, a deleted one doing nothing, a new session bound
// in the chosen directory, bind failures in a message bar, a failed load with its retry, a kept
// list shown without asking the agent again, another agent of the same client asked afresh.
// Pressed as a user does; grabbed light and dark, English and Chinese, wide and narrow.
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "SnackbarCapture.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agentrun/ui/AgentSessionListDialog.h"
#include "chat/ChatTimeFormat.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using agentrun::AgentSessionBinding;
using core::Outcome;

namespace {

// Leaves the title unset when it is given empty, so an untitled entry differs from one whose title
// is only blanks; entryTitles() relies on both forms.
AgentSessionBinding binding(const QString& agentSession, const QString& cwd, const QString& chat,
                            const QString& status, const QString& title, qint64 updatedAt) {
  AgentSessionBinding b;
  b.agentSessionId = agentSession;
  b.cwd = cwd;
  b.yorbSessionId = chat;
  b.workerStatus = status;
  b.updatedAt = updatedAt;
  if (!title.isEmpty()) b.title = title;
  return b;
}

// A coroutine that takes its arguments by value: they live in its frame, where a reference could
// dangle once the caller has returned. A non-empty error wins over the entries.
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

// A fixed "now" for the entries and for the time formatter given to the dialog, so the times in
// the grabbed screens don't change with the clock.
constexpr qint64 kNow = 1767225600000; // milliseconds

// Two directories (site newest), a deleted and an unbound entry in api, one without a directory.
const QList<AgentSessionBinding> kEntries{
    binding("as2", "/work/api", "", "inactive", "API refactor", kNow - 7200000),
    binding("as1", "/work/site", "s_bound", "busy", "Site chat", kNow - 60000),
    binding("as3", "/work/api", "", "deleted", "", kNow - 3600000),
    binding("as4", "", "", "inactive", "Loose session", kNow),
    binding("as5", "/work/site", "s_other", "inactive",
            "A long running conversation about the landing page copy and its translations",
            kNow - 120000)};

// Searches the overlay's entries for the view by object name. Null covers both a missing overlay
// and a dialog that has gone, so the same lookup serves to wait for opening and for closing.
agentrun::AgentSessionListView* shownView() {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (auto* found =
            entry->findChild<agentrun::AgentSessionListView*>(QStringLiteral("agent_session_list")))
      return found;
  return nullptr;
}

QStringList rowTitles(const agentrun::AgentSessionListView* view) {
  QStringList titles;
  for (const agentrun::AgentSessionEntryRow* row : view->entryRows())
    titles << row->text();
  return titles;
}

} // namespace

class AgentSessionListDialogTest : public QObject {
  Q_OBJECT

  QStringList opened_;
  // One "cwd|agent session|title" string for each call of the binder; an empty middle part means
  // that a new session was asked for.
  QStringList binds_;
  QString bindResult_ = QStringLiteral("s_new");
  // This and the other answer fields are read when the dialog calls the binder or loader, so a
  // test may change them while the dialog is open and the next call follows.
  QString bindError_;
  QString loadError_;
  // Counts the loader's calls. A list shown from the cache leaves it alone, which is how the tests
  // tell a kept list from a fresh one.
  int loads_ = 0;
  std::unique_ptr<QWidget> window_;

  // Each test function its own client type: the directory chosen last is kept for the process.
  agentrun::AgentSessionListView* open(QSize size = QSize(1280, 800),
                                       const QString& agentId = QStringLiteral("a1")) {
    // A second open() in one test function gives the same client type, so it can find the list and
    // directory kept by the first.
    const QString clientType = QString::fromLatin1(QTest::currentTestFunction());
    window_ = test::overlayHostWindow(size);
    // Every agent gets the same entries, so only the count of loads shows whether a second agent
    // was asked.
    agentrun::AgentSessionListLoader loader = [this](QString agentId) {
      Q_UNUSED(agentId);
      ++loads_;
      return listed(kEntries, loadError_);
    };
    agentrun::AgentSessionBinder binder = [this](QString cwd, QString agentSession, QString title) {
      binds_ << cwd + u'|' + agentSession + u'|' + title;
      return bound(bindResult_, bindError_);
    };
    agentrun::showAgentSessionListDialog(
        window_.get(), clientType, agentId, binder, loader,
        [this](const QString& chat, const QString& title) { opened_ << chat + u'|' + title; },
        [](const QString& chat) { return chat == u"s_bound"; },
        [](qint64 stamp) {
          return chat::formatChatTime(stamp, QDateTime::fromMSecsSinceEpoch(kNow));
        });
    // Returns null on a time-out because QVERIFY can't be used in a function that returns a value;
    // callers check the pointer first. Only the view is awaited here, not its load, so tests wait
    // for the listed state themselves.
    if (!QTest::qWaitFor([] { return shownView() != nullptr; })) return nullptr;
    return shownView();
  }
  // The dialog closed: the route left the overlay.
  static bool closed() { return shownView() == nullptr; }

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    // The kept lists outlive a dialog. Starting without them lets each test and data row count its
    // loads from zero.
    agentrun::AgentSessionListView::clearCache();
    opened_.clear();
    binds_.clear();
    bindResult_ = QStringLiteral("s_new");
    bindError_.clear();
    loadError_.clear();
    loads_ = 0;
  }
  // Runs after each test, failed ones too, and is called by screens() between sizes. It closes a
  // dialog left open through its route and waits until the overlay has let it go, and only then
  // destroys the window.
  void cleanup() {
    if (agentrun::AgentSessionListView* view = shownView()) {
      // The view doesn't know its route here, so the parents are walked up to the first
      // ModalRoute.
      for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* route = qobject_cast<core::ModalRoute*>(w)) {
          route->dismiss();
          break;
        }
      QTRY_VERIFY(closed());
    }
    window_.reset();
  }

  void labels_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("label");
    QTest::newRow("posix") << "/work/site"
                           << "site";
    // Both kinds of separator count, and empty parts are skipped: the path ends in a backslash and
    // a slash, yet the last part with text is "app".
    QTest::newRow("trailing and doubled separators") << "C:\\code\\\\app\\/"
                                                     << "app";
    // There is no part with text here, so the path itself serves as the label.
    QTest::newRow("root alone") << "/"
                                << "/";
    QTest::newRow("no directory") << ""
                                  << ""; // the translated text
  }
  void labels() {
    QFETCH(QString, dir);
    QFETCH(QString, label);
    // QFETCH makes a local copy, so the empty marker can be replaced by the expected text.
    if (label.isEmpty()) label = i18n::tr(u"session_list_unbound_dir");
    QCOMPARE(agentrun::sessionDirectoryLabel(dir), label);
  }

  void entryTitles() {
    // The title is trimmed first. If nothing is left the agent's session id is used, and if that
    // is empty too, the chat id.
    QCOMPARE(agentrun::agentSessionEntryTitle(binding("as", "/d", "s", "", "  Mine  ", 0)),
             QStringLiteral("Mine"));
    QCOMPARE(agentrun::agentSessionEntryTitle(binding("as", "/d", "s", "", "   ", 0)),
             QStringLiteral("as"));
    QCOMPARE(agentrun::agentSessionEntryTitle(binding("", "/d", "s", "", "", 0)),
             QStringLiteral("s"));
  }

  // Directories first, newest first, ties by label; entries newest first, ties by title.
  void groupsAndEntriesAreOrdered() {
    // Site, zeta and alpha all have kNow - 60000 as their newest time, so the label decides:
    // alpha, site, zeta. By path, /b/zeta would come before /work/site. The group without a
    // directory goes last although its entry, at kNow, is the newest of all.
    QList<AgentSessionBinding> list = kEntries;
    list << binding("as6", "/b/zeta", "", "", "z", kNow - 60000)
         << binding("as7", "/a/alpha", "", "", "b", kNow - 60000)
         << binding("as8", "/a/alpha", "", "", "a", kNow - 60000);
    QStringList order;
    for (const agentrun::AgentSessionGroup& g : agentrun::groupByDirectory(list)) {
      QStringList titles;
      for (const AgentSessionBinding& b : g.entries)
        titles << agentrun::agentSessionEntryTitle(b);
      // Each group becomes one "dir:title,title" string, so a single comparison covers the order
      // of groups and entries.
      order << g.dir + u':' + titles.join(u',');
    }
    QCOMPARE(order,
             (QStringList{"/a/alpha:a,b", "/work/site:Site chat," + kEntries.at(4).title.value(),
                          "/b/zeta:z", "/work/api:as3,API refactor", ":Loose session"}));
  }

  void chipsChooseTheDirectoryAndAreRemembered() {
    agentrun::AgentSessionListView* view = open();
    QVERIFY(view);
    QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
    QCOMPARE(view->chips().size(), 3);
    QCOMPARE(view->chips().at(0)->text(), QStringLiteral("site"));
    QCOMPARE(view->chips().at(2)->text(), i18n::tr(u"session_list_unbound_dir"));
    // Nothing chosen before: the newest directory, not the sessions without one.
    QCOMPARE(view->selectedGroup(), 0);
    QCOMPARE(rowTitles(view).first(), QStringLiteral("Site chat"));
    QVERIFY(test::clickAsUser(view->chips().at(1)));
    QTRY_COMPARE(view->selectedGroup(), 1);
    // as3 is one hour old and API refactor two, so the deleted entry comes first; having no title,
    // it shows its id.
    QCOMPARE(rowTitles(view), (QStringList{"as3", "API refactor"}));
    QVERIFY(view->chips().at(1)->isChecked() && !view->chips().at(0)->isChecked());
    // The group without a directory offers no new session.
    QVERIFY(test::clickAsUser(view->chips().at(2)));
    QTRY_COMPARE(view->selectedGroup(), 2);
    QVERIFY(!view->createButton()->isEnabled());
    // Goes back to the second chip so that the directory remembered differs from the default,
    // index 0.
    QVERIFY(test::clickAsUser(view->chips().at(1)));
    QTRY_COMPARE(view->selectedGroup(), 1);

    QVERIFY(test::clickAsUser(view->closeButton()));
    QTRY_VERIFY(closed());
    // Opened again: the kept list, on the directory chosen last, without asking the agent.
    view = open();
    QVERIFY(view);
    // Compared at once, without waiting: a kept list must be there as soon as the view is shown.
    QCOMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
    QCOMPARE(view->selectedGroup(), 1);
    QCOMPARE(loads_, 1);
    // Reload asks again.
    QVERIFY(test::clickAsUser(view->reloadButton()));
    QTRY_COMPARE(loads_, 2);
    QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
  }

  // Two agents of one client type keep lists and chosen directories of their own.
  void eachAgentKeepsItsOwnList() {
    agentrun::AgentSessionListView* view = open();
    QVERIFY(view);
    QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
    // Moves the first agent off the default, so index 0 for the second agent below shows that the
    // choice wasn't shared.
    QVERIFY(test::clickAsUser(view->chips().at(1)));
    QTRY_COMPARE(view->selectedGroup(), 1);
    QVERIFY(test::clickAsUser(view->closeButton()));
    QTRY_VERIFY(closed());
    view = open(QSize(1280, 800), QStringLiteral("a2"));
    QVERIFY(view);
    QTRY_COMPARE(loads_, 2);
    QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
    QCOMPARE(view->selectedGroup(), 0);
  }

  void aBoundEntryOpensItsChat() {
    agentrun::AgentSessionListView* view = open();
    QVERIFY(view);
    // The newest directory is chosen by default, and its two entries are as1 and as5, with as1 the
    // newer.
    QTRY_COMPARE(view->entryRows().size(), 2);
    QVERIFY(test::clickAsUser(view->entryRows().at(0)));
    QTRY_VERIFY(closed());
    QCOMPARE(opened_, QStringList{"s_bound|Site chat"});
    // The entry already carries a chat id, so the chat opens without a call to the binder.
    QVERIFY(binds_.isEmpty());
  }

  void anUnboundEntryIsBoundAndOpened() {
    agentrun::AgentSessionListView* view = open();
    QVERIFY(view);
    QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
    QVERIFY(test::clickAsUser(view->chips().at(1)));
    QTRY_COMPARE(rowTitles(view), (QStringList{"as3", "API refactor"}));
    // Deleted: nothing.
    QVERIFY(!view->entryRows().at(0)->isEnabled());
    // The press itself is delivered and reported as done; the disabled row just doesn't act on it.
    QVERIFY(test::clickAsUser(view->entryRows().at(0)));
    QVERIFY(binds_.isEmpty() && opened_.isEmpty());
    QVERIFY(test::clickAsUser(view->entryRows().at(1)));
    QTRY_VERIFY(closed());
    QCOMPARE(binds_, QStringList{"/work/api|as2|API refactor"});
    QCOMPARE(opened_, QStringList{"s_new|API refactor"});
    // A bind drops the kept list.
    view = open();
    QVERIFY(view);
    // Nothing in this test clears the cache, so the second load can only come from the bind having
    // dropped the list.
    QTRY_COMPARE(loads_, 2);
  }

  void aNewSessionIsBoundInTheDirectory() {
    agentrun::AgentSessionListView* view = open();
    QVERIFY(view);
    QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
    QVERIFY(view->createButton()->isEnabled());
    QVERIFY(test::clickAsUser(view->createButton()));
    QTRY_VERIFY(closed());
    // No agent session exists yet, so the middle part is empty, and the directory's label serves
    // as the title.
    QCOMPARE(binds_, QStringList{"/work/site||site"});
    QCOMPARE(opened_, QStringList{"s_new|site"});
  }

  void bindFailuresShowAMessage_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message");
    // The error's code selects a translated text; the rest of the message isn't shown.
    QTest::newRow("pending") << "binding_pending: still working"
                             << "s_new" << i18n::tr(u"session_list_binding_pending");
    // A worker time-out gets the same text as a pending bind, not its own words.
    QTest::newRow("a time-out of the agent")
        << "Exception: worker timeout"
        << "s_new" << i18n::tr(u"session_list_binding_pending");
    // For other errors the leading "Exception: " is cut off and the rest is shown as it is, code
    // included.
    QTest::newRow("agent error") << "Exception: agent_offline: no worker"
                                 << "s_new"
                                 << "agent_offline: no worker";
    QTest::newRow("time-out text") << "Exception: 会话绑定请求超时"
                                   << "s_new"
                                   << "会话绑定请求超时";
    // The bind succeeds here but returns an empty chat id, which counts as a failure.
    QTest::newRow("no chat") << ""
                             << "" << i18n::tr(u"session_list_bind_failed");
  }
  void bindFailuresShowAMessage() {
    QFETCH(QString, error);
    QFETCH(QString, result);
    QFETCH(QString, message);
    // Created before the dialog opens, so that it is in place when the bind fails.
    test::SnackbarCapture bars;
    bindError_ = error;
    bindResult_ = result;
    agentrun::AgentSessionListView* view = open();
    QVERIFY(view);
    QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
    QVERIFY(test::clickAsUser(view->createButton()));
    QTRY_COMPARE(bars.size(), 1);
    QCOMPARE(bars.last().message, message);
    QCOMPARE(bars.last().durationMs, 2000);
    // The dialog stays, ready for another try.
    QVERIFY(!closed());
    // The key marks a bind under way. It is awaited because the message may show before the key is
    // cleared, and the button check below depends on it.
    QTRY_VERIFY(view->bindingKey().isEmpty());
    QVERIFY(view->createButton()->isEnabled());
    QVERIFY(opened_.isEmpty());
  }

  void aFailedLoadOffersRetry() {
    loadError_ = QStringLiteral("会话列表请求超时");
    agentrun::AgentSessionListView* view = open();
    QVERIFY(view);
    QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::failed);
    // A load error is shown with the "Exception: " prefix, unlike a bind error, which loses it.
    QCOMPARE(view->errorLabel()->text(), QStringLiteral("Exception: ") + loadError_);
    // Cleared before the press because the loader reads it on each call; the retry then succeeds
    // as the second load.
    loadError_.clear();
    QVERIFY(test::clickAsUser(view->retryButton()));
    QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
    QCOMPARE(loads_, 2);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800), QSize(420, 640)}) {
        // Each size starts without a kept list, so every grab is of a list loaded in that look.
        agentrun::AgentSessionListView::clearCache();
        agentrun::AgentSessionListView* view = open(size);
        QVERIFY(view);
        QTRY_COMPARE(view->state(), agentrun::AgentSessionListView::State::listed);
        QVERIFY(!test::grabScreen(window_.get(), "agentrun",
                                  test::screenName(QStringLiteral("agent_session_list"), look),
                                  size, look.dark)
                     .isEmpty());
        // Closes this dialog before the next open() looks for one; otherwise shownView() could
        // find the old view.
        cleanup();
      }
    }
    // cleanup() leaves the look alone, so the default is restored here.
    test::applyScreenLook({});
  }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code from there.
YORB_TEST(AgentSessionListDialogTest)
#include "AgentSessionListDialogTest.moc"
