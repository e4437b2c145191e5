/*
 * Pins the text that enumerations are logged and stored as, and the way names are parsed back.
 * textForms() turns a whole enumeration into one string, which the table test compares with a
 * literal, so renaming, adding, removing or reordering a member shows up as a failure. Two local
 * examples cover the two ways of declaring an enumeration, by the project's macro and by Q_ENUM.
 * The remaining tests check enumText(), enumName() and enumFromName() against each other,
 * including values and names that match no member.
 */
#include "TestRegistry.h"

#include "core/appearance/ChatFontSizeService.h"
#include "core/dialogs/AppDialogSize.h"
#include "core/enums/AppEnumerations.h"
#include "core/enums/EnumText.h"
#include "core/http/AppRegion.h"
#include "core/http/TokenRefreshStatus.h"
#include "core/routes/HomeTab.h"
#include "core/textdoc/TextDocumentCodec.h"
#include "core/textdoc/TextDocumentController.h"
#include "core/textdoc/TextDocumentDescriptor.h"
#include "im/connection/ImConnectionStage.h"

#include <QtTest/QtTest>

namespace yorb::core::testenums {

// The given name, not the C++ one, stands before the dot, so preview reads
// "_DocumentMode.preview".
YORB_ENUM_NAMED(DocumentMode, "_DocumentMode", preview, source, edit)

// The Qt meta-enum path, with a text name that differs from the C++ name.
class Gadget {
  Q_GADGET
public:
  enum class PendingLinkType { friend_ = 0, group = 1 };
  Q_ENUM(PendingLinkType)
  enum class Region { cn, global };
  // Has no separate text name, so its C++ name is used, as in "Region.global".
  Q_ENUM(Region)
};
// Without this line the prefix would follow the C++ name, as it does for Region. It affects the
// text form only; member names are unchanged.
YORB_ENUM_TEXT_NAME(Gadget::PendingLinkType, "_PendingLinkType")

} // namespace yorb::core::testenums

using namespace yorb::core;
using namespace yorb::core::testenums;

namespace {

// Every text form of an enumeration, in member order.
template <class E> QString textForms() {
  // For an enumeration with members cn and global this gives "AppRegion.cn AppRegion.global". One
  // joined string lets a single comparison cover prefix, names, order and number of members.
  QStringList forms;
  for (E value : enumValues<E>())
    forms << enumText(value);
  return forms.join(u' ');
}

} // namespace

class EnumTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The enumerations of start-up, navigation and sign-in log and store exactly these forms, in
  // this order (some behaviour relies on a member's position).
  void applicationEnumerations_data() {
    // The text is built here and not in the test function because the enumeration is a template
    // argument, which a data column cannot carry.
    QTest::addColumn<QString>("forms");
    QTest::addColumn<QString>("expected");
    QTest::newRow("HomeTab") << textForms<HomeTab>()
                             << "HomeTab.conversations HomeTab.agents HomeTab.eggsPond "
                                "HomeTab.contacts HomeTab.settings HomeTab.system";
    QTest::newRow("ChatFontSizeLevel")
        << textForms<ChatFontSizeLevel>()
        << "ChatFontSizeLevel.small ChatFontSizeLevel.medium ChatFontSizeLevel.large";
    QTest::newRow("TokenRefreshStatus")
        << textForms<yorb::http::TokenRefreshStatus>()
        << "TokenRefreshStatus.ready TokenRefreshStatus.invalidSession "
           "TokenRefreshStatus.temporaryFailure";
    QTest::newRow("AccountSwitchOutcome")
        << textForms<AccountSwitchOutcome>()
        << "AccountSwitchOutcome.success AccountSwitchOutcome.needLogin "
           "AccountSwitchOutcome.failed";
    QTest::newRow("DeepLinkScanStatus")
        << textForms<DeepLinkScanStatus>()
        << "DeepLinkScanStatus.handled DeepLinkScanStatus.queued DeepLinkScanStatus.unsupported "
           "DeepLinkScanStatus.invalidCode DeepLinkScanStatus.resolveFailed";
    // Means the application's own enumeration; the nested one of the same name needs its Gadget
    // qualifier.
    QTest::newRow("_PendingLinkType")
        << textForms<PendingLinkType>() << "_PendingLinkType.friend _PendingLinkType.group";
    QTest::newRow("ImConnectionStage")
        << textForms<yorb::im::ImConnectionStage>()
        << "ImConnectionStage.disconnected ImConnectionStage.connecting "
           "ImConnectionStage.authenticating ImConnectionStage.connected "
           "ImConnectionStage.reconnecting ImConnectionStage.kicked";
    QTest::newRow("PhoneFlowMode")
        << textForms<PhoneFlowMode>() << "PhoneFlowMode.login PhoneFlowMode.bind";
    QTest::newRow("LoginEntryMode")
        << textForms<LoginEntryMode>() << "LoginEntryMode.normal LoginEntryMode.qrScan";
    QTest::newRow("TextDocumentEncoding")
        << textForms<TextDocumentEncoding>()
        << "TextDocumentEncoding.utf8 TextDocumentEncoding.utf8Bom "
           "TextDocumentEncoding.utf16LittleEndian TextDocumentEncoding.utf16BigEndian";
    QTest::newRow("TextDocumentSource")
        << textForms<TextDocumentSource>()
        << "TextDocumentSource.androidContentUri TextDocumentSource.iosSecurityScopedUrl "
           "TextDocumentSource.localFile TextDocumentSource.remoteAttachment "
           "TextDocumentSource.remoteFileBrowser TextDocumentSource.importedCopy";
    // The type is TextDocumentMode but its text name is _DocumentMode, the same prefix that the
    // local DocumentMode uses.
    QTest::newRow("_DocumentMode") << textForms<TextDocumentMode>()
                                   << "_DocumentMode.preview _DocumentMode.source "
                                      "_DocumentMode.edit";
    QTest::newRow("AppRegion") << textForms<yorb::http::AppRegion>()
                               << "AppRegion.cn AppRegion.global";
    QTest::newRow("AppDialogSize")
        << textForms<AppDialogSize>()
        << "AppDialogSize.compact AppDialogSize.standard AppDialogSize.wide";
  }
  void applicationEnumerations() {
    QFETCH(QString, forms);
    QFETCH(QString, expected);
    QCOMPARE(forms, expected);
  }

  // A member spelt like a C++ keyword keeps its own name for storage and parsing.
  void keywordMembers() {
    // The trailing underscore exists only to make the C++ identifier legal. The stored name is
    // "friend", and the C++ spelling is refused when parsing.
    QCOMPARE(enumName(PendingLinkType::friend_), QStringLiteral("friend"));
    QCOMPARE(enumFromName<PendingLinkType>(u"friend"), std::optional(PendingLinkType::friend_));
    QCOMPARE(enumFromName<PendingLinkType>(u"friend_"), std::nullopt);
  }

  void textFormsAndNames() {
    QCOMPARE(enumText(HomeTab::eggsPond), QStringLiteral("HomeTab.eggsPond"));
    QCOMPARE(enumName(HomeTab::eggsPond), QStringLiteral("eggsPond"));
    // Fixes the position as well as the name: conversations is 0, agents 1, eggsPond 2.
    QCOMPARE(int(HomeTab::eggsPond), 2);
    QCOMPARE(enumText(DocumentMode::preview), QStringLiteral("_DocumentMode.preview"));
    QCOMPARE(enumText(Gadget::Region::global), QStringLiteral("Region.global"));
    QCOMPARE(enumText(Gadget::PendingLinkType::group), QStringLiteral("_PendingLinkType.group"));
    QCOMPARE(enumValues<HomeTab>().size(), 6);
    // With six members the last one has the value 5, which makes the 9 used below a value outside
    // the enumeration.
    QCOMPARE(enumValues<HomeTab>().last(), HomeTab::system);
    QCOMPARE(enumValues<Gadget::Region>(), (QList{Gadget::Region::cn, Gadget::Region::global}));
    // A value that names no member still logs readably and has no name to store.
    QCOMPARE(enumText(HomeTab(9)), QStringLiteral("HomeTab.9"));
    QVERIFY(enumName(HomeTab(9)).isEmpty());
    // The same rule on the meta-enum path: Region has the values 0 and 1, so 5 has no name.
    QVERIFY(enumName(Gadget::Region(5)).isEmpty());
  }

  void parsedBackByExactName_data() {
    QTest::addColumn<QString>("name");
    // The expected number is the member's value, and a negative one means that parsing must give
    // nullopt.
    QTest::addColumn<int>("expected"); // -1: none
    QTest::newRow("member") << "eggsPond" << 2;
    QTest::newRow("first") << "conversations" << 0;
    QTest::newRow("snake case") << "eggs_pond" << -1;
    QTest::newRow("other case") << "EggsPond" << -1;
    // Parsing takes the bare name that enumName() returns, not the prefixed text from enumText().
    QTest::newRow("text form") << "HomeTab.eggsPond" << -1;
    // Names are compared as they stand, without trimming, so a stored value must be written
    // without padding.
    QTest::newRow("padded") << " eggsPond" << -1;
    QTest::newRow("empty") << "" << -1;
  }
  void parsedBackByExactName() {
    QFETCH(QString, name);
    QFETCH(int, expected);
    const std::optional<HomeTab> tab = enumFromName<HomeTab>(name);
    // Presence is compared first, so a row expecting -1 fails if any member is returned; the value
    // is then read only if there is one.
    QCOMPARE(tab.has_value(), expected >= 0);
    if (tab) QCOMPARE(int(*tab), expected);
  }

  void roundTripsEveryMember() {
    // Goes through every member of both local kinds of enumeration, so what enumName() writes is
    // shown to be readable by enumFromName().
    for (DocumentMode mode : enumValues<DocumentMode>())
      QCOMPARE(enumFromName<DocumentMode>(enumName(mode)), std::optional(mode));
    for (Gadget::Region region : enumValues<Gadget::Region>())
      QCOMPARE(enumFromName<Gadget::Region>(enumName(region)), std::optional(region));
    QCOMPARE(enumFromName<Gadget::Region>(u"global"), std::optional(Gadget::Region::global));
    // Case matters on the meta-enum path too, as it does for HomeTab above.
    QCOMPARE(enumFromName<Gadget::Region>(u"Global"), std::nullopt);
  }
};

YORB_TEST(EnumTextTest)
#include "EnumTextTest.moc"
