// A user's database damaged between two runs (its header overwritten, the file cut to half) against
// the local service stand-in: the next start moves it aside and works on a fresh store, the
// messages that came while the user was away are pulled into it, the session list comes back from
// the service, and the user is told once that the local history is fetched again.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "store/LocalDb.h"

#include <QDir>
#include <QFile>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::ImService;
using yorb::store::LocalDb;

namespace {

bool stored(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  return out && out->ok() && out->value();
}

} // namespace

class ImDamagedStoreDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;

  // The service's next message from bob into alice's inbox; its id.
  QString pushFromBob(const QString& content) {
    const Json message{{"session_id", "s_alice_bob"},
                       {"sender_id", "1002"},
                       {"sender_type", 1},
                       {"msg_type", 1},
                       {"content", content.toStdString()}};
    const auto reply = chat_.service->request(
        "POST", QStringLiteral("/_control/messages/push"),
        Json{{"user_id", "1001"}, {"cmd", "push_msg"}, {"message", message}});
    const Json& data = reply.data();
    return data.is_object() ? QString::fromStdString(data.value("msg_id", std::string()))
                            : QString();
  }
  [[nodiscard]] bool connect() {
    chat_.im->reconnectIfConfigured();
    return chat_.runUntil([this] { return chat_.im->isAuthenticated(); });
  }
  static QString databaseFile() {
    return LocalDb::databaseFilePath(QStringLiteral("1001")).value();
  }
  static QStringList setAside() {
    return QDir(QFileInfo(databaseFile()).absolutePath())
        .entryList({QStringLiteral("yorb_user_1001.damaged-*")}, QDir::Files, QDir::Name);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    // Each run from an empty store and no file set aside by an earlier one.
    QFile::remove(databaseFile());
    for (const QString& name : setAside())
      QFile::remove(QFileInfo(databaseFile()).absolutePath() + u'/' + name);
    QVERIFY2(chat_.start(), qPrintable(chat_.error()));
    chat_.addSessionService();
    chat_.putChatService();
  }
  void cleanup() { chat_.stop(); }

  void aDamagedStoreIsSetAsideAndFilledAgainFromTheService_data() {
    QTest::addColumn<bool>("cutToHalf"); // else the header is overwritten
    // Without the floor of a first start on an empty store, only the mark of the replaced store
    // keeps the cursor from starting over at the service's newest number.
    QTest::addColumn<bool>("keepFloor");
    QTest::newRow("header overwritten") << false << true;
    QTest::newRow("cut to half, no floor") << true << false;
  }
  void aDamagedStoreIsSetAsideAndFilledAgainFromTheService() {
    QFETCH(bool, cutToHalf);
    QFETCH(bool, keepFloor);
    QVERIFY(chat_.signInAndConnect());
    QStringList before;
    for (int i = 0; i < 40; ++i)
      before << pushFromBob(QStringLiteral("before %1 ").arg(i).repeated(40));
    QVERIFY(chat_.runUntil([&] { return stored(before.last()); }));

    chat_.closeClient();
    QFile file(databaseFile());
    QVERIFY(!QFile::exists(databaseFile() + QStringLiteral("-wal")));
    const qint64 size = file.size();
    QVERIFY(size >= 4 * 4096);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (cutToHalf)
      QVERIFY(file.resize(size / 2));
    else
      QCOMPARE(file.write(QByteArray(100, 'x')), 100);
    file.close();
    if (!keepFloor)
      yorb::core::Preferences::openFile(chat_.preferencesFile())
          .store->remove(QStringLiteral("bootstrap_inbox_seq_floor_1001"));
    const QString away = pushFromBob(QStringLiteral("while alice was away"));
    QVERIFY(!away.isEmpty());

    ToastCapture toasts;
    QVERIFY2(chat_.restartClient(), qPrintable(chat_.error()));
    chat_.putChatService();
    QVERIFY(awaitDone(chat_.im->init()));
    QVERIFY(connect());
    QVERIFY(chat_.runUntil([&] { return stored(away); }));
    QVERIFY(chat_.runUntil([&] { return chat_.im->findSession("s_alice_bob").has_value(); }));
    const auto counts = awaitTask(LocalDb::tableCounts());
    QVERIFY(counts && counts->ok() && counts->value().sessions > 0);

    // The damaged file is kept beside the fresh one, whole.
    const QStringList aside = setAside();
    QCOMPARE(aside.size(), 1);
    QCOMPARE(QFileInfo(QFileInfo(databaseFile()).absolutePath() + u'/' + aside[0]).size(),
             cutToHalf ? size / 2 : size);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), yorb::i18n::tr(u"store_history_refetching"));

    // A further start opens the fresh store as it is and tells nothing.
    QVERIFY2(chat_.restartClient(), qPrintable(chat_.error()));
    chat_.putChatService();
    QVERIFY(awaitDone(chat_.im->init()));
    QVERIFY(stored(away));
    QCoreApplication::processEvents();
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(setAside().size(), 1);
  }
};

YORB_TEST(ImDamagedStoreDevServiceTest)
#include "ImDamagedStoreDevServiceTest.moc"
