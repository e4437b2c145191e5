// The relay pages' pure rules: price display, the model map's groups and edits, and the top-up
// amount rule with its two refusals.
#include "ShippedTranslations.h"
#include "TestRegistry.h"

#include "connector/relay/RelayGatewayFormat.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;

// The rules under test are plain functions of their arguments, so no service or connector is set
// up and the installed translations are the only shared state. Tables cover the price, group and
// amount rules; the map edits, price lines and pay URLs are checked directly.
class RelayGatewayFormatTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { test::installShippedTranslations(QStringLiteral("en_US")); }

  void formatsPrices_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Prices are rounded to six decimals and lose trailing zeros: 1.2345678 becomes 1.234568 and
    // 2.5000 becomes 2.5. A tiny negative rounds to "0", not "-0". Text that is no finite number,
    // such as "abc" or "inf", comes back as it was, while blanks around a number are dropped.
    const QList<QPair<const char*, const char*>> cases{{"3", "3"},
                                                       {"0.15", "0.15"},
                                                       {"2.5000", "2.5"},
                                                       {"0.0000004", "0"},
                                                       {"1.2345678", "1.234568"},
                                                       {"10", "10"},
                                                       {"abc", "abc"},
                                                       {"", ""},
                                                       {"-0.0000001", "0"},
                                                       {"1e3", "1000"},
                                                       {"inf", "inf"},
                                                       {" 4.20 ", "4.2"}};
    for (const auto& [text, shown] : cases)
      QTest::newRow(text) << QString::fromLatin1(text) << QString::fromLatin1(shown);
  }
  void formatsPrices() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(formatRelayPrice(text), shown);
  }

  void groupsClientNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("group");
    // Kept as int so that the column and the comparison need no printing support for the enum.
    const int claude = int(RelayModelGroup::claude);
    const int codex = int(RelayModelGroup::codex);
    const int other = int(RelayModelGroup::other);
    QTest::newRow("claude") << "claude" << claude;
    QTest::newRow("Claude-3") << "Claude-3" << claude;
    // The name is matched from its first character and not trimmed, though case is ignored, as
    // Claude-3 and O1-preview show.
    QTest::newRow("leading blank") << " claude" << other;
    QTest::newRow("o3-mini") << "o3-mini" << codex;
    QTest::newRow("o1") << "O1-preview" << codex;
    // The o1 and o3 names count as codex, but not just any "o" with a digit.
    QTest::newRow("o4-mini") << "o4-mini" << other;
    QTest::newRow("GPT-4o") << "GPT-4o" << codex;
    QTest::newRow("kimi") << "kimi-k2" << other;
  }
  void groupsClientNames() {
    QFETCH(QString, name);
    QFETCH(int, group);
    QCOMPARE(int(relayModelGroup(name)), group);
  }

  void groupsKeepMapOrderInFixedGroupOrder() {
    // The map is a list of pairs whose order is part of its value, so these comparisons also fail
    // when entries merely change places.
    const GatewayModelMap map{
        {"zed", "a"}, {"gpt-5", "b"}, {"claude-x", "c"}, {"o3", "d"}, {"CLAUDE-y", "e"}};
    const QList<RelayMapGroup> groups = groupModelMap(map);
    QCOMPARE(groups.size(), 3);
    QCOMPARE(int(groups[0].group), int(RelayModelGroup::claude));
    QCOMPARE(groups[0].entries, (GatewayModelMap{{"claude-x", "c"}, {"CLAUDE-y", "e"}}));
    QCOMPARE(groups[1].entries, (GatewayModelMap{{"gpt-5", "b"}, {"o3", "d"}}));
    QCOMPARE(groups[2].entries, (GatewayModelMap{{"zed", "a"}}));
    QCOMPARE(relayModelGroupLabel(RelayModelGroup::other), i18n::tr(u"gateway_relay_group_other"));
    QVERIFY(groupModelMap({}).isEmpty());

    // An existing client name keeps its place; a new one goes last; a delete drops only it.
    QCOMPARE(withMapping(map, "gpt-5", "z"),
             (GatewayModelMap{
                 {"zed", "a"}, {"gpt-5", "z"}, {"claude-x", "c"}, {"o3", "d"}, {"CLAUDE-y", "e"}}));
    QCOMPARE(withMapping({{"a", "1"}}, "b", "2"), (GatewayModelMap{{"a", "1"}, {"b", "2"}}));
    QCOMPARE(withoutMapping(map, "o3").size(), 4);
    // Removing a name that is not there is no error and returns the map unchanged.
    QCOMPARE(withoutMapping(map, "nothing"), map);
  }

  void pricesLines() {
    // The model is listed twice on purpose. The first entry wins, so the line shows 1.25 and 10
    // and not 9 and 9.
    const QList<GatewayModel> models{{"openai", "gpt-5", "1.2500", "10"},
                                     {"openai", "gpt-5", "9", "9"}};
    QCOMPARE(relayPriceLine(models, "gpt-5"),
             i18n::tr(u"gateway_relay_price", {{"input", "1.25"}, {"output", "10"}}));
    // Model names are compared exactly, unlike the groups, where case does not matter.
    QCOMPARE(relayPriceLine(models, "GPT-5"), i18n::tr(u"gateway_relay_model_unavailable"));
    QCOMPARE(relayPriceLine(models, ""), i18n::tr(u"gateway_relay_model_unavailable"));
  }

  void amountRule_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("error");
    const QString invalid = i18n::tr(u"gateway_relay_invalid_amount");
    const QString tooLargeUsd =
        i18n::tr(u"gateway_relay_amount_too_large", {{"max", "100000"}, {"currency", "USD"}});
    const QString tooLargeCny =
        i18n::tr(u"gateway_relay_amount_too_large", {{"max", "100000"}, {"currency", "CNY"}});
    // The limit itself is allowed, also as 100000.00, and leading zeros are accepted.
    for (const char* ok : {"0.5", "10", "10.50", "100000", "007", "100000.00"})
      QTest::newRow(ok) << QString::fromLatin1(ok) << 1 << QString();
    // Zero is refused in each spelling, and so are a missing digit on either side of the point, a
    // third decimal, signs, exponents and a decimal comma. The last entry is not ASCII, hence
    // fromUtf8: only plain digits count.
    for (const char* bad :
         {"0", "0.00", ".5", "5.", "10.555", "1e3", "-5", "", "+5", "5,5", "\xd9\xa3"})
      QTest::newRow(bad[0] ? bad : "empty") << QString::fromUtf8(bad) << 1 << invalid;
    // One cent over the limit. The currency in the text comes from the channel: index 1 is USD,
    // index 0 CNY.
    QTest::newRow("100000.01 USD") << "100000.01" << 1 << tooLargeUsd;
    QTest::newRow("100000.01 CNY") << "100000.01" << 0 << tooLargeCny;
    // 400 digits are more than a double can hold, yet the answer is still "too large" and not
    // "invalid".
    QTest::newRow("hundreds of digits") << QString(400, u'9') << 1 << tooLargeUsd;
  }
  void amountRule() {
    QFETCH(QString, amount);
    QFETCH(int, channel);
    QFETCH(QString, error);
    const std::optional<QString> got = topupAmountError(amount, paymentChannels()[size_t(channel)]);
    // No error and an empty text are treated alike here, so an empty expectation means the amount
    // is accepted.
    QCOMPARE(got.value_or(QString()), error);
  }

  void channelsAndPayUrls() {
    // The order of the channels is part of the contract, since callers select them by index.
    QCOMPARE(QString::fromLatin1(paymentChannels()[0].id), QStringLiteral("alipay"));
    QCOMPARE(QString::fromLatin1(paymentChannels()[0].currency), QStringLiteral("CNY"));
    QCOMPARE(QString::fromLatin1(paymentChannels()[1].currency), QStringLiteral("USD"));
    QVERIFY(isOpenablePayUrl("http://127.0.0.1:1/gateway/pay/1"));
    // The scheme is compared without regard to case.
    QVERIFY(isOpenablePayUrl("HTTPS://pay.example/x"));
    QVERIFY(!isOpenablePayUrl("alipays://platformapi/startapp"));
    QVERIFY(!isOpenablePayUrl("javascript:alert(1)"));
    QVERIFY(!isOpenablePayUrl(""));
    // An http scheme alone is not enough; the rest has to parse as a URL too.
    QVERIFY(!isOpenablePayUrl("http://exa mple.com/%zz"));
  }
};

YORB_TEST(RelayGatewayFormatTest)

#include "RelayGatewayFormatTest.moc"
