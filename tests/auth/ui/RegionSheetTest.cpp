#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "auth/ui/RegionPicker.h"
#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"

#include <QAbstractButton>
#include <QProperty>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using http::AppRegion;

namespace {

// Whether some pixel of `image` is close to `colour` (antialiased text keeps a core of it).
bool showsColour(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
              qAbs(c.blue() - colour.blue()) <
          40)
        return true;
    }
  return false;
}

} // namespace

class RegionSheetTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The sheet opened by pressing the picker: only the current region carries the highlight (its
  // check mark); the other one is drawn in the text colours, in both themes. A press on it
  // chooses it once the sheet has closed.
  void onlyTheCurrentRegionLooksChosen_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void onlyTheCurrentRegionLooksChosen() {
    QFETCH(bool, dark);
    test::applyScreenLook({dark});
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QProperty<AppRegion> region(AppRegion::cn);
    QList<AppRegion> chosen;
    auto* picker = new auth::RegionPicker(
        QBindable<AppRegion>(&region), [&](AppRegion r) { chosen << r; }, &window);
    column->addWidget(picker, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    window.resize(420, 640);
    window.show();
    core::OverlayHost::install(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(test::clickAsUser(picker));
    QWidget* sheet = nullptr;
    QTRY_VERIFY((sheet = window.findChild<QWidget*>(QStringLiteral("regionSheet"))));
    auto* current = sheet->findChild<QAbstractButton*>(QStringLiteral("regionRow_cn"));
    auto* other = sheet->findChild<QAbstractButton*>(QStringLiteral("regionRow_global"));
    QVERIFY(current && other);
    QTRY_VERIFY(test::pointerReaches(other));
    QVERIFY(!test::grabScreen(&window, "auth", test::screenName("region_sheet", {dark}),
                              window.size(), dark)
                 .isEmpty());

    const QColor highlight = core::themeOf(sheet).colors.primary;
    QVERIFY(showsColour(current->grab().toImage(), highlight));
    QVERIFY(!showsColour(other->grab().toImage(), highlight));

    QVERIFY(test::clickAsUser(other));
    QTRY_COMPARE(chosen, QList<AppRegion>{AppRegion::global});
    test::applyScreenLook({});
  }
};

YORB_TEST(RegionSheetTest)
#include "RegionSheetTest.moc"
