/*
 * Checks the letter avatar, its group mosaic and the aspect-ratio network image by reading the
 * pixels they paint. Pictures come from a scripted local server whose replies are drawn on the fly
 * by the helpers, so a test knows the colours to expect and can count the requests made. Each test
 * gets a new server and loader and an emptied pixmap cache; the counts of requests and cached
 * pixmaps rely on that. The last test lays out the avatars and image states on one sheet and grabs
 * it in both themes.
 */
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "http/ScriptedHttpServer.h"

#include "core/images/NetworkImageLoader.h"
#include "core/theme/Theme.h"
#include "core/ui/CheckerboardBackdrop.h"
#include "core/ui/GroupAvatarMosaic.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/NetworkImageViews.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using core::LetterAvatar;
using core::LetterAvatarConfig;
using core::SessionMember;

namespace {

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QImage solid(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels until it is filled.
  image.fill(color);
  return image;
}

// A picture with a face-like shape, so crops and fits can be seen in the gallery.
QImage portrait(QSize size, QColor a, QColor b) {
  QImage image(size, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  p.fillRect(image.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 236, 210));
  p.setPen(Qt::NoPen);
  const qreal w = size.width();
  const qreal h = size.height();
  p.drawEllipse(QRectF(w * 0.3, h * 0.18, w * 0.4, h * 0.45));
  // This ellipse reaches down to 1.28 of the height, so the picture's lower edge cuts it off.
  p.drawEllipse(QRectF(w * 0.15, h * 0.68, w * 0.7, h * 0.6));
  return image;
}

// A transparent picture (a badge on nothing), so the checkerboard shows through.
QImage badge(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x9D, 0x63));
  p.drawRoundedRect(
      QRectF(size.width() * 0.15, size.height() * 0.2, size.width() * 0.7, size.height() * 0.6), 24,
      24);
  return image;
}

test::ScriptedReply imageReply(const QByteArray& bytes) {
  test::ScriptedReply reply;
  reply.body = bytes;
  reply.contentType = "image/png";
  return reply;
}

// Serves /solid/<rrggbb>.png, /face/<n>.png, /badge.png; /stall.png never answers, the rest 404.
test::ScriptedReply serve(const test::ReceivedRequest& request) {
  const QByteArray path = request.target;
  // The prefix is 7 characters long and the next 6 are the colour: /solid/2040f0.png gives
  // #2040f0.
  if (path.startsWith("/solid/"))
    return imageReply(png(solid({64, 64}, QColor(QString::fromLatin1("#" + path.mid(7, 6))))));
  if (path.startsWith("/face/")) {
    static const QColor tones[] = {QColor(0x3A, 0x86, 0xFF), QColor(0x8E, 0x44, 0xAD),
                                   QColor(0x16, 0xA0, 0x85), QColor(0xF3, 0x9C, 0x12)};
    // The number picks two neighbouring tones and wraps after four: /face/9.png gives 9, so tones
    // 1 and 2.
    const int n = path.mid(6).split('.').first().toInt();
    return imageReply(png(portrait({120, 160}, tones[n % 4], tones[(n + 1) % 4])));
  }
  if (path == "/badge.png") return imageReply(png(badge({300, 200})));
  test::ScriptedReply reply;
  if (path == "/stall.png") {
    reply.stall = true;
    return reply;
  }
  reply.status = 404;
  // The body is no picture either, so nothing in this reply can be decoded as one.
  reply.body = "<html>";
  return reply;
}

