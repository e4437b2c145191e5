// The attachment grid of a message and the pieces of the long-message viewer.
#include "TestRegistry.h"

#include "chat/AttachmentGridLayout.h"
#include "chat/LongMessageChunks.h"

#include <QtTest/QtTest>

#include <limits>

using namespace yorb::chat;

namespace {

using Chunks = QList<std::pair<qsizetype, qsizetype>>;

// The tests vary only the type and the name; the URL is the same for every item.
ChatAttachment item(const char* type, const char* name = "f") {
  return ChatAttachment{QStringLiteral("https://cdn.example/x"), QString::fromLatin1(type),
                        QString::fromLatin1(name), QString()};
}

QList<ChatAttachment> images(int n) {
  return QList<ChatAttachment>(n, item("image"));
}

} // namespace

class MessageContentLayoutTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A single image is as wide as the space and 1/1.35 as high, at most 220: 270 gives 200, while
  // 300 would give 222 and is capped. Several tiles share the width with gaps of 6: two get (300 -
  // 6) / 2 = 147, three get (300 - 12) / 3 = 96, and two rows are 96 + 6 + 96 = 198 high.
  void gridTiles_data() {
    QTest::addColumn<QList<ChatAttachment>>("list");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSizeF>("tile");
    QTest::addColumn<qreal>("height");
    QTest::newRow("one image, capped") << images(1) << 300.0 << 1 << QSizeF(300, 220) << 220.0;
    QTest::newRow("one image, narrow") << images(1) << 270.0 << 1 << QSizeF(270, 200) << 200.0;
    QTest::newRow("one pdf") << QList<ChatAttachment>{item("file", "a.pdf")} << 300.0 << 1
                             << QSizeF(300, 80) << 80.0;
    QTest::newRow("two") << images(2) << 300.0 << 2 << QSizeF(147, 120) << 120.0;
    QTest::newRow("three") << images(3) << 300.0 << 3 << QSizeF(96, 96) << 96.0;
    QTest::newRow("four: two rows") << images(4) << 300.0 << 3 << QSizeF(96, 96) << 198.0;
    QTest::newRow("unbounded: 0.8 of the screen")
        << images(1) << std::numeric_limits<qreal>::infinity() << 1 << QSizeF(200, 200 / 1.35)
        << 200 / 1.35;
  }
  void gridTiles() {
    QFETCH(QList<ChatAttachment>, list);
    QFETCH(qreal, width);
    QFETCH(int, columns);
    QFETCH(QSizeF, tile);
    QFETCH(qreal, height);
    // The last argument is the screen width. It matters for the unbounded row, where 0.8 * 250 =
    // 200 replaces the infinite width.
    const AttachmentGridLayout g = AttachmentGridLayout::compute(list, true, width, 250);
    QCOMPARE(g.columns, columns);
    QCOMPARE(g.tileWidth, tile.width());
    QCOMPARE(g.tileHeight, tile.height());
    QCOMPARE(g.height, height);
  }

  void twelveAttachmentsCollapseIntoNineTiles() {
    QList<ChatAttachment> list;
    for (int i = 0; i < 12; ++i)
      list.append(item(i == 0 || i == 2 ? "image" : "file"));
    // The video is placed last, behind the ninth tile, to show that hidden items still reach the
    // gallery.
    list[11] = item("video", "hidden.mp4");
    const AttachmentGridLayout g = AttachmentGridLayout::compute(list, true, 300, 800);
    QCOMPARE(g.shown, 9);
    // The ninth tile counts as shown, so 12 - 9 = 3 are hidden, although that tile also carries
    // the overflow mark.
    QCOMPARE(g.hiddenCount, 3);
    QVERIFY(g.isOverflowTile(8));
    QVERIFY(!g.isOverflowTile(7));
    // Image 3 opens the gallery at the second item; the video behind "+3" is still in it.
    QCOMPARE(g.media.size(), 3);
    QCOMPARE(g.mediaIndexOf(2), std::optional<int>(1));
    QCOMPARE(g.mediaIndexOf(11), std::optional<int>(2));
    // A plain file has no place in the gallery, so it gets no index.
    QCOMPARE(g.mediaIndexOf(1), std::nullopt);
    // Tile 4 is the second column of the second row, so both offsets are one tile and one gap: 96
    // + 6 = 102.
    QCOMPARE(g.tileRect(4), QRectF(102, 102, 96, 96));
    // The dialog shows all of them.
    const AttachmentGridLayout all = AttachmentGridLayout::compute(list, false, 300, 800);
    QCOMPARE(all.shown, 12);
    QCOMPARE(all.hiddenCount, 0);
    QVERIFY(!all.isOverflowTile(11));
  }

  void labels() {
    QCOMPARE(attachmentLabel(item("file", "  a.pdf ")), QStringLiteral("a.pdf"));
    // A name made only of blanks counts as missing after trimming, so a fallback label is used.
    QCOMPARE(attachmentLabel(item("file", "   ")), QStringLiteral("file"));
  }

  // Each pair is a start and an end in UTF-16 units, the end not included, and the pieces join up
  // without gaps. A piece holds at most 8192 units.
  void chunks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Chunks>("chunks");
    QTest::newRow("empty") << QString() << Chunks{};
    QTest::newRow("20000 units") << QString(20000, u'a')
                                 << Chunks{{0, 8192}, {8192, 16384}, {16384, 20000}};
    // The emoji takes units 8191 and 8192, so a cut at 8192 would split it. The first piece ends
    // one unit early and the second runs to 8191 + 2 + 100 = 8293.
    QString pair = QString(8191, u'a') + QStringLiteral("😀") + QString(100, u'b');
    QTest::newRow("pair at 8191") << pair << Chunks{{0, 8191}, {8191, 8293}};
    // A text that fills its last piece exactly must not be followed by an empty one.
    QTest::newRow("exactly one piece") << QString(8192, u'a') << Chunks{{0, 8192}};
  }
  void chunks() {
    QFETCH(QString, text);
    QFETCH(Chunks, chunks);
    QCOMPARE(longMessageChunks(text), chunks);
  }

  // The height is 0.72 of the screen, 432 for 600, kept between 180 and 720. A screen of 200 would
  // give 144 and is raised; one of 1200 would give 864 and is lowered.
  void contentHeight_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("height");
    QTest::newRow("600") << 600 << 432;
    QTest::newRow("200") << 200 << 180;
    QTest::newRow("1200") << 1200 << 720;
  }
  void contentHeight() {
    QFETCH(int, screen);
    QFETCH(int, height);
    QCOMPARE(longMessageContentHeight(screen), height);
  }
};

YORB_TEST(MessageContentLayoutTest)
#include "MessageContentLayoutTest.moc"
