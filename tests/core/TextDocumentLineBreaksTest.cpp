#include "TestRegistry.h"

#include "core/textdoc/TextDocumentLineBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest/QtTest>

using namespace yorb::core;

class TextDocumentLineBreaksTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // One edit made in a real text document (as the editor makes it) comes back as the file's text
  // with only that edit: every other character keeps the file's spelling.
  void editsKeepTheRest_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("position"); // -1: the end
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("paragraph separator")
        << QStringLiteral("a\u2029b\n") << -1 << 0 << "x" << QStringLiteral("a\u2029b\nx");
    QTest::newRow("frame marks") << QStringLiteral("a\uFDD0b\uFDD1c") << -1 << 0 << "x"
                                 << QStringLiteral("a\uFDD0b\uFDD1cx");
    QTest::newRow("mixed endings") << "a\r\nb\nc\rd" << 2 << 0 << "x"
                                   << "a\r\nxb\nc\rd";
    QTest::newRow("new line in a CR LF file") << "a\r\nb\nc" << -1 << 0 << "\n"
                                              << "a\r\nb\nc\r\n";
    QTest::newRow("new line in an LF file") << "a\nb" << 1 << 0 << "\n"
                                            << "a\n\nb";
    QTest::newRow("new line in a CR file") << "a\rb" << 2 << 0 << "\n"
                                           << "a\r\rb";
    QTest::newRow("first of two unlike empty lines removed") << "a\r\r\nb" << 1 << 1 << ""
                                                             << "a\r\nb";
    QTest::newRow("second of two unlike empty lines removed") << "a\r\r\nb" << 2 << 1 << ""
                                                              << "a\rb";
    QTest::newRow("removed line between CR and LF") << "a\rb\nc" << 2 << 1 << ""
                                                    << "a\r\r\nc";
    QTest::newRow("lines replaced") << "a\rb\r\nc\nd" << 1 << 5 << "y\nz"
                                    << "ay\r\nzd";
  }
  void editsKeepTheRest() {
    QFETCH(QString, file);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QTextDocument document;
    document.setPlainText(file);
    TextDocumentLineBreaks breaks(file);
    // What the editor holds is exactly what the text document makes of the file.
    QCOMPARE(breaks.editorText(), document.toRawText());
    QCOMPARE(breaks.fileText(), file);

    document.documentLayout(); // the editor's document has one; without it no change is told
    int from = -1;
    connect(&document, &QTextDocument::contentsChange, this,
            [&from](int at, int, int) { from = from < 0 ? at : qMin(from, at); });
    QTextCursor cursor(&document);
    cursor.setPosition(position < 0 ? document.characterCount() - 1 : position);
    cursor.setPosition(cursor.position() + removed, QTextCursor::KeepAnchor);
    cursor.insertText(inserted);
    QTEST(breaks.update(document.toRawText(), from), "expected");
  }

  // Edits that cancel out give the file back, whatever its line endings.
  void undoneEditGivesTheFileBack() {
    const QString file = QStringLiteral("a\r\nb\nc\r\u2029d\uFDD0");
    QTextDocument document;
    document.setPlainText(file);
    TextDocumentLineBreaks breaks(file);
    QTextCursor cursor(&document);
    cursor.setPosition(4);
    cursor.insertText(QStringLiteral("x"));
    QVERIFY(breaks.update(document.toRawText(), 4) != file);
    cursor.deletePreviousChar();
    QCOMPARE(breaks.update(document.toRawText(), 4), file);
  }
};

YORB_TEST(TextDocumentLineBreaksTest)
#include "TextDocumentLineBreaksTest.moc"
