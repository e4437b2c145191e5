#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "core/ui/DialogParts.h"
#include "core/ui/LabelTextColour.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;

namespace {

// The pixel of the grab that is farthest from the background: the colour text is drawn in.
QColor inkOf(QWidget& widget, const QColor& background) {
  // Transparent parts of the grab show the background they would be drawn on.
  QImage image(widget.size(), QImage::Format_RGB32);
  image.fill(background);
  {
    QPainter painter(&image);
    painter.drawPixmap(0, 0, widget.grab());
  }
  QColor ink = background;
  int farthest = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int d = qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                    qAbs(c.blue() - background.blue());
      if (d > farthest) {
        farthest = d;
        ink = c;
      }
    }
  return ink;
}

int distance(const QColor& a, const QColor& b) {
  return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

} // namespace

// The generated style sheet as the stock widgets show it.
class ApplicationThemeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void stockWidgetsUseTheTheme_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void stockWidgetsUseTheTheme() {
    QFETCH(bool, dark);
    test::applyScreenLook({dark, QStringLiteral("en_US")});
    const theme::Theme& t = theme::ThemeState::instance().current();

    QLineEdit field(QStringLiteral("WWWW"));
    field.resize(120, 40);
    field.ensurePolished();
    QVERIFY(distance(inkOf(field, t.palette.inputFill), t.palette.text) < 60);
    field.setEnabled(false);
    QVERIFY(distance(inkOf(field, t.palette.inputFill), t.palette.text) > 100);

    QPushButton destructive(QStringLiteral("WWWW"));
    core::dialogActionButtonStyle(&destructive, false, true);
    destructive.resize(120, 40);
    QVERIFY(distance(inkOf(destructive, t.palette.background), t.colors.error) < 60);
    QPushButton plain(QStringLiteral("WWWW"));
    core::dialogActionButtonStyle(&plain, true);
    QVERIFY(plain.minimumWidth() >= 64 && plain.minimumHeight() >= 48);
    plain.resize(plain.minimumSize());
    QVERIFY(distance(inkOf(plain, t.palette.background), t.colors.primary) < 60);

    // A disabled filled button must not keep the primary fill of an enabled one.
    QPushButton filled(QStringLiteral("W"));
    filled.setProperty("variant", QStringLiteral("filled"));
    filled.resize(160, 48);
    const auto fillOf = [&filled] { return filled.grab().toImage().pixelColor(30, 24); };
    QVERIFY(distance(fillOf(), t.colors.primary) < 30);
    filled.setEnabled(false);
    QVERIFY(distance(fillOf(), t.colors.primary) > 100);
    test::applyScreenLook({});
  }

  // A colour given to a shown label stays through a change of look, which applies the
  // application's style sheet again; a palette set by hand there would be put back.
  void aLabelKeepsTheColourItWasGivenOnceShown() {
    test::applyScreenLook({});
    QLabel label(QStringLiteral("WWWW"));
    label.resize(120, 40);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    const QColor orange(0xE6, 0x7E, 0x22);
    core::setLabelTextColour(&label, orange);
    test::applyScreenLook({true, QStringLiteral("en_US")});
    QCOMPARE(label.palette().color(QPalette::WindowText), orange);
    const QColor background = theme::ThemeState::instance().current().palette.background;
    QVERIFY(distance(inkOf(label, background), orange) < 60);
    // A new colour replaces it; the same one again leaves the label's sheet as it is.
    core::setLabelTextColour(&label, Qt::blue);
    const QString sheet = label.styleSheet();
    core::setLabelTextColour(&label, Qt::blue);
    QCOMPARE(label.styleSheet(), sheet);
    test::applyScreenLook({});
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
  }
};

YORB_TEST(ApplicationThemeTest)
#include "ApplicationThemeTest.moc"
