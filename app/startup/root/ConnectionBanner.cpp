#include "startup/root/ConnectionBanner.h"

#include "core/i18n/Translations.h"
#include "im/ImService.h"

namespace yorb::startup {

bool isConnectionBannerDue(im::ImService& chat) {
  (void)chat.connectionIndicatorRevision();
  const im::ImConnectionStage stage = chat.connectionStage();
  chat.updateConnectionGraceTimers(stage);
  if (chat.isInConnectingGrace() || chat.isInLifecycleGrace() || chat.isInReconnectGrace())
    return false;
  switch (stage) {
  case im::ImConnectionStage::disconnected:
  case im::ImConnectionStage::connecting:
  case im::ImConnectionStage::authenticating:
  case im::ImConnectionStage::reconnecting:
    return true;
  case im::ImConnectionStage::connected:
  case im::ImConnectionStage::kicked:
    return false;
  }
  return false;
}

QString connectionBannerTextKey(im::ImConnectionStage stage) {
  switch (stage) {
  case im::ImConnectionStage::disconnected:
    return YORB_TR_KEY("connection_disconnected");
  case im::ImConnectionStage::connecting:
    return YORB_TR_KEY("connection_connecting");
  case im::ImConnectionStage::authenticating:
    return YORB_TR_KEY("connection_authenticating");
  default:
    return YORB_TR_KEY("chat_connection_lost");
  }
}

} // namespace yorb::startup
