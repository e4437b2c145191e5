/*
 * Drives the audio message player against fake media controllers, so no real sound or decoder is
 * involved. A press on togglePlayback() creates a controller and leaves its load pending until the
 * test calls settle(), which lets the state in between be checked. Later presses act on the same
 * controller, while a press after a failure starts a new load. The source is either the cached
 * copy on disk or the network URL, which a tailnet rewriter may replace first. The fakes must be
 * in place before a player is pressed, and the rewriter is cleared after a test.
 */
#include "FakeMediaController.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "chat/composer/AudioMessagePlayerState.h"
#include "chat/composer/ChatMediaCache.h"
#include "core/i18n/Translations.h"
#include "core/net/TailnetHttpOverrides.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;
using test::FakeMediaController;

class AudioMessagePlayerStateTest : public QObject {
  Q_OBJECT
  QTemporaryDir root_;
  // Numbers the cache folders, so a file cached in one test cannot turn up as a hit in another.
  int next_ = 0;
  std::unique_ptr<test::FakeMediaControllers> fakes_;

  std::unique_ptr<ChatMediaCache> freshCache() {
    return std::make_unique<ChatMediaCache>(root_.filePath(QStringLiteral("c%1").arg(++next_)));
  }

private Q_SLOTS:
  void init() { fakes_ = std::make_unique<test::FakeMediaControllers>(); }
  // The rewriter is set through a free function and not on the player, so it would stay active for
  // later tests if it were not cleared.
  void cleanup() {
    fakes_.reset();
    setTailnetMediaRewriter({});
  }

