/*
 * Runs the network image loader and the small shared widgets against a scripted HTTP server and
 * real Qt widgets. The server's handler answers with PNGs made in memory or with broken replies,
 * and a test learns the outcome through test::finish on a load or by polling a view until it
 * changes. Loaders share one temporary directory but are given different paths in it, so a picture
 * kept by one test cannot answer another. The remaining tests need no network and drive layout,
 * painting and key input directly.
 */
#include "TestRegistry.h"
#include "TestAwait.h"
#include "http/ScriptedHttpServer.h"

#include "core/images/NetworkImageLoader.h"
#include "core/ui/NetworkImageViews.h"
#include "core/ui/SharedViews.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using core::NetworkImageLoader;

namespace {

// The PNG is encoded through a QBuffer that writes straight into the byte array, so no file is
// involved. The array is declared before the buffer because it has to outlive it.
QByteArray pngOf(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The bytes are not checked here. loaderFailures passes plain text through it on purpose, so the
// reply claims to be a PNG and only decoding can show that it is not.
test::ScriptedReply imageReply(const QByteArray& png) {
  test::ScriptedReply reply;
  reply.body = png;
  reply.contentType = "image/png";
  return reply;
}

} // namespace

class SharedViewsTest : public QObject {
  Q_OBJECT
  QTemporaryDir cache_;

private Q_SLOTS:
  void loaderSharesOneDownload() {
    test::ScriptedHttpServer server([](const test::ReceivedRequest&) {
      auto reply = imageReply(pngOf({300, 100}, Qt::red));
      // The delay keeps the first request unanswered while the second load starts. With an instant
      // reply the second could be served from the finished result, and a count of one would not
      // prove that they shared a download.
      reply.delayMs = 50;
      return reply;
    });
    NetworkImageLoader loader(cache_.filePath(QStringLiteral("shared")));
    const QUrl url(server.baseUrl(QStringLiteral("/a.png")));
    core::Task<core::ImageLoadResult> first = loader.load(url, {{30}, {}});
    core::Task<core::ImageLoadResult> second = loader.load(url, {{30}, {}});
    const auto a = test::finish(first);
    const auto b = test::finish(second);
    QVERIFY(a && b);
    QVERIFY2(a->ok(), qPrintable(a->error));
    QCOMPARE(server.requests().size(), 1);
    // The served picture is 300 by 100, so a width of 30 gives a height of 100 * 30 / 300 = 10.
    QCOMPARE(a->image.size(), QSize(30, 10)); // decoded at the asked width
    QVERIFY(loader.cachedImage(url, {{30}, {}}));
    // A later view of the same size gets it from memory without a request.
    QVERIFY(test::finish(loader.load(url, {{30}, {}}))->ok());
    QCOMPARE(server.requests().size(), 1);
  }

