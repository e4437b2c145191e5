/*
 * Checks that a FeatureGate opens and closes with its flag in the FeatureFlagService, and stays
 * closed when the registry holds no such service.
 */
#include "TestRegistry.h"

#include "core/flags/FeatureFlagService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/FeatureGate.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb::core;

class FeatureGateTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The child shows while the flag is on and follows every change of the list.
  void followsTheFlag() {
    ServiceRegistry registry;
    auto* flags = registry.put(new FeatureFlagService);
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* gate = new FeatureGate("auth_register", new QLabel("Register"), &page, &registry);
    layout->addWidget(gate);
    // A child of a hidden parent is never visible, so the page must be shown for isVisible() to
    // tell anything about the gate.
    page.show();
    QVERIFY(!gate->isOpen());
    QVERIFY(!gate->isVisible());
    // The list is replaced whole, and the gate must have reacted by the time setValue returns.
    flags->bindableFeatures().setValue({"region_select", "auth_register"});
    QVERIFY(gate->isOpen());
    QVERIFY(gate->isVisible());
    flags->bindableFeatures().setValue({"region_select"});
    QVERIFY(!gate->isVisible());
  }

  void nothingWithoutTheService() {
    ServiceRegistry registry;
    QWidget page;
    auto* gate = new FeatureGate("auth_register", new QLabel("Register"), &page, &registry);
    page.show();
    QVERIFY(!gate->isOpen());
    QVERIFY(!gate->isVisible());
  }
};

YORB_TEST(FeatureGateTest)
#include "FeatureGateTest.moc"
