/*
 * Drives the chat video player's state with fake media controllers and hand-moved timers:
 * playback, controls that hide themselves, speed, scrubbing, failed loads and saving. makeView()
 * builds a view, whose controller is then the newest fake, and settling that fake ends the load,
 * so a test decides when the video is ready. Hide delays pass only when timers_ is advanced. Saves
 * run for real against a local service and are waited for; their tests point the output directory
 * at a temporary folder and clear that setting afterwards.
 */
#include "DevService.h"
#include "FakeMediaController.h"
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/composer/ChatMediaCache.h"
#include "chat/composer/ChatVideoViewState.h"
#include "core/i18n/Translations.h"
#include "richtext/OutputDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::chat;
using nlohmann::json;
using test::FakeMediaController;

namespace {

// A file that is missing or cannot be opened reads as empty, so a size check on it fails like any
// other comparison.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The fakes must be in place before a view is made. Views are locals of the tests, so they are
// gone before cleanup() drops the fakes. timers_ is not reset between tests, which therefore only
// count time relative to their own steps.
class ChatVideoViewStateTest : public QObject {
  Q_OBJECT
  test::FakeTimerSource timers_;
  std::unique_ptr<test::FakeMediaControllers> fakes_;
  QList<bool> scrubs_;

  // The default video is for tests that never download; those that save pass a cache and the
  // service's address.
  std::unique_ptr<ChatVideoViewState> makeView(bool active, bool load = true,
                                               ChatMediaCache* cache = nullptr,
                                               std::optional<QString> localPath = {},
                                               QUrl media = QUrl("http://127.0.0.1:9/v/clip.mp4")) {
    ChatVideoViewInputs in;
    in.playbackUri = media;
    in.mediaUri = media;
    in.localPath = std::move(localPath);
    in.title = QStringLiteral("Harbour");
    in.active = active;
    in.onScrubChanged = [this](bool s) { scrubs_ << s; };
    auto view = std::make_unique<ChatVideoViewState>(std::move(in), timers_, cache);
    // Must follow the construction, which creates the controller that last() returns. With load
    // false the test settles it itself.
    if (load) fakes_->last()->settle(true);
    return view;
  }
  // Once a test has made a second view, this is the second view's player.
  FakeMediaController* player() { return fakes_->last(); }

private Q_SLOTS:
  void init() {
    fakes_ = std::make_unique<test::FakeMediaControllers>();
    scrubs_.clear();
  }
  void cleanup() { fakes_.reset(); }

  // Active: it plays once loaded, and the controls go 3 s later; paused, they stay.
  void controlsHideOnlyWhilePlaying() {
    auto view = makeView(true);
    QVERIFY(player()->playing);
    QCOMPARE(view->load(), ChatVideoViewState::Load::done);
    // 2999 ms and then one more pin the delay to exactly 3 s.
    timers_.advance(2999);
    QVERIFY(view->controlsVisible());
    timers_.advance(1);
    QVERIFY(!view->controlsVisible());

    // A tap on hidden controls shows them; a tap on shown ones pauses and they stay.
    view->tapVideo();
    QVERIFY(view->controlsVisible());
    QVERIFY(player()->playing);
    view->tapVideo();
    QVERIFY(!player()->playing);
    timers_.advance(10000);
    QVERIFY(view->controlsVisible());
    // Play again: hidden 3 s after that last touch, not after an earlier one.
    view->tapVideo();
    QVERIFY(player()->playing);
    // Counted from the tap, the controls would go at 3 s. The touch at 2 s moves that to 5 s, so
    // they still show at 4 s and are gone at 5 s.
    timers_.advance(2000);
    view->showControlsBriefly();
    timers_.advance(2000);
    QVERIFY(view->controlsVisible());
    timers_.advance(1000);
    QVERIFY(!view->controlsVisible());
  }

  void inactivePageWaitsAndFollowsActivation() {
    auto view = makeView(false);
    QVERIFY(!player()->playing);
    timers_.advance(5000);
    QVERIFY(view->controlsVisible());
    view->setActive(true);
    QVERIFY(player()->playing);
    // The 5 s spent inactive do not count; the 3 s begin with the activation.
    timers_.advance(3000);
    QVERIFY(!view->controlsVisible());
    view->setActive(false);
    QVERIFY(!player()->playing);
    QVERIFY(view->controlsVisible());
    // The pending hide is dropped as well, or it would later take the controls off a page that is
    // not playing.
    QVERIFY(!view->hidePending());
  }

