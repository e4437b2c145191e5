#include "TestRegistry.h"

#include "MermaidTestSupport.h"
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
    QTest::newRow("rows narrower than 32") << "0-7: A\n8-10: B"
                                           << "0-7 A; 8-10 B" << 11;
    QTest::newRow("single bit") << "0 : flag"
                                << "0-0 flag" << 1;
    QTest::newRow("rows capped at 32") << "0-63: wide"
                                       << "0-63 wide" << 32;
    QTest::newRow("rejected ranges are skipped")
        << "0-3: a\n+0: x\n9-3: x\n-1: x\n+x: x\n0-99999999999999999999: x\n+2: b"
        << "0-3 a; 4-5 b" << 6;
    QTest::newRow("overlaps and gaps are kept") << "8-9: a\n0-15: b\n+1: c"
                                                << "8-9 a; 0-15 b; 16-16 c" << 17;
    QTest::newRow("end-of-line comment") << "0-7: A %% note"
                                         << "0-7 A" << 8;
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
    for (int i = 0; i < p->fields.size(); ++i)
      QCOMPARE(p->fields[i].order, i);
  }

  void title() {
    const auto p =
        parseAs<ChatMermaidPacketDiagram>(u"packet\ntitle  TCP header %% the usual one\n0: x"_s);
    QVERIFY(p);
    QCOMPARE(p->title, u"TCP header"_s);
    QVERIFY(parseAs<ChatMermaidPacketDiagram>(u"packet\n0: x"_s)->title.isEmpty());
  }

  void comment() {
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
    QTest::newRow("last bit allowed")
        << u"0-"_s + QString::number(MP::kMaxPacketBit) + u": x"_s << u"<ok>"_s;
    QTest::newRow("range beyond") << u"0-"_s + QString::number(MP::kMaxPacketBit + 1) + u": x"_s
                                  << beyond;
    QTest::newRow("single bit beyond") << u"4294967296: x"_s << beyond;
    QTest::newRow("relative beyond") << u"0-7: a\n+9223372036854775807: x"_s << beyond;
    QString many;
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
