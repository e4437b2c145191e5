/*
 * Checks the calculations behind avatars and other shared views without opening a window. Most
 * results are plain values compared with a row of expectations, and the checkerboard is painted
 * into an image whose pixels are then read back. The tests share no state; the helpers at the top
 * build the member lists and fill in the arguments that a test does not vary.
 */
#include "TestRegistry.h"

#include "core/views/AvatarLayout.h"
#include "core/views/CheckerboardPattern.h"
#include "core/views/SharedViewMath.h"

#include <QImage>
#include <QPainter>
#include <QtTest/QtTest>

using namespace yorb::core;

namespace {

// Ids and names count from 1 while list indexes count from 0, so index 8 is the member M9. Types
// alternate between 1 and 2, and nobody has an avatar.
QList<SessionMember> someMembers(int count) {
  QList<SessionMember> members;
  for (int i = 1; i <= count; ++i)
    members << SessionMember{QString::number(i), i % 2 ? 1 : 2, QStringLiteral("M%1").arg(i), {}};
  return members;
}

// Everything but the members and the size is fixed, so two keys can differ only through what the
// test has changed.
QString keyOf(const QList<SessionMember>& members, qreal size = 42, bool group = true) {
  return letterAvatarContentKey(group, u"Team", QColor(0xFF112233), u"", size, members);
}

} // namespace

class AvatarLayoutTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initialLetter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "?";
    QTest::newRow("blank") << "  "
                           << "?";
    QTest::newRow("latin") << "bob"
                           << "B";
    // The first blank is an ideographic space, so trimming has to know more than the ASCII space.
    QTest::newRow("surrounding blanks") << "\u3000 alice "
                                        << "A";
    QTest::newRow("chinese") << "张三"
                             << "张";
    // Both code units of a character outside the Basic Multilingual Plane.
    QTest::newRow("astral") << QString::fromUtf8("\xF0\x9F\x98\x80smile")
                            << QString::fromUtf8("\xF0\x9F\x98\x80");
  }
  void initialLetter() {
    QFETCH(QString, name);
    QTEST(initialLetterOf(name), "expected");
  }

  void contentKeyIsWrittenOut() {
    const QList<SessionMember> members = {
        {QStringLiteral("7"), 1, QStringLiteral("Ann"), {}},
        {QStringLiteral("a9"), 2, QStringLiteral("Bot"), QStringLiteral("https://h/b.png")}};
    // 0xFF112233 is 4279312947; the size keeps its fractional part.
    QCOMPARE(
        letterAvatarContentKey(false, u" Bob ", QColor(0xFF112233), u" https://h/a.png ", 42, {}),
        QStringLiteral("0|Bob|4279312947|https://h/a.png|42.0"));
    // The parts of a member follow each other without a separator: id 7, type 1 and Ann give
    // 71Ann. The empty avatar address of the group leaves two bars side by side.
    QCOMPARE(letterAvatarContentKey(true, u"G", QColor(0xFF112233), u"", 42.5, members),
             QStringLiteral("1|G|4279312947||42.5|71Ann|a92Bothttps://h/b.png"));
  }

  void contentKeyChanges_data() {
    QTest::addColumn<int>("member");    // index of the changed member, -1: none
    QTest::addColumn<QString>("field"); // what changes
    QTest::addColumn<bool>("changes");
    // Only the first nine members enter the key. A change to the tenth, at index 9, leaves it
    // alone, while index 8 is the last one that counts.
    QTest::newRow("tenth member's name") << 9 << "name" << false;
    QTest::newRow("twelfth member's avatar") << 11 << "avatar" << false;
    QTest::newRow("ninth member's avatar") << 8 << "avatar" << true;
    QTest::newRow("first member's name") << 0 << "name" << true;
    QTest::newRow("first member's type") << 0 << "type" << true;
    QTest::newRow("size") << -1 << "size" << true;
  }
  void contentKeyChanges() {
    QFETCH(int, member);
    QFETCH(QString, field);
    QList<SessionMember> members = someMembers(12);
    const QString before = keyOf(members);
    qreal size = 42;
    // At most one of these lines applies to a row. The index -1 is used only with the size, where
    // no member is touched.
    if (field == u"name") members[member].displayName += u'x';
    if (field == u"avatar") members[member].avatarUrl = QStringLiteral("https://h/new.png");
    if (field == u"type") members[member].memberType = 7;
    if (field == u"size") size = 44;
    QTEST(keyOf(members, size) != before, "changes");
  }

  void sessionMemberJson() {
    const SessionMember read = SessionMember::fromJson(
        nlohmann::json::parse(R"({"member_id": 42, "member_type": "2", "display_name": "Bot"})"));
    // Both types are converted on reading: the number 42 becomes text and the text "2" becomes a
    // number. The missing avatar address becomes an empty one.
    QCOMPARE(read, (SessionMember{QStringLiteral("42"), 2, QStringLiteral("Bot"), QString()}));
    // Writing uses one fixed form whatever was read, and it includes the avatar address even when
    // that is empty.
    QCOMPARE(read.toJson(), nlohmann::json::parse(R"({"member_id": "42", "member_type": 2,
                                                     "display_name": "Bot", "avatar_url": ""})"));
    QCOMPARE(SessionMember::fromJson(nlohmann::json::array()), SessionMember{});
  }

  void memberColorKey() {
    // The key is made of type and id. The name is not in it, so a renamed member keeps the same
    // key.
    QCOMPARE(memberAvatarColorKey({QStringLiteral("42"), 1, QStringLiteral("Ann"), {}}),
             QStringLiteral("1:42"));
  }

  void mosaicGrid_data() {
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("padding");
    QTest::addColumn<qreal>("cell");
    // No members are laid out like one: a single column, whose cell is 48 - 2 * 4.8 = 38.4.
    QTest::newRow("none") << 0 << 1 << 4.8 << 38.4;
    QTest::newRow("one") << 1 << 1 << 4.8 << 38.4;
    // Two columns share the 38.4 between the paddings, less the one-pixel gap: (38.4 - 1) / 2 =
    // 18.7.
    QTest::newRow("two") << 2 << 2 << 4.8 << 18.7;
    QTest::newRow("four") << 4 << 2 << 4.8 << 18.7;
    // From five members on there are three columns and a smaller padding, 3.84 on each side, with
    // two gaps to take off.
    QTest::newRow("five") << 5 << 3 << 3.84 << (48 - 7.68 - 2) / 3;
    QTest::newRow("twelve") << 12 << 3 << 3.84 << (48 - 7.68 - 2) / 3;
  }
  void mosaicGrid() {
    QFETCH(int, members);
    QFETCH(qreal, cell);
    const GroupMosaicGrid grid = groupMosaicGrid(members, 48);
    QTEST(grid.columns, "columns");
    QTEST(grid.padding, "padding");
    // A third of the width has no exact binary form, so the cell is compared with a tolerance.
    QVERIFY(qAbs(grid.cell - cell) < 1e-9);
    // Cells one pixel apart; the last cell of a full grid ends at the far padding.
    const int last = qMin(members, 9) - 1;
    // Only a cell in the last column reaches the right padding. Five members end in the second of
    // three columns and are skipped, whereas twelve are capped at nine and fill the grid.
    if (last >= 0 && (last + 1) % grid.columns == 0) {
      const QRectF r = grid.cellRect(last);
      QVERIFY(qAbs(r.right() - (48 - grid.padding)) < 1e-9);
    }
  }

  void aspectRatioDisplay_data() {
    QTest::addColumn<bool>("failed");
    QTest::addColumn<qreal>("ratio"); // 0: not known
    QTest::addColumn<int>("shows");
    QTest::newRow("no frame yet") << false << 0.0 << int(AspectRatioImageShows::loading);
    QTest::newRow("ratio known") << false << 1.5 << int(AspectRatioImageShows::image);
    QTest::newRow("failed") << true << 0.0 << int(AspectRatioImageShows::error);
    // A failure outranks a ratio that is already known.
    QTest::newRow("failed after a ratio") << true << 1.5 << int(AspectRatioImageShows::error);
  }
  void aspectRatioDisplay() {
    QFETCH(bool, failed);
    QFETCH(qreal, ratio);
    const std::optional<qreal> known = ratio > 0 ? std::optional<qreal>(ratio) : std::nullopt;
    QTEST(int(aspectRatioImageShows(failed, known)), "shows");
  }

  void checkerboard() {
    QImage image(40, 30, QImage::Format_ARGB32);
    // Starting transparent lets the checks at the end tell pixels that were never painted by their
    // alpha of 0.
    image.fill(Qt::transparent);
    {
      // The painter lives in its own block so that it has finished before the image is read.
      QPainter p(&image);
      // Cells are counted from the corner of the rectangle, not of the image: columns begin at x =
      // 5, 17 and 29, and rows at y = 5 and 17.
      paintCheckerboard(p, QRectF(5, 5, 30, 20), 12);
      paintCheckerboard(p, QRectF(0, 0, 0, 30), 12); // empty: nothing
    }
    const QColor base(0x8A, 0x8A, 0x8A);
    const QColor dark(0x5E, 0x5E, 0x5E);
    // A cell has the base colour when its row and column add up to an even number.
    QCOMPARE(image.pixelColor(5, 5), base);   // row 0, column 0
    QCOMPARE(image.pixelColor(17, 5), dark);  // row 0, column 1
    QCOMPARE(image.pixelColor(5, 17), dark);  // row 1, column 0
    QCOMPARE(image.pixelColor(17, 17), base); // row 1, column 1
    QCOMPARE(image.pixelColor(34, 12), base); // the clipped cell of row 0, column 2
    QCOMPARE(image.pixelColor(34, 24), dark); // row 1, column 2
    QCOMPARE(image.pixelColor(4, 5).alpha(), 0);
    // The rectangle covers x from 5 to 34 and y from 5 to 24, so 35 and 25 are the first pixels
    // beyond it.
    QCOMPARE(image.pixelColor(35, 10).alpha(), 0); // clipped to the rectangle
    QCOMPARE(image.pixelColor(20, 25).alpha(), 0);
  }
};

YORB_TEST(AvatarLayoutTest)
#include "AvatarLayoutTest.moc"
