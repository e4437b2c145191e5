// The chat background's picture upload against the stand-in's object store over loopback: the
// name and type it is uploaded under, the stored URL, and every way it fails leaving the style.
#include "DevService.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "chat/composer/OssService.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/async/Awaiters.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "startup/ChatBackgroundUpload.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using namespace yorb;
using core::ChatBackgroundUploadResult;
using yorb::test::DevService;
using yorb::test::finish;
using Json = nlohmann::json;

// Holds the picker open until it is released.
class PickerGate : public QObject {
  Q_OBJECT
signals:
  void released();
};

// Runs the real upload path with only the picker replaced: pick() answers with picked_, the object
// store of the development service receives the file, and the background service updates and saves
// the style. Tests check three places: the upload result, the style in memory and the stored
// document.
class ChatBackgroundUploadTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  QTemporaryDir files_;
  std::unique_ptr<yorb::test::SignedInService> dev_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  std::unique_ptr<core::ChatBackgroundService> bg_;
  // Empty means that the user closed the picker without choosing.
  std::optional<QString> picked_;
  int pickerOpened_ = 0;
  PickerGate* gate_ = nullptr; // when set, the picker waits for its release
  // Read through a lambda on each request for the user, so assigning it in mid-test acts as a
  // change of user.
  QString userId_;

  // The bytes are filler, not a picture; the expected content type follows from the file name
  // alone. Folders in the name are created first, as QFile does not make them.
  QString file(const QString& name, const QByteArray& bytes = QByteArray(64, 'p')) {
    QDir().mkpath(files_.filePath(QFileInfo(name).path()));
    const QString path = files_.filePath(name);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return path;
  }
  // The count rises before the wait, so a test can see that the picker opened while it is still
  // held. picked_ is read only after the release.
  core::Task<std::optional<QString>> pick() {
    ++pickerOpened_;
    if (PickerGate* gate = gate_) co_await core::awaitSignal(gate, &PickerGate::released);
    co_return picked_;
  }
  void install() {
    startup::installChatBackgroundUpload(*registry_, *bg_, [this] { return pick(); });
  }
  // No result within 20000 ms turns into canceled, so a hang fails the tests that expect success
  // or failed.
  ChatBackgroundUploadResult run() {
    const auto result = finish(bg_->pickAndUploadBackgroundImage(), 20000);
    return result.value_or(ChatBackgroundUploadResult::canceled);
  }
  Json objects() const {
    return dev_->service.request("GET", "/_control/oss").data().value("objects", Json::object());
  }
  // Opens the preferences anew to see what was saved rather than what the service holds, and
  // always looks at user 1001.
  std::optional<QString> stored() const {
    auto store = core::ChatBackgroundService::openPreferences();
    return store->getString(QStringLiteral("chat_background_style_v1:1001"));
  }

