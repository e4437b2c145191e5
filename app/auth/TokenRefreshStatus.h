#pragma once

#include "core/enums/EnumText.h"

namespace yorb::auth {

// The outcome of every token check and refresh; only invalidSession ends a session.
YORB_ENUM(TokenRefreshStatus, ready, invalidSession, temporaryFailure)

} // namespace yorb::auth