  void loaderFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not found") << 404 << QByteArray("<html>");
    QTest::newRow("not an image") << 200 << QByteArray("no picture here");
  }
  void loaderFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    test::ScriptedHttpServer server([&](const test::ReceivedRequest&) {
      auto reply = imageReply(body);
      // The 404 row fails by its status, while the 200 row gets past the status and has to fail on
      // its body.
      reply.status = status;
      return reply;
    });
    NetworkImageLoader loader(cache_.filePath(QStringLiteral("failing")));
    const auto result = test::finish(loader.load(QUrl(server.baseUrl(QStringLiteral("/x")))));
    QVERIFY(result);
    QVERIFY(!result->ok());
    QVERIFY(!result->error.isEmpty());
    // A file address must end in an error result too, whether or not the file exists on the
    // machine.
    const auto local = test::finish(loader.load(QUrl(QStringLiteral("file:///etc/passwd"))));
    QVERIFY(local && !local->ok());
  }

  void userImageFallbackAndDecodeSize() {
    NetworkImageLoader loader(cache_.filePath(QStringLiteral("user")));
    auto* fallback = new QLabel(QStringLiteral("A"));
    // An address of blanks counts as no address: url() comes back empty and the fallback stays.
    // Only the width is given, so the decode size has no height.
    core::UserNetworkImage view(QStringLiteral("   "), fallback, 40.0, std::nullopt, &loader);
    view.show();
    QVERIFY(view.isShowingFallback());
    QVERIFY(fallback->isVisible());
    QCOMPARE(view.url(), QString());
    const core::ImageDecodeSize size = view.decodeSize();
    // The decode width is in device pixels: 40 stays 40 at a ratio of 1 and becomes 60 at 1.5.
    QCOMPARE(size.width, std::optional<int>(qRound(40 * view.devicePixelRatioF())));
    QVERIFY(!size.height);
  }

  void userImageShowsTheDownload() {
    test::ScriptedHttpServer server([](const test::ReceivedRequest&) {
      return imageReply(pngOf({64, 64}, Qt::blue));
    });
    NetworkImageLoader loader(cache_.filePath(QStringLiteral("shown")));
    auto* fallback = new QLabel(QStringLiteral("B"));
    core::UserNetworkImage view(QString(), fallback, 40.0, 40.0, &loader);
    view.setUrl(server.baseUrl(QStringLiteral("/avatar.png")));
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(!view.isShowingFallback(), 5000);
    QVERIFY(!fallback->isVisible());
    // Both sides are given here, so the 64 by 64 picture arrives as 40 by 40 at a ratio of 1, not
    // in its own size.
    QCOMPARE(view.image().size(), QSize(40, 40) * view.devicePixelRatioF());
  }

  void aspectRatioLearnsAndFails() {
    test::ScriptedHttpServer server([](const test::ReceivedRequest& request) {
      // Any target other than wide.png gets status 500 and a body that is no picture, which is
      // what makes /missing.png fail below.
      if (request.target.endsWith("wide.png")) return imageReply(pngOf({300, 100}, Qt::green));
      auto broken = imageReply("broken");
      broken.status = 500;
      return broken;
    });
    NetworkImageLoader loader(cache_.filePath(QStringLiteral("ratio")));
    int loadingViews = 0;
    int errorViews = 0;
    auto loading = [&] {
      ++loadingViews;
      return new QLabel(QStringLiteral("…"));
    };
    auto failed = [&] {
      ++errorViews;
      return new QLabel(QStringLiteral("broken"));
    };
    core::AspectRatioNetworkImage view(QUrl(server.baseUrl(QStringLiteral("/wide.png"))), loading,
                                       failed, 12, &loader);
    // The loading view is built during construction, before the event loop has run.
    QCOMPARE(loadingViews, 1);
    QTRY_VERIFY_WITH_TIMEOUT(view.aspectRatio().has_value(), 5000);
    // 300 / 100 gives 3.0, and a width of 240 then needs a height of 240 / 3 = 80.
    QCOMPARE(*view.aspectRatio(), 3.0);
    QVERIFY(view.hasHeightForWidth());
    QCOMPARE(view.heightForWidth(240), 80);
    view.setSource(QUrl(server.baseUrl(QStringLiteral("/missing.png"))));
    QVERIFY(!view.aspectRatio()); // cleared at once
    QTRY_VERIFY_WITH_TIMEOUT(view.hasFailed(), 5000);
    QCOMPARE(errorViews, 1);
  }

  void sizeReportingBox() {
    QList<QSizeF> reported;
    auto* child = new QLabel(QStringLiteral("child"));
    core::SizeReportingBox box(child, [&](QSizeF s) { reported << s; });
    box.resize(200, 40);
    box.show();
    // The report may arrive from the event loop after show, so the test polls. Both resizes before
    // and after it use 200 by 40, which must add up to a single report.
    QTRY_COMPARE(reported.size(), 1);
    box.resize(200, 40); // the same layout again
    box.updateGeometry();
    QTest::qWait(20);
    QCOMPARE(reported.size(), 1);
    // The new callback appends twice, so one report takes the count from 1 to 3. Had the old
    // callback still been in place, the count would be 2.
    box.setCallback([&](QSizeF s) { reported << s << s; });
    QTest::qWait(20);
    QCOMPARE(reported.size(), 1); // a new callback alone reports nothing
    box.resize(200, 60);
    QTRY_COMPARE(reported.size(), 3);
    QCOMPARE(reported.last(), QSizeF(200, 60));
  }

  void svgIconTint() {
    const QString path = cache_.filePath(QStringLiteral("square.svg"));
    QFile svg(path);
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
              "<rect width='24' height='24' fill='black'/></svg>");
    svg.close();
    core::SvgAssetIcon tinted(path, QColor(Qt::blue));
    // The black square covers the whole icon, so the pixel at 12, 12 lies inside it and shows the
    // tint in place of black.
    QCOMPARE(tinted.render().pixelColor(12, 12), QColor(Qt::blue));
    QWidget ambient;
    // The colour is chosen in this order: the icon's own, then the iconColor property of the
    // widget around it, then a fixed default. The property is set before the icon is made.
    ambient.setProperty("iconColor", QColor(Qt::green));
    auto* inherited = new core::SvgAssetIcon(path, std::nullopt, 24, &ambient);
    QCOMPARE(inherited->effectiveColor(), QColor(Qt::green));
    core::SvgAssetIcon bare(path);
    QCOMPARE(bare.effectiveColor(), QColor(0xE6, 0x39, 0x46));
  }

  void digitsOnlyField() {
    QLineEdit field;
    core::attachDigitsOnlyInputFormatter(&field);
    QTest::keyClicks(&field, QStringLiteral("12"));
    // The cursor now stands between 1 and 2. The letter and the dash are dropped, and if the
    // cursor stayed where it was the 3 would give 132.
    field.setCursorPosition(1);
    QTest::keyClicks(&field, QStringLiteral("a-3"));
    // Whatever was edited, the cursor ends at the end: the 3 lands after the 2.
    QCOMPARE(field.text(), QStringLiteral("123"));
    QCOMPARE(field.cursorPosition(), 3);
  }
};

YORB_TEST(SharedViewsTest)
#include "SharedViewsTest.moc"
