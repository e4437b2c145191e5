#pragma once

#include "core/enums/EnumText.h"

namespace yorb::auth {

// How a switch to a saved account ended.
YORB_ENUM(AccountSwitchOutcome, success, needLogin, failed)

} // namespace yorb::auth
