/*
 * Decides whether the connection banner is due and which translation keys its text and button use.
 * isConnectionBannerDue first lets the chat service update its grace windows, hides the banner
 * while one is open, and only then judges the stage. The two key functions depend on the stage
 * alone and do not ask whether the banner is due.
 */
#include "startup/root/ConnectionBanner.h"

#include "core/i18n/Translations.h"
#include "im/ImService.h"

namespace yorb::startup {

bool isConnectionBannerDue(im::ImService& chat) {
  (void)chat.connectionIndicatorRevision();
  const im::ImConnectionStage stage = chat.connectionStage();
  // Must come before the grace checks, which would otherwise answer for the windows of an earlier
  // stage.
  chat.updateConnectionGraceTimers(stage);
  if (chat.isInConnectingGrace() || chat.isInLifecycleGrace() || chat.isInReconnectGrace())
    return false;
  switch (stage) {
  case im::ImConnectionStage::disconnected:
  case im::ImConnectionStage::connecting:
  case im::ImConnectionStage::authenticating:
  case im::ImConnectionStage::reconnecting:
    return true;
  case im::ImConnectionStage::kicked:
    // Nothing reconnects by itself after a sign-in elsewhere: the user must learn it and may
    // take the connection back here. Any other kick signs out.
    return chat.wasKickedBySignInElsewhere();
  case im::ImConnectionStage::connected:
    return false;
  }
  return false;
}

QString connectionBannerActionKey(im::ImConnectionStage stage) {
  return stage == im::ImConnectionStage::kicked ? YORB_TR_KEY("connection_reconnect_here")
                                                : YORB_TR_KEY("common_retry");
}

QString connectionBannerTextKey(im::ImConnectionStage stage) {
  switch (stage) {
  case im::ImConnectionStage::disconnected:
    return YORB_TR_KEY("connection_disconnected");
  case im::ImConnectionStage::connecting:
    return YORB_TR_KEY("connection_connecting");
  case im::ImConnectionStage::authenticating:
    return YORB_TR_KEY("connection_authenticating");
  case im::ImConnectionStage::kicked:
    return YORB_TR_KEY("connection_signed_in_elsewhere");
  // Covers reconnecting, and connected too, though no banner is due then.
  default:
    return YORB_TR_KEY("chat_connection_lost");
  }
}

} // namespace yorb::startup
