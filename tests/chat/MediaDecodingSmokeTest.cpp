#include "FakeMediaController.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "media/MediaBackend.h"
#include "media/QtMediaPlayerController.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;

// The one test that decodes for real: the platform player loads the committed clip and the voice
// note, knows their lengths, and a silent poster gets the clip's first frame. The build's media
// module must load; the rest is skipped where the machine has no media backend.
class MediaDecodingSmokeTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    QString error;
    QVERIFY2(media::mediaBackend(&error), qPrintable(error));
    if (!QtMediaPlayerController::backendAvailable()) QSKIP("no media backend on this machine");
  }

  void clipAndVoiceNoteLoad_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("video");
    QTest::newRow("clip") << "harbour-clip.mp4" << true;
    QTest::newRow("voice note") << "harbour-voice.m4a" << false;
  }
  void clipAndVoiceNoteLoad() {
    QFETCH(QString, file);
    QFETCH(bool, video);
    const QString path = QStringLiteral(YORB_SOURCE_DIR "/tests/fixtures/media/") + file;
    // A poster has no sound output; the voice note plays as the audio row plays it.
    QtMediaPlayerController player(videoSourceFor(QUrl(), path),
                                   video ? MediaControllerUse::poster
                                         : MediaControllerUse::playback);
    const auto loaded = test::awaitTask(player.initialize(), 20000);
    QVERIFY(loaded);
    if (!*loaded && player.errorDescription().contains(u"codec", Qt::CaseInsensitive))
      QSKIP("the media backend lacks the codec");
    QVERIFY2(*loaded, qPrintable(player.errorDescription()));
    QTRY_VERIFY_WITH_TIMEOUT(player.durationMs() > 0, 10000);
    QVERIFY(std::abs(player.durationMs() - 6000) < 600);
    if (!video) return;
    player.setVolume(0);
    player.seekTo(0);
    QTRY_VERIFY_WITH_TIMEOUT(!player.currentFrame().isNull(), 10000);
    QCOMPARE(player.videoSize(), QSize(320, 180));
  }
};

YORB_TEST(MediaDecodingSmokeTest)
#include "MediaDecodingSmokeTest.moc"
