/*
 * Checks which characters the trimming helpers take for white space, U+FEFF, U+0085 and U+3000
 * among them, and which end of the text each helper works on.
 */
#include "TestRegistry.h"

#include "core/text/TextTrim.h"

#include <QtTest/QtTest>

using namespace yorb::text;

class TextTrimTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void trimSet() {
    const QString spaces = QString(QChar(0xFEFF)) + QChar(0x85) + QChar(0x3000) + " \t";
    QCOMPARE(trimmed(spaces + "a b" + spaces), QStringLiteral("a b"));
    QVERIFY(isBlank(spaces));
    QVERIFY(!isBlank(QString(QChar(0x200B))));  // zero-width space is not white space
    // A tab counts as one character, like a space.
    QCOMPARE(leadingSpaceCount(QStringLiteral("\t  x")), 3);
    QCOMPARE(trimEndView(QStringLiteral(" x ")), QStringView(u" x"));
  }
};

YORB_TEST(TextTrimTest)
#include "TextTrimTest.moc"
