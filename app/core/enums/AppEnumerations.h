#pragma once

// Enumerations of the start-up, navigation and sign-in screens whose owners store, send or log
// them by name before those screens exist; declared here once so that every user shares one
// spelling. The members' order is their declaration order.

#include "core/enums/EnumText.h"

namespace yorb::core {

// How an account switch ended.
YORB_ENUM(AccountSwitchOutcome, success, needLogin, failed)

// What became of a scanned or opened share link.
YORB_ENUM(DeepLinkScanStatus, handled, queued, unsupported, invalidCode, resolveFailed)

// The kind of a share link waiting for sign-in ("friend" is spelt friend_ in C++).
YORB_ENUM_NAMED(PendingLinkType, "_PendingLinkType", friend_, group)

// The phone screen signs in, or binds a phone number to the signed-in account.
YORB_ENUM(PhoneFlowMode, login, bind)

// The sign-in screen as opened normally, or to confirm a scanned QR code.
YORB_ENUM(LoginEntryMode, normal, qrScan)

} // namespace yorb::core
