/*
 * Checks the sequence diagram view from parsed text through layout to painted pixels. Most cases
 * put Mermaid statements through the parser, build a view with one fixed font and left-to-right
 * direction, and compare the rows, boxes, notes and frames of its layout with exact numbers.
 * Models that the parser would not produce are built by hand and given to the same view. Two cases
 * also render the view to an image and sample pixels at positions read from the layout, so painter
 * and layout are held to each other.
 */
#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidSequenceView.h"
#include "diagrams/paint/DiagramSceneExport.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/MermaidColors.h"
#include "diagrams/parse/MermaidParser.h"

#include <QImage>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
using Indexes = QList<unsigned>;

namespace {

// One fixed family and size for the views built here, because label widths, line counts and
// truncation all depend on the font.
DiagramTextStyle messageStyle() {
  DiagramTextStyle s;
  s.families = {u"DejaVu Sans"_s};
  s.fontSize = 13;
  return s;
}

// Adds the header line, so callers pass statements only. The cast is unchecked and relies on that
// header making the parser return a sequence diagram; a null result stays null through the cast.
std::shared_ptr<const ChatMermaidSequenceDiagram> parsed(const QString& body) {
  const ChatMermaidParseResult r = MermaidParser::parse(u"sequenceDiagram\n"_s + body);
  return std::static_pointer_cast<const ChatMermaidSequenceDiagram>(r.diagram());
}

std::shared_ptr<const ChatMermaidSequenceView>
viewOf(std::shared_ptr<const ChatMermaidSequenceDiagram> diagram) {
  return std::make_shared<ChatMermaidSequenceView>(std::move(diagram), messageStyle(),
                                                   Qt::LeftToRight);
}

// Returns null when the parser yields no diagram, so a caller that wants a clean failure has to
// check the view before it reads the layout.
std::shared_ptr<const ChatMermaidSequenceView> viewOf(const QString& body) {
  auto diagram = parsed(body);
  return diagram ? viewOf(diagram) : nullptr;
}

// A model the parser would refuse (open groups, stray dividers, unknown participants).
std::shared_ptr<ChatMermaidSequenceDiagram> handMade(const QStringList& ids,
                                                     QList<ChatMermaidSequenceItem> items) {
  auto d = std::make_shared<ChatMermaidSequenceDiagram>();
  // The id doubles as the label, and the size before each push gives the order: 0 for the first
  // participant, 1 for the second.
  for (const QString& id : ids)
    d->participants.push_back({id, id, int(d->participants.size()), false});
  d->items = std::move(items);
  return d;
}

// The returned pointers point into layout.rows, so they are valid only while the view that owns
// the layout is alive. Callers hold the view in a local for that reason.
QList<const ChatMermaidSequenceRow*> messageRows(const ChatMermaidSequenceLayout& layout) {
  QList<const ChatMermaidSequenceRow*> out;
  for (const ChatMermaidSequenceRow& row : layout.rows)
    if (row.message) out.push_back(&row);
  return out;
}

// Alpha is the top byte of an ARGB value: 0xE0FFFFFF gives 224.
int alphaOf(quint32 argb) {
  return int(argb >> 24);
}

} // namespace

