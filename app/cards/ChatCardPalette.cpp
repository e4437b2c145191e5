/*
 * Turns card states into colours. A result status first becomes a tone, and a tone with a colour
 * of its own goes through the matching accent role, so banners and cards agree. Success, warning
 * and running are fixed colours; the others follow the theme.
 */
#include "cards/ChatCardPalette.h"

namespace yorb::cards {

QColor cardSecondaryColor(const theme::Theme& theme) {
  return theme.palette.secondaryText;
}

QColor cardAccentColor(ChatCardAccentRole role, const theme::Theme& theme, bool own) {
  switch (role) {
  case ChatCardAccentRole::success:
    return cardcolors::kSuccess;
  case ChatCardAccentRole::warning:
    return cardcolors::kWarning;
  case ChatCardAccentRole::running:
    return cardcolors::kRunning;
  case ChatCardAccentRole::error:
    return theme.colors.error;
  case ChatCardAccentRole::forwarded:
    return theme.colors.primary;
  case ChatCardAccentRole::standard:
    break;
  }
  // Reached only by the standard role, the one case that leaves the switch without returning.
  return own ? theme.colors.primary : cardSecondaryColor(theme);
}

// The comparison is exact: "Success" or an empty status gives info.
ChatAgentInteractionResultTone resultToneForStatus(QStringView status) {
  if (status == u"success") return ChatAgentInteractionResultTone::success;
  if (status == u"warning") return ChatAgentInteractionResultTone::warning;
  if (status == u"error") return ChatAgentInteractionResultTone::error;
  return ChatAgentInteractionResultTone::info;
}

QColor resultToneColor(ChatAgentInteractionResultTone tone, const QColor& defaultAccent,
                       const theme::Theme& theme) {
  switch (tone) {
  case ChatAgentInteractionResultTone::success:
    // `own` is passed as false here and below because these roles ignore it.
    return cardAccentColor(ChatCardAccentRole::success, theme, false);
  case ChatAgentInteractionResultTone::warning:
    return cardAccentColor(ChatCardAccentRole::warning, theme, false);
  case ChatAgentInteractionResultTone::error:
    return cardAccentColor(ChatCardAccentRole::error, theme, false);
  // A pending or info banner keeps the accent its caller chose.
  case ChatAgentInteractionResultTone::pending:
  case ChatAgentInteractionResultTone::info:
    break;
  }
  return defaultAccent;
}

} // namespace yorb::cards
