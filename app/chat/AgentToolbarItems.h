#pragma once

// The agent toolbar row as data: the client's audit switch item added to the service's snapshot,
// the items as shown (pending action busy, queue count on the queue item), their groups, the
// layout metrics for the window width and text scale, and the texts, glyphs and colours of the
// items. Everything here is a pure function of its arguments.

#include "records/agentrun/AgentToolbarSnapshot.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace yorb::theme {
struct Theme;
}

namespace yorb::chat {

struct ToolbarLayoutMetrics {
  qreal groupGap = 10;
  qreal itemGap = 5;
  qreal rowHeight = 36;
  qreal itemPaddingH = 11;
  qreal itemPaddingV = 8;
  qreal itemMaxWidth = 188;
  qreal cornerRadius = 9;
  qreal iconSize = 16;
  qreal spinnerSize = 14;
  qreal iconLabelGap = 7;
  qreal labelFontSize = 12.5;
  qreal badgeGap = 6;
  qreal badgePaddingH = 7;
  qreal badgePaddingV = 2.5;
  qreal badgeMaxWidth = 96;
  qreal badgeFontSize = 10.5;
  qreal chevronGap = 5;
  qreal chevronSize = 18;
  qreal menuItemHeight = 38;
  qreal menuMaxWidth = 260;
  qreal menuMinWidth = 164;
  qreal menuFontSize = 12.5;

  bool operator==(const ToolbarLayoutMetrics&) const = default;
};

// Narrow below 420 wide; the codex layout is the most compact; `scale` is the chat text scale.
ToolbarLayoutMetrics toolbarLayoutMetrics(qreal windowWidth, bool codex, qreal scale);

// The toolbar id is "agent-toolbar:codex:v1" (any case, blanks around) and no item carries a
// label, a value or a badge text.
bool isCodexToolbarLayout(const agentrun::AgentToolbarSnapshot& snapshot);

inline constexpr const char* kAuditToggleAction = "conversation_audit_toggle";

// The client's audit switch item in its current state.
agentrun::AgentToolbarItem auditToggleItem(bool on);

// The snapshot the row shows: none for a missing snapshot, one of another session or an
// invisible one; the audit item appended when `auditOffered`; none when no item is left.
std::optional<agentrun::AgentToolbarSnapshot>
toolbarWithAuditToggle(const std::optional<agentrun::AgentToolbarSnapshot>& snapshot,
                       const QString& sessionId, bool auditOffered, bool auditOn);

// The item while its action is pending (disabled and loading), and the queue item with the queue's
// count as its label ("99+" above 99) and no badge.
agentrun::AgentToolbarItem prepareToolbarItem(agentrun::AgentToolbarItem item,
                                              const QString& sessionId,
                                              const QString& pendingItemId, int queueCount);

// Items of one group key ("group:" + group id, else "item:" + item id) together, groups in the
// order their key first appears.
QList<QList<agentrun::AgentToolbarItem>>
groupToolbarItems(const QList<agentrun::AgentToolbarItem>& items);

bool isValueLabelAction(const agentrun::AgentToolbarItem& item);
QString toolbarButtonLabel(const agentrun::AgentToolbarItem& item);
QString toolbarValueLabel(const agentrun::AgentToolbarItem& item);
QString toolbarSecondaryText(const agentrun::AgentToolbarItem& item);

// The glyph's code point of an icon name, as the icon table knows it (theme::iconForCodePoint);
// the settings glyph U+F0258 for an unknown or empty name.
char32_t toolbarIconFor(const QString& icon);

struct ToolbarColors {
  QColor background;
  QColor foreground;
};
ToolbarColors toolbarVariantColors(const theme::Theme& theme, const QString& variant,
                                   bool selected);
// What inactive items are drawn in.
QColor toolbarDisabledColor(const theme::Theme& theme);

// Selects.
bool isFolderSelect(const agentrun::AgentToolbarItem& item);
bool isCurrentOption(const agentrun::AgentToolbarItem& item,
                     const agentrun::AgentToolbarOption& option);
// A folder select lists its current option first.
QList<agentrun::AgentToolbarOption> orderedSelectOptions(const agentrun::AgentToolbarItem& item);
// From 8 options on a select opens the search sheet instead of a menu.
inline constexpr int kSelectSheetMinOptions = 8;
// The sheet's title: the tooltip, else the label, else "选择".
QString selectSheetTitle(const agentrun::AgentToolbarItem& item);
// Inactive when disabled, loading, or without an enabled option.
bool isSelectInactive(const agentrun::AgentToolbarItem& item);

// The thread compaction ring is blocked while the agent is busy or another item is loading.
bool isCompactBlocked(const agentrun::AgentToolbarItem& item,
                      const agentrun::AgentToolbarSnapshot& snapshot, bool agentBusy);

// What a picked command puts at the caret: "/" + the trimmed exec (unless it starts with one) and
// a blank; none for an empty exec.
std::optional<QString> commandInsertText(const QString& exec);

} // namespace yorb::chat
