// The safe forms of a composer value, and the names and removal of attachment draft copies.
#include "TestRegistry.h"

#include "chat/ComposerEditing.h"
#include "chat/composer/ChatDraftAttachmentFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using chat::TextEditingValue;

namespace {

// The default -1, -1 is the form for no composing range, the one normalised values are expected to
// have when nothing is being composed.
TextEditingValue value(const QString& text, int base, int extent, int start = -1, int end = -1) {
  TextEditingValue v;
  v.text = text;
  v.selectionBase = base;
  v.selectionExtent = extent;
  v.composingStart = start;
  v.composingEnd = end;
  return v;
}

// Opening a file does not create its folder, so the folder must already exist.
void touch(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("x");
}

} // namespace

class ComposerEditingTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void normalisation_data() {
    QTest::addColumn<TextEditingValue>("in");
    QTest::addColumn<TextEditingValue>("out");
    QTest::addColumn<bool>("composing");
    // A range with equal ends covers no text, so it counts as no composition and becomes -1, -1.
    QTest::newRow("a composing range (3, 3) is none")
        << value("hello", 5, 5, 3, 3) << value("hello", 5, 5) << false;
    QTest::newRow("a caret beyond the text goes to its end")
        << value("abc", 9, 9) << value("abc", 3, 3) << false;
    // One bad offset spoils the pair: the valid extent 2 is not kept, and both go to the end at 3.
    QTest::newRow("a negative offset collapses at the end")
        << value("abc", -1, 2) << value("abc", 3, 3) << false;
    // The start decides between dropping and cutting. Here 4 lies beyond the 3 characters, so
    // nothing of the range is left; in the next row the start 2 is inside, so 2 to 9 becomes 2 to
    // 4 and the composition stays open.
    QTest::newRow("a range beyond the text is dropped")
        << value("abc", 1, 1, 4, 6) << value("abc", 1, 1) << false;
    QTest::newRow("a range past the end is cut to the text")
        << value("abcd", 4, 4, 2, 9) << value("abcd", 4, 4, 2, 4) << true;
    QTest::newRow("an open range stays")
        << value("ni", 2, 2, 0, 2) << value("ni", 2, 2, 0, 2) << true;
  }
  void normalisation() {
    QFETCH(TextEditingValue, in);
    QFETCH(TextEditingValue, out);
    QCOMPARE(chat::normalizeComposerValue(in), out);
    QTEST(chat::isComposingRangeOpen(chat::normalizeComposerValue(in)), "composing");
  }

  void copyNames_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::newRow("the extension lower-cased") << "chat_draft_u1_s9_attach" << 1 << "Notes.PDF"
                                               << "chat_draft_u1_s9_attach_1.pdf";
    // Only what follows the last dot is kept, so tar is lost and GZ becomes gz.
    QTest::newRow("the last dot counts") << "k" << 0 << "a.tar.GZ"
                                         << "k_0.gz";
    QTest::newRow("no extension after a last dot") << "k" << 2 << "name."
                                                   << "k_2";
    // Nine letters, one over the limit. An extension that is too long is left out whole, not cut
    // to eight.
    QTest::newRow("an extension longer than 8") << "k" << 0 << "a.abcdefghi"
                                                << "k_0";
    // After the last dot comes "/x". The slash would add a folder level to the name, so the
    // extension is refused.
    QTest::newRow("an extension with a path in it") << "k" << 0 << "a.p/../x"
                                                    << "k_0";
    QTest::newRow("an extension of other letters") << "k" << 0 << "a.pdé"
                                                   << "k_0";
  }
  void copyNames() {
    QFETCH(QString, key);
    QFETCH(int, index);
    QFETCH(QString, fileName);
    QTEST(chat::ChatDraftAttachmentFiles::copyName(key, index, fileName), "name");
  }

  void aKeyCannotLeaveTheFolder() {
    // The second key is the first with its slashes turned into underscores. Merely replacing the
    // slashes would give both the same name, and one draft's copy would overwrite the other's.
    const QString a =
        chat::ChatDraftAttachmentFiles::copyName("chat_draft_1_../../x_attach", 0, "f.png");
    const QString b =
        chat::ChatDraftAttachmentFiles::copyName("chat_draft_1_.._.._x_attach", 0, "f.png");
    QVERIFY(!a.contains(u'/') && !a.contains(QStringLiteral("..")));
    QVERIFY(a != b); // two keys never share a copy
    QVERIFY(a.endsWith(QStringLiteral(".png")));
  }

  void removalStaysInsideTheFolder() {
    QTemporaryDir dir;
    chat::ChatDraftAttachmentFiles files(dir.path());
    const QString folder = files.folderFor(" 1001 ");
    // The blanks around the id are trimmed, so the same user gets one folder however the id was
    // padded.
    QCOMPARE(folder, dir.path() + QStringLiteral("/chat_draft_attach/1001"));
    const QString inside = folder + QStringLiteral("/k_0.png");
    const QString outside = dir.filePath(QStringLiteral("keep.txt"));
    const QString link = folder + QStringLiteral("/k_1");
    touch(inside);
    touch(outside);
    QVERIFY(QFile::link(outside, link));
    // Six entries, of which two may be removed: the file in the folder and the link. The third
    // path starts with the folder but climbs two levels up to keep.txt, so comparing the start of
    // the path would not be enough. The last two have the wrong type and must be skipped without
    // an exception.
    const nlohmann::json list = {
        {{"tempPath", inside.toStdString()}},
        {{"tempPath", outside.toStdString()}},
        {{"tempPath", (folder + QStringLiteral("/../../keep.txt")).toStdString()}},
        {{"tempPath", link.toStdString()}},
        {{"tempPath", 7}},
        "not an object"};
    QCOMPARE(chat::ChatDraftAttachmentFiles::removeListed(folder, list), 2);
    QVERIFY(!QFile::exists(inside));
    // The link itself has to go while its target stays. isSymLink() looks at the link; exists()
    // would follow it to the target.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFile::exists(outside));
  }
};

YORB_TEST(ComposerEditingTest)
#include "ComposerEditingTest.moc"
