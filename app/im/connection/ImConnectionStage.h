#pragma once

#include "core/enums/EnumText.h"

namespace yorb::im {

// The connection as the user sees it; logs as "ImConnectionStage.<member>".
YORB_ENUM(ImConnectionStage, disconnected, connecting, authenticating, connected, reconnecting,
          kicked)

} // namespace yorb::im
