/*
 * Exercises the me page's controller and the free functions behind its texts and layout. The
 * service-backed cases each get a new bench with a signed-in user, build a controller through
 * open(), await one of its actions and then look at the captured toasts, the requests the service
 * logged and the user held by the auth service. The fake surface reports back through fields of
 * the test class, which init() resets before each case. The rules class at the end works from
 * plain inputs and needs neither bench nor controller.
 */
#include "DevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "../auth/AuthTestBench.h"
#include "auth/AccountRequests.h"
#include "auth/AvatarCropperService.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "settings/MePageController.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using settings::MePageController;
using test::awaitDone;
using test::awaitTask;
using test::DevService;
using Json = nlohmann::json;

// The me page's profile save and avatar change against the local service, with the dialogs and
// the picker faked.
class MePageControllerTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // Shared by all cases of the class, so the file names used in it must not clash; missing.png
  // must never be created here.
  QTemporaryDir files_;
  // Rebuilt for each case and each data row, so request counts and account changes do not carry
  // over.
  std::unique_ptr<test::AuthTestBench> bench_;
  // Number of times the controller asked to close the profile dialog; an unchanged count means the
  // dialog stayed open.
  int closedDialogs_ = 0;
  // What the fake picker returns; no value stands for a picker closed without a choice.
  std::optional<QString> picked_;

  auth::AuthService& auth() { return bench_->authService(); }
  // Builds a controller on the bench's registry with fake callbacks. The caller owns it, and as a
  // local variable it is destroyed before cleanup() drops the bench. The callbacks capture this
  // test object. The picker ignores its bool argument, and the clock is fixed so that the avatar
  // version can be compared exactly.
  std::unique_ptr<MePageController> open() {
    auto controller = std::make_unique<MePageController>(bench_->registry);
    settings::MePageSurface surface;
    surface.closeProfileDialog = [this] { ++closedDialogs_; };
    surface.pickImage = [this](bool) -> core::Task<std::optional<QString>> { co_return picked_; };
    surface.nowMs = [] { return qint64(1700000123456); };
    controller->setSurface(std::move(surface));
    return controller;
  }
  int requests(const char* path) const { return bench_->requestCount(QString::fromLatin1(path)); }
  // Gives a null Json when the path has had no request. Calling value() on that would throw, so
  // check the request count first, as lineEndsAndNothingChanged does.
  Json lastBody(const char* path) const {
    const Json all = bench_->service->requests(QString::fromLatin1(path));
    return all.empty() ? Json() : all.back()["body"];
  }
  // Returns an empty path when the image could not be written, which the caller has to check
  // before using it.
  QString pngFile(const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = files_.filePath(name);
    return image.save(path, "PNG") ? path : QString();
  }

