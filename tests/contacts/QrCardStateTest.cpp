// What the QR cards hold and do without their widgets: the file names, the capture ratio, loading,
// copying the link and saving the picture once at a time.
#include "TestAwait.h"
#include "TestRegistry.h"

#include "contacts/QrCardState.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::contacts;

namespace {

// Takes the code by value and answers without waiting, so loading with it is over as soon as the
// call returns.
core::Task<std::optional<QrCardCode>> fetched(std::optional<QrCardCode> code) {
  co_return code;
}

} // namespace

// The fakes write toasts, file names, copied texts and captures into these members. They hold this
// test object, and init() empties the members before each row or test.
class QrCardStateTest : public QObject {
  Q_OBJECT
  QStringList toasts_;
  QStringList written_;
  QStringList copied_;
  int captures_ = 0;

  // Builds the card's surroundings. The code and the picture are captured by value, so repeated
  // calls get the same answer; an unset png stands for a capture that failed.
  QrCardState::Environment env(std::optional<QrCardCode> code,
                               std::optional<QByteArray> png = QByteArray("png")) {
    QrCardState::Environment e;
    e.fetch = [code] { return fetched(code); };
    e.capture = [this, png] {
      ++captures_;
      return png;
    };
    e.write = [this](const QByteArray&, const QString& name) {
      written_ << name;
      // On success the returned path is "/d/" plus the name, and that path is what the saved toast
      // has to show.
      return name.contains(u'!') ? core::Outcome<QString>::failure(QStringLiteral("disk full"))
                                 : core::Outcome<QString>::success(QStringLiteral("/d/") + name);
    };
    e.toast = [this](const QString& text, bool isError) {
      toasts_ << text + (isError ? QStringLiteral(" (error)") : QString());
    };
    e.copyText = [this](const QString& text) { copied_ << text; };
    // A fixed clock makes the time in the file names predictable.
    e.nowMs = [] { return qint64(1766300000123); };
    return e;
  }

private Q_SLOTS:
  void init() {
    // Only this key gets a text, with @location as the place for the path. Other texts come out as
    // their keys, which is how the error toasts are compared.
    i18n::setTranslationTable({{"conversations_my_qr_download_saved", "saved @location"}});
    toasts_.clear();
    written_.clear();
    copied_.clear();
    captures_ = 0;
  }

  void fileNameStems_data() {
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("stem");
    QTest::newRow("runs become one") << "g:12/3 x"
                                     << "g_12_3_x";
    // Outer blanks are cut before anything is replaced, so no underscore appears at either end.
    // Inside, the two dots form one run and give a single "_".
    QTest::newRow("trimmed first") << "  a b/c..d  "
                                   << "a_b_c_d";
    QTest::newRow("kept characters") << "A-z_09"
                                     << "A-z_09";
    QTest::newRow("empty") << ""
                           << "group";
    QTest::newRow("blank") << "   "
                           << "group";
    // The "group" fallback is for ids that are empty after trimming. "::" is not, so it becomes
    // "_" by the ordinary rule.
    QTest::newRow("only others") << "::"
                                 << "_";
    // Letters outside ASCII are replaced too, and the two of them form one run: "_1".
    QTest::newRow("not ASCII") << "群聊1"
                               << "_1";
  }
  void fileNameStems() {
    QFETCH(QString, sessionId);
    QTEST(groupQrFileName(sessionId), "stem");
  }

  void captureRatios_data() {
    QTest::addColumn<qreal>("screen");
    QTest::addColumn<qreal>("ratio");
    // The ratio is kept between 1 and 4: 5 comes down to 4, 0.5 goes up to 1, and 2.5 passes
    // unchanged.
    QTest::newRow("5") << 5.0 << 4.0;
    QTest::newRow("4") << 4.0 << 4.0;
    QTest::newRow("2.5") << 2.5 << 2.5;
    QTest::newRow("0.5") << 0.5 << 1.0;
    QTest::newRow("0") << 0.0 << 1.0;
    // Every ordered comparison with NaN is false, so a plain range check can let it through. It
    // has to end up as 1.
    QTest::newRow("nan") << qQNaN() << 1.0;
  }
  void captureRatios() {
    QFETCH(qreal, screen);
    QTEST(qrCaptureRatio(screen), "ratio");
  }

