// The recent bound directories: the path's normal form, one entry per path and agent moved to
// the front, the cap of 30, the suggestions (own first, then the same host) and a list that does
// not read.
#include "TestRegistry.h"

#include "chat/composer/RecentBoundDirectoryStore.h"
#include "core/prefs/Preferences.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using chat::RecentBoundDirectoryStore;

class RecentBoundDirectoryStoreTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::shared_ptr<core::Preferences> prefs_;
  // Serves as the clock and as part of the file name. The store's clock adds 1 per reading, so two
  // entries stamped in turn never tie.
  qint64 now_ = 1000;
  std::unique_ptr<RecentBoundDirectoryStore> store_;

  QStringList paths(const QList<chat::RecentBoundDirectory>& list) {
    QStringList out;
    for (const auto& e : list)
      out << e.path + u'@' + e.agentId;
    return out;
  }

private Q_SLOTS:
  // Runs before each test and each data row, so every one gets a new store over the file named
  // after the current count.
  void init() {
    prefs_ = core::Preferences::openFile(dir_.filePath(QStringLiteral("p%1.ini").arg(now_))).store;
    store_ = std::make_unique<RecentBoundDirectoryStore>([this] { return prefs_; },
                                                         [this] { return ++now_; });
  }

  void normalPaths_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    // Outer blanks go first, then the trailing separator. The root is the exception: stripping its
    // slash would leave nothing.
    QTest::newRow("trailing slash") << " /work/proj/ "
                                    << "/work/proj";
    QTest::newRow("root") << "/"
                          << "/";
    // The literal is C:\work followed by two backslashes, and both are removed.
    QTest::newRow("backslashes") << "C:\\work\\\\"
                                 << "C:\\work";
    QTest::newRow("blanks") << "   "
                            << "";
  }
  void normalPaths() {
    QFETCH(QString, given);
    QFETCH(QString, stored);
    store_->remember("a1", "host", given);
    const auto list = store_->load();
    // A path that is blank after trimming is not stored at all, so the list stays empty.
    QCOMPARE(list.size(), stored.isEmpty() ? 0 : 1);
    if (!stored.isEmpty()) QCOMPARE(list.first().path, stored);
  }

  void rememberKeepsOneEntryPerPathAndAgent() {
    store_->remember("a1", "h", "/p");
    store_->remember("a2", "h", "/p");
    // Normalised, "/p/" equals "/p", so the entry of a1 is renewed and moves to the front, while
    // the same path under a2 remains a separate entry.
    store_->remember("a1", "h", "/p/");
    QCOMPARE(paths(store_->load()), (QStringList{"/p@a1", "/p@a2"}));
    QVERIFY(store_->load().first().updatedAtMs > store_->load().last().updatedAtMs);
    // Two entries plus thirty new ones make 32, two over the cap, so the two oldest must go.
    for (int i = 0; i < 30; ++i)
      store_->remember("a3", "h", QStringLiteral("/d%1").arg(i));
    const auto list = store_->load();
    QCOMPARE(list.size(), 30);
    QCOMPARE(list.first().path, QString("/d29"));
    QCOMPARE(list.last().path, QString("/d0")); // both /p entries fell off
  }

  void suggestionsTakeOwnEntriesThenTheSameHost() {
    for (int i = 0; i < 12; ++i)
      store_->remember("other", "box", QStringLiteral("/o%1").arg(i));
    for (int i = 0; i < 4; ++i)
      store_->remember("me", "box", QStringLiteral("/m%1").arg(i));
    // This is the newest entry of all, yet it must not appear, because the own entry for /m0
    // already covers the path.
    store_->remember("other", "box", "/m0"); // a path already taken
    const auto list = store_->listFor(" me ", "box");
    // The cap is 10 suggestions: the 4 own entries, newest first, leave 6 places for the other
    // agent's entries on the same host.
    QCOMPARE(list.size(), 10);
    QCOMPARE(paths(list).mid(0, 5),
             (QStringList{"/m3@me", "/m2@me", "/m1@me", "/m0@me", "/o11@other"}));
    // An empty host matches no other agent's entries, so just the 4 own ones remain.
    QCOMPARE(paths(store_->listFor("me", "")).size(), 4);
  }

  void aListThatDoesNotReadIsEmpty() {
    // Three ways to fail: JSON that is not an array, an entry whose path is not a string, and text
    // that is not JSON.
    for (const char* text : {"{}", "[{\"path\": 7}]", "not json"}) {
      prefs_->setString("chat_recent_bind_directories", text);
      QVERIFY2(store_->load().isEmpty(), text);
    }
    // Bad entries are skipped one by one: the number and the blank path go, /x stays. Its time is
    // a string rather than a number and is read as 0.
    prefs_->setString("chat_recent_bind_directories",
                      "[1, {\"path\": \" \"}, {\"path\": \"/x\", \"updated_at_ms\": \"5\"}]");
    const auto list = store_->load();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().updatedAtMs, 0);
    // Remembering on top of such a list keeps the readable entry, so /x and /y make two.
    store_->remember("a", "", "/y");
    QCOMPARE(store_->load().size(), 2);
  }
};

YORB_TEST(RecentBoundDirectoryStoreTest)
#include "RecentBoundDirectoryStoreTest.moc"
