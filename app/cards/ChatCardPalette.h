#pragma once

// What the card views share: the accent colour of a card by the role its state plays, the tones
// of a result banner, and the base text sizes every view multiplies by its text scale.

#include "core/theme/Theme.h"

#include <QColor>
#include <QStringView>

namespace yorb::cards {

enum class ChatCardAccentRole {
  success,
  warning,
  running, // exec status cards only
  error,
  forwarded, // exec status cards only
  standard,  // primary in the user's own message, secondary otherwise
};

namespace cardcolors {
inline const QColor kSuccess = QColor(0x38, 0x8E, 0x3C);
inline const QColor kWarning = QColor(0xF5, 0x7C, 0x00);
inline const QColor kRunning = QColor(0xEF, 0x6C, 0x00);
} // namespace cardcolors

// The scheme names no secondary role; the palette's secondary colour stands in for it.
QColor cardSecondaryColor(const theme::Theme& theme);

// The colour of a role; `own` only matters for the standard role.
QColor cardAccentColor(ChatCardAccentRole role, const theme::Theme& theme, bool own);

enum class ChatAgentInteractionResultTone { pending, success, warning, error, info };

// "success", "warning" and "error" are tones of their own; any other result status is info.
ChatAgentInteractionResultTone resultToneForStatus(QStringView status);

// Success, warning and error have their role's colour; pending and info the banner's default.
QColor resultToneColor(ChatAgentInteractionResultTone tone, const QColor& defaultAccent,
                       const theme::Theme& theme);

// Base text sizes in logical pixels, before the text scale.
namespace cardtext {
inline constexpr qreal kCaption = 10;
inline constexpr qreal kLabel = 11;
inline constexpr qreal kBody = 12;
inline constexpr qreal kTitle = 13;
inline constexpr qreal kName = 16;
inline constexpr qreal kBodyLineHeight = 1.45;
inline constexpr qreal kLabelLetterSpacing = 0.2;
} // namespace cardtext

} // namespace yorb::cards
