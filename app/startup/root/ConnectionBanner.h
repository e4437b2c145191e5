#pragma once

// When the root overlay tells the signed-in user that the chat connection is down, or was taken
// by a sign-in elsewhere, and in which words. The grace windows of the chat service keep the banner
// from flashing: the first 6 s of the first connection, the first 5 s of an outage and the 5 s
// after a lifecycle change.

#include "im/connection/ImConnectionStage.h"

#include <QString>

namespace yorb::im {
class ImService;
}

namespace yorb::startup {

// Reads the indicator revision and the stage (so an observer follows both), brings the grace
// windows up to date and answers whether the banner is due now.
bool isConnectionBannerDue(im::ImService& chat);

// The translation key of the banner's text for a stage.
QString connectionBannerTextKey(im::ImConnectionStage stage);
// The translation key of the banner's button for a stage: retry, or reconnect after a kick.
QString connectionBannerActionKey(im::ImConnectionStage stage);

} // namespace yorb::startup