private Q_SLOTS:
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
  void init() {
    core::Preferences::resetForTesting();
    dev_ = std::make_unique<yorb::test::SignedInService>();
    QVERIFY2(dev_->ready(), qPrintable(dev_->service.errorString()));
    registry_ = std::make_unique<core::ServiceRegistry>();
    auto* oss = registry_->put<chat::OssService>(new chat::OssService);
    oss->client()->setBaseUrl(dev_->service.baseUrl().toString());
    oss->bindAuth(dev_->binder());
    // The spaces are deliberate: stored() looks under 1001, so the id has to be trimmed before it
    // becomes part of the key.
    userId_ = QStringLiteral(" 1001 ");
    bg_ = std::make_unique<core::ChatBackgroundService>(
        [this] { return std::optional<QString>(userId_); });
    bg_->init();
    // Gives each test a saved style without a picture, so a failure has something it could damage.
    bg_->setColor(0xFF336699);
    install();
    picked_.reset();
    pickerOpened_ = 0;
    // Gates are locals of the tests that use them, so a pointer left by the previous test must not
    // be followed.
    gate_ = nullptr;
  }
  void cleanup() {
    // The installed upload was given a reference to the registry, and the registry's store service
    // is bound to dev_, so users go before what they use.
    bg_.reset();
    registry_.reset();
    dev_.reset();
    core::Preferences::resetForTesting();
  }

  void namesAndTypes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    // The name keeps its capitals, while the type lookup ignores case.
    QTest::newRow("capital JPG") << "/p/X.JPG"
                                 << "X.JPG"
                                 << "image/jpeg";
    QTest::newRow("jpeg") << "a.jpeg"
                          << "a.jpeg"
                          << "image/jpeg";
    QTest::newRow("webp") << "/p/b.WebP"
                          << "b.WebP"
                          << "image/webp";
    QTest::newRow("heif") << "c.heif"
                          << "c.heif"
                          << "image/heif";
    // Nothing follows the dot, so the type falls back to image/png just as it does without a dot
    // or with an unknown ending.
    QTest::newRow("ends in a dot") << "/p/name."
                                   << "name."
                                   << "image/png";
    QTest::newRow("no dot") << "/p/name"
                            << "name"
                            << "image/png";
    QTest::newRow("unknown") << "/p/n.tiff"
                             << "n.tiff"
                             << "image/png";
    // The last part of the path is blank, so a name is built from the number passed in, here 1234;
    // the other rows ignore that number.
    QTest::newRow("no name") << "/p/ "
                             << "chat_background_1234.png"
                             << "image/png";
  }
  void namesAndTypes() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, type);
    const QString made = core::ChatBackgroundService::backgroundFileName(path, 1234);
    QCOMPARE(made, name);
    QCOMPARE(core::ChatBackgroundService::backgroundContentType(made), type);
  }

  void anUploadedPictureIsShownAndStoredWithItsColour() {
    const QByteArray bytes(300, 'j');
    picked_ = file(QStringLiteral("shots/Holiday.JPG"), bytes);
    QCOMPARE(run(), ChatBackgroundUploadResult::success);
    QVERIFY(!bg_->uploading());

    const Json put = objects();
    // Exactly one object must exist, which also makes begin() valid on the next lines.
    QCOMPARE(put.size(), 1u);
    const std::string key = put.begin().key();
    const Json object = put.begin().value();
    // Only the end of the key is checked: the folder shots is dropped, the file name keeps its
    // case, and whatever precedes it is left open.
    QVERIFY2(QString::fromStdString(key).endsWith(QLatin1String("Holiday.JPG")), key.c_str());
    QCOMPARE(object.value("content_type", ""), std::string("image/jpeg"));
    QCOMPARE(object.value("length", 0), 300);

    const QString url = bg_->style().imageUrl;
    QVERIFY2(url.endsWith(QString::fromStdString(key)), qPrintable(url));
    QCOMPARE(bg_->style().color, 0xFF336699u);
    const Json doc = Json::parse(stored().value_or(QString()).toStdString());
    QCOMPARE(QString::fromStdString(doc.value("image_url", "")), url);
    // value() returns the type of its default. 0xFF336699 is 4281558681, too large for a 32-bit
    // int, hence 0ull.
    QCOMPARE(doc.value("color", 0ull), 0xFF336699ull);
    // The access URL serves the picture that was put.
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(QUrl(url)));
    // Keeps the event loop running while it waits; without that the reply would never finish.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->readAll(), bytes);
    reply->deleteLater();
  }

  void failuresLeaveTheStyle_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("presign refused") << "presign500";
    QTest::newRow("empty access URL") << "emptyAccess";
    QTest::newRow("put refused") << "put500";
    QTest::newRow("unreadable file") << "unreadable";
    QTest::newRow("no object store") << "noOss";
  }
  void failuresLeaveTheStyle() {
    QFETCH(QString, how);
    picked_ = file(QStringLiteral("pic.png"));
    // Taken after init saved the colour, so the later comparison proves that a failure does not
    // rewrite the document.
    const std::optional<QString> before = stored();
    if (how == "presign500") {
      QVERIFY(dev_->service.failNext("/oss/presign", Json{{"status", 500}}));
    } else if (how == "emptyAccess") {
      // The presign answer reports success with status 200 and code 0, but a blank access URL
      // leaves nothing to show and must count as a failure.
      const Json body{{"code", 0},
                      {"data",
                       {{"upload_url", "http://127.0.0.1:1/oss/upload/x"},
                        {"media_access_url", " "},
                        {"object_key", " "}}}};
      QVERIFY(dev_->service.failNext("/oss/presign", Json{{"status", 200}, {"body", body.dump()}}));
    } else if (how == "put500") {
      // Presigning still works here; the store refuses the file by its name, so the failure comes
      // one step later than in the presign cases.
      QVERIFY(dev_->service
                  .request("POST", "/_control/oss", Json{{"fail_name", "pic.png"}, {"status", 500}})
                  .ok());
    } else if (how == "unreadable") {
      // A path that was never created, so the failure comes from reading the file.
      picked_ = files_.filePath(QStringLiteral("missing.png"));
    } else if (how == "noOss") {
      // Removed after install() has run, so the upload meets the absence only when it is called.
      registry_->remove<chat::OssService>();
    }
    QCOMPARE(run(), ChatBackgroundUploadResult::failed);
    QVERIFY(!bg_->uploading());
    QCOMPARE(bg_->style().imageUrl, QString());
    QCOMPARE(bg_->style().color, 0xFF336699u);
    QCOMPARE(stored(), before);
    QCOMPARE(objects().size(), 0u);
  }

  void cancelSendsNothing() {
    // init left picked_ empty, so the picker returns nothing, and not even a presign request may
    // go out.
    QCOMPARE(run(), ChatBackgroundUploadResult::canceled);
    QCOMPARE(pickerOpened_, 1);
    QCOMPARE(dev_->service.requests("/oss/presign").size(), 0u);
    QCOMPARE(bg_->style().imageUrl, QString());
  }

  void aSecondCallWhileOneRunsFailsWithoutAPicker() {
    // Declared before the task, so it is destroyed after it and the waiting coroutine never
    // outlives its gate.
    PickerGate gate;
    gate_ = &gate;
    picked_ = file(QStringLiteral("first.png"));
    core::Task<ChatBackgroundUploadResult> first = bg_->pickAndUploadBackgroundImage();
    // The task runs up to the gate as soon as it is called, before anything awaits it, so the
    // picker is already open here.
    QCOMPARE(pickerOpened_, 1);
    // The second call ends with failed while the first still waits, and the unchanged count shows
    // that it stopped before the picker.
    QCOMPARE(finish(bg_->pickAndUploadBackgroundImage()), ChatBackgroundUploadResult::failed);
    QCOMPARE(pickerOpened_, 1);
    emit gate.released();
    QCOMPARE(finish(first, 20000), ChatBackgroundUploadResult::success);
    QVERIFY(bg_->style().imageUrl.endsWith(QLatin1String("first.png")));
    // Once done, the next upload opens the picker again.
    gate_ = nullptr;
    // With no gate and nothing picked, canceled together with a count of 2 shows that the finished
    // upload no longer blocks a new one.
    picked_.reset();
    QCOMPARE(run(), ChatBackgroundUploadResult::canceled);
    QCOMPARE(pickerOpened_, 2);
  }

  void aUserWhoSignedInMeanwhileKeepsTheirOwnBackground() {
    PickerGate gate;
    gate_ = &gate;
    picked_ = file(QStringLiteral("mine.png"));
    core::Task<ChatBackgroundUploadResult> upload = bg_->pickAndUploadBackgroundImage();
    // The user changes while the picker is open, so the picture chosen by 1001 comes back when
    // 1002 is current.
    userId_ = QStringLiteral("1002");
    emit gate.released();
    QCOMPARE(finish(upload, 20000), ChatBackgroundUploadResult::failed);
    bg_->reloadForCurrentUser();
    // User 1002 has saved nothing, so a default style shows that the picture did not reach them;
    // the next check covers the document of 1001.
    QCOMPARE(bg_->style(), core::ChatBackgroundStyle());
    QVERIFY(!stored().value_or(QString()).contains(QLatin1String("mine.png")));
  }

  void choosingAColourRemovesThePicture() {
    picked_ = file(QStringLiteral("pic.png"));
    QCOMPARE(run(), ChatBackgroundUploadResult::success);
    // A blank URL is ignored and does not clear the picture; only the colour set below does that.
    bg_->setImageUrl(QStringLiteral("  "));
    QVERIFY(!bg_->style().imageUrl.isEmpty());
    bg_->setColor(0xFF000000);
    // The extra parentheses keep the preprocessor from splitting the braces at their comma into a
    // third macro argument.
    QCOMPARE(bg_->style(), (core::ChatBackgroundStyle{0xFF000000, QString()}));
  }
};

YORB_TEST(ChatBackgroundUploadTest)
#include "ChatBackgroundUploadTest.moc"
