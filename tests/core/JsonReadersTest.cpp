/*
 * Feeds JSON values to the loose and strict readers and compares what they return, mostly through
 * tables. A row holds the value as JSON text with the expected reading, and the test function
 * passes the parsed value to related readers, which must agree or differ just as the row says. For
 * integers a separate column marks failed reads, so that a failure is not mistaken for a real 0.
 * The remaining tests cover error texts, ordering of message ids and the copy-on-edit behaviour of
 * SharedJson.
 */
#include "TestRegistry.h"

#include "core/json/DecimalIds.h"
#include "core/json/JsonReaders.h"
#include "core/json/SharedJson.h"

#include <QtTest/QtTest>

#include <limits>

using namespace yorb::json;

namespace {

// Table cells hold JSON text, so 17 and 17.0 and big integers stay what the wire sends.
Json j(const QByteArray& text) {
  // The cell's own quotes decide the type: 17 parses to a number and "17" to a string, and many
  // rows differ in nothing else.
  return Json::parse(text.toStdString());
}

// These two are the results when a number lies outside the signed 64-bit range.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

} // namespace

class JsonReadersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // toIntLoose and parseIntOr share one rule; a failed read gives the default (-1 here, 0 for the
  // loose readers).
  void intLoose_data() {
    QTest::addColumn<QByteArray>("value");
    // Where this is false, the 0 in the expected column is only a filler; the test compares with
    // the reader's default instead.
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("17") << QByteArray("17") << true << qint64(17);
    QTest::newRow("17.0") << QByteArray("17.0") << true << qint64(17);
    QTest::newRow("text 17") << QByteArray(R"("17")") << true << qint64(17);
    QTest::newRow("padded text") << QByteArray(R"(" 17 ")") << true << qint64(17);
    // 2^53+1 is the first whole number a double cannot hold. A reader that went through double
    // would return 9007199254740992.
    QTest::newRow("2^53+1 exact") << QByteArray("9007199254740993") << true
                                  << qint64(9007199254740993LL);
    QTest::newRow("2^53+1 text") << QByteArray(R"("9007199254740993")") << true
                                 << qint64(9007199254740993LL);
    // A fractional number loses its fraction, whereas the text "12.5" further down is not read at
    // all.
    QTest::newRow("float truncated") << QByteArray("12.5") << true << qint64(12);
    QTest::newRow("negative float toward zero") << QByteArray("-12.9") << true << qint64(-12);
    QTest::newRow("text minus") << QByteArray(R"(" -7 ")") << true << qint64(-7);
    QTest::newRow("text plus") << QByteArray(R"("+8")") << true << qint64(8);
    // The minimum's magnitude is one more than the maximum, so reading the digits as a positive
    // qint64 and then negating would overflow.
    QTest::newRow("text min") << QByteArray(R"("-9223372036854775808")") << true << kMin;
    // This is 2^64-1. It must stop at the maximum, 9223372036854775807, and not wrap round to -1.
    QTest::newRow("unsigned clamped") << QByteArray("18446744073709551615") << true << kMax;
    QTest::newRow("huge float clamped") << QByteArray("1e30") << true << kMax;
    QTest::newRow("text fraction") << QByteArray(R"("12.5")") << false << qint64(0);
    // One above the maximum. As text it fails to read, while a JSON number that is too large is
    // clamped.
    QTest::newRow("text overflow") << QByteArray(R"("9223372036854775808")") << false << qint64(0);
    QTest::newRow("text far overflow")
        << QByteArray(R"("99999999999999999999999")") << false << qint64(0);
    QTest::newRow("true") << QByteArray("true") << false << qint64(0);
    QTest::newRow("null") << QByteArray("null") << false << qint64(0);
    QTest::newRow("empty text") << QByteArray(R"("")") << false << qint64(0);
    QTest::newRow("sign only") << QByteArray(R"("-")") << false << qint64(0);
    QTest::newRow("hex text") << QByteArray(R"("0x10")") << false << qint64(0);
    QTest::newRow("inner space") << QByteArray(R"("1 2")") << false << qint64(0);
    // Unicode classes this character as a digit, but only ASCII digits count here.
    QTest::newRow("fullwidth digit") << QByteArray(R"("１")") << false << qint64(0);
    QTest::newRow("object") << QByteArray(R"({"a":1})") << false << qint64(0);
  }
  void intLoose() {
    QFETCH(QByteArray, value);
    QFETCH(bool, reads);
    QFETCH(qint64, expected);
    const Json v = j(value);
    // A default of -1 tells a failed read from a real 0: the text "12.5" gives -1 here and 0 on
    // the next line.
    QCOMPARE(parseIntOr(v, -1), reads ? expected : qint64(-1));
    QCOMPARE(toIntLoose(v), reads ? expected : qint64(0));
    // Both names must give the same result for every row, so a change to one has to reach the
    // other.
    QCOMPARE(parseIntLoose(v), toIntLoose(v));
  }

  // The strict reader shares the clamping and the trimming with the loose one, but refuses a
  // leading plus and fractions of either kind.
  void tryParseInt_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("17") << QByteArray("17") << true << qint64(17);
    QTest::newRow("17.0") << QByteArray("17.0") << true << qint64(17);
    QTest::newRow("padded text") << QByteArray(R"(" 17 ")") << true << qint64(17);
    QTest::newRow("negative text") << QByteArray(R"("-5")") << true << qint64(-5);
    QTest::newRow("2^53+1 exact") << QByteArray("9007199254740993") << true
                                  << qint64(9007199254740993LL);
    QTest::newRow("unsigned clamped") << QByteArray("18446744073709551615") << true << kMax;
    // A float this large has no fraction, so it passes as whole and is then clamped to the
    // minimum.
    QTest::newRow("whole float clamped") << QByteArray("-1e30") << true << kMin;
    QTest::newRow("plus text") << QByteArray(R"("+3")") << false << qint64(0);
    QTest::newRow("fraction text") << QByteArray(R"("1.5")") << false << qint64(0);
    // The loose reader turns 12.5 into 12; this one gives no value, so the caller can tell that
    // the number was not whole.
    QTest::newRow("fraction number") << QByteArray("1.5") << false << qint64(0);
    QTest::newRow("true text") << QByteArray(R"("true")") << false << qint64(0);
    QTest::newRow("true") << QByteArray("true") << false << qint64(0);
    QTest::newRow("empty text") << QByteArray(R"("")") << false << qint64(0);
    QTest::newRow("null") << QByteArray("null") << false << qint64(0);
    QTest::newRow("overflow text") << QByteArray(R"("9223372036854775808")") << false << qint64(0);
  }
  void tryParseInt() {
    QFETCH(QByteArray, value);
    QFETCH(bool, reads);
    QFETCH(qint64, expected);
    const auto n = tryParseIntValue(j(value));
    QCOMPARE(n.has_value(), reads);
    // A mismatch in has_value() has already left the function, so the optional is known to hold a
    // value when it is read here.
    if (reads) QCOMPARE(*n, expected);
  }

  void requiredIntErrors() {
    const auto ok = parseRequiredInt(j(R"(" 42 ")"), "x");
    QVERIFY(ok.ok());
    QCOMPARE(*ok, 42);
    // The message is the caller's label followed by the JSON type found. Text that merely fails to
    // read as an integer is reported as "string", without its content.
    QCOMPARE(parseRequiredInt(j(R"("2.5")"), "MessageModel.sender_type").error,
             QStringLiteral("MessageModel.sender_type expects integer number, got string"));
    // A fractional number is named "float", so the message shows why a number was refused where a
    // number was wanted.
    QCOMPARE(parseRequiredInt(j("2.5"), "L").error,
             QStringLiteral("L expects integer number, got float"));
    QCOMPARE(parseRequiredInt(j("null"), "L").error,
             QStringLiteral("L expects integer number, got null"));
    // The reader for stored values has its own wording: it gives the label but not the type it
    // found.
    const auto stored = parseStoredInt(j("[1]"), "sessions.updated_at");
    QVERIFY(!stored.ok());
    QCOMPARE(stored.error, QStringLiteral("sessions.updated_at must be integer number"));
  }

  void bools_data() {
    QTest::addColumn<QByteArray>("value");
    // The two columns differ only in the rows with "yes": the truthy reader takes that word,
    // trimmed and in any case, and the loose ones do not.
    QTest::addColumn<bool>("loose");  // toBoolLoose / parseLooseBool
    QTest::addColumn<bool>("truthy"); // parseTruthy
    QTest::newRow("true") << QByteArray("true") << true << true;
    QTest::newRow("false") << QByteArray("false") << false << false;
    QTest::newRow("TRUE text") << QByteArray(R"("TRUE")") << true << true;
    QTest::newRow("padded true") << QByteArray(R"(" true ")") << true << true;
    // For a number any value other than zero is true. Text is stricter: "1" counts, but "2" and
    // "1.0" below do not.
    QTest::newRow("2") << QByteArray("2") << true << true;
    QTest::newRow("0.5") << QByteArray("0.5") << true << true;
    QTest::newRow("text 1") << QByteArray(R"("1")") << true << true;
    QTest::newRow("yes") << QByteArray(R"("yes")") << false << true;
    QTest::newRow("padded YES") << QByteArray(R"(" YES ")") << false << true;
    QTest::newRow("0") << QByteArray("0") << false << false;
    QTest::newRow("0.0") << QByteArray("0.0") << false << false;
    QTest::newRow("text 0") << QByteArray(R"("0")") << false << false;
    QTest::newRow("text 2") << QByteArray(R"("2")") << false << false;
    QTest::newRow("text 1.0") << QByteArray(R"("1.0")") << false << false;
    QTest::newRow("no") << QByteArray(R"("no")") << false << false;
    QTest::newRow("null") << QByteArray("null") << false << false;
    // A list is false even with something in it, unlike the rule of many script languages.
    QTest::newRow("list") << QByteArray("[1]") << false << false;
  }
  void bools() {
    QFETCH(QByteArray, value);
    QFETCH(bool, loose);
    QFETCH(bool, truthy);
    const Json v = j(value);
    QCOMPARE(toBoolLoose(v), loose);
    QCOMPARE(parseLooseBool(v), loose);
    QCOMPARE(parseTruthy(v), truthy);
  }

  // The size of a value decides its unit: positive values below 10,000,000,000 are taken as
  // seconds and multiplied by 1000, larger ones are already milliseconds.
  void epochMillis_data() {
    QTest::addColumn<qint64>("in");
    QTest::addColumn<qint64>("out");
    QTest::newRow("zero") << qint64(0) << qint64(0);
    // Zero and negative values come back unchanged; -5 does not become -5000.
    QTest::newRow("negative") << qint64(-5) << qint64(-5);
    QTest::newRow("one second") << qint64(1) << qint64(1000);
    // This row and the next stand on both sides of the limit: 9999999999 grows to 9999999999000,
    // and one more stays as it is.
    QTest::newRow("last seconds value") << qint64(9999999999LL) << qint64(9999999999000LL);
    QTest::newRow("first millis value") << qint64(10000000000LL) << qint64(10000000000LL);
  }
  void epochMillis() {
    QFETCH(qint64, in);
    QFETCH(qint64, out);
    QCOMPARE(normalizeEpochMillis(in), out);
  }

  // trimmedOrEmpty keeps a float's text; idText writes a whole float as an integer.
  void texts_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("trimmedText");
    QTest::addColumn<QString>("id");
    QTest::newRow("padded text") << QByteArray(R"(" a b ")") << "a b"
                                 << "a b";
    QTest::newRow("integer") << QByteArray("12") << "12"
                             << "12";
    // The one row where the two readers part: an id sent as 12.0 must match the same id sent as
    // 12, while the general text keeps the form of the number.
    QTest::newRow("whole float") << QByteArray("12.0") << "12.0"
                                 << "12";
    QTest::newRow("fraction") << QByteArray("12.5") << "12.5"
                              << "12.5";
    // The digits must come from the integer itself; a detour through double would change the last
    // one to 2.
    QTest::newRow("2^53+1 exact") << QByteArray("9007199254740993") << "9007199254740993"
                                  << "9007199254740993";
    QTest::newRow("boolean") << QByteArray("true") << "true"
                             << "true";
    // Null becomes empty text, not the word "null", in both readers.
    QTest::newRow("null") << QByteArray("null") << ""
                          << "";
  }
  void texts() {
    QFETCH(QByteArray, value);
    QFETCH(QString, trimmedText);
    QFETCH(QString, id);
    const Json v = j(value);
    QCOMPARE(trimmedOrEmpty(v), trimmedText);
    QCOMPARE(idText(v), id);
  }

  // Cells are JSON; backslashes and unbalanced braces stay out of raw strings, which
  // moc misreads.
  void maps_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("coerced");
    QTest::addColumn<bool>("isMap");
    QTest::newRow("object") << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1})") << true;
    // A JSON string that holds an object with blanks around it. Coercion trims and parses the
    // string, but asJsonMap accepts only a value that is itself an object.
    QTest::newRow("object text") << QByteArray("\" {\\\"a\\\":[1]} \"")
                                 << QByteArray(R"({"a":[1]})") << false;
    // The text parses, but to an array, so coercion falls back to the empty object just as it does
    // for broken text.
    QTest::newRow("array text") << QByteArray(R"("[1,2]")") << QByteArray("{}") << false;
    QTest::newRow("not json") << QByteArray("\"{a:1\"") << QByteArray("{}") << false;
    QTest::newRow("blank text") << QByteArray(R"("  ")") << QByteArray("{}") << false;
    QTest::newRow("number") << QByteArray("5") << QByteArray("{}") << false;
    QTest::newRow("array") << QByteArray("[{}]") << QByteArray("{}") << false;
    QTest::newRow("null") << QByteArray("null") << QByteArray("{}") << false;
  }
  void maps() {
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, coerced);
    QFETCH(bool, isMap);
    const Json v = j(value);
    // Comparing parsed values instead of text keeps spacing and the order of keys out of the
    // result.
    QCOMPARE(coercePayloadMap(v), j(coerced));
    QCOMPARE(asJsonMap(v).has_value(), isMap);
  }

  void fieldOfMissingKey() {
    const Json o = j(R"({"a":1})");
    QCOMPARE(field(o, "a"), Json(1));
    // A missing key reads as null, as does any key of a value that is not an object. Callers can
    // pass the result straight to the readers above, which treat null as a failed read.
    QVERIFY(field(o, "b").is_null());
    QVERIFY(field(j("[1]"), "a").is_null());
  }

  void messageIds_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // Compared as text, "100" would sort before "99", because 1 comes before 9.
    QTest::newRow("numeric not text") << "100"
                                      << "99" << 1;
    QTest::newRow("reverse") << "99"
                             << "100" << -1;
    QTest::newRow("trimmed equal") << " 7 "
                                   << "7" << 0;
    QTest::newRow("leading zeros") << "007"
                                   << "7" << 0;
    // The ids have 30 digits, while a qint64 ends at 19, and they differ only in the last digit.
    // The comparison must not squeeze them into a machine integer, where they could come out
    // equal.
    QTest::newRow("beyond 64 bits") << "123456789012345678901234567890"
                                    << "123456789012345678901234567891" << -1;
    QTest::newRow("not a number is 0") << "abc"
                                       << "0" << 0;
    // A temporary id is not a number and so counts as 0, which places it below any positive server
    // id.
    QTest::newRow("temp id below server id") << "temp_1"
                                             << "1" << -1;
    QTest::newRow("negative") << "-2"
                              << "-10" << 1;
  }
  void messageIds() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(compareMessageIds(a, b), order);
    // Swapping the arguments must flip the sign. A sort that uses this comparison depends on it.
    QCOMPARE(compareMessageIds(b, a), -order);
  }

  void serverIds() {
    // An id from the server is a positive whole number of any length, with blanks around it
    // allowed; the last one here is far beyond 64 bits.
    for (const char* id : {"1", " 42 ", "99999999999999999999999"})
      QVERIFY2(isServerMessageId(QString::fromLatin1(id)), id);
    // Zero in any spelling is refused along with signs, fractions and words, so "000" fails
    // although it is all digits.
    for (const char* id : {"temp_1", "0", "000", "-3", "abc", "", "1.5"})
      QVERIFY2(!isServerMessageId(QString::fromLatin1(id)), id);
  }

  // Copies share one value; an edit changes only the copy it is made on, and the last holder
  // edits in place.
  void sharedValuesChangeOnlyTheEditedCopy() {
    // A value made without arguments is an empty object, not null, so at() and iteration need no
    // null check first.
    const SharedJson none;
    QVERIFY(none->is_object() && none->empty());
    QVERIFY(none == SharedJson(Json::object()));

    SharedJson a(Json{{"k", 1}, {"list", Json::array({1, 2})}});
    SharedJson b = a;
    // Compares addresses, not contents: the copy still points at the very same value.
    QCOMPARE(&*b, &*a);
    // The value has two holders at this point, so the edit first gives b a copy of its own; a
    // keeps 1.
    b.edit()["k"] = 2;
    QCOMPARE(a->at("k").get<int>(), 1);
    QCOMPARE(b->at("k").get<int>(), 2);
    QCOMPARE(b->at("list"), a->at("list"));
    QVERIFY(!(a == b));

    // After the split b is the only holder. Its next edit must leave the address as it is, which
    // shows that no further copy was made.
    const Json* own = &*b;
    b.edit()["more"] = true;
    QCOMPARE(&*b, own);

    SharedJson c = none;
    // An edit on a copy of the empty default must separate as well, or the change would show
    // through in none.
    c.edit()["x"] = 1;
    QVERIFY(none->empty());
    QVERIFY(c == Json({{"x", 1}}));
  }
};

YORB_TEST(JsonReadersTest)
#include "JsonReadersTest.moc"
