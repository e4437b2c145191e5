// The composer area's rules: the insets above a keyboard, the naming of a visible-to selection,
// text insertion at the caret, the attachment menu's entries and offers, and the selection that
// the forward bar sends.
#include "ShippedTranslations.h"
#include "TestRegistry.h"

#include "chat/MessageForwardRules.h"
#include "chat/composer/ComposerRules.h"
#include "records/MessageModel.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>

using namespace yorb;
using chat::AttachmentMenuEntryKind;
using chat::TextEditingValue;

namespace {

using Kinds = QList<AttachmentMenuEntryKind>;

// Flattens an offer to its entry kinds in menu order, so one list comparison checks which entries
// appear and where they stand.
Kinds kindsOf(const chat::AttachmentMenuOffer& offer) {
  Kinds kinds;
  for (const chat::AttachmentMenuEntry& e : chat::attachmentMenuEntries(offer))
    kinds << e.kind;
  return kinds;
}

// Builds a record with only the fields the forward test reads. Status defaults to "success", so a
// test names it only to get a message in another state.
im::MessageModel message(const QString& id, qint64 createdAt, const QString& status = "success") {
  im::MessageModel m;
  m.msgId = id;
  m.content = QStringLiteral("text ") + id;
  m.createdAt = createdAt;
  m.status = status;
  return m;
}

} // namespace

// Lets the list travel in a QVariant, as the "kinds" column of menuEntries_data needs. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Kinds)

class ComposerRulesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The first five columns are inputs, the last two the expected results. Where a row expects a
  // bottom inset above zero, the inner padding is 8 even with a gesture inset of 20; the gesture
  // inset shows up only in the row whose bottom inset is 0.
  void insets_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<double>("keyboard");
    QTest::addColumn<double>("gesture");
    QTest::addColumn<double>("composer");
    QTest::addColumn<double>("measured");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("inner");
    QTest::newRow("inactive ignores the measured inset")
        << false << 0.0 << 20.0 << 40.0 << 300.0 << 40.0 << 8.0;
    QTest::newRow("active takes the measured inset")
        << true << 0.0 << 20.0 << 40.0 << 300.0 << 300.0 << 8.0;
    // Keyboard and measured inset compete here: 320 is expected over 300.
    QTest::newRow("active takes the keyboard")
        << true << 320.0 << 0.0 << 0.0 << 300.0 << 320.0 << 8.0;
    QTest::newRow("no inset keeps the gesture inset")
        << false << 0.0 << 20.0 << 0.0 << 0.0 << 0.0 << 20.0;
    // Both the gesture inset of 3 and the fixed view padding of 4 lie under the floor, so 8 is
    // expected.
    QTest::newRow("no inset pads at least 8") << false << 0.0 << 3.0 << 0.0 << 0.0 << 0.0 << 8.0;
  }
  void insets() {
    chat::ComposerInsetInputs in;
    QFETCH(bool, active);
    in.active = active;
    QFETCH(double, keyboard);
    in.keyboardInset = keyboard;
    QFETCH(double, gesture);
    in.gestureInset = gesture;
    // The same for every row and below 8, so it never decides an expected value.
    in.viewPadding = 4;
    QFETCH(double, composer);
    in.composerInset = composer;
    QFETCH(double, measured);
    in.measuredInset = measured;
    const chat::ComposerInsets out = chat::computeComposerInsets(in);
    QTEST(out.bottomInset, "bottom");
    QTEST(out.innerBottomPadding, "inner");
  }

  // A comparison with NaN is false, so a maximum can silently drop it depending on argument order.
  // Here the NaN has to win over the composer inset of 10. It is tested with std::isnan because
  // NaN is not equal to itself.
  void aNotANumberInsetStaysNotANumber() {
    chat::ComposerInsetInputs in;
    in.active = true;
    in.measuredInset = std::nan("");
    in.composerInset = 10;
    QVERIFY(std::isnan(chat::computeComposerInsets(in).bottomInset));
  }

  void visibleToNames_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("indicator");
    QTest::newRow("three") << "zh_CN" << QStringList{"A", "B", "C"}
                           << QStringLiteral("仅 A、B、C 可见");
    // Past three names the text lists the first three and then the size of the whole selection:
    // five names give 5, not the 2 left out.
    QTest::newRow("five") << "zh_CN" << QStringList{"A", "B", "C", "D", "E"}
                          << QStringLiteral("仅 A、B、C等5人 可见");
    QTest::newRow("one") << "zh_CN" << QStringList{"A"} << QStringLiteral("仅 A 可见");
    QTest::newRow("English: three")
        << "en_US" << QStringList{"A", "B", "C"} << QStringLiteral("Visible only to A, B, C");
    QTest::newRow("English: five") << "en_US" << QStringList{"A", "B", "C", "D", "E"}
                                   << QStringLiteral("Visible only to A, B, C and others (5)");
  }
  void visibleToNames() {
    QFETCH(QString, locale);
    QFETCH(QStringList, names);
    test::installShippedTranslations(locale);
    QTEST(chat::visibleToIndicatorText(names), "indicator");
    QCOMPARE(chat::visibleToNames({}), QString());
    // The table and the locale are process-wide, so both are reset here to keep later tests from
    // reading this row's language.
    i18n::setTranslationTable({});
    i18n::setCurrentAppLocale(std::nullopt);
  }

  void insertText_data() {
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("extent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    // Replacing 2 to 5 in "0123456789" removes "234" and puts "XY" at 2, so the caret lands at 2 +
    // 2 = 4.
    QTest::newRow("selection 2 to 5") << 2 << 5 << QStringLiteral("01XY56789") << 4;
    // Base may lie after extent when the user selects backwards; the result has to match the
    // forward selection.
    QTest::newRow("reversed selection") << 5 << 2 << QStringLiteral("01XY56789") << 4;
    QTest::newRow("caret") << 3 << 3 << QStringLiteral("012XY3456789") << 5;
    // Offsets of -1 mean no selection. The text goes to the end, and the caret is 10 + 2 = 12.
    QTest::newRow("invalid selection appends") << -1 << -1 << QStringLiteral("0123456789XY") << 12;
    QTest::newRow("beyond the text appends") << 40 << 40 << QStringLiteral("0123456789XY") << 12;
  }
  void insertText() {
    QFETCH(int, base);
    QFETCH(int, extent);
    TextEditingValue v;
    v.text = QStringLiteral("0123456789");
    v.selectionBase = base;
    v.selectionExtent = extent;
    // A composing range is set beforehand so that the check for -1 below proves the insertion
    // clears it.
    v.composingStart = 1;
    v.composingEnd = 3;
    const TextEditingValue out = chat::insertTextEdit(v, QStringLiteral("XY"));
    QTEST(out.text, "text");
    QTEST(out.selectionBase, "caret");
    QCOMPARE(out.selectionExtent, out.selectionBase);
    QCOMPARE(out.composingStart, -1);
  }

  // The first four bytes decide: exactly four are enough, further bytes don't matter, and three
  // are too few.
  void pngData() {
    QVERIFY(chat::isPngData(QByteArray::fromHex("89504e47")));
    QVERIFY(chat::isPngData(QByteArray::fromHex("89504e470d0a")));
    QVERIFY(!chat::isPngData(QByteArray::fromHex("89504e")));
    QVERIFY(!chat::isPngData(QByteArray::fromHex("ffd8ffe0")));
  }

  void pickedFileBytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("on disk");
    // Closing flushes the buffered write; the reads below open the file by its path.
    file.close();
    // The held bytes differ from the file's content, so the result shows which source was used.
    // Held bytes win, empty ones fall back to the file, and a file that can't be read gives
    // nullopt.
    QCOMPARE(chat::readPickedFileBytes("held", path), std::optional<QByteArray>("held"));
    QCOMPARE(chat::readPickedFileBytes({}, path), std::optional<QByteArray>("on disk"));
    QCOMPARE(chat::readPickedFileBytes({}, dir.filePath(QStringLiteral("gone"))), std::nullopt);
  }

  void mentionHighlightWraps_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");
    QTest::newRow("last") << 2 << 0 << 1;
    QTest::newRow("first") << 0 << 1 << 2;
    // An index outside the three entries is not reduced modulo 3, which would make the next one (7
    // + 1) % 3 = 2. Next restarts at 0 and previous at the last entry, 2, as for the negative
    // index below.
    QTest::newRow("beyond") << 7 << 0 << 2;
    QTest::newRow("below") << -3 << 0 << 2;
  }
  void mentionHighlightWraps() {
    QFETCH(int, index);
    QTEST(chat::nextMentionHighlight(index, 3), "next");
    QTEST(chat::previousMentionHighlight(index, 3), "previous");
  }

  void menuEntries_data() {
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("call");
    QTest::addColumn<bool>("brain");
    QTest::addColumn<Kinds>("kinds");
    using K = AttachmentMenuEntryKind;
    QTest::newRow("private") << false << false << false << false
                             << Kinds{K::image, K::video, K::file};
    QTest::newRow("group: visible-to first")
        << true << false << false << false << Kinds{K::visibleTo, K::image, K::video, K::file};
    QTest::newRow("all seven") << true << true << true << true
                               << Kinds{K::visibleTo,    K::image,     K::video,     K::file,
                                        K::browseRemote, K::voiceCall, K::voiceBrain};
  }
  void menuEntries() {
    chat::AttachmentMenuOffer offer;
    QFETCH(bool, group);
    offer.isGroup = group;
    QFETCH(bool, remote);
    offer.browseRemote = remote;
    QFETCH(bool, call);
    offer.voiceCall = call;
    QFETCH(bool, brain);
    offer.voiceBrain = brain;
    const Kinds kinds = kindsOf(offer);
    QTEST(kinds, "kinds");
    // The menu has a fixed number of cells, so an added kind must still fit when every flag is on.
    QVERIFY(kinds.size() <= chat::kAttachmentMenuCells);
    for (const chat::AttachmentMenuEntry& e : chat::attachmentMenuEntries(offer)) {
      QVERIFY(e.labelKey.startsWith(u"chat_attachment_"));
      QVERIFY(e.elementId.startsWith(u"chat_attachment_menu_"));
    }
  }

  // Provider 4 gets the call and provider 1 the brain, never both. An agent without a known
  // provider is treated like provider 4, and outside a private agent chat neither is offered,
  // whatever the provider.
  void voiceEntries_data() {
    QTest::addColumn<bool>("privateAgent");
    QTest::addColumn<int>("provider"); // -1: not in the agent list
    QTest::addColumn<bool>("call");
    QTest::addColumn<bool>("brain");
    QTest::newRow("voice agent") << true << 4 << true << false;
    QTest::newRow("ordinary agent") << true << 1 << false << true;
    QTest::newRow("unknown agent") << true << -1 << true << false;
    QTest::newRow("not an agent chat") << false << 4 << false << false;
  }
  void voiceEntries() {
    QFETCH(bool, privateAgent);
    QFETCH(int, provider);
    // The int column can't hold a missing value, so a negative number stands for nullopt.
    const std::optional<qint64> type =
        provider < 0 ? std::nullopt : std::optional<qint64>(provider);
    const chat::VoiceEntryOffer both = chat::voiceEntriesFor(privateAgent, type, true, true);
    QTEST(both.voiceCall, "call");
    QTEST(both.voiceBrain, "brain");
    // With both final flags off, no row may offer anything.
    const chat::VoiceEntryOffer none = chat::voiceEntriesFor(privateAgent, type, false, false);
    QVERIFY(!none.voiceCall && !none.voiceBrain);
  }

  // Either condition is enough: the flag alone, or a second argument that isn't blank. Spaces
  // alone count as blank.
  void remoteFilesOffer() {
    QVERIFY(chat::offersBrowseRemote(true, QString()));
    QVERIFY(chat::offersBrowseRemote(false, QStringLiteral("a7")));
    QVERIFY(!chat::offersBrowseRemote(false, QStringLiteral("  ")));
  }

  void selectedMessagesAreForwardableAndOldestFirst() {
    // Message 2 is selected but still sending, and 4 is the oldest but not selected, so each drops
    // out for a different reason. The list starts with 3 before 1, so the expected 1, 3 also
    // proves the sort by creation time.
    const QList<im::MessageModel> list{message("3", 300), message("1", 100),
                                       message("2", 200, "sending"), message("4", 50)};
    // Selection keys are not bare ids: they carry the "m:" prefix, and a key without it would
    // match no message here.
    const QSet<QString> keys{"m:3", "m:1", "m:2"};
    const auto canForward = [](const im::MessageModel& m) {
      return chat::canForwardMessage(m, false);
    };
    QStringList ids;
    for (const im::MessageModel& m : chat::selectedForwardableMessages(list, keys, canForward))
      ids << m.msgId;
    QCOMPARE(ids, (QStringList{"1", "3"}));
    QVERIFY(chat::selectedForwardableMessages(list, {}, canForward).isEmpty());
  }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after it for
// its meta-object code to be compiled.
YORB_TEST(ComposerRulesTest)
#include "ComposerRulesTest.moc"
