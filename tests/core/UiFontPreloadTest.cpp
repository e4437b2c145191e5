#include "TestRegistry.h"

#include "core/log/Log.h"
#include "core/startup/UiFontPreload.h"
#include "core/theme/TextStyles.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>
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
    QVERIFY(!preloadUiFont({QStringLiteral(":/assets/fonts/none.ttf")}));
    QCOMPARE(lines_.size(), 1);
    QVERIFY(lines_[0].contains(QStringLiteral("Chinese font preload skipped (non-fatal): ")));
  }

  void invalidFontIsSkipped() {
    QTemporaryFile bad;
    QVERIFY(bad.open());
    bad.write("not a font");
    bad.close();
    QVERIFY(!preloadUiFont({bad.fileName()}));
    QCOMPARE(lines_.size(), 1);
    QVERIFY(lines_[0].contains(QStringLiteral("Chinese font preload skipped (non-fatal): ")));
  }

  // The family the screens ask for resolves to the loaded font.
  void loadedFontAnswersToTheUiFamily() {
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    if (!QFile::exists(path)) QSKIP("no system font to load");
    QVERIFY(preloadUiFont({path}));
    QVERIFY(lines_.isEmpty());
    QCOMPARE(QFontInfo(QFont(QString::fromLatin1(kUiFontFamily))).family(),
             QStringLiteral("DejaVu Serif"));
  }

  // The built-in cut answers to the interface family in both weights, from its own faces (no
  // substitution, no synthetic bold), and holds Latin text and every character of the Chinese
  // table: the first screens then never open the system's collections.
  void builtInFontCoversLatinAndTheChineseTable() {
    QVERIFY(preloadUiFont());
    QVERIFY2(lines_.isEmpty(), qPrintable(lines_.join(u'\n')));
    QFile file(QStringLiteral(":/assets/i18n/zh_CN.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY(table.size() > 100);
    QString text =
        QStringLiteral("Yorb Sign in 0123456789 ,.:;!?()[]@#&%+-_/ \u00e9\u00fc\u2014\u2026"
                       "\u3001\u3002");
    for (auto it = table.begin(); it != table.end(); ++it)
      text += it.value().toString();

    for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
      QFont font(QString::fromLatin1(kUiFontFamily));
      font.setWeight(weight);
      const QRawFont raw = QRawFont::fromFont(font);
      QCOMPARE(raw.familyName(), QString::fromLatin1(kUiFontFamily));
      // The face's own weight class: a bold drawn from the regular face reports the asked weight.
      const QByteArray os2 = raw.fontTable("OS/2");
      QVERIFY(os2.size() >= 6);
      QCOMPARE(qFromBigEndian<quint16>(os2.constData() + 4), quint16(weight));
      QString missing;
      // Emoji come from the emoji font, whatever the interface font holds.
      for (const char32_t c : text.toUcs4())
        if (c >= 0x20 && c < 0x1F000 && !raw.supportsCharacter(c))
          missing += QString::fromUcs4(&c, 1);
      QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the cut: ") + missing));
    }
  }

  // What the cut lacks (a rare character, emoji) still comes from the system's fonts.
  void textBeyondTheCutFallsBack() {
    QVERIFY(preloadUiFont());
    const QString rare = QStringLiteral("\u9f98");
    const QString emoji = QStringLiteral("\U0001F600");
    QTextLayout layout(QStringLiteral("Yorb \u4e2d\u6587 ") + rare + u' ' + emoji,
                       yorb::theme::fontFor(yorb::theme::TextStyle{14, 400}));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      families << run.rawFont().familyName();
      for (const quint32 glyph : run.glyphIndexes())
        QVERIFY2(glyph != 0, "a character drew as a box");
    }
    QVERIFY(families.contains(QString::fromLatin1(kUiFontFamily)));
    QVERIFY2(families.size() >= 3, qPrintable(QStringList(families.values()).join(u',')));
  }

private:
  QStringList lines_;
  QtMessageHandler previous_ = nullptr;
};

YORB_TEST(UiFontPreloadTest)
#include "UiFontPreloadTest.moc"
