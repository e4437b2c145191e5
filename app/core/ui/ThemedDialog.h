#pragma once

// showThemedDialog: a dialog whose content the builder makes (title, body, buttons) in the dialog
// theme, opened over the root overlay with the default dimming; the future gives the value the
// dialog closed itself with, or none when a click outside (when dismissible) closed it. A caller
// that must not lose the answer turns `dismissible` off.

#include "core/ui/RootDialog.h"

namespace yorb::core {

template <class T>
Task<std::optional<T>> showThemedDialog(const QWidget* context, DialogBuilder content,
                                        bool dismissible = true) {
  RootDialogOptions options;
  options.barrierDismissible = dismissible;
  Task<std::optional<T>> shown = showRootDialog<T>(context, std::move(content), options);
  co_return co_await shown;
}

} // namespace yorb::core
