#include "TestRegistry.h"

#include "core/log/Log.h"
#include "core/startup/UiFontPreload.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest/QtTest>

using namespace yorb::core;

class UiFontPreloadTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() {
    lines_.clear();
    setLogHook([this](const QString& line) { lines_ << line; });
    previous_ = installQtLogHandler();
  }
  void cleanup() {
    qInstallMessageHandler(previous_);
    setLogHook({});
  }

  void missingAssetIsSkipped() {
    QVERIFY(!preloadUiFont(QStringLiteral(":/assets/fonts/none.ttf")));
    QCOMPARE(lines_.size(), 1);
    QVERIFY(lines_[0].contains(QStringLiteral("Chinese font preload skipped (non-fatal): ")));
  }

  void invalidFontIsSkipped() {
    QTemporaryFile bad;
    QVERIFY(bad.open());
    bad.write("not a font");
    bad.close();
    QVERIFY(!preloadUiFont(bad.fileName()));
    QCOMPARE(lines_.size(), 1);
    QVERIFY(lines_[0].contains(QStringLiteral("Chinese font preload skipped (non-fatal): ")));
  }

  // The family the screens ask for resolves to the loaded font.
  void loadedFontAnswersToTheUiFamily() {
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    if (!QFile::exists(path)) QSKIP("no system font to load");
    QVERIFY(preloadUiFont(path));
    QVERIFY(lines_.isEmpty());
    QCOMPARE(QFontInfo(QFont(QString::fromLatin1(kUiFontFamily))).family(),
             QStringLiteral("DejaVu Serif"));
  }

private:
  QStringList lines_;
  QtMessageHandler previous_ = nullptr;
};

YORB_TEST(UiFontPreloadTest)
#include "UiFontPreloadTest.moc"
