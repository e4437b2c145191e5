#include "TestAwait.h"
#include "TestRegistry.h"

#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ChatMarkdownPrepared.h"
#include "richtext/MarkdownRenderCache.h"
#include "store/LocalDb.h"
#include "store/SqliteDatabase.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <sqlite3.h>

using namespace yorb::richtext;
using yorb::store::LocalDb;
using yorb::store::SqliteDatabase;
using yorb::store::SqliteStatement;
using yorb::test::awaitTask;

namespace {

MarkdownRenderCacheRow row(const QString& keyText, const QByteArray& payload = "{\"p\":1}") {
  return {markdownRenderCacheKey(keyText), keyText, payload};
}

// Runs `f(db)` on the open user database and gives its value.
template <class F> auto onDatabase(F f) {
  using R = std::invoke_result_t<F&, SqliteDatabase&>;
  const auto out = awaitTask(
      LocalDb::withDatabase(QStringLiteral("check(test)"), std::move(f), LocalDb::activeUserId()));
  if (!out || !out->ok() || !out->value()) return R{};
  return R(*out->value());
}

qint64 rowCount() {
  return onDatabase([](SqliteDatabase& db) {
    return *db.queryInt("SELECT COUNT(*) FROM markdown_render_cache");
  });
}

// Rows with their `updated_at`, written directly in one transaction: a commit per row waits for
// the disk a thousand times, which on a busy machine outlasts the wait. True when written.
bool seed(const QList<QPair<QString, qint64>>& rows) {
  return onDatabase([rows](SqliteDatabase& db) {
    yorb::store::SqliteTransaction tx(db);
    SqliteStatement st = db.prepare("INSERT INTO markdown_render_cache VALUES (?1, ?2, ?3, ?4)");
    for (const auto& [key, at] : rows) {
      st.bind(1, markdownRenderCacheKey(key)).bind(2, key).bind(3, "{}").bind(4, std::int64_t(at));
      st.run();
      st.reset();
    }
    tx.commit();
    return true;
  });
}

qint64 updatedAt(const QString& keyText) {
  return onDatabase([keyText](SqliteDatabase& db) {
    SqliteStatement st =
        db.prepare("SELECT updated_at FROM markdown_render_cache WHERE cache_key = ?1");
    st.bind(1, markdownRenderCacheKey(keyText));
    return st.step() ? st.columnInt(0) : qint64(-1);
  });
}

bool write(std::vector<MarkdownRenderCacheRow> rows) {
  const auto out = awaitTask(MarkdownRenderCache::writeRows(std::move(rows)));
  return out && out->ok() && out->value();
}

} // namespace

class MarkdownRenderCacheTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  int next_ = 0;

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    const auto ready = awaitTask(LocalDb::initDatabaseFactory());
    QVERIFY(ready && ready->ok());
  }
  // Every test starts on a database of its own.
  void init() {
    const auto switched = awaitTask(LocalDb::switchUser(QStringLiteral("cache_%1").arg(++next_)));
    QVERIFY(switched && switched->ok());
  }
  void cleanupTestCase() { awaitTask(LocalDb::switchUser(std::nullopt)); }

  void rowKey() {
    QCOMPARE(markdownRenderCacheKey(QStringLiteral("abc")),
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The UTF-8 bytes of a text beyond ASCII are hashed.
    QCOMPARE(markdownRenderCacheKey(QStringLiteral("\u00e9")),
             QStringLiteral("4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"));
    QVERIFY(markdownRenderCacheKey("Abc") != markdownRenderCacheKey("abc"));
  }

  void sameKeyTwiceLeavesOneRow() {
    QVERIFY(write({row("a", "{\"first\":1}")}));
    const qint64 first = updatedAt("a");
    QTest::qWait(5);
    QVERIFY(write({row("a", "{\"second\":1}")}));
    QCOMPARE(rowCount(), qint64(1));
    QVERIFY(updatedAt("a") > first);
    const auto read = awaitTask(MarkdownRenderCache::readRows({markdownRenderCacheKey("a")}));
    QVERIFY(read && read->ok());
    QCOMPARE(read->value(), std::vector<MarkdownRenderCacheRow>{row("a", "{\"second\":1}")});
  }

  // A page of history laid out prepares dozens of texts in one turn: they are written in one
  // commit (the same text twice as one row), so that store jobs queued after them, a page read
  // among them, wait for one disk sync and not one per text.
  void textsPersistedInOneTurnShareOneCommit() {
    QVERIFY(write({row("warm")}));
    static int commits = 0;
    commits = 0;
    QVERIFY(onDatabase([](SqliteDatabase& db) {
      sqlite3_commit_hook(
          db.handle(),
          [](void*) {
            ++commits;
            return 0;
          },
          nullptr);
      return true;
    }));
    for (int i = 0; i < 40; ++i) {
      const QString text = QStringLiteral("Message %1").arg(i % 30);
      MarkdownRenderCache::persistPrepared(
          text, *yorb::richtext::ChatMarkdownPrepared::plain(text, text));
    }
    QTRY_COMPARE(rowCount(), qint64(31));
    const int seen = commits;
    QVERIFY(onDatabase([](SqliteDatabase& db) {
      sqlite3_commit_hook(db.handle(), nullptr, nullptr);
      return true;
    }));
    QCOMPARE(seen, 1);
  }

  void blankRowsAreNotWritten() {
    QVERIFY(!write({{"", "t", "p"}, {"k", " ", "p"}, {"k", "t", "\n"}}));
    QCOMPARE(rowCount(), qint64(0));
  }

  // A write that leaves six rows over the limit deletes the six least recently used ones.
  void writeEvictsTheOldest() {
    QList<QPair<QString, qint64>> old;
    for (int i = 0; i < 1024; ++i)
      old.append({QStringLiteral("old %1").arg(i), 1000 + (i * 7919) % 1024});
    QVERIFY(seed(old));
    std::vector<MarkdownRenderCacheRow> fresh;
    for (int i = 0; i < 6; ++i)
      fresh.push_back(row(QStringLiteral("new %1").arg(i)));
    QVERIFY(write(fresh));
    QCOMPARE(rowCount(), qint64(1024));
    const qint64 gone = onDatabase([](SqliteDatabase& db) {
      return *db.queryInt("SELECT COUNT(*) FROM markdown_render_cache WHERE updated_at < 1006");
    });
    QCOMPARE(gone, qint64(0));
    QCOMPARE(updatedAt("new 5") > 2024, true);
    QCOMPARE(onDatabase([](SqliteDatabase& db) {
               return *db.queryInt("SELECT MIN(updated_at) FROM markdown_render_cache");
             }),
             qint64(1006));
  }

  // A read returns only the rows found and refreshes exactly those.
  void readRefreshesOnlyFoundRows() {
    QVERIFY(seed({{"a", 10}, {"b", 10}, {"c", 10}}));
    const auto read = awaitTask(MarkdownRenderCache::readRows(
        {" " + markdownRenderCacheKey("a") + " ", markdownRenderCacheKey("a"),
         markdownRenderCacheKey("missing"), markdownRenderCacheKey("c"), ""}));
    QVERIFY(read && read->ok());
    QStringList texts;
    for (const auto& r : read->value())
      texts << r.normalizedText;
    texts.sort();
    QCOMPARE(texts, (QStringList{"a", "c"}));
    QVERIFY(updatedAt("a") > 10);
    QCOMPARE(updatedAt("b"), qint64(10));
    QVERIFY(updatedAt("c") > 10);
  }

  void noUserDatabase() {
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));
    QVERIFY(!write({row("a")}));
    const auto read = awaitTask(MarkdownRenderCache::readRows({markdownRenderCacheKey("a")}));
    QVERIFY(read && read->ok() && read->value().empty());
  }

  // What prepare wrote comes back into a memory cache without parsing; rows that do not belong
  // to their key text are passed over.
  void warmUpFromCache() {
    ChatMarkdownPipeline writer;
    const QStringList texts{"**one**", "# two", "plain three"};
    for (const QString& t : texts) {
      const ChatMarkdownPreparedPtr p = writer.prepare(t);
      MarkdownRenderCache::persistPrepared(t, *p);
    }
    // A text the normaliser changes: its stored normalised text differs from the key text.
    const QString changed = QStringLiteral("**open");
    MarkdownRenderCache::persistPrepared(changed, *writer.prepare(changed));
    // A row whose `normalized_text` column is not its key text.
    QVERIFY(write(
        {{markdownRenderCacheKey("stolen"), "other", writer.prepare("stolen")->toPayloadUtf8()}}));
    QTRY_COMPARE_WITH_TIMEOUT(rowCount(), qint64(5), 5000);

    ChatMarkdownPipeline reader([](const QString&, const ChatMarkdownPrepared&) {});
    reader.rememberPrepared("# two", ChatMarkdownPrepared::plain("x", "x"));
    QStringList asked = texts;
    asked << changed << "stolen"
          << "not stored"
          << "**one**";
    const auto loaded = awaitTask(reader.warmUpFromCache(asked, 10));
    QVERIFY(loaded && loaded->ok());
    QCOMPARE(loaded->value(), 2);
    QStringList cached = reader.cachedKeys();
    QCOMPARE(cached.takeFirst(), QStringLiteral("# two"));
    cached.sort();
    QCOMPARE(cached, (QStringList{"**one**", "plain three"}));
    const ChatMarkdownPreparedPtr one = reader.lookupPrepared("**one**");
    QVERIFY(one && one->shouldUseMarkdown() && one->document() && !one->validation());
    QCOMPARE(*one->document(), *writer.prepare("**one**")->document());

    // The limit counts collected keys.
    ChatMarkdownPipeline limited([](const QString&, const ChatMarkdownPrepared&) {});
    const auto some = awaitTask(limited.warmUpFromCache(texts, 1));
    QVERIFY(some && some->ok());
    QCOMPARE(limited.cachedKeys(), QStringList{"**one**"});
    const auto none = awaitTask(limited.warmUpFromCache(texts, 0));
    QVERIFY(none && none->ok() && none->value() == 0);
  }

  // A damaged row whose value nests far deeper than any stored value may (its text, an attribute)
  // is passed over without harm to the reading thread; the text is then prepared again, and its
  // new row replaces the damaged one.
  void damagedDeepRowIsPreparedAgain_data() {
    QTest::addColumn<QByteArray>("payload");
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QTest::newRow("deep text") << "{\"version\":1,\"original_text\":" + deep +
                                      ",\"normalized_text\":\"**deep**\"}";
    QTest::newRow("deep attribute")
        << "{\"version\":1,\"normalized_text\":\"**deep**\",\"document\":{\"type\":"
           "\"document\",\"children\":[{\"type\":\"strong\",\"attrs\":{\"x\":" +
               deep + "}}]}}";
  }
  void damagedDeepRowIsPreparedAgain() {
    QFETCH(QByteArray, payload);
    const QString key = QStringLiteral("**deep**");
    QVERIFY(write({row(key, payload)}));

    ChatMarkdownPipeline chat; // writes what it prepares to the database
    const auto loaded = awaitTask(chat.warmUpFromCache({key}, 10));
    QVERIFY(loaded && loaded->ok());
    QCOMPARE(loaded->value(), 0);
    QVERIFY(!chat.lookupPrepared(key));

    chat.warmUpBatch({key});
    const ChatMarkdownPreparedPtr prepared = chat.lookupPrepared(key);
    QVERIFY(prepared && prepared->shouldUseMarkdown());
    const auto stored = [&key] {
      const auto read = awaitTask(MarkdownRenderCache::readRows({markdownRenderCacheKey(key)}));
      return read && read->ok() && read->value().size() == 1 ? read->value().front().payload
                                                             : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!stored().isEmpty() && stored() != payload, 5000);

    ChatMarkdownPipeline later([](const QString&, const ChatMarkdownPrepared&) {});
    const auto reloaded = awaitTask(later.warmUpFromCache({key}, 10));
    QVERIFY(reloaded && reloaded->ok());
    QCOMPARE(reloaded->value(), 1);
    QCOMPARE(*later.lookupPrepared(key)->document(), *prepared->document());
  }
};

YORB_TEST(MarkdownRenderCacheTest)
#include "MarkdownRenderCacheTest.moc"