private Q_SLOTS:
  void initTestCase() {
    // Set before the database factory is initialised, so that on Linux a data path taken from this
    // variable falls in the temporary folder and not in the real home.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }

  void init() {
    // With an empty table the texts come back as their keys, which is what the toast checks
    // compare against. It also removes the table that partialSuccess installs.
    i18n::setTranslationTable({});
    bench_ = std::make_unique<test::AuthTestBench>();
    // The cropper is registered before the bench starts and before a controller is built on the
    // same registry.
    bench_->registry.put(new auth::AvatarCropperService);
    QVERIFY(bench_->start());
    QVERIFY(bench_->signIn(DevService::alice()));
    closedDialogs_ = 0;
    picked_.reset();
  }

  void cleanup() { bench_.reset(); }

  void refusedBeforeSending_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("toast");
    // The username is empty here too, yet the nickname's toast is the one expected: the nickname
    // is checked first and the first failure ends the save.
    QTest::newRow("blank nickname") << " \t "
                                    << ""
                                    << "profile_edit_nickname_required";
    QTest::newRow("username too short") << "Al"
                                        << "abc"
                                        << "profile_edit_username_rule";
    // An account that has a username cannot clear it: "  " trims to nothing and breaks the same
    // rule as a short name.
    QTest::newRow("username cleared") << "Al"
                                      << "  "
                                      << "profile_edit_username_rule";
  }
  // Checks that fail send nothing and keep the dialog open.
  void refusedBeforeSending() {
    QFETCH(QString, nickname);
    QFETCH(QString, username);
    QFETCH(QString, toast);
    test::ToastCapture toasts;
    auto controller = open();
    QVERIFY(awaitDone(controller->saveProfile(nickname, "intro", username)));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), toast);
    // The second toast argument marks an error: true here, false for the success toasts further
    // down.
    QCOMPARE(toasts[0][1].toBool(), true);
    // Counts cannot be negative, so a sum of zero proves that neither request was sent.
    QCOMPARE(requests("/users/profile") + requests("/users/username"), 0);
    QCOMPARE(closedDialogs_, 0);
    // An early refusal must also leave the saving flag off, or the page would look busy with no
    // request under way.
    QVERIFY(!controller->isSavingProfile());
  }

  // CR LF and CR become LF before comparing and sending; the same text again changes nothing,
  // so the dialog closes without a request or a toast.
  void lineEndsAndNothingChanged() {
    // A copy, since the save changes the stored user and the old values are needed for comparison
    // afterwards.
    const auth::AuthUser before = *auth().user();
    test::ToastCapture toasts;
    auto controller = open();
    // The nickname loses its outer blanks, and "one\r\ntwo\rthree  " becomes "one\ntwo\nthree".
    // The username is passed unchanged, so only the profile request goes out.
    QVERIFY(
        awaitDone(controller->saveProfile(" Alice A ", "one\r\ntwo\rthree  ", before.username)));
    QCOMPARE(requests("/users/profile"), 1);
    QCOMPARE(requests("/users/username"), 0);
    QCOMPARE(lastBody("/users/profile").value("introduction", ""), "one\ntwo\nthree");
    QCOMPARE(lastBody("/users/profile").value("nickname", ""), "Alice A");
    QCOMPARE(auth().user()->introduction, QStringLiteral("one\ntwo\nthree"));
    // The form has no phone number, so taking over the saved profile must not lose the one already
    // held.
    QCOMPARE(auth().user()->phoneE164, before.phoneE164);
    QCOMPARE(closedDialogs_, 1);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("common_save_success"));
    QCOMPARE(toasts[0][1].toBool(), false);

    // These texts differ from the stored ones only in line ends and a leading blank. After
    // cleaning they are equal, so the request and toast counts stay at 1 while the dialog closes a
    // second time.
    QVERIFY(
        awaitDone(controller->saveProfile("Alice A", "one\ntwo\r\nthree", " " + before.username)));
    QCOMPARE(requests("/users/profile"), 1);
    QCOMPARE(closedDialogs_, 2);
    QCOMPARE(toasts.size(), 1);
  }

  // The profile is saved, the username refused: the partial-success text carries the reason and
  // the dialog stays; saving the same texts again sends only the username.
  void partialSuccess() {
    // The text needs its own entry with @detail, because the bare key has no place for the reason.
    i18n::setTranslationTable({{"profile_edit_partial_success", "saved, but: @detail"}});
    test::ToastCapture toasts;
    auto controller = open();
    // Another account's username, which the service refuses as a duplicate.
    const QString taken = DevService::carol().username;
    QVERIFY(awaitDone(controller->saveProfile("Alice B", "hello", taken)));
    QCOMPARE(requests("/users/profile"), 1);
    QCOMPARE(requests("/users/username"), 1);
    QCOMPARE(toasts.size(), 1);
    QVERIFY2(toasts[0][0].toString().startsWith("saved, but: "),
             qPrintable(toasts[0][0].toString()));
    // Only checks that some reason follows the prefix, so the service's wording may change.
    QVERIFY(toasts[0][0].toString().size() > QStringLiteral("saved, but: ").size());
    QCOMPARE(closedDialogs_, 0);
    // The half that succeeded is kept locally, even though the save as a whole did not finish.
    QCOMPARE(auth().user()->nickname, QStringLiteral("Alice B"));

    // Nickname and introduction now match the stored user, so the profile count stays at 1 and
    // only the username count rises to 2.
    QVERIFY(awaitDone(controller->saveProfile("Alice B", "hello", "alice_new")));
    QCOMPARE(requests("/users/profile"), 1);
    QCOMPARE(requests("/users/username"), 2);
    QCOMPARE(auth().user()->username, QStringLiteral("alice_new"));
    QVERIFY(auth().user()->usernameModified);
    QCOMPARE(closedDialogs_, 1);
    // Changed once: a further change is refused here.
    QVERIFY(awaitDone(controller->saveProfile("Alice B", "hello", "alice_newer")));
    QCOMPARE(toasts.toasts.last()[0].toString(), QStringLiteral("profile_edit_username_tip_used"));
    // Still 2, so the third name was refused without asking the service.
    QCOMPARE(requests("/users/username"), 2);
  }

  // A 401 runs the unauthorized flow and reads as an expired session.
  void expiredSession() {
    // Bound to PUT, so that a load of the same path by another method does not use up the prepared
    // 401.
    QVERIFY(bench_->service->failNext("/users/profile", Json{{"status", 401}, {"method", "PUT"}}));
    test::ToastCapture toasts;
    auto controller = open();
    QVERIFY(awaitDone(controller->saveProfile("Alice C", "", auth().user()->username)));
    QCOMPARE(toasts.toasts.last()[0].toString(), QStringLiteral("profile_edit_session_expired"));
    // The sign-out may end after the save's task does, so the state is polled for up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!auth().isLoggedIn(), 5000);
  }

  // Without a window the picked bytes go up as they are; the new URL becomes the user's, the
  // version follows the clock in milliseconds, and the profile is reloaded.
  void avatarUpload() {
    picked_ = pngFile("face.png", QSize(40, 30));
    QVERIFY(!picked_->isEmpty());
    test::ToastCapture toasts;
    auto controller = open();
    QVERIFY(awaitDone(controller->changeAvatar(false)));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("profile_avatar_upload_success"));
    QCOMPARE(toasts[0][1].toBool(), false);
    QVERIFY(!controller->isUploadingAvatar());
    // Equals the value of the fake clock set in open().
    QCOMPARE(controller->avatarVersion(), qint64(1700000123456));
    // The fallback to an empty string makes a missing URL fail the next check instead of reading
    // an empty optional.
    const QString url = auth().user()->avatarUrl.value_or(QString());
    QVERIFY2(url.contains("/avatars/"), qPrintable(url));
    // The upload has its own path, so the one request here is the reload. It may still be under
    // way when changeAvatar ends, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(requests("/users/profile"), 1, 5000);
  }

  void avatarNotUploaded_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("toast");
    // An empty `file` leaves picked_ without a value. Both this row and the empty file end
    // quietly, while a path that cannot be read shows the crop failure.
    QTest::newRow("nothing picked") << ""
                                    << "";
    QTest::newRow("empty file") << "empty.png"
                                << "";
    QTest::newRow("unreadable file") << "missing.png"
                                     << "profile_avatar_crop_failed";
  }
  void avatarNotUploaded() {
    QFETCH(QString, file);
    QFETCH(QString, toast);
    if (!file.isEmpty()) {
      picked_ = files_.filePath(file);
      // Opening for writing creates the file with zero bytes, and the QFile closes it at the end
      // of this block, before the controller looks at it.
      if (file == "empty.png") {
        QFile empty(*picked_);
        QVERIFY(empty.open(QIODevice::WriteOnly));
      }
    }
    test::ToastCapture toasts;
    auto controller = open();
    QVERIFY(awaitDone(controller->changeAvatar(true)));
    // Holds for each row: whatever stops the change does so before an upload.
    QCOMPARE(requests("/users/avatar"), 0);
    QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty()) QCOMPARE(toasts[0][0].toString(), toast);
  }

  // An accepted reply without `avatar_url` is a failure with code 50001; the user keeps the old
  // picture.
  void replyWithoutUrl() {
    const std::optional<QString> before = auth().user()->avatarUrl;
    // failNext also serves to plant a reply that looks accepted: status 200 and code 0, but with
    // an empty `data` object.
    QVERIFY(bench_->service->failNext(
        "/users/avatar",
        Json{{"status", 200}, {"body", Json{{"code", 0}, {"data", Json::object()}}.dump()}}));
    const auto result =
        awaitTask(auth::uploadAvatarRequest(auth(), QByteArray("png"), QStringLiteral("a.png")));
    QVERIFY(result);
    QVERIFY(!result->success);
    QCOMPARE(result->code, qint64(50001));
    // The HTTP status stays that of the reply, so the code 50001 is what tells this failure from a
    // success.
    QCOMPARE(result->httpStatus, 200);
    QCOMPARE(result->message, QStringLiteral("profile_avatar_upload_failed"));
    QCOMPARE(auth().user()->avatarUrl, before);
    // Empty bytes are refused before sending, with code 10003 and status 400. The count of 1 below
    // belongs to the first call alone.
    const auto empty = awaitTask(auth::uploadAvatarRequest(auth(), QByteArray(), QString()));
    QVERIFY(empty);
    QCOMPARE(empty->code, qint64(10003));
    QCOMPARE(empty->httpStatus, 400);
    QCOMPARE(requests("/users/avatar"), 1);
  }

  // A version of 0 only trims the URL. Otherwise an existing `v` is dropped and the new one added
  // last: "?v=2&s=1" with 7 gives "?s=1&v=7". The unclosed bracket makes the URL invalid, so there
  // the parameter is simply appended as text; an empty URL stays empty.
  void avatarUrl_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no version yet")
        << " https://x/a.png?v=2 " << qint64(0) << "https://x/a.png?v=2";
    QTest::newRow("other parameters kept")
        << "https://x/a.png?s=1" << qint64(5) << "https://x/a.png?s=1&v=5";
    QTest::newRow("older version replaced")
        << "https://x/a.png?v=2&s=1" << qint64(7) << "https://x/a.png?s=1&v=7";
    QTest::newRow("unparsable, no query")
        << "http://[bad/a.png" << qint64(9) << "http://[bad/a.png?v=9";
    QTest::newRow("none") << "" << qint64(9) << "";
  }
  // The display URL carries the controller's current version.
  void avatarUrl() {
    QFETCH(QString, raw);
    QFETCH(qint64, version);
    QFETCH(QString, expected);
    auto controller = open();
    // Replaces the surface from open() so that the clock returns the row's version, which
    // bumpAvatarVersion then takes over.
    settings::MePageSurface surface;
    surface.nowMs = [version] { return version; };
    controller->setSurface(std::move(surface));
    // For version 0 no bump is made, so the controller keeps its starting value and no parameter
    // is added.
    if (version > 0) controller->bumpAvatarVersion();
    QCOMPARE(controller->avatarUrl(raw), expected);
  }

  void profileLoadedWhenReady_data() {
    QTest::addColumn<bool>("withEmail");
    QTest::addColumn<int>("loads");
    QTest::newRow("e-mail known") << true << 0;
    QTest::newRow("no e-mail") << false << 1;
  }
  // The first look at the controller loads the profile once when the e-mail is missing; later
  // looks load nothing.
  void profileLoadedWhenReady() {
    QFETCH(bool, withEmail);
    QFETCH(int, loads);
    // Signs in over alice with an account that has no e-mail.
    if (!withEmail) QVERIFY(bench_->signIn(DevService::carol()));
    // Guards the precondition: should the service's accounts change, the row fails here and not
    // with a puzzling count.
    QVERIFY(text::isBlank(auth().user()->email) != withEmail);
    // Loads are counted from this point, so profile requests made while signing in do not matter.
    const int before = requests("/users/profile");
    auto controller = open();
    controller->onReady();
    controller->onReady();
    QTRY_COMPARE_WITH_TIMEOUT(requests("/users/profile") - before, loads, 5000);
    // With 0 expected, the wait above passes at once and could miss a late load. Awaiting
    // ensureUserProfile gives such a load time to show, and checks that the explicit call sends
    // nothing either.
    if (loads == 0) QVERIFY(awaitDone(controller->ensureUserProfile()));
    QCOMPARE(requests("/users/profile") - before, loads);
  }

  // Without the home route's QR actions the own QR card does not open: an error toast says so.
  void myQrCardNeedsTheQrActions() {
    test::ToastCapture toasts;
    auto controller = open();
    QVERIFY(!controller->hasQrActions());
    controller->openMyQrCard();
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("common_unknown_error"));
    QCOMPARE(toasts[0][1].toBool(), true);
  }
};

