#include "BadModuleFile.h"
#include "TestRegistry.h"

#include "media/MediaBackend.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>


using namespace yorb;

// The media module is loaded by path on first use; a file that is missing, is no library, or is
// some other library gives a clear error and no backend.
class MediaBackendLoadTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void badModuleGivesAnError_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << "missing"
                             << "was not found";
    QTest::newRow("not a library") << "text"
                                   << "cannot be loaded";
    QTest::newRow("another library") << "qtcore"
                                     << "has no yorb_media_backend_v1";
  }
  void badModuleGivesAnError() {
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = test::badModuleFile(kind, dir, media::kMediaModuleFileName);
    QVERIFY(!path.isEmpty());
    QString error;
    QCOMPARE(media::loadMediaBackend({path}, &error), nullptr);
    QVERIFY2(error.contains(expected), qPrintable(error));
  }
};

YORB_TEST(MediaBackendLoadTest)
#include "MediaBackendLoadTest.moc"
