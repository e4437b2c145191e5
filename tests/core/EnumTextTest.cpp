#include "TestRegistry.h"

#include "core/enums/EnumText.h"

#include <QtTest/QtTest>

namespace yorb::core::testenums {

YORB_ENUM(HomeTab, conversations, agents, eggsPond, contacts, settings, system)
YORB_ENUM_NAMED(DocumentMode, "_DocumentMode", preview, source, edit)

// The Qt meta-enum path, with a text name that differs from the C++ name.
class Gadget {
  Q_GADGET
public:
  enum class PendingLinkType { friend_ = 0, group = 1 };
  Q_ENUM(PendingLinkType)
  enum class Region { cn, global };
  Q_ENUM(Region)
};
YORB_ENUM_TEXT_NAME(Gadget::PendingLinkType, "_PendingLinkType")

} // namespace yorb::core::testenums

using namespace yorb::core;
using namespace yorb::core::testenums;

class EnumTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void textFormsAndNames() {
    QCOMPARE(enumText(HomeTab::eggsPond), QStringLiteral("HomeTab.eggsPond"));
    QCOMPARE(enumName(HomeTab::eggsPond), QStringLiteral("eggsPond"));
    QCOMPARE(int(HomeTab::eggsPond), 2);
    QCOMPARE(enumText(DocumentMode::preview), QStringLiteral("_DocumentMode.preview"));
    QCOMPARE(enumText(Gadget::Region::global), QStringLiteral("Region.global"));
    QCOMPARE(enumText(Gadget::PendingLinkType::group), QStringLiteral("_PendingLinkType.group"));
    QCOMPARE(enumValues<HomeTab>().size(), 6);
    QCOMPARE(enumValues<HomeTab>().last(), HomeTab::system);
    QCOMPARE(enumValues<Gadget::Region>(), (QList{Gadget::Region::cn, Gadget::Region::global}));
    // A value that names no member still logs readably and has no name to store.
    QCOMPARE(enumText(HomeTab(9)), QStringLiteral("HomeTab.9"));
    QVERIFY(enumName(HomeTab(9)).isEmpty());
    QVERIFY(enumName(Gadget::Region(5)).isEmpty());
  }

  void parsedBackByExactName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected"); // -1: none
    QTest::newRow("member") << "eggsPond" << 2;
    QTest::newRow("first") << "conversations" << 0;
    QTest::newRow("snake case") << "eggs_pond" << -1;
    QTest::newRow("other case") << "EggsPond" << -1;
    QTest::newRow("text form") << "HomeTab.eggsPond" << -1;
    QTest::newRow("padded") << " eggsPond" << -1;
    QTest::newRow("empty") << "" << -1;
  }
  void parsedBackByExactName() {
    QFETCH(QString, name);
    QFETCH(int, expected);
    const std::optional<HomeTab> tab = enumFromName<HomeTab>(name);
    QCOMPARE(tab.has_value(), expected >= 0);
    if (tab) QCOMPARE(int(*tab), expected);
  }

  void roundTripsEveryMember() {
    for (DocumentMode mode : enumValues<DocumentMode>())
      QCOMPARE(enumFromName<DocumentMode>(enumName(mode)), std::optional(mode));
    for (Gadget::Region region : enumValues<Gadget::Region>())
      QCOMPARE(enumFromName<Gadget::Region>(enumName(region)), std::optional(region));
    QCOMPARE(enumFromName<Gadget::Region>(u"global"), std::optional(Gadget::Region::global));
    QCOMPARE(enumFromName<Gadget::Region>(u"Global"), std::nullopt);
  }
};

YORB_TEST(EnumTextTest)
#include "EnumTextTest.moc"
