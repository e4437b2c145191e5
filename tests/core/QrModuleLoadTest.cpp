#include "BadModuleFile.h"
#include "TestRegistry.h"

#include "core/qr/QrCodeDetector.h"
#include "core/qr/QrCodeMatrix.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest/QtTest>


using namespace yorb;

// The QR reader is a module loaded by path when the scanner first needs it: the build's module
// reads codes, and a file that is missing, is no library, or is some other library gives a clear
// error and no detector.
class QrModuleLoadTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void standardDetectorReadsACode() {
    const std::optional<core::QrCodeMatrix> matrix =
        core::QrCodeMatrix::encode(QStringLiteral("yorb://share/u/7f3a"));
    QVERIFY(matrix);
    const int module = 6;
    QImage image((matrix->size() + 8) * module, (matrix->size() + 8) * module,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix->size(); ++y)
      for (int x = 0; x < matrix->size(); ++x)
        if (matrix->isDark(x, y))
          painter.fillRect((x + 4) * module, (y + 4) * module, module, module, Qt::black);
    painter.end();
    const std::shared_ptr<const core::QrCodeDetector> detector = core::QrCodeDetector::standard();
    QCOMPARE(detector->detect(image), QStringList{QStringLiteral("yorb://share/u/7f3a")});
    QCOMPARE(detector->detect(QImage()), QStringList());
    // One detector for the process.
    QCOMPARE(core::QrCodeDetector::standard().get(), detector.get());
  }

  void badModuleGivesAnError_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << "missing"
                             << "the QR module libyorb_qr.so was not found";
    QTest::newRow("not a library") << "text"
                                   << "the QR module cannot be loaded";
    QTest::newRow("another library") << "qtcore"
                                     << "has no yorb_qr_detector_v1";
  }
  void badModuleGivesAnError() {
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = test::badModuleFile(kind, dir, core::kQrModuleFileName);
    QVERIFY(!path.isEmpty());
    QString error;
    QCOMPARE(core::loadQrCodeDetector({path}, &error), nullptr);
    QVERIFY2(error.contains(expected), qPrintable(error));
  }
};

YORB_TEST(QrModuleLoadTest)
#include "QrModuleLoadTest.moc"
