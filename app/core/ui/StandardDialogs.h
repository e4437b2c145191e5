#pragma once

#include "core/dialogs/AppDialogSize.h"
#include "core/ui/RootDialog.h"

#include <QList>
#include <QString>

#include <optional>

class QPushButton;

namespace yorb::core {

struct ConfirmDialogOptions {
  bool destructive = false;
  QString confirmText; // empty: the translation of common_confirm
  QString cancelText;  // empty: the translation of common_cancel
};

// A yes-or-no question: true only when the user confirmed (the confirm button, Enter or keypad
// Enter); cancel, Escape and a click beside the dialog give false.
Task<bool> showConfirmDialog(const QWidget* context, const QString& message, const QString& title,
                             ConfirmDialogOptions options = {});

struct TextInputDialogOptions {
  QString helpText;
  std::optional<int> maxLength;
};

// One line of text: the text exactly as typed (not trimmed, possibly empty) on save or Enter in
// the field; none when cancelled.
Task<std::optional<QString>> showTextInputDialog(const QWidget* context, const QString& hint,
                                                 const QString& initialText, const QString& title,
                                                 TextInputDialogOptions options = {});

using DialogContentBuilder = std::function<QWidget*(DialogContext&)>;
using DialogActionsBuilder = std::function<QList<QPushButton*>(DialogContext&)>;

// A titled dialog with content (framed at `size`, scrolling when it does not fit) and actions that
// close it with their own results (through DialogContext::pop).
template <class T>
Task<std::optional<T>> showAppDialog(DialogActionsBuilder actions, DialogContentBuilder content,
                                     const QWidget* context, const QString& title,
                                     AppDialogSize size = AppDialogSize::standard);

// The builder behind showAppDialog, for dialogs that need it inside another builder.
DialogBuilder appDialogBuilder(DialogActionsBuilder actions, DialogContentBuilder content,
                               const QString& title, AppDialogSize size);

template <class T>
Task<std::optional<T>> showAppDialog(DialogActionsBuilder actions, DialogContentBuilder content,
                                     const QWidget* context, const QString& title,
                                     AppDialogSize size) {
  DialogBuilder builder = appDialogBuilder(std::move(actions), std::move(content), title, size);
  Task<std::optional<T>> shown = showRootDialog<T>(context, std::move(builder));
  co_return co_await shown;
}

} // namespace yorb::core
