#pragma once

// The question whether another device may sign in with the scanned login code.

#include "core/async/Task.h"
#include "core/ui/RootDialog.h"

#include <optional>

class QWidget;

namespace yorb::conversations {

// Title, text and the two answers: reject (false) and confirm (true).
core::DialogBuilder qrLoginConfirmDialogBuilder();
// Shown over `context`'s window; none when it was closed from outside or with Escape.
core::Task<std::optional<bool>> askQrLoginConfirmation(const QWidget* context);

} // namespace yorb::conversations
