/*
 * Turns an agent's toolbar snapshot into what a view needs to draw, using free functions that hold
 * no state and work on copies. A snapshot first passes the session and visibility check and may
 * gain the audit toggle; its items are then prepared with pending and queue state, grouped, and
 * asked for labels, colours and glyphs. Further helpers cover select menus and inserted commands.
 * Text from the agent is mostly trimmed before it is compared, and blank text counts as missing.
 */
#include "chat/AgentToolbarItems.h"

#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"

#include <QHash>

#include <algorithm>

namespace yorb::chat {

using agentrun::AgentToolbarItem;
using agentrun::AgentToolbarOption;
using agentrun::AgentToolbarSnapshot;

ToolbarLayoutMetrics toolbarLayoutMetrics(qreal windowWidth, bool codex, qreal scale) {
  const bool narrow = windowWidth < 420;
  // Counts the reasons to shrink, from 0 to 2, and is used by the codex branch only: wide gives a
  // row of 34 with icon 15 and spinner 13, narrow gives 32, 14 and 12.
  const int compact = (codex ? 1 : 0) + (narrow ? 1 : 0);
  ToolbarLayoutMetrics m;
  // The clamps limit how far the text scale reaches, as the row heights do not grow with it: at
  // 1.2 the label would be 15 and stays at 13.5, at 0.8 it would be 10 and becomes 11.5.
  m.labelFontSize = std::clamp(12.5 * scale, 11.5, 13.5);
  m.badgeFontSize = std::clamp(10.5 * scale, 10.0, 11.5);
  m.menuFontSize = std::clamp(12.5 * scale, 11.5, 13.0);
  m.cornerRadius = 9;
  if (codex) {
    m.groupGap = 6;
    m.itemGap = 3;
    m.rowHeight = 36 - 2 * compact;
    m.itemPaddingH = 8;
    m.itemPaddingV = 6;
    m.itemMaxWidth = narrow ? 108 : 124;
    m.iconSize = 16 - compact;
    m.spinnerSize = 14 - compact;
    m.iconLabelGap = 0;
    m.badgeGap = 0;
    m.badgePaddingH = 0;
    m.badgePaddingV = 0;
    m.badgeMaxWidth = 0;
    m.chevronGap = 2;
  } else if (narrow) {
    m.groupGap = 8;
    m.itemGap = 4;
    m.rowHeight = 34;
    m.itemPaddingH = 10;
    m.itemPaddingV = 7;
    m.itemMaxWidth = 164;
    m.iconSize = 15;
    m.spinnerSize = 13;
    m.iconLabelGap = 6;
    m.badgeGap = 6;
    m.badgePaddingH = 6;
    m.badgePaddingV = 2;
    m.badgeMaxWidth = 84;
    m.chevronGap = 4;
  } else {
    // The wide layout keeps the struct's defaults for all spacing and icon sizes, so changing
    // those defaults changes this layout. Widths from 420 up to 900 get 188.
    m.itemMaxWidth = windowWidth >= 900 ? 240 : 188;
  }
  const bool small = narrow; // the codex column names N for the chevron and the menu
  m.chevronSize = small ? 16 : 18;
  m.menuItemHeight = small ? 36 : 38;
  m.menuMaxWidth = small ? 220 : 260;
  m.menuMinWidth = small ? 148 : 164;
  return m;
}

bool isCodexToolbarLayout(const AgentToolbarSnapshot& snapshot) {
  // The id alone is not enough: one item with a visible label, value or badge rules the layout
  // out, as its metrics leave no room for badges. An empty item list passes. Ask before
  // prepareToolbarItem() results are put back, since a queue item gains a label there.
  if (snapshot.toolbarId.trimmed().toLower() != u"agent-toolbar:codex:v1") return false;
  return std::all_of(snapshot.items.begin(), snapshot.items.end(), [](const AgentToolbarItem& i) {
    return i.label.trimmed().isEmpty() && i.value.trimmed().isEmpty() &&
           i.badgeText.trimmed().isEmpty();
  });
}

AgentToolbarItem auditToggleItem(bool on) {
  AgentToolbarItem item;
  // The same string serves as item id and local action, so the pending check and the tap handling
  // can both recognise it. No label, value or badge is set, so adding the toggle does not end the
  // codex layout.
  item.itemId = QString::fromLatin1(kAuditToggleAction);
  item.localAction = item.itemId;
  item.groupId = QStringLiteral("platform_common");
  item.kind = QStringLiteral("button");
  item.icon = QStringLiteral("audit");
  item.variant = on ? QStringLiteral("primary") : QStringLiteral("neutral");
  item.selected = on;
  item.tooltip =
      i18n::tr(on ? u"chat_toolbar_audit_enabled_tooltip" : u"chat_toolbar_audit_enable_tooltip");
  return item;
}

std::optional<AgentToolbarSnapshot>
toolbarWithAuditToggle(const std::optional<AgentToolbarSnapshot>& snapshot,
                       const QString& sessionId, bool auditOffered, bool auditOn) {
  const QString session = sessionId.trimmed();
  // A snapshot of another session is dropped, so a toolbar does not linger after a switch. Both
  // ids are trimmed, so stray spaces do not matter.
  if (!snapshot || snapshot->sessionId.trimmed() != session || !snapshot->visible)
    return std::nullopt;
  AgentToolbarSnapshot out = *snapshot;
  out.sessionId = session;
  out.visible = true;
  // Appended without looking for an existing toggle, so pass the agent's snapshot and not an
  // earlier result. An otherwise empty toolbar is still shown when the toggle is offered, and
  // dropped when it is not.
  if (auditOffered) out.items.append(auditToggleItem(auditOn));
  if (out.items.isEmpty()) return std::nullopt;
  return out;
}

AgentToolbarItem prepareToolbarItem(AgentToolbarItem item, const QString& sessionId,
                                    const QString& pendingItemId, int queueCount) {
  const QString pending = pendingItemId.trimmed();
  // Blank ids are excluded first, or an item with an empty id would match an empty pending id and
  // spin forever.
  if (!sessionId.trimmed().isEmpty() && !pending.isEmpty() && pending == item.itemId) {
    item.disabled = true;
    item.loading = true;
  }
  if (item.localAction == u"show_queue") {
    // 150 gives 99+, 99 stays 99, and a negative count shows as 0.
    item.label = queueCount > 99 ? QStringLiteral("99+") : QString::number(std::max(0, queueCount));
    item.badgeText.clear();
  }
  return item;
}

// Groups keep the order of their first item, and items keep theirs within a group: a in g, b
// without a group and c in g become [a, c] and [b].
QList<QList<AgentToolbarItem>> groupToolbarItems(const QList<AgentToolbarItem>& items) {
  QList<QList<AgentToolbarItem>> groups;
  QHash<QString, qsizetype> index;
  for (const AgentToolbarItem& item : items) {
    // The prefixes keep an ungrouped item with id x apart from a group that is also named x.
    const QString key = item.groupId.isEmpty() ? QStringLiteral("item:") + item.itemId
                                               : QStringLiteral("group:") + item.groupId;
    auto found = index.constFind(key);
    if (found == index.constEnd()) {
      // Stores a position and not a pointer, because appending to groups can move its elements.
      index.insert(key, groups.size());
      groups.append({item});
    } else {
      groups[*found].append(item);
    }
  }
  return groups;
}

bool isValueLabelAction(const AgentToolbarItem& item) {
  const QString a = item.actionId.trimmed().toLower();
  return a == u"session_control" || a == u"select_model" || a == u"select_mode";
}

// The visitor actions have fixed translated titles that win over any text in the item; otherwise
// the first non-blank of label, value and placeholder is used.
QString toolbarButtonLabel(const AgentToolbarItem& item) {
  const QString local = item.localAction.trimmed();
  if (local == u"visitor_profile") return i18n::tr(u"chat_visitor_info_title");
  if (local == u"visitor_close") return i18n::tr(u"chat_visitor_toolbar_close");
  if (local == u"visitor_ban") return i18n::tr(u"chat_visitor_ban_title");
  for (const QString& text : {item.label, item.value, item.placeholder})
    if (!text.trimmed().isEmpty()) return text.trimmed();
  return {};
}

// A badge wins over the value. A value of fast with an option Fast labelled Quick gives Quick; if
// that option's label is blank, the raw fast is returned.
QString toolbarValueLabel(const AgentToolbarItem& item) {
  if (!item.badgeText.trimmed().isEmpty()) return item.badgeText.trimmed();
  const QString value = item.value.trimmed();
  if (value.isEmpty()) return {};
  for (const AgentToolbarOption& option : item.options)
    if (option.optionId.trimmed().compare(value, Qt::CaseInsensitive) == 0 &&
        !option.label.trimmed().isEmpty())
      return option.label.trimmed();
  return value;
}

QString toolbarSecondaryText(const AgentToolbarItem& item) {
  if (!item.badgeText.trimmed().isEmpty()) return item.badgeText.trimmed();
  if (item.kind == u"select") {
    const QString value = item.value.trimmed();
    // A value that merely repeats the label is left out. The comparison respects case, and the raw
    // value is returned, not the option's label.
    if (!value.isEmpty() && value != item.label.trimmed()) return value;
  }
  return {};
}

char32_t toolbarIconFor(const QString& icon) {
  static const QHash<QString, char32_t> glyphs{
      {QStringLiteral("stop"), 0xF3E9},   {QStringLiteral("refresh"), 0xF00E9},
      {QStringLiteral("folder"), 0xF090}, {QStringLiteral("settings"), 0xF0258},
      {QStringLiteral("cpu"), 0xF8B3},    {QStringLiteral("check"), 0xF634},
      {QStringLiteral("status"), 0xF815}, {QStringLiteral("warning"), 0xF02A0},
      {QStringLiteral("where"), 0xF206},  {QStringLiteral("terminal"), 0xF039C},
      {QStringLiteral("link"), 0xF85A},   {QStringLiteral("spark"), 0xF596},
      {QStringLiteral("run"), 0xF00A2},   {QStringLiteral("shield"), 0xF379},
      {QStringLiteral("pause"), 0xF0053}, {QStringLiteral("audit"), 0xF045},
      {QStringLiteral("ban"), 0xF5BE},    {QStringLiteral("usage"), 0xF00CE},
  };
  // Unknown and empty names fall back to the glyph of settings, so there is always something to
  // draw.
  return glyphs.value(icon.trimmed().toLower(), 0xF0258);
}

QColor toolbarDisabledColor(const theme::Theme& theme) {
  return theme::withOpacity(theme.colors.onSurface, 0.38);
}

ToolbarColors toolbarVariantColors(const theme::Theme& theme, const QString& variant,
                                   bool selected) {
  const QString v = variant.trimmed().toLower();
  QColor base = theme.colors.onSurface;
  if (v == u"danger")
    base = QColor(0xD6, 0x49, 0x49);
  else if (v == u"warning")
    base = QColor(0xD4, 0xA1, 0x1E);
  else if (v == u"success")
    base = QColor(0x1F, 0x9D, 0x63);
  else if (v == u"primary" || v == u"accent" || v == u"secondary")
    base = theme.colors.primary;
  // An unknown variant also lands here and is tinted with the text colour. Selecting raises the
  // tint from 0.10 to 0.18; empty, ghost and neutral use the surface instead and turn to the
  // primary colour when selected.
  if (!v.isEmpty() && v != u"ghost" && v != u"neutral")
    return {theme::withOpacity(base, selected ? 0.18 : 0.10), base};
  if (selected) return {theme::withOpacity(theme.colors.primary, 0.10), theme.colors.primary};
  return {theme::withOpacity(theme.colors.surface, 0.90), theme.colors.onSurface};
}

bool isFolderSelect(const AgentToolbarItem& item) {
  return item.kind == u"select" && (item.icon.trimmed().toLower() == u"folder" ||
                                    item.actionId.trimmed().toLower().contains(u"folder") ||
                                    item.itemId.trimmed().toLower().contains(u"folder"));
}

bool isCurrentOption(const AgentToolbarItem& item, const AgentToolbarOption& option) {
  const QString value = item.value.trimmed().toLower();
  // Without a value no option is current, even one whose id is blank. The label counts as well as
  // the id.
  return !value.isEmpty() && (value == option.optionId.trimmed().toLower() ||
                              value == option.label.trimmed().toLower());
}

// Moves the current folder to the front and keeps the rest in order: a, b, c with c current
// becomes c, a, b. Other selects, and folders without a match, keep the agent's order.
QList<AgentToolbarOption> orderedSelectOptions(const AgentToolbarItem& item) {
  if (!isFolderSelect(item) || item.options.size() < 2) return item.options;
  for (qsizetype i = 0; i < item.options.size(); ++i) {
    if (!isCurrentOption(item, item.options[i])) continue;
    if (i == 0) break;
    QList<AgentToolbarOption> out = item.options;
    out.move(i, 0);
    return out;
  }
  return item.options;
}

QString selectSheetTitle(const AgentToolbarItem& item) {
  if (!item.tooltip.trimmed().isEmpty()) return item.tooltip.trimmed();
  if (!item.label.trimmed().isEmpty()) return item.label.trimmed();
  return QStringLiteral("选择");
}

bool isSelectInactive(const AgentToolbarItem& item) {
  // none_of is true for an empty list, so a select without options is inactive too.
  return item.disabled || item.loading ||
         std::none_of(item.options.begin(), item.options.end(),
                      [](const AgentToolbarOption& o) { return !o.disabled; });
}

bool isCompactBlocked(const AgentToolbarItem& item, const AgentToolbarSnapshot& snapshot,
                      bool agentBusy) {
  if (item.localAction != u"thread_compact") return false;
  if (agentBusy) return true;
  // Another item that is loading blocks compacting; the item's own loading flag is not counted
  // here.
  return std::any_of(snapshot.items.begin(), snapshot.items.end(), [&](const AgentToolbarItem& o) {
    return o.itemId != item.itemId && o.loading;
  });
}

std::optional<QString> commandInsertText(const QString& exec) {
  QString text = exec.trimmed();
  if (text.isEmpty()) return std::nullopt;
  // Both run and /run become /run with one space after it, ready for arguments.
  if (!text.startsWith(u'/')) text.prepend(u'/');
  return text + u' ';
}

} // namespace yorb::chat