  void loadedCodes_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("shareUrl");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a link") << true << " yorb://share/g/x " << true;
    // A code was fetched, but its link is blank after trimming, so the card treats it like no code
    // at all.
    QTest::newRow("a blank link") << true << "   " << false;
    QTest::newRow("none") << false << "" << false;
  }
  void loadedCodes() {
    QFETCH(bool, present);
    QFETCH(QString, shareUrl);
    std::optional<QrCardCode> code;
    if (present) code = QrCardCode{QStringLiteral("x"), shareUrl};
    QrCardState state(QrCardState::Kind::group, env(code), QStringLiteral("g1"));
    // A new card counts as loading before loadQrCode() has been called.
    QVERIFY(state.loading.value());
    QVERIFY(test::finish(state.loadQrCode()));
    QVERIFY(!state.loading.value());
    QTEST(state.hasShareUrl(), "shown");
    // Called in every row: without a link it must copy nothing.
    state.copyLink();
    QCOMPARE(copied_.size(), state.hasShareUrl() ? 1 : 0);
    if (state.hasShareUrl()) {
      // The copied link is the trimmed one, although the row's value has blanks around it.
      QCOMPARE(copied_.first(), QStringLiteral("yorb://share/g/x"));
      QCOMPARE(toasts_, QStringList{"chat_copy_success"});
    }
    // Without a link the save still finishes, but it writes no file.
    QVERIFY(test::finish(state.downloadImage()));
    QCOMPARE(written_.size(), state.hasShareUrl() ? 1 : 0);
    state.retry();
    QVERIFY(!state.loading.value()); // the fake answers at once
  }

  void saving_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<bool>("captured");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("toast");
    // The name is a prefix for the kind, the cleaned session id and the time: "g:1/2" becomes
    // "g_1_2". A personal card has no session part.
    QTest::newRow("group") << int(QrCardState::Kind::group) << "g:1/2" << true
                           << "group_qr_g_1_2_1766300000123.png"
                           << "saved /d/group_qr_g_1_2_1766300000123.png";
    QTest::newRow("personal") << int(QrCardState::Kind::personal) << "" << true
                              << "friend_qr_1766300000123.png"
                              << "saved /d/friend_qr_1766300000123.png";
    // Nothing was captured, so write must not be called, and the expected file is empty. The error
    // text depends on the kind of card.
    QTest::newRow("group without a capture") << int(QrCardState::Kind::group) << "g" << false << ""
                                             << "chat_group_qr_download_failed (error)";
    QTest::newRow("personal without a capture")
        << int(QrCardState::Kind::personal) << "" << false << ""
        << "conversations_my_qr_download_failed (error)";
    // The write is tried and its name recorded before it fails. The three underscores are the
    // prefix's own, the stem "_" made from "!", and the one before the time.
    QTest::newRow("a write that fails")
        << int(QrCardState::Kind::group) << "!" << true << "group_qr___1766300000123.png"
        << "chat_group_qr_download_failed (error)";
  }
  void saving() {
    QFETCH(int, kind);
    QFETCH(QString, sessionId);
    QFETCH(bool, captured);
    QFETCH(QString, file);
    std::optional<QByteArray> png;
    if (captured) png = QByteArray("png");
    // A failing write is asked for by a "!" in the name.
    QrCardState::Environment e = env(QrCardCode{QString(), QStringLiteral("u")}, png);
    // The stem turns "!" into "_", so the mark never reaches the file name and the check in env()
    // would not fire. The row is recognised by its session id instead, and write is replaced
    // before the environment moves into the card.
    if (sessionId == QLatin1String("!"))
      e.write = [this](const QByteArray&, const QString& name) {
        written_ << name;
        return core::Outcome<QString>::failure(QStringLiteral("disk full"));
      };
    QrCardState state(QrCardState::Kind(kind), std::move(e), sessionId);
    QVERIFY(test::finish(state.loadQrCode()));
    QVERIFY(test::finish(state.downloadImage()));
    QCOMPARE(written_, file.isEmpty() ? QStringList() : QStringList{file});
    QCOMPARE(toasts_.size(), 1);
    QTEST(toasts_.first(), "toast");
    // The flag must drop after a failure as well, or the card would ignore every later press.
    QVERIFY(!state.downloading.value());
  }

  void aSecondPressWhileSavingIsIgnored() {
    QrCardState state(QrCardState::Kind::personal, env(QrCardCode{QString(), QStringLiteral("u")}));
    QVERIFY(test::finish(state.loadQrCode()));
    core::Task<void> first = state.downloadImage();
    // The save pauses before it captures, so the call returns with downloading set and a second
    // press can meet it.
    QVERIFY(state.downloading.value());
    core::Task<void> second = state.downloadImage();
    // The ignored press ends at once; the counts below show that only the first one captured and
    // wrote.
    QVERIFY(second.isFinished());
    QVERIFY(test::finish(first));
    QCOMPARE(captures_, 1);
    QCOMPARE(written_.size(), 1);
  }

  // The card closed while a save waits for its frame: nothing is captured or said afterwards.
  void closingDuringASaveWritesNothing() {
    // Held by pointer so that the card can be destroyed in the middle of a save.
    auto state = std::make_unique<QrCardState>(QrCardState::Kind::group,
                                               env(QrCardCode{QString(), QStringLiteral("u")}),
                                               QStringLiteral("g"));
    QVERIFY(test::finish(state->loadQrCode()));
    core::Task<void> saving = state->downloadImage();
    state.reset();
    QTest::qWait(10); // lets the frame pass: the save must find nothing to write into
    // No capture at all shows that the save was still waiting when the card went, and that it
    // checks for the card before going on. There is no error toast either.
    QCOMPARE(captures_, 0);
    QVERIFY(toasts_.isEmpty());
  }
};

YORB_TEST(QrCardStateTest)
#include "QrCardStateTest.moc"
