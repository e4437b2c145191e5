/*
 * Checks that EcmaRegex follows ECMAScript rules where PCRE's own would differ, and that its
 * matching and replacing report the right text and positions. The table in semantics_data() pairs
 * a pattern and flags with a subject and a plain yes or no, which semantics() evaluates through
 * test(). The other tests look at what a yes or no cannot show: offsets around lone surrogates,
 * captures between look-arounds, and the expansion of replacement templates.
 */
#include "TestRegistry.h"

#include "core/text/EcmaRegex.h"

#include <QtTest/QtTest>

using yorb::text::EcmaRegex;

class EcmaRegexTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void semantics_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("matches");
    // PCRE's default $ also matches before a final line feed; in ECMAScript it matches there only
    // with the multiline flag.
    QTest::newRow("$ not before final LF") << "^a$" << 0 << "a\n" << false;
    QTest::newRow("$ at end") << "^a$" << 0 << "a" << true;
    QTest::newRow("multiline $ before LF") << "^a$" << int(EcmaRegex::multiline) << "b\na\nc" << true;
    QTest::newRow("multiline ^ after CR") << "^a" << int(EcmaRegex::multiline) << "b\ra" << true;
    QTest::newRow("\\s nbsp") << "^\\s$" << 0 << QString(QChar(0x00A0)) << true;
    QTest::newRow("\\s bom") << "^\\s$" << 0 << QString(QChar(0xFEFF)) << true;
    QTest::newRow("\\s not NEL") << "^\\s$" << 0 << QString(QChar(0x0085)) << false;
    QTest::newRow("\\s in class") << "^[\\sx]+$" << 0 << QString("x") + QChar(0x3000) << true;
    QTest::newRow("\\S excludes nbsp") << "\\S" << 0 << QString(QChar(0x00A0)) << false;
    // PCRE's own \S inside a class would take U+00A0, U+3000 and U+FEFF for non-space.
    QTest::newRow("[\\S] in class excludes nbsp")
        << "^[\\S]$" << 0 << QString(QChar(0x00A0)) << false;
    QTest::newRow("[\\S] in class takes a letter") << "^[\\S]$" << 0 << "x" << true;
    // The astral character takes two UTF-16 units, and the class still has to accept it between
    // its neighbours.
    QTest::newRow("[\\S] in class takes astral")
        << "^[a\\S]+$" << 0 << QString::fromUtf8("a\xF0\x9F\x98\x80\xEF\xBF\xBD") << true;
    QTest::newRow("[x\\S] excludes ideographic space")
        << "[x\\S]" << 0 << QString(QChar(0x3000)) << false;
    // A negated class around \S is a double negation, so it takes exactly what \s takes, including
    // the BOM and the line feed in the next row.
    QTest::newRow("[^\\S] takes BOM") << "^[^\\S]$" << 0 << QString(QChar(0xFEFF)) << true;
    QTest::newRow("[^\\S] takes LF") << "^[^\\S]$" << 0 << "\n" << true;
    QTest::newRow("[^\\S] refuses a letter") << "^[^\\S]$" << 0 << "x" << false;
    // Excluding x and all non-space leaves white space alone, so x is refused on both counts.
    QTest::newRow("[^x\\S] refuses x") << "^[^x\\S]$" << 0 << "x" << false;
    QTest::newRow("\\d ascii only") << "\\d" << 0 << QString::fromUtf8("٣") << false;
    QTest::newRow("\\w ascii only") << "\\w" << 0 << QString::fromUtf8("é") << false;
    QTest::newRow(". no CR") << "a.b" << 0 << "a\rb" << false;
    QTest::newRow(". no LS") << "a.b" << 0 << QString("a") + QChar(0x2028) + "b" << false;
    QTest::newRow(". dotAll") << "a.b" << int(EcmaRegex::dotAll) << "a\nb" << true;
    QTest::newRow("\\u escape") << "\\u00e9" << 0 << QString::fromUtf8("é") << true;
    // In PCRE \v stands for any vertical white space and would take this line feed.
    QTest::newRow("\\v is VT only") << "\\v" << 0 << "\n" << false;
    QTest::newRow("[^] any") << "a[^]b" << 0 << "a\nb" << true;
    // An empty class matches nothing. PCRE would read the ] as the first member of the class and
    // find it unterminated.
    QTest::newRow("[] never") << "a[]" << 0 << "a" << false;
    QTest::newRow("ignore case") << "abc" << int(EcmaRegex::ignoreCase) << "xABCx" << true;
  }
  void semantics() {
    QFETCH(QString, pattern);
    QFETCH(int, flags);
    QFETCH(QString, subject);
    QFETCH(bool, matches);
    EcmaRegex re(pattern, flags);
    // Comes first because a pattern that fails to compile could otherwise pass as a correct answer
    // in a row that expects false.
    QVERIFY2(re.isValid(), qPrintable(re.errorString()));
    QCOMPARE(re.test(subject), matches);
  }

  // Outside text may hold lone surrogates; ECMAScript matches them as code units, so a pattern
  // must still find what lies around them, at unchanged positions.
  void loneSurrogates() {
    // Offsets: a is 0, b is 1, the lone surrogate is 2, so the arrow starts at 3. Dropping or
    // widening the surrogate would shift that.
    const QString subject = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("-->c");
    EcmaRegex arrow(QStringLiteral("-{2,}>"));
    const auto m = arrow.match(subject);
    QVERIFY(m.hasMatch());
    QCOMPARE(m.capturedStart(), 3);
    QVERIFY(arrow.match(QStringView(subject)).hasMatch());
    QVERIFY(arrow.globalMatch(subject).hasNext());
    // The dot has to take the lone surrogate as one character.
    QCOMPARE(EcmaRegex(QStringLiteral("^ab.-")).test(subject), true);
    // The surrogate must come back as it was in the result, not as a replacement character.
    QCOMPARE(arrow.replace(subject, u"="), QStringLiteral("ab") + QChar(0xD800) + "=c");

    QVERIFY(!EcmaRegex::isWellFormed(subject));
    QVERIFY(EcmaRegex::isWellFormed(QString::fromUtf8("a😀b")));
    // A low surrogate before a high one forms no pair, so each is replaced by itself and the
    // length stays 2.
    const QString lowFirst = QString(QChar(0xDC00)) + QChar(0xD83D);
    QCOMPARE(EcmaRegex::wellFormed(lowFirst), QString(2, QChar(QChar::ReplacementCharacter)));
    QCOMPARE(EcmaRegex::wellFormed(QString::fromUtf8("a😀")), QString::fromUtf8("a😀"));
    QVERIFY(arrow.matchWellFormed(EcmaRegex::wellFormed(subject)).hasMatch());
  }

  void lookBehindAndAhead() {
    EcmaRegex re(QStringLiteral("(?<!\\d)(\\d{1,9}[.)])(?=[^\\d])"));
    const auto m = re.match(QStringLiteral("a 2. b"));
    QVERIFY(m.hasMatch());
    // The look-ahead needs the space after the dot but does not consume it, so the capture ends
    // with the dot.
    QCOMPARE(m.captured(1), QStringLiteral("2."));
    QCOMPARE(m.capturedStart(), 2);
  }

  void replaceTemplates() {
    EcmaRegex re(QStringLiteral("(\\w)(\\d)"));
    // For "a1", $1 is a and $2 is 1, which gives "1a"; "b2" is handled likewise.
    QCOMPARE(re.replace(QStringLiteral("a1 b2"), u"$2$1"), QStringLiteral("1a 2b"));
    // The false argument stops after the first match, so "b2" stays as it is.
    QCOMPARE(re.replace(QStringLiteral("a1 b2"), u"[$&]", false), QStringLiteral("[a1] b2"));
    // $$ yields one dollar sign, and $3 stays literal because the pattern has two groups.
    QCOMPARE(re.replace(QStringLiteral("a1"), u"$$ $3"), QStringLiteral("$ $3"));
    EcmaRegex empty(QStringLiteral("x*"));
    // x* matches the empty string at 0, 1 and 2. After each empty match the search must step
    // forward, or it would not end.
    QCOMPARE(empty.replace(QStringLiteral("ab"), u"-"), QStringLiteral("-a-b-"));
  }
};

YORB_TEST(EcmaRegexTest)
#include "EcmaRegexTest.moc"