  void titleBeforePlayback_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("trimmed") << "  Voice note "
                             << "Voice note";
    QTest::newRow("blank") << "   " << i18n::tr(u"chat_audio_default_title");
  }
  void titleBeforePlayback() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    auto cache = freshCache();
    AudioMessagePlayerState player(QUrl("http://127.0.0.1:9/a.m4a"), title, cache.get());
    QCOMPARE(player.text(), text);
    QVERIFY(!player.sliderEnabled());
    // Before loading the duration is unknown, and a maximum of 1 keeps the disabled slider's range
    // from being empty.
    QCOMPARE(player.sliderMaximum(), 1);
    // Building the player creates no controller; that waits for the first press.
    QVERIFY(fakes_->made.isEmpty());
  }

  // A press loads (a second press meanwhile does nothing), plays, pauses; at the end it starts
  // again from 0.
  void pressesPlayPauseAndReplay() {
    auto cache = freshCache();
    const QUrl url("http://127.0.0.1:9/a.m4a");
    AudioMessagePlayerState player(url, {}, cache.get());
    const core::Task<void> first = player.togglePlayback();
    QVERIFY(player.loading());
    // Pressed while the first load is pending. The count below stays at one, so no second
    // controller is made.
    player.togglePlayback();
    QCOMPARE(fakes_->made.size(), 1);
    FakeMediaController* c = fakes_->last();
    QVERIFY(!c->source.isLocalFile);
    QCOMPARE(c->source.url, url);
    // 3725000 ms is 62 minutes and 5 seconds. Minutes do not roll over into hours, hence "62:05";
    // the position of 61000 ms reads "1:01".
    c->duration = 3725000;
    c->position = 61000;
    c->settle(true);
    QVERIFY(test::awaitDone(first));
    QVERIFY(!player.loading());
    QVERIFY(c->playing);
    QCOMPARE(player.text(), QStringLiteral("1:01 / 62:05"));
    QVERIFY(player.sliderEnabled());
    QCOMPARE(player.sliderValue(), 61000);
    // Not cached yet: the copy for next time is on its way.
    QVERIFY(cache->isDownloading(url));

    player.togglePlayback();
    QVERIFY(!c->playing);
    c->finish();
    // After the end a press seeks to 0 before playing, and the loaded controller is used again
    // instead of a new one.
    player.togglePlayback();
    QVERIFY(c->playing);
    QCOMPARE(c->seeks.last(), 0);
    QCOMPARE(fakes_->made.size(), 1);
  }

  // A duration of 0 keeps the slider off, also once loaded.
  void zeroDurationKeepsTheSliderOff() {
    auto cache = freshCache();
    AudioMessagePlayerState player(QUrl("http://127.0.0.1:9/a.m4a"), {}, cache.get());
    const core::Task<void> press = player.togglePlayback();
    fakes_->last()->duration = 0;
    fakes_->last()->settle(true);
    QVERIFY(test::awaitDone(press));
    QVERIFY(player.initialized());
    QVERIFY(!player.sliderEnabled());
    // With the slider off a seek is dropped, so the controller does not see one.
    player.seekTo(500);
    QVERIFY(fakes_->last()->seeks.isEmpty());
  }

  // A load that fails, or a tailnet URL without a proxy, shows the failure; the next press
  // tries again.
  void failuresRetry_data() {
    QTest::addColumn<bool>("tailnet");
    QTest::newRow("load fails") << false;
    QTest::newRow("no proxy address") << true;
  }
  void failuresRetry() {
    QFETCH(bool, tailnet);
    auto cache = freshCache();
    const QUrl url(tailnet ? "https://100.64.1.2/a.m4a" : "http://127.0.0.1:9/a.m4a");
    if (tailnet) {
      setTailnetMediaRewriter([](QUrl) -> core::Task<core::Outcome<QUrl>> {
        co_return core::Outcome<QUrl>::failure(QStringLiteral("proxy down"));
      });
    }
    AudioMessagePlayerState player(url, QStringLiteral("Note"), cache.get());
    const core::Task<void> press = player.togglePlayback();
    // In the tailnet row the rewriter itself reports the failure, so there is no load to settle.
    if (!tailnet) fakes_->last()->settle(false);
    QVERIFY(test::awaitDone(press));
    QVERIFY(player.failed());
    QVERIFY(!player.loading());
    QCOMPARE(player.text(), i18n::tr(u"chat_audio_load_failed"));

    // Set for both rows, but only the tailnet URL is expected to come out rewritten, which is why
    // the source is checked for that row alone.
    setTailnetMediaRewriter([](QUrl) -> core::Task<core::Outcome<QUrl>> {
      co_return core::Outcome<QUrl>::success(QUrl(QStringLiteral("http://127.0.0.1:9/u?t=a")));
    });
    const core::Task<void> retry = player.togglePlayback();
    // The retry clears the failure at once, before the new load has an outcome.
    QVERIFY(!player.failed());
    QVERIFY(player.loading());
    fakes_->last()->settle(true);
    QVERIFY(test::awaitDone(retry));
    QVERIFY(player.playing());
    if (tailnet)
      QCOMPARE(fakes_->last()->source.url, QUrl(QStringLiteral("http://127.0.0.1:9/u?t=a")));
    // An error the player reports later shows as well.
    fakes_->last()->fail(QStringLiteral("decoder gone"));
    QVERIFY(player.failed());
  }

  // A cached copy plays from disk, and nothing is fetched.
  void cachedCopyPlaysFromDisk() {
    auto cache = freshCache();
    const QUrl url("http://127.0.0.1:9/cached.m4a");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a.m4a"));
    {
      // The inner scope closes the file, so its content is flushed before putFile() reads it.
      QFile f(source);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("sound");
    }
    // The copy is stored under the URL's string form, the key the player's lookup has to match.
    QVERIFY(cache->files()
                .putFile(url.toString(), source, QStringLiteral("m4a"), ChatMediaCache::kValidityMs)
                .ok());
    AudioMessagePlayerState player(url, {}, cache.get());
    const core::Task<void> press = player.togglePlayback();
    QVERIFY(fakes_->last()->source.isLocalFile);
    fakes_->last()->settle(true);
    QVERIFY(test::awaitDone(press));
    QVERIFY(!cache->isDownloading(url));
  }

  // The row leaving the screen while its player loads disposes that player.
  void goneWhileLoading() {
    auto cache = freshCache();
    auto player = std::make_unique<AudioMessagePlayerState>(QUrl("http://127.0.0.1:9/a.m4a"),
                                                            QString(), cache.get());
    // The returned task is dropped; the load stays pending, since nothing settles the controller.
    player->togglePlayback();
    // A QPointer turns null when its object is destroyed. The check retries because the deletion
    // may wait for the event loop.
    QPointer<FakeMediaController> c = fakes_->last();
    player.reset();
    QTRY_VERIFY(c.isNull());
  }
};

YORB_TEST(AudioMessagePlayerStateTest)
#include "AudioMessagePlayerStateTest.moc"