// Qt Test runs the private slots as cases. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH.
class ChatMermaidSequenceViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Runs once before the first case, so text cached earlier in the same process does not carry
  // over into these measurements.
  void initTestCase() { DiagramText::clearCache(); }

  void participantsRowsAndCanvas() {
    const auto view = viewOf(u"participant A\nparticipant B\nA->>B: hi"_s);
    QVERIFY(view);
    const ChatMermaidSequenceLayout& l = view->layout();
    QCOMPARE(l.participantBoxes.size(), 2);
    const QRectF a = l.participantBoxes[0].rect;
    const QRectF b = l.participantBoxes[1].rect;
    // Across: a margin of 24, box A to 112, a gap of 56, box B from 168 to 256, then a margin of
    // 24 again, which makes the canvas 280 wide.
    QCOMPARE(a, QRectF(24, 20, 88, 40));
    QCOMPARE(b, QRectF(168, 20, 88, 40));
    QCOMPARE(a.center().x(), 68.0);
    QCOMPARE(b.center().x(), 212.0);
    QCOMPARE(l.size.width(), 280.0);

    // Down: a margin of 20, a box 40 high and a gap of 34 put the first row at 94.
    const double top = 20 + 40 + 34;
    QCOMPARE(l.lifelineTop, top);
    QCOMPARE(l.rows.size(), 1);
    const ChatMermaidSequenceRow& row = l.rows[0];
    QCOMPARE(row.top, top);
    QCOMPARE(row.height, 44.0);
    QVERIFY(row.message);
    // The arrow runs between the two lifelines, which stand at the box centres, and lies in the
    // middle of the 44 high row: 94 + 22 = 116.
    QCOMPARE(row.message->start, QPointF(68, top + 22));
    QCOMPARE(row.message->end, QPointF(212, top + 22));
    // The pill is 22 high, from 95 to 117, so it ends 1 below the arrow's line at 116. Its centre,
    // 140, is halfway between 68 and 212.
    QCOMPARE(row.message->labelPill.top(), top + 1);
    QCOMPARE(row.message->labelPill.bottom(), top + 23);
    QCOMPARE(row.message->labelPill.center().x(), 140.0);
    QCOMPARE(row.message->labelPill.width(), 72.0); // a short label gets the narrowest pill
    // The lifelines end where the last row ends, 94 + 44 = 138, and 20 more below gives a canvas
    // 158 high.
    QCOMPARE(l.lifelineBottom, top + 44);
    QCOMPARE(l.size.height(), top + 44 + 20);
  }

  void oneParticipantAndNoItems() {
    const auto view = viewOf(u"participant Alice"_s);
    const ChatMermaidSequenceLayout& l = view->layout();
    const QRectF box = l.participantBoxes.first().rect;
    // The box size is read from the layout, so only the fixed distances are tested: 24 on both
    // sides, 20 above, 34 under the box and 20 at the bottom.
    QCOMPARE(l.size, QSizeF(24 + box.width() + 24, 20 + box.height() + 34 + 20));
    // Without rows the lifelines have no length, but the gap of 34 under the boxes is still kept.
    QCOMPARE(l.lifelineTop, l.lifelineBottom);
    QVERIFY(l.rows.isEmpty());
  }

  void labelLimits() {
    const auto view =
        viewOf(u"participant P as A participant label long enough to need three lines of text\n"
               "participant Q\n"
               "P->>Q: a message text far wider than two hundred and four pixels on one line"_s);
    const ChatMermaidSequenceParticipantBox& p = view->layout().participantBoxes[0];
    // The text needs three lines and gets two; the cut shows both in the truncated flag and in the
    // dots that end the shown text.
    QCOMPARE(p.label.lineCount(), 2);
    QVERIFY(p.label.truncated());
    QVERIFY(p.label.shownText().endsWith(u"..."_s));
    QVERIFY(p.rect.width() <= 188);
    const ChatMermaidSequenceMessageRow& m = *view->layout().rows[0].message;
    // The pill stops at 220 wide, against 72 for a short label, and stays 22 high however many
    // lines the text wraps to.
    QCOMPARE(m.labelPill.width(), 220.0);
    QCOMPARE(m.labelPill.height(), 22.0);
    QVERIFY(m.label.lineCount() > 1); // it runs below the pill, which does not grow
  }

  // The self-loop counter: a self-message takes the next index, a message between two other
  // participants resets it, notes and groups leave it.
  void selfMessageCounter_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<Indexes>("indexes");
    QTest::newRow("two in a row") << u"A->>A: one\nA->>A: two"_s << Indexes{0, 1};
    // The expected list has an entry for each message, not just the self-messages. The middle 0
    // belongs to A->>B, and the last 0 shows that the counter started again.
    QTest::newRow("a message between resets")
        << u"A->>A: one\nA->>B: x\nA->>A: two"_s << Indexes{0, 0, 0};
    QTest::newRow("a note between does not")
        << u"A->>A: one\nNote over A: n\nA->>A: two"_s << Indexes{0, 1};
    QTest::newRow("a group does not")
        << u"A->>A: one\nloop again\nA->>A: two\nend\nA->>A: three"_s << Indexes{0, 1, 2};
  }
  void selfMessageCounter() {
    QFETCH(QString, body);
    QFETCH(Indexes, indexes);
    // Both participants are declared up front, so the rows of the table differ only in their
    // messages, notes and groups.
    const auto view = viewOf(u"participant A\nparticipant B\n"_s + body);
    Indexes got;
    // Notes and group rows carry no message and are left out, so a note between two loops adds no
    // entry to the list.
    for (const ChatMermaidSequenceRow* row : messageRows(view->layout()))
      got.push_back(row->message->selfLoopIndex);
    QCOMPARE(got, indexes);
  }

  void selfLoopGeometry() {
    const auto view = viewOf(u"participant A\nA->>A: one\nA->>A: two"_s);
    const auto rows = messageRows(view->layout());
    QCOMPARE(rows.size(), 2);
    // The lifeline of the only participant: the margin of 24 plus half of the 88 wide box.
    const double c = 68;
    for (int k = 0; k < 2; ++k) {
      const ChatMermaidSequenceRow& row = *rows[k];
      QCOMPARE(row.height, 58.0);
      const double t = row.top;
      // Each further loop reaches 8 more to the right: x is 124 for the first and 132 for the
      // second, which keeps stacked loops apart.
      const double x = c + 56 + 8 * k;
      // The path leaves the lifeline at t + 29, drops 16 and comes back to x 78, which is 10 short
      // of the lifeline at 68.
      QCOMPARE(sequenceMessagePath(row),
               (QPolygonF{{c, t + 29}, {x, t + 29}, {x, t + 45}, {c + 10, t + 45}}));
      // The label moves by 10 per loop while the path moves by 8: the anchors are at x 116 and
      // 126.
      QCOMPARE(row.message->labelAnchor, QPointF(c + 48 + 10 * k, t + 12));
      // The head points left onto the lifeline's side.
      const auto head = sequenceArrowHead(sequenceMessagePath(row));
      QVERIFY(head);
      // Point 0 is the tip, at x 78. The next point lies at 86, to the right of it, so the head
      // points left.
      QCOMPARE(head->at(0), QPointF(c + 10, t + 45));
      QCOMPARE(head->at(1).x(), c + 18);
    }
    // The canvas is sized by the boxes alone: the loop may reach past it.
    QCOMPARE(view->size().width(), 24 + 88 + 24.0);
  }

  void nestedGroupsAndDividers() {
    const auto view = viewOf(u"participant A\nparticipant B\n"
                             "loop outer\nloop middle\nalt inner\nA->>B: x\nelse other\n"
                             "A->>B: y\nend\nend\nend"_s);
    const ChatMermaidSequenceLayout& l = view->layout();
    QCOMPARE(l.frames.size(), 3);
    // Frames may reach 18 beyond the outer boxes: 24 - 18 = 6 on the left and 256 + 18 = 274 on
    // the right.
    const double leftBound = 24 - 18, rightBound = 256 + 18;
    // Closing order: the innermost first.
    for (int i = 0; i < 3; ++i) {
      const ChatMermaidSequenceGroupFrame& f = l.frames[i];
      // Index 0 is the group that closes first and so the deepest. At depth 2 its frame is 16
      // narrower on each side, from 22 to 258.
      const int depth = 2 - i;
      QCOMPARE(f.depth, depth);
      QCOMPARE(f.rect.left(), leftBound + 8 * depth);
      QCOMPARE(f.rect.right(), rightBound - 8 * depth);
      QCOMPARE(f.titlePill.topLeft(), f.rect.topLeft() + QPointF(10, 6));
      QCOMPARE(f.titlePill.height(), 20.0);
    }
    // The title puts the group's keyword before its label.
    QCOMPARE(l.frames[0].title.shownText(), u"alt inner"_s);
    QCOMPARE(l.frames[0].dividers.size(), 1);
    // The else line takes a row of its own, which is found by the type of the item it holds.
    const ChatMermaidSequenceRow* dividerRow = nullptr;
    for (const ChatMermaidSequenceRow& r : l.rows)
      if (std::holds_alternative<ChatMermaidSequenceDivider>(r.item)) dividerRow = &r;
    QVERIFY(dividerRow);
    QCOMPARE(dividerRow->height, 30.0);
    const ChatMermaidSequenceFrameDivider& d = l.frames[0].dividers[0];
    // The divider lies in the middle of its 30 high row, and its 20 high pill is centred on that
    // line. With the inner frame starting at 22, the pill starts at 40.
    QCOMPARE(d.y, dividerRow->top + 15);
    QCOMPARE(d.pill, QRectF(l.frames[0].rect.left() + 18, d.y - 10, 120, 20));
    // The outer frame spans from its start row to the bottom of its end row.
    QCOMPARE(l.frames[2].rect.top(), l.lifelineTop);
    QCOMPARE(l.frames[2].rect.bottom(), l.lifelineBottom);
  }

  // With one participant the frame is 124 wide: its title pill keeps 10 clear of either side
  // instead of running 220 wide off the canvas.
  void titlePillStaysInsideANarrowFrame() {
    const auto view = viewOf(u"participant A\nloop again\nA->>A: x\nend"_s);
    const ChatMermaidSequenceGroupFrame& f = view->layout().frames.first();
    QCOMPARE(f.rect.width(), 88 + 2 * 18.0);
    // The frame is 124 wide, so the pill gets 124 - 20 = 104.
    QCOMPARE(f.titlePill, QRectF(f.rect.left() + 10, f.rect.top() + 6, f.rect.width() - 20, 20));
  }

  void frameColoursByDepth_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<double>("fill");
    QTest::addColumn<double>("border");
    // The fill loses 0.03 and the border 0.04 per level. At depth 4 they come to 0.18 - 0.12 =
    // 0.06 and 0.32 - 0.16 = 0.16, exactly the floors, and deeper frames stay there.
    QTest::newRow("0") << 0 << 0.18 << 0.32;
    QTest::newRow("1") << 1 << 0.15 << 0.28;
    QTest::newRow("2") << 2 << 0.12 << 0.24;
    QTest::newRow("4: both floors") << 4 << 0.06 << 0.16;
    QTest::newRow("7: still the floors") << 7 << 0.06 << 0.16;
  }
  void frameColoursByDepth() {
    QFETCH(int, depth);
    QFETCH(double, fill);
    QFETCH(double, border);
    const auto c = ChatMermaidSequenceColors::of(0xFF102030, 0xFFFFFFFF);
    QCOMPARE(c.frameFill(depth), mermaidWithAlpha(0xFFFFFFFF, fill));
    QCOMPARE(c.frameBorder(depth), mermaidWithAlpha(c.ink, border));
  }

  void palette() {
    // Unset text: opaque white ink; pills are white at 0.94 whatever the background.
    const auto dark = ChatMermaidSequenceColors::of(std::nullopt, 0xFF111827);
    // 0xE0 is 224, or 0.88 of 255. The ink keeps the red, green and blue of the text colour and
    // takes this alpha in place of the text's own.
    QCOMPARE(dark.ink, 0xE0FFFFFFu);
    QCOMPARE(dark.panel, 0x14FFFFFFu);
    QCOMPARE(dark.pillFill, 0xF0FFFFFFu);
    QCOMPARE(dark.pillBorder, mermaidWithAlpha(0xFFFFFFFF, 0.22));
    const auto light = ChatMermaidSequenceColors::of(0xFF2A2214, 0xFFFFFCF5);
    // The panel is white in both palettes but far stronger here: alpha 235 against 20 in the dark
    // one.
    QCOMPARE(light.panel, 0xEBFFFFFFu);
    QCOMPARE(light.pillFill, 0xF0FFFFFFu);
    QCOMPARE(light.ink, 0xE02A2214u);
    // The given alpha replaces the ink's 224 and does not scale it: 0.38 * 255 rounds to 97,
    // whereas 0.38 * 224 would be about 85.
    QCOMPARE(alphaOf(light.lifeline), 97);    // ink at 0.38
    QCOMPARE(alphaOf(light.dividerLine), 71); // ink at 0.28
  }

  // A parser-refused model still lays out: stray dividers and ends keep their heights, an open
  // group gets no frame, a message to nobody gets no row.
  void malformedModels() {
    const auto view = viewOf(
        handMade({u"A"_s, u"B"_s},
                 {ChatMermaidSequenceDivider{u"stray"_s}, ChatMermaidSequenceGroupEnd{},
                  ChatMermaidSequenceGroup{ChatMermaidSequenceGroupKind::opt, u"never closed"_s},
                  ChatMermaidSequenceMessage{u"A"_s, u"Z"_s, u"lost"_s, {}},
                  ChatMermaidSequenceMessage{u"A"_s, u"B"_s, u"kept"_s, {}}}));
    const ChatMermaidSequenceLayout& l = view->layout();
    QList<double> heights;
    for (const ChatMermaidSequenceRow& r : l.rows)
      heights.push_back(r.height);
    // Five items give four rows: divider 30, group end 10, group start 34 and the kept message 44.
    // Z is not a participant, so the lost message takes no space.
    QCOMPARE(heights, (QList<double>{30, 10, 34, 44}));
    // The stray end comes before the group starts, so it cannot close it, and a frame needs both a
    // start and an end.
    QVERIFY(l.frames.isEmpty());
    QCOMPARE(l.lifelineBottom - l.lifelineTop, 30 + 10 + 34 + 44.0);
    // The description still names the lost message, though the layout has no row for it.
    QVERIFY(view->accessibleDescription().contains(u" message lost message kept"_s));
  }

  void notePlacement_data() {
    QTest::addColumn<QString>("note");
    // Tells which x of the note's rectangle is compared with the value: its left edge, its right
    // edge, or the centre for anything else.
    QTest::addColumn<QString>("edge");
    QTest::addColumn<double>("value");
    // Boxes A (24..112) and B (168..256); bounds 6 and 274.
    QTest::newRow("left of the first: clamped to the left bound")
        << u"Note left of A: hello"_s << u"left"_s << 6.0;
    // At 16 beside B's box the 104 wide note would span 272 to 376, so it is moved back to span
    // 170 to 274.
    QTest::newRow("right of the last: clamped to the right bound")
        << u"Note right of B: hello"_s << u"right"_s << 274.0;
    QTest::newRow("right of the first: 16 beside its box")
        << u"Note right of A: hello"_s << u"left"_s << 128.0;
    // The centre is the mean of the two lifelines: (68 + 212) / 2 = 140.
    QTest::newRow("over two: centred between them")
        << u"Note over A,B: hello"_s << u"centre"_s << 140.0;
    QTest::newRow("over one: on its centre") << u"Note over B: hello"_s << u"centre"_s << 212.0;
    QTest::newRow("over nobody known: at the left bound")
        << u"Note over Z: hello"_s << u"left"_s << 6.0;
  }
  void notePlacement() {
    QFETCH(QString, note);
    QFETCH(QString, edge);
    QFETCH(double, value);
    auto diagram = parsed(u"participant A\nparticipant B\n"_s + note);
    QVERIFY(diagram);
    // "Z" is known to the parser as a participant; drop it to test a note about nobody.
    auto model = std::make_shared<ChatMermaidSequenceDiagram>(*diagram);
    // The parsed diagram is const and shared, so the participant is removed from a copy. The other
    // table rows have no Z and lose nothing.
    model->participants.erase(
        std::remove_if(model->participants.begin(), model->participants.end(),
                       [](const ChatMermaidSequenceParticipant& p) { return p.id == u"Z"_s; }),
        model->participants.end());
    const auto view = viewOf(model);
    const ChatMermaidSequenceRow& row = view->layout().rows.first();
    QVERIFY(row.note);
    const QRectF r = row.note->rect;
    QCOMPARE(r.width(), 104.0);
    QCOMPARE(r.height(), 34.0);
    QCOMPARE(r.top(), row.top + 8);
    // The note has 8 above and 8 below it, so its row is 34 + 16 = 50 high.
    QCOMPARE(row.height, r.height() + 16);
    // The lifelines run 4 past the end of this row, to row.top + 54, so with a note the row
    // heights alone do not add up to lifelineBottom.
    QCOMPARE(view->layout().lifelineBottom, row.top + r.height() + 20);
    const double got = edge == u"left"_s    ? r.left()
                       : edge == u"right"_s ? r.right()
                                            : r.center().x();
    QCOMPARE(got, value);
  }

  void description() {
    const auto diagram = parsed(u"participant A\nparticipant B as Bob\nA->>B: hi\n"
                                "Note over A: n\nalt L\nA-->>B: x\nelse y\nB->A: z\nend"_s);
    // Participants are read by label, so B becomes Bob. Solid and dashed arrows both read as
    // "message" without sender or receiver, an alt reads as "group", and its end adds no word.
    QCOMPARE(describeSequenceDiagram(*diagram),
             u"Mermaid sequence participant A participant Bob message hi note n group L "
             "message x divider y message z"_s);
  }

  void viewportAndScales_data() {
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("tall");
    // One message gives 94 + 44 + 20 = 158, below the limit; twelve give 94 + 528 + 20 = 642,
    // above it.
    QTest::newRow("short: its own height") << 1 << false;
    QTest::newRow("tall: 420") << 12 << true;
  }
  void viewportAndScales() {
    QFETCH(int, messages);
    QFETCH(bool, tall);
    QString body = u"participant A\nparticipant B\n"_s;
    for (int i = 0; i < messages; ++i)
      body += u"A->>B: m%1\n"_s.arg(i);
    const auto view = viewOf(body);
    const auto zoom = view->zoomSpec();
    QVERIFY(zoom);
    const double h = view->size().height();
    // Confirms first that the table row really falls on its side of 420; otherwise the viewport
    // check would not test the case it is named for.
    QCOMPARE(h > 420, tall);
    QCOMPARE(zoom->viewportHeight, tall ? 420.0 : h);
    QCOMPARE(zoom->minScale, 0.75);
    QCOMPARE(zoom->maxScale, 2.4);
  }

  // What the painter draws where the layout says: the note's fill, the lifeline's dashes (6 on,
  // 6 off) and a dashed message's dashes (7 on, 5 off).
  void paintsWhereTheLayoutSays() {
    const auto view = viewOf(u"participant A\nparticipant B\nA-->>B: wait\nNote over A: n"_s);
    // At scale 1.0 a layout unit is a pixel, so layout coordinates can be used directly as pixel
    // positions. The white background is what the checks below compare with.
    const QImage image = renderDiagramScene(*view, {0xFFFFFFFF, 0xFF000000, {}}, 1.0)
                             .convertToFormat(QImage::Format_ARGB32);
    const ChatMermaidSequenceLayout& l = view->layout();
    const auto inked = [&](double x, double y) {
      return image.pixel(int(x), int(y)) != 0xFFFFFFFFu;
    };
    // Lifeline of B at x 212 (a 1-wide line between two pixel columns).
    const double top = l.lifelineTop;
    // Two below the top is inside the first dash (0 to 6), nine below is inside the gap after it
    // (6 to 12). Both pixel columns are tested, since the line may colour either.
    QVERIFY(inked(212, top + 2) || inked(211, top + 2));
    QVERIFY(!inked(212, top + 9) && !inked(211, top + 9));
    // The dashed message at y top + 22, from 68 towards 212: on at +3, off at +10.
    const double y = l.rows[0].message->start.y();
    // Three along is inside the first dash (0 to 7), ten along is inside its gap (7 to 12).
    QVERIFY(inked(68 + 3, y));
    QVERIFY(!inked(68 + 10, y) && !inked(68 + 10, y - 1));
    // The note's fill near its bottom-left corner.
    const QRectF note = l.rows[1].note->rect;
    // Three pixels in from the corner keeps clear of the border and of the note's text.
    const QColor fill = image.pixelColor(int(note.left()) + 3, int(note.bottom()) - 3);
    QVERIFY2(fill.red() > 240 && fill.green() > 215 && fill.blue() < 170, qPrintable(fill.name()));
  }

  // Outer frames are painted first: the inner title is as dark as the outer one, not washed out
  // by the outer frame's translucent fill.
  void innerFramesStayCrisp() {
    const auto view = viewOf(u"participant A\nparticipant B\nloop outer\nloop inner\nA->>B: x\n"
                             "end\nend"_s);
    const QImage image = renderDiagramScene(*view, {0xFFFFFFFF, 0xFF000000, {}}, 1.0)
                             .convertToFormat(QImage::Format_ARGB32);
    // Lowest red value inside the pill. The insets keep its border out of the scan, and on white
    // with black text the red channel alone is enough to measure darkness.
    const auto darkest = [&](const QRectF& r) {
      int best = 255;
      for (int y = int(r.top()) + 2; y < int(r.bottom()) - 2; ++y)
        for (int x = int(r.left()) + 8; x < int(r.right()) - 8; ++x)
          best = std::min(best, image.pixelColor(x, y).red());
      return best;
    };
    const auto& frames = view->layout().frames;
    QCOMPARE(frames.size(), 2);
    // Frames are listed in closing order, so index 0 is the inner one. If the outer fill were
    // painted over it, its darkest pixel would come out lighter.
    const int inner = darkest(frames[0].titlePill);
    const int outer = darkest(frames[1].titlePill);
    QVERIFY2(std::abs(inner - outer) < 8, qPrintable(u"%1 vs %2"_s.arg(inner).arg(outer)));
  }

  void repaintTest() {
    const auto view = viewOf(u"participant A\nA->>A: x"_s);
    const auto base = view->painter({0xFFFFFFFF, 0xFF000000, {}});
    // Same view and same colours need no repaint; a change of either colour alone does.
    QVERIFY(!view->painter({0xFFFFFFFF, 0xFF000000, {}}).shouldRepaint(base));
    QVERIFY(view->painter({0xFF111827, 0xFF000000, {}}).shouldRepaint(base));
    QVERIFY(view->painter({0xFFFFFFFF, 0xFFFFFFFF, {}}).shouldRepaint(base));
    // Another build of the same model is another layout.
    QVERIFY(viewOf(u"participant A\nA->>A: x"_s)
                ->painter({0xFFFFFFFF, 0xFF000000, {}})
                .shouldRepaint(base));
  }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code, through which the slots are found, only that way.
YORB_TEST(ChatMermaidSequenceViewTest)
#include "ChatMermaidSequenceViewTest.moc"
