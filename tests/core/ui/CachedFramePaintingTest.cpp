#include "TestRegistry.h"

#include "core/views/CachedFramePainting.h"

#include <QImage>
#include <QPainter>
#include <QtTest/QtTest>

using namespace yorb;

namespace {

// A frame whose pixels show every input a caller's key stands for: the colour.
void paintFrame(QPainter& p, QSize size, QColor colour) {
  p.setPen(QPen(colour, 1));
  p.setBrush(colour.lighter());
  p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

struct Draw {
  const char* kind = "a";
  QSize size{40, 30};
  qreal dpr = 1;
  bool antialiased = true;
  QColor colour = Qt::blue;
};

// Draws through `frame` onto a fresh picture; counts the times the frame was really painted.
QImage drawThrough(core::CachedFramePainting& frame, const Draw& d, int& paints) {
  QImage out((QSizeF(d.size) * d.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(d.dpr);
  out.fill(Qt::white);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing, d.antialiased);
  frame.draw(p, d.size, d.colour.rgba(), [&](QPainter& into) {
    ++paints;
    paintFrame(into, d.size, d.colour);
  });
  return out;
}

// What the frame shows when its picture is painted for it alone: over a transparent picture,
// then laid on the page.
QImage drawAlone(const Draw& d) {
  QImage picture((QSizeF(d.size) * d.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(d.dpr);
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, d.antialiased);
    paintFrame(p, d.size, d.colour);
  }
  QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(d.dpr);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(QPointF(0, 0), picture);
  return out;
}

} // namespace

Q_DECLARE_METATYPE(Draw)

// Frames of one look and size are drawn once for the whole process; anything that changes
// the pixels (the caller, the key, the size, the pixel ratio, the render hints) is drawn anew,
// and what is shown is what the box's own picture shows.
class CachedFramePaintingTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { core::CachedFramePainting::clearShared(); }

  void aSecondBoxOfTheSameLookPaintsFromTheSharedPicture() {
    const Draw d;
    int paints = 0;
    core::CachedFramePainting first("a");
    core::CachedFramePainting second("a");
    drawThrough(first, d, paints);
    const QImage shown = drawThrough(second, d, paints);
    QCOMPARE(paints, 1);
    QCOMPARE(shown, drawAlone(d));
  }

  void whatChangesThePixelsIsDrawnAnew_data() {
    QTest::addColumn<Draw>("other");
    QTest::newRow("another caller") << Draw{.kind = "b"};
    QTest::newRow("another key") << Draw{.colour = Qt::red};
    QTest::newRow("another width") << Draw{.size = {41, 30}};
    QTest::newRow("another height") << Draw{.size = {40, 31}};
    QTest::newRow("another pixel ratio") << Draw{.dpr = 2};
    QTest::newRow("without antialiasing") << Draw{.antialiased = false};
  }
  void whatChangesThePixelsIsDrawnAnew() {
    QFETCH(Draw, other);
    int paints = 0;
    core::CachedFramePainting first("a");
    drawThrough(first, Draw{}, paints);
    // Both a new box and the same box drawn again with the changed input.
    core::CachedFramePainting second(other.kind);
    const QImage shown = drawThrough(second, other, paints);
    QCOMPARE(paints, 2);
    QCOMPARE(shown, drawAlone(other));
    if (other.kind == std::string_view("a")) {
      QCOMPARE(drawThrough(first, other, paints), drawAlone(other));
      QCOMPARE(paints, 2);
    }
  }

  void theSharedPicturesStayBounded() {
    int paints = 0;
    core::CachedFramePainting frame("a");
    for (int h = 10; h < 400; ++h)
      drawThrough(frame, Draw{.size = {600, h}}, paints);
    QVERIFY(core::CachedFramePainting::sharedCount() <= 48);
    QVERIFY(core::CachedFramePainting::sharedBytes() <= 24 * 1024 * 1024);
    // The latest are kept: the box drawn last comes again from the shared picture.
    core::CachedFramePainting again("a");
    drawThrough(again, Draw{.size = {600, 399}}, paints);
    QCOMPARE(paints, 390);
    // A picture too large to share is still drawn right, and pushes nothing out.
    const int count = core::CachedFramePainting::sharedCount();
    const Draw huge{.size = {1500, 1200}};
    QCOMPARE(drawThrough(frame, huge, paints), drawAlone(huge));
    QCOMPARE(core::CachedFramePainting::sharedCount(), count);
  }
};

YORB_TEST(CachedFramePaintingTest)
#include "CachedFramePaintingTest.moc"
