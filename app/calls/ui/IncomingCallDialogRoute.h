#pragma once

// The incoming-call dialog on the root overlay: modal, over a black barrier with alpha 221, not
// closed by a tap outside. Its content (the incoming call card) comes from the builder handed in.

#include "calls/IncomingCallDialog.h"
#include "core/ui/RootDialog.h"

#include <functional>

class QWidget;

namespace yorb::calls {

using IncomingCallContentBuilder =
    std::function<QWidget*(core::DialogContext& dialog, CallController& controller)>;

// The opener to hand to registerCallController.
IncomingCallDialogOpener incomingCallDialogOpener(IncomingCallContentBuilder content);

} // namespace yorb::calls
