/*
 * Pins down the numbers behind the look of the app: text sizes and widths in dialogs, colours in
 * light and dark, and the glyph for each icon. Most tests only compute values, but
 * brightnessFollowsState() changes the one ThemeState shared by the process and ends by setting it
 * to light. The icon tests also depend on fonts: icons() loads the font asset itself, and
 * noInstalledFontCarriesTheIconFamily() goes through the fonts installed on the machine, so its
 * result can differ between systems.
 */
#include "TestRegistry.h"

#include "core/dialogs/AppDialogSize.h"
#include "core/theme/AppIcons.h"
#include "core/theme/Theme.h"

#include <QFile>
#include <QRawFont>
#include <QtTest/QtTest>

#include <cmath>

#include <fontconfig/fontconfig.h>

using namespace yorb;
using theme::TextStyle;

class ThemeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void dialogFontSizes_data() {
    QTest::addColumn<qreal>("size"); // -1: a style without a size
    QTest::addColumn<qreal>("expected");
    // The rows follow one rule: take 1 off, then keep the result between 10 and 64. So 11 gives
    // 10, 10 would give 9 and stays at 10, and 70 would give 69 and is cut to 64.
    QTest::newRow("no size counts as 14") << -1.0 << 13.0;
    QTest::newRow("14") << 14.0 << 13.0;
    QTest::newRow("10 stays at the floor") << 10.0 << 10.0;
    QTest::newRow("11") << 11.0 << 10.0;
    QTest::newRow("70 is capped") << 70.0 << 64.0;
  }
  void dialogFontSizes() {
    QFETCH(qreal, size);
    TextStyle style;
    // For -1 the size stays unset, which is what brings the default of 14 into play.
    if (size >= 0) style.size = size;
    QTEST(*theme::dialogTextStyle(style).size, "expected");
  }

  // Which styles the dialog theme shrinks, and that its title and fields are its own.
  void dialogTheme() {
    const theme::Theme& base = theme::Theme::light();
    const theme::Theme dialog = base.dialogTheme();
    QCOMPARE(*dialog.text.titleLarge.size, 16.0);
    QCOMPARE(*dialog.text.bodyMedium.size, 12.0);
    QCOMPARE(*dialog.text.labelMedium.size, 11.0);
    QCOMPARE(dialog.text.labelSmall.size, base.text.labelSmall.size);
    QCOMPARE(dialog.text.headlineSmall.size, base.text.headlineSmall.size);
    QCOMPARE(dialog.text.displayLarge.size, base.text.displayLarge.size);
    QCOMPARE(*dialog.dialog.title.size, 17.0);
    QCOMPARE(dialog.dialog.title.weight, 600);
    QCOMPARE(dialog.dialog.title.color, base.colors.onSurface);
    QCOMPARE(dialog.input.contentPadding, QMargins(12, 9, 12, 9));
    QCOMPARE(dialog.input.focused.color, base.colors.primary);
    // QColor keeps alpha as a rounded integer, so one half need not come back exactly.
    QVERIFY(qAbs(dialog.input.enabled.color.alphaF() - 0.5) < 0.01);
    // Deriving twice does not shrink twice.
    QCOMPARE(*dialog.dialogTheme().text.titleLarge.size, 16.0);
  }

  void brightnessFollowsState() {
    auto& state = theme::ThemeState::instance();
    QSignalSpy changed(&state, &theme::ThemeState::changed);
    state.setBrightness(theme::Brightness::dark);
    // Setting the same value again must not signal, so two calls give one change. The count also
    // relies on the state not being dark when the test starts.
    state.setBrightness(theme::Brightness::dark);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(state.current().palette.background, QColor::fromRgba(0xFF181208));
    state.setBrightness(theme::Brightness::light);
    QCOMPARE(state.current().palette.background, QColor::fromRgba(0xFFFDF9EF));
    // One primary colour in both themes; the accent differs.
    QCOMPARE(theme::Theme::dark().colors.primary, theme::Theme::light().colors.primary);
    QVERIFY(theme::Theme::dark().palette.accent != theme::Theme::light().palette.accent);
  }

  void icons() {
    QCOMPARE(theme::iconForCodePoint(0xF712), theme::AppIcon::error);
    QCOMPARE(theme::iconForCodePoint(0xF634), theme::AppIcon::checkCircle);
    // This code point is above U+FFFF, yet the loop below wants a glyph of a single UTF-16 unit
    // for each icon. The code point looked up is therefore not always the character that is drawn.
    QCOMPARE(theme::iconForCodePoint(0xF05AA), theme::AppIcon::cloudOff);
    QVERIFY(!theme::iconForCodePoint(0x41));
    QVERIFY(!theme::iconForCodePoint(0));
    // Every icon has a glyph the shipped font draws (else it shows as a box), and no two share
    // one.
    QFile fontFile(QString::fromLatin1(theme::kIconFontAsset));
    QVERIFY(fontFile.open(QIODevice::ReadOnly));
    const QRawFont font(fontFile.readAll(), 24);
    QVERIFY(font.isValid());
    QSet<QString> glyphs;
    for (theme::AppIcon icon : core::enumValues<theme::AppIcon>()) {
      const QString glyph = theme::iconGlyph(icon);
      // With exactly one unit, glyph.at(0) in the next check is the whole character.
      QVERIFY2(glyph.size() == 1, qPrintable(core::enumText(icon)));
      QVERIFY2(font.supportsCharacter(glyph.at(0)), qPrintable(core::enumText(icon)));
      QVERIFY2(!glyphs.contains(glyph), qPrintable(core::enumText(icon)));
      glyphs.insert(glyph);
    }
  }

  // The icons are drawn from the font compiled in: an installed font of the same family would be
  // picked in its place by the system's matching (in Debian a WOFF2 copy, decompressed each time
  // it is opened).
  void noInstalledFontCarriesTheIconFamily() {
    // A null configuration means the current one. The set belongs to fontconfig and must not be
    // freed here. FcSetSystem leaves out fonts that an application adds for itself.
    FcFontSet* installed = FcConfigGetFonts(nullptr, FcSetSystem);
    QVERIFY(installed);
    for (int i = 0; i < installed->nfont; ++i) {
      FcChar8* family = nullptr;
      // A font can have several family names, for example one per language, so n counts up until
      // fontconfig finds no more.
      for (int n = 0;
           FcPatternGetString(installed->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        FcChar8* file = nullptr;
        // Fetched only to name the offending font file when the check fails.
        FcPatternGetString(installed->fonts[i], FC_FILE, 0, &file);
        QVERIFY2(
            QString::fromUtf8(reinterpret_cast<const char*>(family))
                    .compare(QString::fromLatin1(theme::kIconFontFamily), Qt::CaseInsensitive) != 0,
            reinterpret_cast<const char*>(file));
      }
    }
  }

  void dialogConstraints_data() {
    QTest::addColumn<qreal>("windowWidth");
    QTest::addColumn<int>("size");
    QTest::addColumn<qreal>("maxWidth");
    QTest::addColumn<bool>("compact");
    using S = core::AppDialogSize;
    // Below 600 the dialog gets the window's width less 32, whatever its size: 599 - 32 = 567, and
    // 20 - 32 is raised to 0. From 600 on the size alone sets the width: 360, 480 or 640.
    QTest::newRow("599 is compact") << 599.0 << int(S::standard) << 567.0 << true;
    QTest::newRow("600 standard") << 600.0 << int(S::standard) << 480.0 << false;
    QTest::newRow("600 compact size") << 600.0 << int(S::compact) << 360.0 << false;
    QTest::newRow("1280 wide") << 1280.0 << int(S::wide) << 640.0 << false;
    QTest::newRow("599 wide narrows too") << 599.0 << int(S::wide) << 567.0 << true;
    QTest::newRow("20 never negative") << 20.0 << int(S::standard) << 0.0 << true;
    // Any ordering comparison with NaN is false, so a test for "less than 600" does not hold and
    // the wide size keeps its 640.
    QTest::newRow("not a number is not compact") << qreal(NAN) << int(S::wide) << 640.0 << false;
  }
  void dialogConstraints() {
    QFETCH(qreal, windowWidth);
    QFETCH(int, size);
    const core::DialogConstraints c =
        core::appDialogConstraints(QSizeF(windowWidth, 700), core::AppDialogSize(size));
    QTEST(c.maxWidth, "maxWidth");
    QCOMPARE(c.minWidth, 0.0);
    QCOMPARE(c.minHeight, 0.0);
    QCOMPARE(c.maxHeight, 560.0);
    QTEST(core::isCompactWindowWidth(windowWidth), "compact");
    QCOMPARE(core::enumText(core::AppDialogSize::standard),
             QStringLiteral("AppDialogSize.standard"));
  }
};

YORB_TEST(ThemeTest)
#include "ThemeTest.moc"
