#pragma once

#include "core/enums/EnumText.h"

namespace yorb::http {

// The outcome of every token check and refresh; only invalidSession ends a session.
YORB_ENUM(TokenRefreshStatus, ready, invalidSession, temporaryFailure)

} // namespace yorb::http
