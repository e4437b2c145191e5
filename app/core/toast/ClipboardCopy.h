#pragma once

// A value the user copies by tapping it: the clipboard, then a toast that confirms it.

#include "core/async/Task.h"

#include <QString>

namespace yorb::core {

// Writes `text` to the clipboard as plain text, then shows the toast `chat_copy_success`.
core::Task<void> copyTextWithToast(QString text);

} // namespace yorb::core
