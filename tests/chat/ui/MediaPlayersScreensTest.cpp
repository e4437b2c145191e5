// The chat's video and audio players as a user meets them: a message's video tile shows the
// clip's first frame and opens the gallery's video page, whose player plays, pauses, seeks by a
// click and a drag on the bar, cycles the speeds and closes; the audio row of a message plays,
// pauses and starts again at the end. Pictures of the player and of a message with both go to
// the screens gallery.
#include "FakeMediaController.h"
#include "ScreenGallery.h"
#include "ShippedTranslations.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/composer/ui/AudioMessagePlayer.h"
#include "chat/composer/ui/ChatMediaPlayers.h"
#include "chat/composer/ui/ChatVideoPoster.h"
#include "chat/composer/ui/ChatVideoView.h"
#include "chat/composer/ui/ImageGalleryView.h"
#include "chat/ui/MessageAttachmentList.h"
#include "chat/ui/MessageBubbleBody.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::chat;
using test::FakeMediaController;

namespace {

// A frame that looks like a harbour at dusk.
QImage harbourFrame() {
  QImage image(640, 360, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, 360);
  sky.setColorAt(0, QColor(0x2E, 0x4A, 0x7D));
  sky.setColorAt(1, QColor(0xF2, 0xA6, 0x5A));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1B, 0x2A, 0x3A));
  p.drawRect(0, 250, 640, 110);
  p.setBrush(QColor(0xF9, 0xE0, 0x8B));
  p.drawEllipse(QPointF(470, 230), 36, 36);
  return image;
}

core::ModalRoute* openRoute() {
  const auto entries = core::OverlayHost::root()->entries();
  for (qsizetype i = entries.size() - 1; i >= 0; --i)
    if (auto* route = qobject_cast<core::ModalRoute*>(entries[i]); route && !route->isClosed())
      return route;
  return nullptr;
}

const QString kClip = QStringLiteral("http://127.0.0.1:1/media/harbour-walk.mp4");
const QString kVoice = QStringLiteral("http://127.0.0.1:1/media/harbour-voice.m4a");

} // namespace

class MediaPlayersScreensTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::FakeMediaControllers> fakes_;
  richtext::ChatMarkdownEmbedFactory savedEmbeds_;

  FakeMediaController* lastOf(MediaControllerUse use) const {
    for (qsizetype i = fakes_->made.size() - 1; i >= 0; --i)
      if (fakes_->made[i] && fakes_->made[i]->use == use) return fakes_->made[i];
    return nullptr;
  }

