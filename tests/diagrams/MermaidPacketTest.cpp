/*
 * Checks packet diagrams: the bit range and label of each field, the row width, the title,
 * end-of-line comments and the limits. Fixed rows compare the fields as text made by describe(). A
 * random test parses one line at a time and compares it with referenceField(), which reads the
 * same line with a regular expression and gives its result in the same form, or a marker for a
 * refused line.
 */
#include "TestRegistry.h"

#include "MermaidTestSupport.h"
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidPacket.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

namespace {

// "start-end label" per field, joined with "; ".
QString describe(const ChatMermaidPacketDiagram& p) {
  QStringList out;
  for (const auto& f : p.fields)
    out.append(QString::number(f.start) + u'-' + QString::number(f.end) + u' ' + f.label);
  return out.join(u"; "_s);
}

// The field one line gives as the first of a packet, read with the regular expression.
QString referenceField(const QString& line) {
  // Three forms are accepted before the colon: "+16", "5" and "0-15". The label needs at least one
  // character.
  static const yorb::text::EcmaRegex field(u"^(\\+\\d+|\\d+(?:-\\d+)?)\\s*:\\s*(.+)$");
  const auto m = field.match(yorb::text::trimmed(line));
  if (!m.hasMatch()) return u"<none>"_s;
  // The pattern lets through digits only, so -1 cannot be a written number and can stand for one
  // too large for 64 bits.
  auto number = [](const QString& s) {
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok ? v : qint64(-1);
  };
  const QString range = m.captured(1);
  qint64 start = 0, end = 0;
  if (range.startsWith(u'+')) {
    // A relative field starts after the previous one, and as the first it starts at bit 0: "+16"
    // gives 0-15. The test for n < 1 refuses both "+0" and an overflowed number.
    const qint64 n = number(range.sliced(1));
    if (n < 1) return u"<none>"_s;
    end = n - 1;
  } else if (const qsizetype dash = range.indexOf(u'-'); dash > 0) {
    start = number(range.first(dash));
    end = number(range.sliced(dash + 1));
  } else {
    start = end = number(range);
  }
  // This comes before the limit check so that an overflowed number counts as no field, not as too
  // large: in "0-99999999999999999999" the end is -1, which lies below the start.
  if (start < 0 || end < start) return u"<none>"_s;
  if (end > MP::kMaxPacketBit) return u"<too large>"_s;
  return QString::number(start) + u'-' + QString::number(end) + u' ' + MP::unquote(m.captured(2));
}

} // namespace

class MermaidPacketTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fields_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("bitsPerRow");
    QTest::newRow("range then relative") << "0-15: Source Port\n+16: \"Destination\""
                                         << "0-15 Source Port; 16-31 Destination" << 32;
    // The row width is the highest bit plus one, at most 32: the last bit here is 10, so 11.
    QTest::newRow("rows narrower than 32") << "0-7: A\n8-10: B"
                                           << "0-7 A; 8-10 B" << 11;
    QTest::newRow("single bit") << "0 : flag"
                                << "0-0 flag" << 1;
    QTest::newRow("rows capped at 32") << "0-63: wide"
                                       << "0-63 wide" << 32;
    // Refused lines do not move the position. After 0-3 the next free bit is 4, so "+2" gives 4-5
    // in spite of the five lines between.
    QTest::newRow("rejected ranges are skipped")
        << "0-3: a\n+0: x\n9-3: x\n-1: x\n+x: x\n0-99999999999999999999: x\n+2: b"
        << "0-3 a; 4-5 b" << 6;
    QTest::newRow("overlaps and gaps are kept") << "8-9: a\n0-15: b\n+1: c"
                                                << "8-9 a; 0-15 b; 16-16 c" << 17;
    QTest::newRow("end-of-line comment") << "0-7: A %% note"
                                         << "0-7 A" << 8;
    // The first "%%" is inside quotes and stays in the label; the one after the closing quote
    // starts the comment.
    QTest::newRow("%% inside quotes") << "0-7: \"50%% off\" %% note"
                                      << "0-7 50%% off" << 8;
    QTest::newRow("comment lines and other lines") << "%% whole line\nsomething else\n0: x\n%%: y"
                                                   << "0-0 x" << 1;
  }
  void fields() {
    QFETCH(QString, body);
    QFETCH(QString, fields);
    QFETCH(int, bitsPerRow);
    QString error;
    const auto p = parseAs<ChatMermaidPacketDiagram>(u"packet-beta\n"_s + body, &error);
    QVERIFY2(p, qPrintable(error));
    QCOMPARE(describe(*p), fields);
    QCOMPARE(p->bitsPerRow, bitsPerRow);
    // The order counts accepted fields, not lines, so refused lines leave no gap in it.
    for (int i = 0; i < p->fields.size(); ++i)
      QCOMPARE(p->fields[i].order, i);
  }

  void fieldLineFollowsRegularExpression() {
    RandomLines lines(
        {u"0"_s, u"12"_s, u"+"_s, u"-"_s, u":"_s, u" "_s, u"\""_s, u"x"_s, u"\u2028"_s}, 8);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
      const QString l = lines.next();
      if (yorb::text::trimmed(l).startsWith(u"%%")) continue;
      const QString expected = referenceField(l);
      QString error;
      const auto p = parseAs<ChatMermaidPacketDiagram>(u"packet\n"_s + l, &error);
      // The parser refuses a lone bad line with an error for the whole packet. Only the message
      // tells a field past the limit from a line that is no field, and the reference keeps the two
      // apart as well.
      const QString failed =
          error.startsWith(u"packet field beyond"_s) ? u"<too large>"_s : u"<none>"_s;
      QCOMPARE(p ? describe(*p) : failed, expected);
      accepted += p != nullptr;
    }
    QVERIFY2(accepted > 200, qPrintable(QString::number(accepted)));
  }

  void title() {
    const auto p =
        parseAs<ChatMermaidPacketDiagram>(u"packet\ntitle  TCP header %% the usual one\n0: x"_s);
    QVERIFY(p);
    QCOMPARE(p->title, u"TCP header"_s);
    QVERIFY(parseAs<ChatMermaidPacketDiagram>(u"packet\n0: x"_s)->title.isEmpty());
  }

  void comment() {
    // The result is the index of the first "%" of the comment: seven characters, "0-7: A ", stand
    // before it. A single "%" starts no comment.
    QCOMPARE(MP::findPacketComment(u"0-7: A %% note"_s), std::optional<qsizetype>(7));
    QCOMPARE(MP::findPacketComment(u"0: \"a%%b\""_s), std::nullopt);
    QCOMPARE(MP::findPacketComment(u"0: \"a\" %%"_s), std::optional<qsizetype>(7));
    QCOMPARE(MP::findPacketComment(u"0: x %"_s), std::nullopt);
  }

  void errors_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    const QString beyond = u"packet field beyond bit "_s + QString::number(MP::kMaxPacketBit);
    QTest::newRow("no fields") << u"title T\n9-3: x"_s << u"packet has no fields"_s;
    // The limit is the last usable bit itself, so a range may end on it, and one bit more is an
    // error.
    QTest::newRow("last bit allowed")
        << u"0-"_s + QString::number(MP::kMaxPacketBit) + u": x"_s << u"<ok>"_s;
    QTest::newRow("range beyond") << u"0-"_s + QString::number(MP::kMaxPacketBit + 1) + u": x"_s
                                  << beyond;
    // This is 2 to the power of 32, which would turn into bit 0 if it were cut to 32 bits.
    QTest::newRow("single bit beyond") << u"4294967296: x"_s << beyond;
    // The largest signed 64-bit number. Added to start bit 8 it would overflow, so the limit has
    // to be tested without forming that sum.
    QTest::newRow("relative beyond") << u"0-7: a\n+9223372036854775807: x"_s << beyond;
    QString many;
    // The "<=" gives one field more than allowed. All of them use bit 0, since overlaps are
    // accepted and only the count can then cause the error.
    for (int i = 0; i <= MP::kMaxPacketFields; ++i)
      many += u"0: x\n"_s;
    QTest::newRow("too many fields") << many << u"packet has too many fields"_s;
  }
  void errors() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    QCOMPARE(errorOf(u"packet\n"_s + body), error);
  }
};

YORB_TEST(MermaidPacketTest)
#include "MermaidPacketTest.moc"