  // Four presses from 1.0 set 1.5, 2, 0.5 and 1; a playing video is played again at each.
  void speedCycles() {
    auto view = makeView(true);
    QList<double> rates;
    // The start after loading has already counted as a play, so the four presses are measured
    // against this.
    const int playsBefore = player()->plays;
    for (int i = 0; i < 4; ++i) {
      view->cycleSpeed();
      rates << player()->rate;
    }
    QCOMPARE(rates, (QList<double>{1.5, 2.0, 0.5, 1.0}));
    QCOMPARE(view->speed(), 1.0);
    QCOMPARE(player()->plays, playsBefore + 4);
  }

  // A drag holds playback and the controls; its end resumes unless it ended at the very end.
  void scrubbing() {
    auto view = makeView(true);
    view->beginScrub();
    view->beginScrub(); // every drag update
    QVERIFY(!player()->playing);
    QVERIFY(view->controlsVisible());
    QVERIFY(!view->hidePending());
    // Ends the drag at the very end, the one place from which endScrub() does not resume.
    player()->seekTo(player()->duration);
    view->endScrub();
    QVERIFY(!player()->playing);
    // Two beginScrub() calls gave a single true: the callback reports changes, not every update.
    QCOMPARE(scrubs_, (QList<bool>{true, false}));

    // Paused before, dragged to the middle: it plays.
    player()->seekTo(3000);
    // Nothing is playing at this point, since the last drag ended at the end; endScrub() starts
    // the video all the same.
    view->beginScrub();
    view->endScrub();
    QVERIFY(player()->playing);
    QVERIFY(view->hidePending());
  }

  // A video that cannot load shows its failure; taps change nothing.
  void failedLoad() {
    auto view = makeView(true, false);
    player()->settle(false);
    QCOMPARE(view->load(), ChatVideoViewState::Load::failed);
    view->tapVideo();
    view->togglePlayPause();
    // Zero plays shows that neither being active nor the two taps started the failed video.
    QCOMPARE(player()->plays, 0);
    QVERIFY(view->controlsVisible());
  }

  // Saving: a cached copy is copied, the same name twice takes "(1)"; without a copy the video
  // is fetched into the cache first, playback waits meanwhile and resumes.
  void downloadSaves() {
    test::DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(
        svc.request("POST", "/_control/media", json{{"name", "clip.mp4"}, {"size", 90000}}).ok());
    const QUrl url(svc.baseUrl().resolved(QUrl(QStringLiteral("/media/clip.mp4"))));
    QTemporaryDir root;
    const QString downloads = root.filePath(QStringLiteral("Downloads"));
    richtext::setOutputDirectoryProvider([downloads] { return QStringList{downloads}; });
    ChatMediaCache cache(root.filePath(QStringLiteral("cache")));
    test::ToastCapture toasts;

    auto view = makeView(true, true, &cache, std::nullopt, url);
    QVERIFY(player()->playing);
    // The task runs up to its first wait inside the call, so the download flag and the pause can
    // be checked before anything is awaited.
    const core::Task<void> first = view->downloadVideo();
    QVERIFY(view->downloading());
    QVERIFY(!player()->playing);
    QVERIFY(test::awaitDone(first));
    QVERIFY(!view->downloading());
    QVERIFY(player()->playing);
    QVERIFY(view->hidePending());
    const QString saved = QDir(downloads).filePath(QStringLiteral("clip.mp4"));
    QCOMPARE(contentOf(saved).size(), 90000);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"chat_video_saved_prefix") + saved);
    QCOMPARE(toasts[0][1].toBool(), false);