// Renders the children but not the window background, so whatever a widget leaves unpainted keeps
// alpha 0. The checks on transparency depend on this. The widget need not be shown first.
QImage paintedPixels(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Ids count up from 100, and the names repeat after twelve. The member at index 2 differs from the
// others in its second value, 2 instead of 1. With pictures on, every third member from the first
// gets one: of twelve, those at 0, 3, 6 and 9, while the rest keep their letters.
QList<SessionMember> members(int count, const QString& base, bool pictures) {
  static const char* names[] = {"Ann", "Bo",  "张伟", "Dev", "Eli", "Fay",
                                "Gus", "Hal", "Ivy",  "Jo",  "Kim", "Lu"};
  QList<SessionMember> list;
  for (int i = 0; i < count; ++i) {
    SessionMember m{QString::number(100 + i), i == 2 ? 2 : 1, QString::fromUtf8(names[i % 12]), {}};
    if (pictures && i % 3 == 0) m.avatarUrl = base + QStringLiteral("/face/%1.png").arg(i);
    list << m;
  }
  return list;
}

} // namespace

class LetterAvatarTest : public QObject {
  Q_OBJECT
  QTemporaryDir cache_;
  std::unique_ptr<test::ScriptedHttpServer> server_;
  std::unique_ptr<core::NetworkImageLoader> loader_;

  QString url(const QString& path) const { return server_->baseUrl(path); }

  // Without a parent the caller owns the view: the tests hold it in a unique_ptr, and the gallery
  // hands it to a layout. The view uses loader_, so it has to be gone before cleanup() runs; the
  // tests keep their views local for that.
  LetterAvatar* avatar(LetterAvatarConfig config, QWidget* parent = nullptr) {
    auto* view = new LetterAvatar(std::move(config), parent);
    view->setLoader(loader_.get());
    return view;
  }

private Q_SLOTS:
  // Runs before each test. The cache directory outlives the single test, so the server's port goes
  // into the images path to keep one server's pictures apart from another's.
  void init() {
    test::applyScreenLook({});
    server_ = std::make_unique<test::ScriptedHttpServer>(serve);
    loader_ = std::make_unique<core::NetworkImageLoader>(
        cache_.filePath(QStringLiteral("images-%1").arg(server_->port())));
    // This cache is static and would otherwise carry pixmaps from one test into the next.
    LetterAvatar::clearPixmapCache();
  }
  void cleanup() {
    // The loader goes before the server it loads from.
    loader_.reset();
    server_.reset();
  }

