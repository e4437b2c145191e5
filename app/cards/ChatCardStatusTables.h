#pragma once

// The tables the read-only card views draw from: per status the accent role, the header icon (a
// code point of the icon font) and the label; the category, step and decision labels; the chips
// of an exec status card; the progress clamp; the thinking preview and the tool texts. A value
// the tables do not know is shown as it came.

#include "cards/ChatCardPalette.h"
#include "records/cards/ChatMessageCards.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::cards {

namespace cardicons {
inline constexpr char32_t kThinking = 62162;
inline constexpr char32_t kTool = 61189;
inline constexpr char32_t kChevronExpanded = 63263;
inline constexpr char32_t kChevronCollapsed = 63264;
inline constexpr char32_t kSuccess = 0xF021A;
inline constexpr char32_t kWarning = 0xF02A0;
inline constexpr char32_t kError = 0xF712;
inline constexpr char32_t kNeutral = 0xF815;
inline constexpr char32_t kExpired = 0xF449;
inline constexpr char32_t kForwarded = 0xF7A2;
inline constexpr char32_t kUnavailable = 0xF00B2;
inline constexpr char32_t kRunning = 0xF59E;
inline constexpr char32_t kDenied = 0xEF28;
inline constexpr char32_t kGroup = 0xF7C8;
inline constexpr char32_t kPerson = 0xF62F;
} // namespace cardicons

struct ChatCardStatusLook {
  ChatCardAccentRole role = ChatCardAccentRole::standard;
  char32_t icon = cardicons::kNeutral;
  QString label; // empty where the view shows no status label
};

// Agent status: by the status, exactly ("Success" is not "success").
ChatCardStatusLook agentStatusLook(const QString& status);
QString agentStatusCategoryLabel(const QString& category);
// The reference line, or empty: a "session" card never shows one.
QString agentStatusReferenceLine(const ChatAgentStatusCard& card);

// Egg install status.
ChatCardStatusLook eggInstallStatusLook(const QString& status);
QString eggInstallStepLabel(const QString& step);

// Exec status.
ChatCardStatusLook execStatusLook(const QString& status);
QString execDecisionLabel(const QString& decision);
// The chip texts in their order, only those with a value.
QStringList execStatusChips(const ChatExecStatusCard& card);
// The details are monospace only on a finished card.
bool execStatusDetailsMonospace(const ChatExecStatusCard& card);

// Progress: the percent clamped to 0..100, none without one; green only at 100.
std::optional<int> progressPercent(const ChatProgressCard& card);
ChatCardAccentRole progressAccentRole(const ChatProgressCard& card);

// Thinking: the last line that is not blank, trimmed; empty when there is none.
QString thinkingPreviewLine(const QString& content);

// Tool execution: details are the trimmed detail text; they are monospace when they open a code
// fence or span several lines.
bool toolHasDetails(const ChatToolExecutionCard& card);
bool toolDetailsMonospace(const QString& details);
// What a collapsed group shows: its last child's summary, trimmed.
QString toolGroupCollapsedSummary(const ChatToolExecutionGroupCard& group);

} // namespace yorb::cards
