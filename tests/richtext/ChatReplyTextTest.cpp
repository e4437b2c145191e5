/*
 * Checks how the reply text is drawn from JSON-shaped chat answers and which texts the chat
 * Markdown patterns accept. The extract rows start from parsed JSON, while the unwrap rows start
 * from raw text that may not be JSON at all and must then come back unchanged. Each slot with a
 * "_data" twin runs once per row and fetches its columns by name, so the addColumn names and the
 * QFETCH variables have to agree. deepNesting builds its own input, since the point there is depth
 * rather than content.
 */
#include "TestRegistry.h"

#include "records/ChatMarkdownPatterns.h"
#include "richtext/ChatReplyText.h"

#include <QtTest/QtTest>

using namespace yorb::richtext;

namespace {

// Parses into ordered_json because the rows about key order depend on it: plain nlohmann::json
// sorts its keys, and {"zz":"first","aa":"second"} would then yield "second". A malformed literal
// throws here.
QString extract(const char* json) {
  return extractReplyText(nlohmann::ordered_json::parse(json));
}

} // namespace

class ChatReplyTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void extract_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty text, answer") << R"({"text":"","answer":"A"})"
                                        << "A";
    QTest::newRow("key priority over order") << R"({"message":"m","text":"t"})"
                                             << "t";
    QTest::newRow("blank key passed over") << R"({"text":" \n","content":"c"})"
                                           << "c";
    QTest::newRow("untrimmed result") << R"({"text":"  x  "})"
                                      << "  x  ";
    QTest::newRow("other keys in their order") << R"({"zz":"first","aa":"second"})"
                                               << "first";
    // The number and the boolean give no text, so the search goes on into the object under "data"
    // and finds "o" there.
    QTest::newRow("other keys skip non-text") << R"({"id":7,"ok":true,"data":{"output":"o"}})"
                                              << "o";
    QTest::newRow("nested reply key") << R"({"content":{"text":"deep"}})"
                                      << "deep";
    // Parts are joined with nothing between them; the blank string, the number and the null add
    // nothing.
    QTest::newRow("list of parts") << R"(["a"," ",{"text":"b"},3,null,"c"])"
                                   << "abc";
    QTest::newRow("number") << "5"
                            << "";
    QTest::newRow("bool") << "true"
                          << "";
    QTest::newRow("null") << "null"
                          << "";
    QTest::newRow("string") << R"("s")"
                            << "s";
    // In these raw literals "\n" is JSON's escape and turns into a line break on parsing. The rows
    // from here on settle when a part gets a line break put before it: a fence must be open, the
    // part must start with a marker of the same character and at least the same length, and the
    // text so far must not already end in a line break.
    QTest::newRow("fence closed by own part") << R"(["```py\ncode","```"])"
                                              << "```py\ncode\n```";
    QTest::newRow("fence part indented") << R"(["```\na","  ````x"])"
                                         << "```\na\n  ````x";
    QTest::newRow("already on new line") << R"(["```\na\n","```"])"
                                         << "```\na\n```";
    QTest::newRow("shorter marker glued") << R"(["````\na","```"])"
                                          << "````\na```";
    QTest::newRow("other marker glued") << R"(["~~~\na","```"])"
                                        << "~~~\na```";
    QTest::newRow("no open fence glued") << R"(["```\na\n```\nb","```"])"
                                         << "```\na\n```\nb```";
    QTest::newRow("not a fence start glued") << R"(["```\na","x```"])"
                                             << "```\nax```";
  }
  void extract() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    // The "::" is needed because the slot of the same name hides the helper. The temporary byte
    // array lives until the comparison ends, so constData() stays valid.
    QCOMPARE(::extract(json.toUtf8().constData()), expected);
  }

  void unwrap_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain text") << "  hello  "
                                << "  hello  ";
    QTest::newRow("object") << "\n {\"text\":\"hi\"} \n"
                            << "hi";
    // Finding only blank text returns the whole input, braces included, rather than an empty
    // reply.
    QTest::newRow("all reply keys empty") << R"({"text":"","content":" "})"
                                          << R"({"text":"","content":" "})";
    QTest::newRow("bracket, not JSON") << "[link](x) and more"
                                       << "[link](x) and more";
    QTest::newRow("list of parts") << R"(["a","b"])"
                                   << "ab";
    QTest::newRow("JSON string is not unwrapped") << R"("quoted")"
                                                  << R"("quoted")";
    QTest::newRow("empty") << ""
                           << "";
  }
  void unwrap() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(unwrapJsonReplyText(text), expected);
  }

  // Hostile nesting must neither exhaust the stack nor take exponential time.
  void deepNesting() {
    const QString lists = QString(100000, u'[') + QString(100000, u']');
    QCOMPARE(unwrapJsonReplyText(lists), lists);

    // Every level's reply key holds the next level and the innermost text is empty.
    QString objects;
    for (int i = 0; i < 48; ++i)
      objects += QStringLiteral("{\"text\":");
    // The brace count must equal the loop count of 48, or the text is no longer JSON and comes
    // back unchanged without testing the levels. Trying the reply key twice on each level would
    // take 2^48 visits, so that mistake shows as a hang.
    objects += QStringLiteral("\"\"") + QString(48, u'}');
    QCOMPARE(unwrapJsonReplyText(objects), objects);
  }

  // The "pattern" column is an index into the array in patterns(): 0 card link only, 1
  // JSON-looking, 2 fence opening. Reordering that array means renumbering these rows.
  void patterns_data() {
    QTest::addColumn<int>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("card link only") << 0 << "  [Card](yorb://card/abc?d=1)\n" << true;
    QTest::newRow("card label across lines") << 0 << "[a\nb](yorb://card/x)" << true;
    QTest::newRow("card then text") << 0 << "[a](yorb://card/x) more" << false;
    QTest::newRow("card empty path") << 0 << "[a](yorb://card/)" << false;
    QTest::newRow("card other scheme") << 0 << "[a](https://card/x)" << false;
    QTest::newRow("json object") << 1 << QString(QChar(0x00A0)) + "{" << true;
    QTest::newRow("json no") << 1 << "x[" << false;
    QTest::newRow("fence tab indent") << 2 << "\t```" << true;
    QTest::newRow("fence short") << 2 << "``x" << false;
  }
  void patterns() {
    QFETCH(int, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    const yorb::text::EcmaRegex* re[] = {&cardLinkOnlyPattern(), &jsonLookingPattern(),
                                         &fenceOpenPattern()};
    QVERIFY(re[pattern]->isValid());
    QCOMPARE(re[pattern]->test(text), matches);
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// after it.
YORB_TEST(ChatReplyTextTest)
#include "ChatReplyTextTest.moc"
