/*
 * Checks the toolbar helpers by building small items and snapshots in memory, passing them to free
 * functions and comparing what comes back. The builders in the anonymous namespace fill in few
 * fields, so a test sets just the ones its rule depends on. Qt Test runs initTestCase first, and
 * the English texts compared further down rely on the translations it installs. Slots ending in
 * _data supply rows to the slot of the same name. Many inputs carry stray blanks or mixed case on
 * purpose, because the helpers are expected to trim and to ignore case.
 */
#include "ShippedTranslations.h"
#include "TestRegistry.h"

#include "chat/AgentToolbarItems.h"
#include "chat/ToolbarProgressItems.h"
#include "core/theme/AppIcons.h"
#include "core/theme/Theme.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;
using agentrun::AgentToolbarItem;
using agentrun::AgentToolbarOption;
using agentrun::AgentToolbarSnapshot;

namespace {

// An item built without a group leaves groupId empty, which makes groupToolbarItems fall back to
// the item id.
AgentToolbarItem item(const QString& id, const QString& group = {}) {
  AgentToolbarItem i;
  i.itemId = id;
  i.groupId = group;
  i.kind = QStringLiteral("button");
  return i;
}

// Flattens a group to its ids in list order, so one QCOMPARE checks both membership and order.
QStringList ids(const QList<AgentToolbarItem>& items) {
  QStringList out;
  for (const AgentToolbarItem& i : items)
    out << i.itemId;
  return out;
}

// Option ids and labels count from zero: select(3) holds o0, o1 and o2, labelled "Option 0" to
// "Option 2". They start enabled, and with 0 the option list stays empty.
AgentToolbarItem select(int options, const QString& value = {}) {
  AgentToolbarItem i = item(QStringLiteral("model"));
  i.kind = QStringLiteral("select");
  i.value = value;
  for (int n = 0; n < options; ++n)
    i.options.append({QStringLiteral("o%1").arg(n), QStringLiteral("Option %1").arg(n), false});
  return i;
}

} // namespace

class AgentToolbarItemsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Texts such as "Ban visitor" and "Compact thread" are compared literally, so the locale is
  // fixed here instead of being taken from the machine.
  void initTestCase() { test::installShippedTranslations(QStringLiteral("en_US")); }

  // The rows at 419 and 420 sit on both sides of the narrow/wide switch, so moving that limit by
  // one breaks a row. Item width also grows within the wide range, from 188 at 420 to 240 at 900.
  // In the codex rows the badge width is 0.
  void metrics_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("codex");
    QTest::addColumn<qreal>("rowHeight");
    QTest::addColumn<qreal>("itemMaxWidth");
    QTest::addColumn<qreal>("iconSize");
    QTest::addColumn<qreal>("chevronSize");
    QTest::addColumn<qreal>("menuItemHeight");
    QTest::addColumn<qreal>("badgeMaxWidth");
    QTest::newRow("419 is narrow")
        << 419.0 << false << 34.0 << 164.0 << 15.0 << 16.0 << 36.0 << 84.0;
    QTest::newRow("420 is wide") << 420.0 << false << 36.0 << 188.0 << 16.0 << 18.0 << 38.0 << 96.0;
    QTest::newRow("900 wide allows 240")
        << 900.0 << false << 36.0 << 240.0 << 16.0 << 18.0 << 38.0 << 96.0;
    QTest::newRow("codex wide") << 1280.0 << true << 34.0 << 124.0 << 15.0 << 18.0 << 38.0 << 0.0;
    QTest::newRow("codex narrow") << 400.0 << true << 32.0 << 108.0 << 14.0 << 16.0 << 36.0 << 0.0;
  }
  void metrics() {
    QFETCH(qreal, width);
    QFETCH(bool, codex);
    // The font scale stays at 1.0 so that width and the codex flag are the only things that vary
    // between rows.
    const ToolbarLayoutMetrics m = toolbarLayoutMetrics(width, codex, 1.0);
    QTEST(m.rowHeight, "rowHeight");
    QTEST(m.itemMaxWidth, "itemMaxWidth");
    QTEST(m.iconSize, "iconSize");
    QTEST(m.chevronSize, "chevronSize");
    QTEST(m.menuItemHeight, "menuItemHeight");
    QTEST(m.badgeMaxWidth, "badgeMaxWidth");
    // The spinner is tied to the icon and has no column of its own: an icon of 15 expects a
    // spinner of 13.
    QCOMPARE(m.spinnerSize, m.iconSize - 2);
  }

  // The sizes are not a plain product of base and scale. The label is 12.5 at 1.0, and 12.5 * 1.12
  // would be 14, yet 13.5 is expected; at 0.9 the product is 11.25 and 11.5 is expected.
  void fontSizesFollowTheScale_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("label");
    QTest::addColumn<qreal>("badge");
    QTest::addColumn<qreal>("menu");
    QTest::newRow("1.12") << 1.12 << 13.5 << 11.5 << 13.0;
    QTest::newRow("1.0") << 1.0 << 12.5 << 10.5 << 12.5;
    QTest::newRow("0.9") << 0.9 << 11.5 << 10.0 << 11.5;
  }
  void fontSizesFollowTheScale() {
    QFETCH(qreal, scale);
    const ToolbarLayoutMetrics m = toolbarLayoutMetrics(1280, false, scale);
    QTEST(m.labelFontSize, "label");
    QTEST(m.badgeFontSize, "badge");
    QTEST(m.menuFontSize, "menu");
  }

  // Groups come out in the order their key is first met, and items keep their order inside a
  // group. A, B, A therefore gives {1, 3} and then {2}, although item 3 comes after item 2 in the
  // input.
  void grouping() {
    const auto groups = groupToolbarItems({item(QStringLiteral("1"), QStringLiteral("A")),
                                           item(QStringLiteral("2"), QStringLiteral("B")),
                                           item(QStringLiteral("3"), QStringLiteral("A"))});
    QCOMPARE(groups.size(), 2);
    QCOMPARE(ids(groups[0]), QStringList({"1", "3"}));
    QCOMPARE(ids(groups[1]), QStringList({"2"}));
    // Without a group id the item id is the key.
    QCOMPARE(groupToolbarItems(
                 {item(QStringLiteral("x")), item(QStringLiteral("x")), item(QStringLiteral("y"))})
                 .size(),
             2);
  }

  // 99 is the last count written out in full; from 100 on the label is capped. An empty queue
  // still shows "0" and not a blank label.
  void prepare_data() {
    QTest::addColumn<int>("queued");
    QTest::addColumn<QString>("label");
    QTest::newRow("empty queue") << 0 << "0";
    QTest::newRow("99") << 99 << "99";
    QTest::newRow("100") << 100 << "99+";
  }
  void prepare() {
    QFETCH(int, queued);
    AgentToolbarItem queue = item(QStringLiteral("show_queue"));
    queue.localAction = QStringLiteral("show_queue");
    // This stale badge must be gone after preparation, since the count moves into the label and
    // would otherwise show up next to a second number.
    queue.badgeText = QStringLiteral("7");
    const AgentToolbarItem prepared = prepareToolbarItem(queue, QStringLiteral("s1"), {}, queued);
    QTEST(prepared.label, "label");
    QVERIFY(prepared.badgeText.isEmpty());
    QVERIFY(!prepared.loading);
  }

  // The pending id is trimmed before it is compared with the item id, and a match sets both
  // disabled and loading. A blank session id turns the match off: the last check passes the right
  // pending id and still expects no loading.
  void pendingItemIsBusy() {
    const AgentToolbarItem stop = item(QStringLiteral("stop"));
    const AgentToolbarItem busy = prepareToolbarItem(stop, QStringLiteral("s1"), " stop ", 0);
    QVERIFY(busy.disabled && busy.loading);
    QVERIFY(!prepareToolbarItem(stop, QStringLiteral("s1"), QStringLiteral("other"), 0).loading);
    QVERIFY(!prepareToolbarItem(stop, QStringLiteral(" "), QStringLiteral("stop"), 0).loading);
  }

  void auditItemJoinsTheSnapshot() {
    AgentToolbarSnapshot snapshot;
    snapshot.sessionId = QStringLiteral("s1");
    snapshot.toolbarId = QStringLiteral("t");
    snapshot.visible = true;
    snapshot.items = {item(QStringLiteral("a"), QStringLiteral("platform_common")),
                      item(QStringLiteral("b"), QStringLiteral("other"))};
    // The session id is compared after trimming. QVERIFY leaves the test when the optional is
    // empty, so the dereferences below are not reached in that case.
    const auto shown = toolbarWithAuditToggle(snapshot, QStringLiteral(" s1 "), true, true);
    QVERIFY(shown);
    const auto groups = groupToolbarItems(shown->items);
    // The toggle is appended last in the item list but lands in the first group, because it shares
    // the group of item "a". Changing its group id would move it on screen.
    QCOMPARE(ids(groups[0]), QStringList({"a", "conversation_audit_toggle"}));
    const AgentToolbarItem audit = shown->items.last();
    QCOMPARE(audit.localAction, QStringLiteral("conversation_audit_toggle"));
    QCOMPARE(audit.variant, QStringLiteral("primary"));
    QVERIFY(audit.selected);
    QCOMPARE(auditToggleItem(false).variant, QStringLiteral("neutral"));

    // Each check from here on changes one condition and restores it before the next. Another
    // session or a hidden snapshot gives no toolbar, even with the toggle requested.
    QVERIFY(!toolbarWithAuditToggle(snapshot, QStringLiteral("s2"), true, false));
    snapshot.visible = false;
    QVERIFY(!toolbarWithAuditToggle(snapshot, QStringLiteral("s1"), true, false));
    snapshot.visible = true;
    snapshot.items.clear();
    // With no items left, the toggle decides: without it there is nothing to show, with it the
    // toolbar holds that single item. A missing snapshot gives nothing in either case, so the
    // toggle cannot create a toolbar by itself.
    QVERIFY(!toolbarWithAuditToggle(snapshot, QStringLiteral("s1"), false, false));
    QCOMPARE(toolbarWithAuditToggle(snapshot, QStringLiteral("s1"), true, false)->items.size(), 1);
    QVERIFY(!toolbarWithAuditToggle(std::nullopt, QStringLiteral("s1"), true, false));
  }

  // The layout depends on the toolbar id, trimmed and without regard to case, and on the item
  // values. A value with visible text rules it out, while one made of blanks counts as empty. The
  // audit toggle among the items does not disturb it, and the version suffix must match, so v2 is
  // refused.
  void codexLayout() {
    AgentToolbarSnapshot snapshot;
    snapshot.toolbarId = QStringLiteral("  Agent-Toolbar:CODEX:v1 ");
    snapshot.items = {item(QStringLiteral("a")), auditToggleItem(false)};
    QVERIFY(isCodexToolbarLayout(snapshot));
    snapshot.items[0].value = QStringLiteral(" x ");
    QVERIFY(!isCodexToolbarLayout(snapshot));
    snapshot.items[0].value = QStringLiteral("  ");
    QVERIFY(isCodexToolbarLayout(snapshot));
    snapshot.toolbarId = QStringLiteral("agent-toolbar:codex:v2");
    QVERIFY(!isCodexToolbarLayout(snapshot));
  }

  void icons() {
    // Code points are compared as char32_t because the fallback 0xF0258 does not fit in 16 bits.
    // Unknown and empty names share that fallback.
    QCOMPARE(toolbarIconFor(QStringLiteral(" STOP ")), char32_t(0xF3E9));
    QCOMPARE(toolbarIconFor(QStringLiteral("nothing")), char32_t(0xF0258));
    QCOMPARE(toolbarIconFor(QString()), char32_t(0xF0258));
    // Every glyph of the table is drawn from the icon font.
    for (const QString& name :
         {"stop", "refresh", "folder", "settings", "cpu", "check", "status", "warning", "where",
          "terminal", "link", "spark", "run", "shield", "pause", "audit", "ban", "usage"})
      QVERIFY2(theme::iconForCodePoint(toolbarIconFor(name)).has_value(), qPrintable(name));
  }

  // The last argument raises the danger background from 0.10 to 0.18 opacity. An empty variant
  // name is valid and gives the surface colour at 0.90.
  void variantColors() {
    const theme::Theme& t = theme::Theme::light();
    ToolbarColors danger = toolbarVariantColors(t, QStringLiteral(" Danger "), false);
    QCOMPARE(danger.foreground, QColor(0xD6, 0x49, 0x49));
    QCOMPARE(danger.background, theme::withOpacity(QColor(0xD6, 0x49, 0x49), 0.10));
    QCOMPARE(toolbarVariantColors(t, QStringLiteral("danger"), true).background,
             theme::withOpacity(QColor(0xD6, 0x49, 0x49), 0.18));
    ToolbarColors info = toolbarVariantColors(t, QStringLiteral("info"), false);
    QCOMPARE(info.foreground, t.colors.onSurface);
    QCOMPARE(info.background, theme::withOpacity(t.colors.onSurface, 0.10));
    ToolbarColors ghost = toolbarVariantColors(t, QStringLiteral("ghost"), true);
    QCOMPARE(ghost.foreground, t.colors.primary);
    QCOMPARE(ghost.background, theme::withOpacity(t.colors.primary, 0.10));
    ToolbarColors plain = toolbarVariantColors(t, QString(), false);
    QCOMPARE(plain.background, theme::withOpacity(t.colors.surface, 0.90));
  }

  void texts() {
    // The value "O1" differs in case from the option id "o1" and must still resolve to the label
    // "Option 1".
    AgentToolbarItem model = select(3, QStringLiteral("O1"));
    model.label = QStringLiteral("Model");
    model.actionId = QStringLiteral(" Select_Model ");
    QVERIFY(isValueLabelAction(model));
    QCOMPARE(toolbarValueLabel(model), QStringLiteral("Option 1"));
    // A value that matches no option is shown as it stands. Once a badge text is set it takes
    // precedence over the value, trimmed to "b".
    model.value = QStringLiteral("unknown");
    QCOMPARE(toolbarValueLabel(model), QStringLiteral("unknown"));
    QCOMPARE(toolbarSecondaryText(model), QStringLiteral("unknown"));
    model.badgeText = QStringLiteral(" b ");
    QCOMPARE(toolbarValueLabel(model), QStringLiteral("b"));
    AgentToolbarItem ban = item(QStringLiteral("ban"));
    ban.localAction = QStringLiteral("visitor_ban");
    // For this local action the translated text replaces the item's own label, which is why the
    // label set here must not appear in the result.
    ban.label = QStringLiteral("ignored");
    QCOMPARE(toolbarButtonLabel(ban), QStringLiteral("Ban visitor"));
    // With neither label nor value set, the button falls back to the trimmed placeholder.
    AgentToolbarItem placeholder = item(QStringLiteral("p"));
    placeholder.placeholder = QStringLiteral(" pick ");
    QCOMPARE(toolbarButtonLabel(placeholder), QStringLiteral("pick"));
  }

  // A select is inactive when it has no options or when all of them are disabled. The sheet title
  // prefers the tooltip, then the label, then a fixed text, so the steps below add the fields from
  // the weakest to the strongest.
  void selects() {
    QVERIFY(isSelectInactive(select(0)));
    AgentToolbarItem allDisabled = select(2);
    for (AgentToolbarOption& o : allDisabled.options)
      o.disabled = true;
    QVERIFY(isSelectInactive(allDisabled));
    QVERIFY(!isSelectInactive(select(7)));
    QCOMPARE(selectSheetTitle(select(8)), QStringLiteral("选择"));
    AgentToolbarItem titled = select(8);
    titled.label = QStringLiteral(" Model ");
    QCOMPARE(selectSheetTitle(titled), QStringLiteral("Model"));
    titled.tooltip = QStringLiteral("Pick a model");
    QCOMPARE(selectSheetTitle(titled), QStringLiteral("Pick a model"));

    // The value names the option by its label, with blanks and in lower case, and still marks o2
    // as current. In a folder select that option moves to the front and the others keep their
    // order, giving o2, o0, o1, o3.
    AgentToolbarItem folder = select(4, QStringLiteral(" option 2 "));
    folder.icon = QStringLiteral("Folder");
    QVERIFY(isFolderSelect(folder));
    QStringList order;
    for (const AgentToolbarOption& o : orderedSelectOptions(folder))
      order << o.optionId;
    QCOMPARE(order, QStringList({"o2", "o0", "o1", "o3"}));
    // Not a folder select: the order stays.
    AgentToolbarItem plain = select(4, QStringLiteral("o2"));
    QCOMPARE(orderedSelectOptions(plain).first().optionId, QStringLiteral("o0"));
    QVERIFY(isCurrentOption(plain, plain.options[2]));
  }

  void compactBlocked() {
    AgentToolbarItem compact = item(QStringLiteral("ctx"));
    compact.localAction = QStringLiteral("thread_compact");
    AgentToolbarSnapshot snapshot;
    // The snapshot holds a copy of compact, so the loading flags set below never reach the item
    // passed as first argument. The function has to recognise its own entry in the list to ignore
    // that entry's loading.
    snapshot.items = {compact, item(QStringLiteral("other"))};
    QVERIFY(!isCompactBlocked(compact, snapshot, false));
    QVERIFY(isCompactBlocked(compact, snapshot, true));
    snapshot.items[1].loading = true;
    QVERIFY(isCompactBlocked(compact, snapshot, false));
    snapshot.items[1].loading = false;
    snapshot.items[0].loading = true; // its own loading does not block it
    QVERIFY(!isCompactBlocked(compact, snapshot, false));
  }

  void compactConfirmation() {
    AgentToolbarItem compact = item(QStringLiteral("ctx"));
    compact.percent = 37.5;
    QCOMPARE(threadCompactConfirmTitle(compact), QStringLiteral("Compact thread"));
    const QString body = threadCompactConfirmBody(compact);
    // Seven parts mean six line breaks, so adding or dropping a line in the translated body breaks
    // this check. The remaining share is derived as 100 - 37.5 = 62.5.
    QCOMPARE(body.split(u'\n').size(), 7);
    QVERIFY(body.contains(QStringLiteral("Used: 37.5%\nRemaining: 62.5%")));
    // A confirm text on the item replaces the whole generated body and is trimmed.
    compact.confirmText = QStringLiteral(" own ");
    QCOMPARE(threadCompactConfirmBody(compact), QStringLiteral("own"));
  }

  // The inserted text has one leading slash and one trailing space: "foo" gains the slash, "/bar"
  // does not get a second one. Blank input inserts nothing.
  void commandText_data() {
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("word") << "foo"
                          << "/foo ";
    QTest::newRow("slash") << " /bar "
                           << "/bar ";
    QTest::newRow("empty") << " " << QString();
  }
  void commandText() {
    QFETCH(QString, exec);
    // value_or turns a missing result into an empty string, which is what the blank row expects.
    QTEST(commandInsertText(exec).value_or(QString()), "inserted");
  }
};

YORB_TEST(AgentToolbarItemsTest)
#include "AgentToolbarItemsTest.moc"