YORB_TEST(MePageControllerTest)

// The me page's rules that need no service: the username pattern, the avatar's file name and
// dialog geometry, the header texts and the preview letter.
class MePageRulesTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { i18n::setTranslationTable({}); }

  // The limits are tested from both sides: 3 and 21 characters fail, 4 and 20 pass. The last row
  // matters because `$` in a regular expression also matches before a final line end, so the
  // pattern must insist on the true end of the text.
  void usernamePattern_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("3 characters") << "abc" << false;
    QTest::newRow("4 characters") << "ab_1" << true;
    QTest::newRow("20 characters") << "abcdefghij0123456789" << true;
    QTest::newRow("21 characters") << "abcdefghij0123456789x" << false;
    QTest::newRow("hyphen") << "ab-cd" << false;
    QTest::newRow("blank inside") << "ab cd" << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("abcdé") << false;
    QTest::newRow("line end after") << "abcd\n" << false;
  }
  void usernamePattern() {
    QFETCH(QString, username);
    QFETCH(bool, accepted);
    // match() searches anywhere in the text, so the pattern needs its own anchors; otherwise the
    // 21-character name would match through its first 20.
    QCOMPARE(MePageController::usernamePattern().match(username).hasMatch(), accepted);
  }

  // The name is whatever follows the last slash; if that is empty or blank, avatar.jpg is used.
  void avatarFileName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("file") << "/home/a/pic.png"
                          << "pic.png";
    QTest::newRow("path ending in a slash") << "/home/a/"
                                            << "avatar.jpg";
    QTest::newRow("blank last part") << "/home/a/  "
                                     << "avatar.jpg";
    QTest::newRow("no folder") << "me.jpg"
                               << "me.jpg";
  }
  void avatarFileName() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(settings::avatarFileNameFor(path), name);
  }

  // The numbers fit insets of 2 % of the width (at least 8) and 8 % of the height (40 to 96), and
  // a side of the width less both insets and 40, kept within 220 to 420. For 460 x 1500: 9.2
  // across, 120 cut to 96, and 460 - 18.4 - 40 = 401.6. For 200 wide the side would be 144 and is
  // raised to 220.
  void avatarDialogGeometry_data() {
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<qreal>("horizontal");
    QTest::addColumn<qreal>("vertical");
    QTest::addColumn<qreal>("side");
    QTest::newRow("1000 x 800: side capped") << QSizeF(1000, 800) << 20.0 << 64.0 << 420.0;
    QTest::newRow("300 wide: smallest inset") << QSizeF(300, 800) << 8.0 << 64.0 << 244.0;
    QTest::newRow("tiny: every lower bound") << QSizeF(200, 300) << 8.0 << 40.0 << 220.0;
    QTest::newRow("tall: vertical capped") << QSizeF(460, 1500) << 9.2 << 96.0 << 401.6;
  }
  void avatarDialogGeometry() {
    QFETCH(QSizeF, window);
    QFETCH(qreal, horizontal);
    QFETCH(qreal, vertical);
    QFETCH(qreal, side);
    const settings::AvatarDialogGeometry g =
        settings::avatarDialogGeometry(window.width(), window.height());
    // QCOMPARE allows for rounding with floating-point values, so 9.2 and 401.6 need not match to
    // the last bit.
    QCOMPARE(g.horizontalInset, horizontal);
    QCOMPARE(g.verticalInset, vertical);
    QCOMPARE(g.avatarSide, side);
  }

  void headerTexts_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("introduction");
    QTest::addColumn<QStringList>("shown"); // name, handle, e-mail, introduction
    // Without a user the handle is a bare "@" and the e-mail "--", so the header keeps its lines;
    // only the introduction is empty.
    QTest::newRow("nobody signed in")
        << false << ""
        << "" << QStringList{"profile_default_nickname", "@", "--", ""};
    QTest::newRow("blank e-mail and introduction")
        << true << "  "
        << " \n\t " << QStringList{"Nick", "@nick_1", "--", ""};
    QTest::newRow("everything") << true << " n@x.test "
                                << " hi there "
                                << QStringList{"Nick", "@nick_1", "n@x.test", "hi there"};
  }
  void headerTexts() {
    QFETCH(bool, signedIn);
    QFETCH(QString, email);
    QFETCH(QString, introduction);
    QFETCH(QStringList, shown);
    // Stays empty for the signed-out row, so `email` and `introduction` are used only when
    // somebody is signed in.
    std::optional<auth::AuthUser> user;
    if (signedIn) {
      user = auth::AuthUser();
      user->nickname = QStringLiteral("Nick");
      user->username = QStringLiteral("nick_1");
      user->email = email;
      user->introduction = introduction;
    }
    const settings::MeHeaderTexts texts = settings::meHeaderTexts(user);
    // The extra parentheses stop the macro from splitting its argument at the commas inside the
    // braces.
    QCOMPARE((QStringList{texts.name, texts.handle, texts.email, texts.introduction}), shown);
    QVERIFY(texts.rawAvatarUrl.isEmpty());
  }

  // Blank names fall back to "U"; any other comes back whole and trimmed, not cut to its first
  // letter.
  void previewLetter_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << ""
                           << "U";
    QTest::newRow("blank") << " \t"
                           << "U";
    QTest::newRow("trimmed") << " bob "
                             << "bob";
  }
  void previewLetter() {
    QFETCH(QString, nickname);
    QFETCH(QString, name);
    QCOMPARE(settings::avatarPreviewName(nickname), name);
  }
};

YORB_TEST(MePageRulesTest)
#include "MePageControllerTest.moc"