  // On every palette colour the initial stands out from the fill by at least 3:1, as drawn.
  void initialsStandOutOnEveryColour() {
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted,
    // giving 0 for black and 1 for white.
    const auto luminance = [](const QColor& c) {
      const auto ch = [](qreal v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    for (const QColor& colour : core::avatarPalette()) {
      QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        core::paintLetterAvatarTile(painter, 50, colour, QStringLiteral("W"));
      }
      // The palest fill near the letter, and the letter's pixel that differs most from it.
      const QColor fill = image.pixelColor(40, 40);
      // Starting from the fill itself means that a letter that is not drawn leaves a ratio of 1,
      // which fails the check.
      QColor ink = fill;
      const auto apart = [](const QColor& a, const QColor& b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
      };
      // The scan covers the middle 26 by 20 pixels of the tile, where the letter is, and stays
      // clear of the edges.
      for (int y = 15; y < 35; ++y)
        for (int x = 12; x < 38; ++x)
          if (apart(image.pixelColor(x, y), fill) > apart(ink, fill)) ink = image.pixelColor(x, y);
      const qreal a = luminance(ink), b = luminance(fill);
      // The lighter of the two goes on top, so dark letters on pale fills count the same as the
      // reverse. White against black would give 1.05 / 0.05 = 21.
      const qreal ratio = (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
      QVERIFY2(ratio >= 3.0,
               qPrintable(colour.name() + QStringLiteral(": ") + QString::number(ratio)));
    }
  }

  // The view counts how often it builds its content. In a group of twelve, a new name for the
  // tenth member or a new picture for the twelfth must not cause a build, but a picture for the
  // fifth must. Setting an equal config again must not cause one either.
  void rebuildsOnlyWhenTheKeyChanges() {
    LetterAvatarConfig config{
        true, QStringLiteral("Team"), QColor(0xFFE63946), members(12, url({}), false), {}, 44};
    std::unique_ptr<LetterAvatar> view(avatar(config));
    QCOMPARE(view->contentBuilds(), 1);
    config.members[9].displayName = QStringLiteral("Tenth renamed");
    config.members[11].avatarUrl = url(QStringLiteral("/face/11.png"));
    view->setConfig(config);
    QCOMPARE(view->contentBuilds(), 1);
    config.members[4].avatarUrl = url(QStringLiteral("/face/4.png"));
    view->setConfig(config);
    QCOMPARE(view->contentBuilds(), 2);
    view->setConfig(config);
    QCOMPARE(view->contentBuilds(), 2);
  }

  void groupWithoutMembersShowsTheTile() {
    const QColor color(0xFF1A73E8);
    std::unique_ptr<LetterAvatar> empty(avatar({true, QStringLiteral("Team"), color, {}, {}, 48}));
    std::unique_ptr<LetterAvatar> grid(
        avatar({true, QStringLiteral("Team"), color, members(3, url({}), false), {}, 48}));
    // Neither view has been shown; rendering them directly is enough here, as no picture has to
    // load.
    const QImage tile = paintedPixels(*empty);
    const QImage mosaic = paintedPixels(*grid);
    // The letter tile starts at its full colour in the top-left corner; the mosaic only tints it.
    QVERIFY(tile.pixelColor(1, 1).alpha() >= 250);
    QVERIFY(qAbs(tile.pixelColor(1, 1).blue() - color.blue()) <= 4);
    QVERIFY(mosaic.pixelColor(1, 1).alpha() < 128);
    // The mosaic's first tile (2 x 2 grid, padding 4.8) is the member's letter colour.
    const QColor member = core::avatarColorFor(u"1:100");
    // With a padding of 4.8 this pixel lies about 2 pixels inside the first tile, near its corner
    // and away from the letter. The tolerance of 30 leaves room for shading.
    const QColor inTile = mosaic.pixelColor(7, 7);
    QVERIFY(qAbs(inTile.red() - member.red()) <= 30 && qAbs(inTile.green() - member.green()) <= 30);
  }

  void pictureAndSharedCache() {
    const QString face = url(QStringLiteral("/solid/2040f0.png"));
    LetterAvatarConfig config{false, QStringLiteral("Bob"), QColor(0xFFE63946), {}, face, 40};
    std::unique_ptr<LetterAvatar> first(avatar(config));
    first->show();
    // The letter shows while the picture loads, then the picture.
    QTRY_VERIFY_WITH_TIMEOUT(paintedPixels(*first).pixelColor(20, 20) == QColor(0x20, 0x40, 0xF0),
                             5000);
    QCOMPARE(server_->requests().size(), 1);
    // Taken once the picture has been painted, so its pixmap is already counted.
    const int cached = LetterAvatar::cachedPixmapCount();
    // A second row with the same avatar paints the cached picture: no new entry, no request.
    std::unique_ptr<LetterAvatar> second(avatar(config));
    // Compared without waiting: a view that had to load the picture itself would still show its
    // letter here.
    QCOMPARE(paintedPixels(*second).pixelColor(20, 20), QColor(0x20, 0x40, 0xF0));
    QCOMPARE(LetterAvatar::cachedPixmapCount(), cached);
    QCOMPARE(server_->requests().size(), 1);
    // A picture that fails leaves the letter tile.
    config.imageUrl = url(QStringLiteral("/missing.png"));
    first->setConfig(config);
    // The request reaching the server only shows that loading began; the short wait after it gives
    // the 404 time to come back and be handled.
    QTRY_COMPARE_WITH_TIMEOUT(server_->requests().size(), 2, 5000);
    QTest::qWait(50);
    // The tile's red is 0xE6, or 230, while the earlier picture's is 0x20, or 32, so a picture
    // left standing would fail here too.
    QVERIFY(qAbs(paintedPixels(*first).pixelColor(2, 2).red() - 0xE6) <= 4);
  }

  void aspectRatioImageStates() {
    int loadingBuilt = 0;
    auto loading = [&] {
      ++loadingBuilt;
      return new QLabel(QStringLiteral("loading"));
    };
    auto failed = [] { return new QLabel(QStringLiteral("failed")); };
    core::AspectRatioNetworkImage stalled(QUrl(url(QStringLiteral("/stall.png"))), loading, failed,
                                          12.0, loader_.get());
    stalled.resize(120, 120);
    stalled.show();
    QTRY_COMPARE_WITH_TIMEOUT(server_->requests().size(), 1, 5000);
    // Leaves time for a wrong change of state to happen before the view is checked.
    QTest::qWait(100);
    // The first frame never comes: still the loading builder's view.
    QCOMPARE(loadingBuilt, 1);
    QVERIFY(stalled.stateView());
    QCOMPARE(qobject_cast<QLabel*>(stalled.stateView())->text(), QStringLiteral("loading"));
    // With no loading builder there is nothing to show while waiting, so the view has no state
    // widget and asks for no room.
    core::AspectRatioNetworkImage bare(QUrl(url(QStringLiteral("/stall.png"))), {}, failed, 12.0,
                                       loader_.get());
    QCOMPARE(bare.sizeHint(), QSize(0, 0));
    QVERIFY(!bare.stateView());

    core::AspectRatioNetworkImage shown(QUrl(url(QStringLiteral("/badge.png"))), loading, failed,
                                        12.0, loader_.get());
    shown.resize(300, 300);
    shown.show();
    QTRY_VERIFY_WITH_TIMEOUT(shown.aspectRatio().has_value(), 5000);
    // The badge is 300 by 200, so the ratio is 300 / 200 = 1.5, and it is known only once the
    // picture has been decoded.
    QCOMPARE(*shown.aspectRatio(), 1.5);
    QVERIFY(!shown.stateView());
    // At the full width of 300 the picture is 300 / 1.5 = 200 high, which leaves 100 over: 50
    // above and 50 below.
    QCOMPARE(shown.pictureBox(), QRect(0, 50, 300, 200));
    const QImage pixels = paintedPixels(shown);
    // The checkerboard shows through the transparent corner; the badge covers the middle.
    QCOMPARE(pixels.pixelColor(1, 51), QColor(0x8A, 0x8A, 0x8A));
    // Both corner samples fall in the picture's top row area, where the badge, starting 45 pixels
    // in and 40 down, has not begun. They lie 12 pixels apart and land on squares of different
    // shades.
    QCOMPARE(pixels.pixelColor(13, 51), QColor(0x5E, 0x5E, 0x5E));
    QCOMPARE(pixels.pixelColor(150, 150), QColor(0x1F, 0x9D, 0x63));
    QCOMPARE(pixels.pixelColor(150, 20).alpha(), 0); // outside the box
  }

  void gallery() {
    const QString base = url({});
    for (const bool dark : {false, true}) {
      test::applyScreenLook({dark, QStringLiteral("en_US")});
      // The look is applied first, so the theme read here is the one for this pass. The label
      // builders below hold this reference too.
      const theme::Theme& t = theme::ThemeState::instance().current();
      QWidget sheet;
      sheet.setAutoFillBackground(true);
      auto* grid = new QGridLayout(&sheet);
      grid->setContentsMargins(t.spacing.xxl, t.spacing.xxl, t.spacing.xxl, t.spacing.xxl);
      grid->setHorizontalSpacing(t.spacing.xl);
      grid->setVerticalSpacing(t.spacing.l);
      const QStringList heads = {QStringLiteral("image"),  QStringLiteral("letter"),
                                 QStringLiteral("astral"), QStringLiteral("1"),
                                 QStringLiteral("3"),      QStringLiteral("9"),
                                 QStringLiteral("12")};
      // Row 0 holds the headings and column 0 the sizes, so the avatars start at row 1, column 1.
      for (int c = 0; c < heads.size(); ++c) {
        auto* head = new QLabel(heads[c]);
        core::applyTextStyle(head, t.text.labelMedium.withColor(t.palette.secondaryText));
        grid->addWidget(head, 0, c + 1, Qt::AlignHCenter);
      }
      const qreal sizes[] = {28, 44, 64, 80};
      for (int r = 0; r < 4; ++r) {
        const qreal s = sizes[r];
        auto* label = new QLabel(QString::number(s));
        core::applyTextStyle(label, t.text.labelMedium.withColor(t.palette.secondaryText));
        grid->addWidget(label, r + 1, 0, Qt::AlignVCenter);
        // The entries follow the order of the headings. The third name begins with a character
        // outside the basic plane, which takes two QChars, so its initial cannot be found by
        // taking the first QChar alone.
        const QList<LetterAvatarConfig> row = {
            {false,
             QStringLiteral("Picture"),
             core::avatarColorFor(u"u1"),
             {},
             base + QStringLiteral("/face/1.png"),
             s},
            {false, QStringLiteral("bob"), core::avatarColorFor(u"u2"), {}, {}, s},
            {false,
             QString::fromUtf8("\xF0\x9F\x98\x80 smile"),
             core::avatarColorFor(u"u5"),
             {},
             {},
             s},
            {true,
             QStringLiteral("Solo"),
             core::avatarColorFor(u"g1"),
             members(1, base, true),
             {},
             s},
            {true,
             QStringLiteral("Trio"),
             core::avatarColorFor(u"g3"),
             members(3, base, true),
             {},
             s},
            {true,
             QStringLiteral("Nine"),
             core::avatarColorFor(u"g9"),
             members(9, base, true),
             {},
             s},
            {true,
             QStringLiteral("Twelve"),
             core::avatarColorFor(u"g12"),
             members(12, base, true),
             {},
             s},
        };
        for (int c = 0; c < row.size(); ++c)
          grid->addWidget(avatar(row[c]), r + 1, c + 1, Qt::AlignCenter);
      }
      // The aspect-ratio image: loading, failed and shown.
      auto* images = new QHBoxLayout;
      images->setSpacing(t.spacing.xl);
      auto loading = [&t] {
        auto* label = new QLabel(QStringLiteral("Loading…"));
        label->setAlignment(Qt::AlignCenter);
        core::applyTextStyle(label, t.text.bodySmall.withColor(t.palette.secondaryText));
        return label;
      };
      auto failed = [&t] {
        auto* label = new QLabel(QStringLiteral("Image failed to load"));
        label->setAlignment(Qt::AlignCenter);
        core::applyTextStyle(label, t.text.bodySmall.withColor(t.colors.error));
        return label;
      };
      QList<core::AspectRatioNetworkImage*> aspect;
      // The order matters: the wait below expects the failing picture at index 1 and the one that
      // loads at index 2.
      for (const char* path : {"/stall.png", "/missing.png", "/badge.png"}) {
        auto* view = new core::AspectRatioNetworkImage(QUrl(base + QString::fromLatin1(path)),
                                                       loading, failed, 12.0, loader_.get());
        view->setFixedSize(240, 160);
        images->addWidget(view);
        aspect << view;
      }
      images->addStretch(1);
      // The row of images goes under the four avatar rows and spans all eight columns, the size
      // column included.
      grid->addLayout(images, 5, 0, 1, heads.size() + 1);
      // The empty row 6 takes the spare height, so the rows above it are not pulled apart.
      grid->setRowStretch(6, 1);
      sheet.resize(840, 600);
      sheet.show();
      // The stalled image is left out of the condition, since waiting for it would run into the
      // timeout.
      QTRY_VERIFY_WITH_TIMEOUT(aspect[2]->aspectRatio() && aspect[1]->hasFailed(), 5000);
      // Every picture asked for has answered (the stalled one never does).
      QTest::qWait(300);
      QVERIFY(!test::grabScreen(&sheet, QStringLiteral("core"), QStringLiteral("letter-avatars"),
                                {840, 600}, dark)
                   .isEmpty());
    }
    // The second pass leaves the dark look applied; this puts the default back.
    test::applyScreenLook({});
  }
};

YORB_TEST(LetterAvatarTest)
#include "LetterAvatarTest.moc"
