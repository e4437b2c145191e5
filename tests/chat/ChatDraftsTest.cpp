// Drafts of a chat: the debounced and the immediate save, the before-and-after check of a write,
// the restore from memory and from the store (never over typed text, never another user's), the
// attachment copies, the reply that waits for its message, and the sent text that is stored with
// its message and stays a draft until the message is, for good when it cannot be.
#include "ChatTestSupport.h"
#include "FullDiskVfs.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatComposerDelegate.h"
#include "chat/ChatDraftRegistry.h"
#include "chat/ChatMessageMenu.h"
#include "chat/composer/ChatDraftAttachmentFiles.h"
#include "core/i18n/Translations.h"

#include "store/LocalDb.h"
#include "store/SqliteDatabase.h"

#include <QFile>
#include <QSemaphore>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using chat::ChatDraftRegistry;

namespace {

const QString kDraft = QStringLiteral("chat_draft_1001_s1");

im::MessageModel message(const QString& id, qint64 at) {
  im::MessageModel m;
  m.msgId = id;
  m.sessionId = QStringLiteral("s1");
  m.createdAt = at;
  m.content = QStringLiteral("hello");
  return m;
}

// Holds the database thread on a job of its own until freed (at the latest when it goes, also
// when a check fails), so that what waits behind it can be looked at.
class BusyStore {
public:
  BusyStore()
      : held_(store::LocalDb::withDatabase(
            QStringLiteral("hold(test)"),
            [gate = gate_](store::SqliteDatabase&) { gate->acquire(); })) {}
  ~BusyStore() {
    if (!freed_) gate_->release();
  }
  BusyStore(const BusyStore&) = delete;
  BusyStore& operator=(const BusyStore&) = delete;

  // Lets the held job end and waits for it.
  bool free() {
    freed_ = true;
    gate_->release();
    return bool(awaitTask(held_));
  }

private:
  std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>();
  core::Task<core::Outcome<std::optional<bool>>> held_;
  bool freed_ = false;
};

} // namespace

class ChatDraftsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ChatFixture> f_;

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    f_ = std::make_unique<ChatFixture>();
    ChatDraftRegistry::instance().replaceAll({});
  }
  void cleanup() { f_.reset(); }

  void typingIsStoredOnce180msAfterTheLastChange() {
    f_->open();
    f_->h.clock->advance(0);
    f_->type("a");
    f_->h.clock->advance(100);
    f_->type("ab");
    f_->h.clock->advance(100);
    f_->type("abc");
    f_->h.clock->advance(179);
    QVERIFY(!f_->stored(kDraft));
    f_->h.clock->advance(1);
    QCOMPARE(f_->stored(kDraft), QString("abc"));
    QVERIFY(ChatDraftRegistry::instance().hasDraft("s1"));
    QCOMPARE(chat::ChatDraftMemory::instance().texts.value(kDraft), QString("abc"));
  }

  void leavingStoresAtOnceAndCancelsTheDebounce() {
    f_->open();
    f_->type("hi");
    f_->h.clock->advance(50);
    f_->type("hi!");
    f_->c->onClose(); // leaving the chat within the debounce
    QCOMPARE(f_->stored(kDraft), QString("hi!"));
    f_->store->setString(kDraft, QStringLiteral("changed elsewhere"));
    f_->h.clock->advance(1000);
    QCOMPARE(f_->stored(kDraft), QString("changed elsewhere"));
  }

  void blanksAreStoredButAreNoDraft() {
    f_->open();
    f_->type("   ");
    f_->c->saveDraftNow();
    QCOMPARE(f_->stored(kDraft), QString("   "));
    QVERIFY(!ChatDraftRegistry::instance().hasDraft("s1"));
    // Clearing the text removes the stored text at once.
    f_->type("");
    QVERIFY(!f_->stored(kDraft));
  }

  void aSlowOlderWriteNeverReplacesANewerText() {
    f_->open();
    f_->h.clock->advance(0);
    f_->prefs.holding = true;
    f_->type("old");
    f_->h.clock->advance(180); // the debounced write waits for the store
    f_->type("new");
    f_->c->saveDraftNow(); // its text, its reply and its attachments wait too
    QVERIFY(f_->prefs.waiting() >= 2);
    f_->prefs.release(1); // the newer write lands first
    while (f_->prefs.waiting() > 1)
      f_->prefs.release(1);
    QCOMPARE(f_->stored(kDraft), QString("new"));
    f_->prefs.release(0); // then the older one finds it is no longer the latest
    QCOMPARE(f_->stored(kDraft), QString("new"));
  }

  void restoresOnlyTheUsersOwnDraftAndNeverOverTypedText() {
    f_->store->setString(QStringLiteral("chat_draft_2002_s1"), QStringLiteral("theirs"));
    f_->open();
    QCOMPARE(f_->c->composerText().text(), QString());

    f_ = std::make_unique<ChatFixture>();
    f_->store->setString(kDraft, QStringLiteral("draft"));
    f_->prefs.holding = true;
    f_->open();
    f_->type("typed");
    while (f_->prefs.waiting() > 0)
      f_->prefs.release();
    QCOMPARE(f_->c->composerText().text(), QString("typed"));
    f_->prefs.holding = false;
    f_->h.clock->advance(180); // the typed text is still the one saved while typing
    while (f_->prefs.waiting() > 0)
      f_->prefs.release();
    QCOMPARE(f_->stored(kDraft), QString("typed"));

    // A chat opened again in the same process restores from memory before its first frame.
    f_->c->onClose();
    f_->make(QVariantMap{{"session_id", "s1"}});
    f_->c->onInit();
    QCOMPARE(f_->c->composerText().text(), QString("typed"));
    QCOMPARE(f_->c->composerText().value().selectionBase, 5);
  }

  void attachmentCopiesComeBackWithoutTheMissingOne() {
    chat::ChatDraftAttachmentFiles files(f_->draftRoot());
    const QString folder = files.folderFor("1001");
    QVERIFY(!folder.isEmpty());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
    QList<chat::ChatPendingAttachment> staged(3);
    staged[0] = {chat::ChatAttachmentType::image, "a.PNG", "image/png", "png-bytes", 9};
    staged[1] = {chat::ChatAttachmentType::file, "notes.txt", "text/plain", "text", std::nullopt};
    staged[2] = {chat::ChatAttachmentType::video, "clip.mp4", "video/mp4", "mp4", 3};
    QString error;
    nlohmann::json list = files.write(folder, kDraft + "_attach", staged, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(QFileInfo(QString::fromStdString(list[0]["tempPath"])).fileName(),
             QString("chat_draft_1001_s1_attach_0.png"));
    QFile::remove(QString::fromStdString(list[1]["tempPath"]));
    f_->store->setString(kDraft + "_attach", QString::fromStdString(list.dump()));

    f_->open();
    const QList<chat::ChatPendingAttachment> restored = f_->c->stagedAttachments();
    QCOMPARE(restored.size(), 2);
    QCOMPARE(restored[0], staged[0]);
    // A video comes back as its copy on disk, streamed when sent, never read here.
    QVERIFY(restored[1].isFileBacked());
    QCOMPARE(restored[1].type, chat::ChatAttachmentType::video);
    QCOMPARE(restored[1].fileName, QString("clip.mp4"));
    QCOMPARE(restored[1].byteCount(), 3);
    QCOMPARE(restored[1].sourcePath, QString::fromStdString(list[2]["tempPath"]));

    // Clearing after a send deletes the copies and the stored list, and the draft is gone.
    const qint64 revision = ChatDraftRegistry::instance().revision();
    f_->type("x");
    f_->c->clearDraft();
    QCOMPARE(ChatDraftRegistry::instance().revision(), revision + 2);
    QVERIFY(!f_->stored(kDraft + "_attach"));
    QVERIFY(!QFile::exists(QString::fromStdString(list[0]["tempPath"])));
    QVERIFY(!f_->stored(kDraft));
  }

  void aReplyWaitsForItsMessageUntilTheListHasIt() {
    f_->store->setString(kDraft + "_reply", QStringLiteral("m5"));
    f_->h.im->state().messages.currentSessionId = QStringLiteral("s1");
    f_->open();
    f_->h.clock->advance(0);
    QVERIFY(!f_->c->replyTarget());
    f_->h.im->upsertCurrentMessage(message("m4", 1000));
    QVERIFY(!f_->c->replyTarget());
    f_->h.im->upsertCurrentMessage(message("m5", 2000));
    QVERIFY(f_->c->replyTarget());
    QCOMPARE(f_->c->replyTarget()->msgId, QString("m5"));

    // The reply is stored at the next immediate save, and dropped with the draft after a send.
    f_->c->saveDraftNow();
    QCOMPARE(f_->stored(kDraft + "_reply"), QString("m5"));
    f_->c->clearDraft();
    QVERIFY(!f_->stored(kDraft + "_reply"));
  }

  void aSentTextStaysStoredUntilItsMessageIs_data() {
    QTest::addColumn<QString>("typedAfter");
    QTest::addColumn<bool>("closed");
    QTest::newRow("chat left") << QString() << true;
    QTest::newRow("typed again") << QStringLiteral("next one") << false;
  }
  void aSentTextStaysStoredUntilItsMessageIs() {
    QFETCH(QString, typedAfter);
    QFETCH(bool, closed);
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    f_->open();
    f_->h.clock->advance(0);
    f_->type(QStringLiteral("keep me"));
    f_->h.clock->advance(180);
    QCOMPARE(f_->stored(kDraft), QString("keep me"));

    // The store is busy: the message's stub waits behind a job the test holds.
    BusyStore busy;
    QVERIFY(f_->c->submitComposer());
    QCOMPARE(f_->c->composerText().text(), QString());
    QCOMPARE(f_->stored(kDraft), QString("keep me"));
    if (!typedAfter.isEmpty()) {
      f_->type(typedAfter);
      f_->h.clock->advance(180);
    }
    if (closed) f_->c->onClose();
    QCOMPARE(f_->stored(kDraft), typedAfter.isEmpty() ? QString("keep me") : typedAfter);

    QVERIFY(busy.free());
    auto stub = [](store::SqliteDatabase& db) {
      store::SqliteStatement st = db.prepare("SELECT COUNT(*) FROM messages WHERE content = ?");
      st.bind(1, "keep me");
      return st.step() ? int(st.columnInt(0)) : 0;
    };
    QTRY_COMPARE_WITH_TIMEOUT(
        awaitTask(store::LocalDb::withDatabase(QStringLiteral("stub(test)"), stub))->value(),
        std::optional<int>(1), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(
        f_->stored(kDraft), typedAfter.isEmpty() ? std::nullopt : std::optional(typedAfter), 5000);
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // Sent within the typing debounce: the text is stored before its message is, not 180 ms later,
  // so an end of the process while the stub is written loses nothing. The store is held while
  // that is looked at: a quick store thread may have written the stub by the time the send
  // returns, and then the draft has rightly gone already.
  void aQuickSendStoresItsTextBeforeItsMessage() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    f_->open();
    f_->h.clock->advance(0);
    f_->type(QStringLiteral("quick one"));
    f_->h.clock->advance(5);
    QVERIFY(!f_->stored(kDraft));
    BusyStore busy;
    QVERIFY(f_->c->submitComposer());
    QCOMPARE(f_->c->composerText().text(), QString());
    QCOMPARE(f_->stored(kDraft), QString("quick one"));
    QVERIFY(busy.free());
    // Once the message is stored the draft goes.
    QTRY_COMPARE_WITH_TIMEOUT(f_->stored(kDraft), std::nullopt, 5000);
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // The disk is full: the stub cannot be written, so the message is shown failed and not sent,
  // the user is told why, and the text stays the draft, also across a restart.
  void aSendTheStoreCannotKeepStaysFailedAndKeepsItsDraft() {
    FullDiskVfs disk;
    awaitTask(store::LocalDb::switchUser(std::nullopt)); // the file opens through the full disk
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    const auto closeStore =
        qScopeGuard([] { awaitTask(store::LocalDb::switchUser(std::nullopt)); });
    f_->open();
    // As the chat's route makes it: the open session, whose list follows the local changes.
    f_->h.im->state().messages.currentSessionId = QStringLiteral("s1");
    f_->h.im->subscribeMessageChangeBus();
    f_->type(QStringLiteral("keep me"));
    ToastCapture toasts;
    FullDiskVfs::full = true;
    QStringList shown;
    QObject::connect(&f_->c->composerText(), &chat::ComposerTextController::valueChanged,
                     f_->c.get(), [&] { shown << f_->c->composerText().text(); });
    QVERIFY(f_->c->submitComposer());
    // The send empties the composer; a store that failed at once has put the text back already.
    QVERIFY(shown.contains(QString()));
    const im::MessageListModel& list = f_->h.im->openMessages();
    QTRY_COMPARE_WITH_TIMEOUT(list.size(), qsizetype(1), 5000);
    QCOMPARE(list.at(0).content, QString("keep me"));
    QCOMPARE(list.at(0).status, std::optional<QString>("failed"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"chat_send_not_stored_disk_full"));
    QVERIFY(f_->h.records.empty() || f_->h.record().sent("send_msg").empty());
    // The text comes back into the composer, and stays stored when the chat is left.
    QTRY_COMPARE_WITH_TIMEOUT(f_->c->composerText().text(), QString("keep me"), 5000);
    QCOMPARE(f_->stored(kDraft), QString("keep me"));
    f_->c->onClose();
    QCOMPARE(f_->stored(kDraft), QString("keep me"));

    // A new run of the application (nothing in memory) finds the draft.
    FullDiskVfs::full = false;
    chat::ChatDraftMemory::resetForTesting();
    f_->open();
    QTRY_COMPARE_WITH_TIMEOUT(f_->c->composerText().text(), QString("keep me"), 5000);
  }

  // The user retries the failed message once the disk has room: it is stored and goes out, so the
  // text it gave back leaves the composer and the draft; text the user changed since stays.
  void aRetryThatStoresTheMessageTakesItsTextBack_data() {
    QTest::addColumn<QString>("typedSince"); // empty: the composer holds the given-back text
    QTest::addColumn<QString>("composerAfter");
    QTest::newRow("untouched") << QString() << QString();
    QTest::newRow("edited since") << QStringLiteral("keep me, edited")
                                  << QStringLiteral("keep me, edited");
  }
  void aRetryThatStoresTheMessageTakesItsTextBack() {
    QFETCH(QString, typedSince);
    QFETCH(QString, composerAfter);
    FullDiskVfs disk;
    awaitTask(store::LocalDb::switchUser(std::nullopt)); // the file opens through the full disk
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    const auto closeStore =
        qScopeGuard([] { awaitTask(store::LocalDb::switchUser(std::nullopt)); });
    f_->open();
    f_->h.im->state().messages.currentSessionId = QStringLiteral("s1");
    f_->h.im->subscribeMessageChangeBus();
    f_->type(QStringLiteral("keep me"));
    FullDiskVfs::full = true;
    QVERIFY(f_->c->submitComposer());
    const im::MessageListModel& list = f_->h.im->openMessages();
    QTRY_COMPARE_WITH_TIMEOUT(list.size(), qsizetype(1), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f_->c->composerText().text(), QString("keep me"), 5000);
    const im::MessageModel failed = list.at(0);
    QCOMPARE(failed.status, std::optional<QString>("failed"));
    if (!typedSince.isEmpty()) {
      f_->type(typedSince);
      f_->h.clock->advance(180); // the typing's debounced save
    }

    FullDiskVfs::full = false;
    QVERIFY(awaitDone(chat::retryMessage(*f_->c, failed.clientMsgId.value_or(QString()), {})));
    QTRY_COMPARE_WITH_TIMEOUT(list.size(), qsizetype(1), 5000);
    QCOMPARE(list.at(0).status, std::optional<QString>("sending"));
    QVERIFY(list.at(0).clientMsgId != failed.clientMsgId);
    QCOMPARE(f_->c->composerText().text(), composerAfter);
    const std::optional<QString> draftAfter =
        composerAfter.isEmpty() ? std::nullopt : std::optional(composerAfter);
    QTRY_COMPARE_WITH_TIMEOUT(f_->stored(kDraft), draftAfter, 5000);
  }
};

YORB_TEST(ChatDraftsTest)
#include "ChatDraftsTest.moc"