private Q_SLOTS:
  void initTestCase() {
    test::installShippedTranslations(QStringLiteral("en_US"));
    savedEmbeds_ = richtext::ChatMarkdownEmbedFactory::shared();
    installChatMediaPlayers();
  }
  void cleanupTestCase() {
    richtext::ChatMarkdownEmbedFactory::shared() = savedEmbeds_;
    setGalleryVideoPageFactory({});
    setTailnetMediaRewriter({});
  }
  void init() { fakes_ = std::make_unique<test::FakeMediaControllers>(); }
  void cleanup() { fakes_.reset(); }

  // The tile's poster, then the gallery's video page and its player, all through the window.
  void videoFromTheMessage() {
    QWidget root;
    core::OverlayHost::install(&root);
    root.resize(1000, 700);
    auto* layout = new QVBoxLayout(&root);
    auto* grid = new MessageAttachmentList(
        {ChatAttachment{kClip, QStringLiteral("video"), QStringLiteral("harbour-walk.mp4"),
                        QStringLiteral("video/mp4")}},
        true);
    grid->setFixedWidth(320);
    layout->addWidget(grid);
    layout->addStretch();
    root.show();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    QTRY_COMPARE(grid->tiles().size(), 1);

    // The poster: silent, at the start, its frame once there.
    QTRY_VERIFY(lastOf(MediaControllerUse::poster));
    FakeMediaController* poster = lastOf(MediaControllerUse::poster);
    QCOMPARE(poster->source.url, QUrl(kClip));
    auto* posterView = grid->tiles()[0]->findChild<ChatVideoPoster*>();
    QVERIFY(posterView);
    QVERIFY(!posterView->showsFrame());
    poster->settle(true);
    poster->setFrame(harbourFrame());
    QTRY_VERIFY(posterView->showsFrame());
    QCOMPARE(poster->volume, 0.0);
    QCOMPARE(poster->seeks, QList<qint64>{0});
    QVERIFY(!poster->playing);

    QVERIFY(test::clickAsUser(grid->tiles()[0]));
    QTRY_VERIFY(openRoute());
    auto* gallery = openRoute()->findChild<ImageGalleryView*>();
    QVERIFY(gallery);
    auto* page = qobject_cast<ChatVideoPage*>(gallery->currentPage());
    QVERIFY(page);
    QTRY_VERIFY(page->view());
    ChatVideoView* view = page->view();
    FakeMediaController* player = lastOf(MediaControllerUse::playback);
    QVERIFY(player);
    QCOMPARE(player->source.url, QUrl(kClip));
    QVERIFY(!view->bottomBar()->isVisible());
    player->settle(true);
    player->setFrame(harbourFrame());
    QVERIFY(player->playing);
    QTRY_VERIFY(view->bottomBar()->isVisible());
    QCOMPARE(view->durationLabel()->text(), QStringLiteral("00:06"));
    QCOMPARE(view->downloadButton()->toolTip(), i18n::tr(u"chat_video_download_tooltip"));

    // A tap on the picture pauses while the controls show; the centre button plays again.
    QVERIFY(test::clickAsUser(view, QPoint(view->width() / 2, view->height() / 3)));
    QVERIFY(!player->playing);
    QTRY_VERIFY(test::pointerReaches(view->playButton()));
    QVERIFY(test::clickAsUser(view->playButton()));
    QVERIFY(player->playing);

    // A click on the bar at a quarter seeks there and plays on; a drag seeks as it goes, holds
    // playback and paging meanwhile, and plays on at its end.
    VideoProgressBar* bar = view->progressBar();
    QTRY_VERIFY(test::pointerReaches(bar));
    QVERIFY(test::clickAsUser(bar, QPoint(bar->width() / 4, bar->height() / 2)));
    QVERIFY(std::abs(player->seeks.last() - 1500) <= 60);
    QVERIFY(player->playing);
    const int seeksBefore = int(player->seeks.size());
    QVERIFY(test::dragAsUser(bar, QPoint(bar->width() / 4, 14), QPoint(bar->width() * 3 / 4, 14)));
    QVERIFY(player->seeks.size() > seeksBefore + 1);
    QVERIFY(std::abs(player->seeks.last() - 4500) <= 60);
    QVERIFY(player->pauses > 0);
    QVERIFY(player->playing);
    QVERIFY(!gallery->swipeLocked());
    // Dragged past the end: it stays at the end and does not start over.
    QVERIFY(test::dragAsUser(bar, QPoint(bar->width() / 2, 14), QPoint(bar->width() + 80, 14)));
    QCOMPARE(player->seeks.last(), 6000);
    QVERIFY(!player->playing);

    // The speeds, through the button.
    QStringList labels;
    for (int i = 0; i < 4; ++i) {
      QVERIFY(test::clickAsUser(view->speedButton()));
      labels << view->speedButton()->text();
    }
    QCOMPARE(labels, (QStringList{"1.5x", "2x", "0.5x", "1x"}));

    QVERIFY(test::clickAsUser(view->closeButton()));
    QTRY_VERIFY(!openRoute());
  }

  // Paging away from the video pauses it and keeps its controls; paging back plays it again.
  void pagingAwayPausesTheVideo() {
    QWidget root;
    core::OverlayHost::install(&root);
    root.resize(900, 600);
    const QList<ChatAttachment> media = {
        ChatAttachment{QStringLiteral("http://127.0.0.1:1/media/a.png"), QStringLiteral("image"),
                       QStringLiteral("a.png"), QStringLiteral("image/png")},
        ChatAttachment{kClip, QStringLiteral("video"), QStringLiteral("harbour-walk.mp4"),
                       QStringLiteral("video/mp4")}};
    auto* gallery = new ImageGalleryView(media, 1, {}, &root);
    gallery->fitWindow(root.size());
    root.show();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    auto* page = qobject_cast<ChatVideoPage*>(gallery->currentPage());
    QVERIFY(page);
    QTRY_VERIFY(page->view());
    FakeMediaController* player = lastOf(MediaControllerUse::playback);
    player->settle(true);
    QVERIFY(player->playing);
    gallery->setFocus();
    QTest::keyClick(root.windowHandle(), Qt::Key_Left);
    QCOMPARE(gallery->currentIndex(), 0);
    QVERIFY(!player->playing);
    QVERIFY(page->view()->state().controlsVisible());
    QTest::keyClick(root.windowHandle(), Qt::Key_Right);
    QCOMPARE(gallery->currentIndex(), 1);
    QVERIFY(player->playing);
  }

  // The audio row of a message: plays, pauses, and starts again from 0 after the end.
  void audioRowPlays() {
    auto* player = new AudioMessagePlayer(QUrl(kVoice), QStringLiteral("Voice note"), false);
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    layout->addWidget(player);
    layout->addStretch();
    root.resize(400, 200);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QCOMPARE(player->width(), 260);
    QCOMPARE(player->textLabel()->text(), QStringLiteral("Voice note"));
    QVERIFY(test::clickAsUser(player->button()));
    QVERIFY(player->state().loading());
    FakeMediaController* c = fakes_->last();
    QVERIFY(c);
    c->duration = 62000;
    c->settle(true);
    QTRY_VERIFY(c->playing);
    QCOMPARE(player->textLabel()->text(), QStringLiteral("0:00 / 1:02"));
    // The text keeps its colour when the application's style sheet is applied again (a change of
    // look), which puts back the palette a label had when first polished.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(sheet + QStringLiteral("\nQLabel { color: #FFFFFF; }"));
    QCOMPARE(player->textLabel()->palette().color(QPalette::WindowText), QColor(0x5A, 0x64, 0x72));
    qApp->setStyleSheet(sheet);
    QVERIFY(test::clickAsUser(player->button()));
    QVERIFY(!c->playing);
    c->finish();
    QVERIFY(test::clickAsUser(player->button()));
    QVERIFY(c->playing);
    QCOMPARE(c->seeks.last(), 0);
    // The slider seeks.
    QVERIFY(test::clickAsUser(player->slider(), QPoint(player->slider()->width() / 2, 12)));
    QVERIFY(std::abs(c->seeks.last() - 31000) < 1500);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        // The player, paused with its controls shown.
        {
          ChatVideoViewInputs in;
          in.playbackUri = QUrl(kClip);
          in.mediaUri = QUrl(kClip);
          in.title = QStringLiteral("harbour-walk.mp4");
          in.active = false;
          ChatVideoView view(in, {});
          FakeMediaController* c = fakes_->last();
          c->duration = 3602000;
          c->position = 1260000;
          c->bufferedEnd = 2400000;
          c->settle(true);
          c->setFrame(harbourFrame());
          QVERIFY(!test::grabScreen(&view, QStringLiteral("chat"),
                                    test::screenName(QStringLiteral("video-player"), look), size,
                                    look.dark)
                       .isEmpty());
        }
        // A message with a voice note (played a while) and a clip.
        {
          QWidget page;
          core::OverlayHost::install(&page);
          page.setAutoFillBackground(true);
          QPalette pal = page.palette();
          pal.setColor(QPalette::Window, core::themeOf(&page).palette.background);
          page.setPalette(pal);
          auto* column = new QVBoxLayout(&page);
          column->setContentsMargins(16, 16, 16, 16);
          const QList<ChatAttachment> clip = {ChatAttachment{
              kClip, QStringLiteral("video"), QStringLiteral("harbour-walk.mp4"), QString()}};
          MessageBubbleBodyInputs in;
          in.body.messageId = QStringLiteral("media-1");
          in.body.displayText =
              (look.locale.startsWith(u"zh") ? QStringLiteral("码头的一段录音")
                                             : QStringLiteral("A voice note from the pier")) +
              QStringLiteral("\n\n<audio src=\"") + kVoice +
              QStringLiteral("\" title=\"Pier\"></audio>\n") + attachmentsToMarkdown(clip);
          in.body.extra = attachmentsExtra(clip);
          column->addWidget(
              new MessageBubbleBody(in, [](QString) -> core::Task<std::optional<im::MessageModel>> {
                co_return std::nullopt;
              }));
          column->addStretch(1);
          page.resize(size);
          page.show();
          QTRY_VERIFY(page.findChild<AudioMessagePlayer*>());
          auto* audio = page.findChild<AudioMessagePlayer*>();
          audio->state().togglePlayback();
          FakeMediaController* voice = fakes_->last();
          voice->duration = 62000;
          voice->position = 21000;
          voice->settle(true);
          QTRY_VERIFY(voice->playing);
          QTRY_VERIFY(lastOf(MediaControllerUse::poster));
          lastOf(MediaControllerUse::poster)->settle(true);
          lastOf(MediaControllerUse::poster)->setFrame(harbourFrame());
          QVERIFY(!test::grabScreen(&page, QStringLiteral("chat"),
                                    test::screenName(QStringLiteral("audio-row"), look), size,
                                    look.dark)
                       .isEmpty());
        }
      }
    }
  }
};

YORB_TEST(MediaPlayersScreensTest)
#include "MediaPlayersScreensTest.moc"
