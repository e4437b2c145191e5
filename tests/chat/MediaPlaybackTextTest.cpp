/*
 * Pins down the text and number rules that media controls need: time labels, the speed cycle,
 * progress bar arithmetic, names for saved videos, URL decoding and the tailnet rewrite. The
 * tables are Qt data-driven tests: a _data method fills the rows, and the method with the same
 * base name runs once for each row. The functions are called directly, without a player. The
 * tailnet rewriter is installed state that outlasts a call, so its test clears it before and after
 * use.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "media/MediaPlaybackText.h"
#include "media/MediaUrls.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;

class MediaPlaybackTextTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The two formats part at one hour: 3725 s is 1 h 2 min 5 s, so video shows 01:02:05 while audio
  // keeps counting minutes, 62:05. Audio also leaves the minutes unpadded. Negative times count as
  // zero, and a started second is dropped, so 61999 ms reads as 61 s.
  void videoAndAudioTimes_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    QTest::newRow("zero") << qint64(0) << "00:00"
                          << "0:00";
    QTest::newRow("negative") << qint64(-5000) << "00:00"
                              << "0:00";
    QTest::newRow("61 s, partial second") << qint64(61999) << "01:01"
                                          << "1:01";
    QTest::newRow("59:59") << qint64((59 * 60 + 59) * 1000) << "59:59"
                           << "59:59";
    QTest::newRow("1 h 2 s") << qint64(3602 * 1000) << "01:00:02"
                             << "60:02";
    QTest::newRow("62:05") << qint64(3725 * 1000) << "01:02:05"
                           << "62:05";
    QTest::newRow("75 min 3 s") << qint64((75 * 60 + 3) * 1000) << "01:15:03"
                                << "75:03";
    QTest::newRow("100 h") << qint64(100) * 3600 * 1000 << "100:00:00"
                           << "6000:00";
  }
  void videoAndAudioTimes() {
    QFETCH(qint64, ms);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QCOMPARE(videoTimeText(ms), video);
    QCOMPARE(audioTimeText(ms), audio);
  }

  // From 1.0 four presses come back round; a speed off the list goes to 0.5.
  void speedsCycle() {
    double speed = 1.0;
    QStringList labels;
    for (int i = 0; i < 4; ++i) {
      speed = nextVideoSpeed(speed);
      labels << videoSpeedLabel(speed);
    }
    // The label drops a zero fraction, so 2.0 gives "2x" while 1.5 keeps its digit.
    QCOMPARE(labels, (QStringList{"1.5x", "2x", "0.5x", "1x"}));
    QCOMPARE(speed, 1.0);
    QCOMPARE(nextVideoSpeed(1.25), 0.5);
  }

  // The fraction is x over width, 50 / 200 = 0.25, held within 0 to 1 for a pointer outside the
  // bar. A bar that has no width yet gives 0 instead of a division by zero.
  void progressBar_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("fraction");
    QTest::newRow("middle") << 50.0 << 200.0 << 0.25;
    QTest::newRow("left of the bar") << -30.0 << 200.0 << 0.0;
    QTest::newRow("right of the bar") << 260.0 << 200.0 << 1.0;
    QTest::newRow("no width") << 10.0 << 0.0 << 0.0;
  }
  void progressBar() {
    QFETCH(double, x);
    QFETCH(double, width);
    QFETCH(double, fraction);
    QCOMPARE(video_progress::fractionAt(x, width), fraction);
    // The thumb never leaves the bar, whatever is played.
    const double left = video_progress::thumbLeft(fraction, width, 12);
    // On a bar 200 wide the 12 wide thumb may start between 0 and 188. With width 0 both bounds
    // are 0, so a negative left edge would fail here.
    QVERIFY(left >= 0);
    QVERIFY(left <= std::max(0.0, width - 12));
  }

  void progressBarValues() {
    QCOMPARE(video_progress::seekTarget(6000, 0.5), std::optional<qint64>(3000));
    // A fraction past the end is cut to the whole length, here 6001 ms.
    QCOMPARE(video_progress::seekTarget(6001, 1.2), std::optional<qint64>(6001));
    // With an unknown length there is nowhere to seek to, which is reported as no target and not
    // as position 0.
    QCOMPARE(video_progress::seekTarget(0, 0.5), std::nullopt);
    QCOMPARE(video_progress::played(9000, 6000, std::nullopt), 1.0);
    QCOMPARE(video_progress::played(3000, 0, std::nullopt), 0.0);
    // The optional third value wins over the position: 3000 of 6000 would give 0.5, but 0.9 is
    // returned.
    QCOMPARE(video_progress::played(3000, 6000, 0.9), 0.9);
    QCOMPARE(video_progress::buffered(std::nullopt, 6000), 0.0);
    QCOMPARE(video_progress::buffered(9000, 6000), 1.0);
    QCOMPARE(video_progress::buffered(3000, 0), 0.0);
    QCOMPARE(video_progress::thumbLeft(1.0, 200, 16), 184.0);
    // A thumb wider than the bar stays at 0; 10 - 12 would otherwise put it left of the bar.
    QCOMPARE(video_progress::thumbLeft(0.5, 10, 12), 0.0);
  }

  // The name is the last path segment, decoded, with unsuitable characters turned into
  // underscores; without an extension it gets .mp4. A segment that is empty or only dots falls
  // back to a name built from the number passed in, 42 here.
  void savedVideoNames_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("encoded blank") << "https://h.example/v/clip%20one.mov"
                                   << "clip_one.mov";
    QTest::newRow("no dot") << "https://h.example/v/stream"
                            << "stream.mp4";
    QTest::newRow("empty path") << "https://h.example"
                                << "yorb_video_42.mp4";
    QTest::newRow("ends in a slash") << "https://h.example/v/"
                                     << "yorb_video_42.mp4";
    QTest::newRow("non-Latin letters") << "https://h.example/v/%E8%A7%86%E9%A2%91%20a.mp4"
                                       << "___a.mp4";
    QTest::newRow("undecodable") << "https://h.example/v/%FF.mp4"
                                 << "_FF.mp4";
    QTest::newRow("dots only") << "https://h.example/v/.."
                               << "yorb_video_42.mp4";
    // The segment is split off before it is decoded. Decoding first would turn %2F into a real
    // separator and leave only b.mp4.
    QTest::newRow("encoded slash") << "https://h.example/v/a%2F..%2Fb.mp4"
                                   << "a_.._b.mp4";
    QTest::newRow("query ignored") << "https://h.example/v/c.mp4?x=1/2"
                                   << "c.mp4";
  }
  void savedVideoNames() {
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(videoFileNameFor(QUrl(url), 42), name);
  }

  void decodeOrKeep() {
    QCOMPARE(decodeUrlComponentOrKeep(QString()), QString());
    QCOMPARE(decodeUrlComponentOrKeep(QStringLiteral("a%20b")), QStringLiteral("a b"));
    // Decoding is all or nothing: %FF is not valid UTF-8, so the whole text comes back unchanged.
    QCOMPARE(decodeUrlComponentOrKeep(QStringLiteral("a%FFb")), QStringLiteral("a%FFb"));
  }

  // A tailnet URL goes through the installed proxy; without one it fails; others stay as they are.
  void tailnetRewrite() {
    const QUrl plain(QStringLiteral("https://cdn.example/v.mp4"));
    const QUrl tailnet(QStringLiteral("https://100.101.102.103/v.mp4"));
    // With no rewriter installed, the plain URL must still succeed and only the tailnet one fail.
    setTailnetMediaRewriter({});
    auto same = test::awaitTask(rewriteTailnetMediaUrl(plain));
    QVERIFY(same && same->ok());
    QCOMPARE(same->value(), plain);
    auto missing = test::awaitTask(rewriteTailnetMediaUrl(tailnet));
    QVERIFY(missing && !missing->ok());

    QList<QUrl> asked;
    setTailnetMediaRewriter([&asked](QUrl url) -> core::Task<core::Outcome<QUrl>> {
      asked << url;
      co_return core::Outcome<QUrl>::success(QUrl(QStringLiteral("http://127.0.0.1:9/u?t=x")));
    });
    auto proxied = test::awaitTask(rewriteTailnetMediaUrl(tailnet));
    // The rewriter holds a reference to the local list, so it is removed after the await and
    // before the checks: a failing QVERIFY returns at once and would leave it installed with a
    // dangling reference.
    setTailnetMediaRewriter({});
    QVERIFY(proxied && proxied->ok());
    QCOMPARE(proxied->value(), QUrl(QStringLiteral("http://127.0.0.1:9/u?t=x")));
    QCOMPARE(asked, QList<QUrl>{tailnet});
  }
};

YORB_TEST(MediaPlaybackTextTest)
#include "MediaPlaybackTextTest.moc"
