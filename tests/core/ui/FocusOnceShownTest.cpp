#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/ui/FocusOnceShown.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;

namespace {

// A window with a field outside the scope, and inside it a layer (a container that takes the
// focus, as a dialog's keyboard layer does) around the field, and a button.
struct Window {
  QWidget top;
  QLineEdit* outside = new QLineEdit;
  QWidget* scope = new QWidget;
  QWidget* layer = new QWidget;
  QPointer<QLineEdit> field = new QLineEdit;
  QPushButton* button = new QPushButton(QStringLiteral("Create"));

  Window() {
    auto* column = new QVBoxLayout(&top);
    column->addWidget(outside);
    column->addWidget(scope);
    auto* inside = new QVBoxLayout(scope);
    inside->addWidget(layer);
    inside->addWidget(button);
    layer->setFocusPolicy(Qt::StrongFocus);
    (new QVBoxLayout(layer))->addWidget(field);
    top.resize(300, 200);
  }
};

} // namespace

class FocusOnceShownTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void givesTheFocusUnlessTheUserIsElsewhere_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("focused"); // the widget with the focus after the turn
    QTest::addColumn<bool>("thenRuns");
    QTest::newRow("nothing focused") << QStringLiteral("") << QStringLiteral("field") << true;
    QTest::newRow("a widget outside the scope focused")
        << QStringLiteral("outside") << QStringLiteral("field") << true;
    QTest::newRow("the layer around the field focused")
        << QStringLiteral("layer") << QStringLiteral("field") << true;
    QTest::newRow("a button of the scope held")
        << QStringLiteral("press") << QStringLiteral("button") << false;
    QTest::newRow("the field deleted before the turn")
        << QStringLiteral("delete") << QStringLiteral("outside") << false;
    QTest::newRow("the field takes no focus")
        << QStringLiteral("nofocus") << QStringLiteral("outside") << false;
    QTest::newRow("the scope hidden, as a closed dialog")
        << QStringLiteral("hide") << QStringLiteral("outside") << false;
  }

  void givesTheFocusUnlessTheUserIsElsewhere() {
    QFETCH(QString, before);
    QFETCH(QString, focused);
    QFETCH(bool, thenRuns);
    Window w;
    w.top.show();
    // Only an active window hands the focus to a pressed button.
    QVERIFY(QTest::qWaitForWindowActive(&w.top));
    w.outside->setFocus();
    QCOMPARE(QApplication::focusWidget(), w.outside);
    if (before.isEmpty()) w.outside->clearFocus();
    if (before == "layer") w.layer->setFocus();
    if (before == "nofocus") w.field->setFocusPolicy(Qt::NoFocus);
    QSignalSpy clicked(w.button, &QPushButton::clicked);

    bool ran = false;
    core::focusOnceShown(w.field, w.scope, [&ran] { ran = true; });
    if (before == "delete") delete w.field.data();
    if (before == "hide") w.scope->hide();
    // The press lets the loop turn with the button held down; the release follows.
    if (before == "press") QVERIFY(test::clickAsUser(w.button));
    bool turned = false;
    QTimer::singleShot(0, &w.top, [&turned] { turned = true; });
    QTRY_VERIFY(turned);

    const QHash<QString, QWidget*> named{
        {"field", w.field}, {"outside", w.outside}, {"button", w.button}};
    QCOMPARE(QApplication::focusWidget(), named.value(focused));
    QCOMPARE(ran, thenRuns);
    QCOMPARE(clicked.size(), before == "press" ? 1 : 0);
  }
};

YORB_TEST(FocusOnceShownTest)
#include "FocusOnceShownTest.moc"