    // Now cached: copied without a request; the second file takes the number.
    const auto cached = cache.cachedMediaPath(url);
    // The lookup can succeed and still hold no path, so both are checked before the value is used.
    QVERIFY(cached.ok() && cached.value());
    auto again = makeView(true, true, &cache, *cached.value(), url);
    QVERIFY(test::awaitDone(again->downloadVideo()));
    QCOMPARE(contentOf(QDir(downloads).filePath(QStringLiteral("clip(1).mp4"))).size(), 90000);
    QCOMPARE(toasts.size(), 2);
    // The provider is set for the whole process; left in place, it would send later saves to a
    // folder that is deleted with root.
    richtext::setOutputDirectoryProvider({});
  }

  void downloadFailures_data() {
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<QString>("toastKey");
    // One download fails before any content and the other part way through, yet both must end in
    // the same toast.
    QTest::newRow("not found") << QByteArray(R"({"status":404})")
                               << "chat_video_download_failed_network";
    QTest::newRow("cut off") << QByteArray(R"({"truncate":1000,"count":1000})")
                             << "chat_video_download_failed_network";
  }
  void downloadFailures() {
    QFETCH(QByteArray, failure);
    QFETCH(QString, toastKey);
    test::DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(svc.request("POST", "/_control/media", json{{"name", "v.mp4"}, {"size", 50000}}).ok());
    json spec = json::parse(failure.toStdString());
    spec["path"] = "/media/v.mp4";
    QVERIFY(svc.request("POST", "/_control/fail", spec).ok());
    const QUrl url(svc.baseUrl().resolved(QUrl(QStringLiteral("/media/v.mp4"))));
    QTemporaryDir root;
    const QString downloads = root.filePath(QStringLiteral("Downloads"));
    richtext::setOutputDirectoryProvider([downloads] { return QStringList{downloads}; });
    ChatMediaCache cache(root.filePath(QStringLiteral("cache")));
    test::ToastCapture toasts;
    auto view = makeView(true, true, &cache, std::nullopt, url);
    QVERIFY(test::awaitDone(view->downloadVideo()));
    // Cleared before the comparisons, because a failed QCOMPARE returns at once.
    richtext::setOutputDirectoryProvider({});
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(toastKey));
    QCOMPARE(toasts[0][1].toBool(), true);
    QVERIFY(QDir(downloads).entryList(QDir::Files).isEmpty());
    QVERIFY(!view->downloading());
  }

  // Closing the player during a save cancels it: no toast, no file, nothing left in the cache.
  void closingCancelsTheSave() {
    test::DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(svc.request("POST", "/_control/media", json{{"name", "v.mp4"}, {"size", 50000}}).ok());
    // Holding the answer back for 5 s leaves time to close the player while the save is still
    // under way.
    QVERIFY(
        svc.request("POST", "/_control/fail", json{{"path", "/media/v.mp4"}, {"delay_ms", 5000}})
            .ok());
    const QUrl url(svc.baseUrl().resolved(QUrl(QStringLiteral("/media/v.mp4"))));
    QTemporaryDir root;
    const QString downloads = root.filePath(QStringLiteral("Downloads"));
    richtext::setOutputDirectoryProvider([downloads] { return QStringList{downloads}; });
    ChatMediaCache cache(root.filePath(QStringLiteral("cache")));
    test::ToastCapture toasts;
    auto view = makeView(true, true, &cache, std::nullopt, url);
    // The returned task is dropped, but the save goes on, as the wait for the cache shows.
    view->downloadVideo();
    QTRY_VERIFY(cache.isDownloading(url));
    // The request has reached the service (it holds the answer back).
    QTRY_COMPARE(int(svc.request("GET", "/_control/requests?path=%2Fmedia%2Fv.mp4").data().size()),
                 1);
    // Destroying the view is the whole cancellation. The cache outlives it, and the download winds
    // down through the event loop, hence the polling below.
    view.reset();
    QTRY_VERIFY(!cache.isDownloading(url));
    richtext::setOutputDirectoryProvider({});
    QCOMPARE(toasts.size(), 0);
    QVERIFY(QDir(downloads).entryList(QDir::Files).isEmpty());
    const auto cached = cache.cachedMediaPath(url);
    QVERIFY(cached.ok() && !cached.value());
    // The folder is searched too, because a partly written file need not show up in the lookup
    // above.
    QVERIFY(QDir(root.filePath(QStringLiteral("cache")))
                .entryList({QStringLiteral("yorb_media_cache_*")}, QDir::Files)
                .isEmpty());
  }
};

YORB_TEST(ChatVideoViewStateTest)
#include "ChatVideoViewStateTest.moc"
