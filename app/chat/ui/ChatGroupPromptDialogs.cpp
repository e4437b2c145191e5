/*
 * Builds the two callbacks the group flows ask through, each a lambda that starts a coroutine over
 * a standard dialog. Both hold the same guarded pointer to the context widget, so a prompt asked
 * after that widget is gone opens nothing and answers false or an empty optional.
 */
#include "chat/ui/ChatGroupPromptDialogs.h"

#include "core/ui/StandardDialogs.h"

#include <QPointer>
#include <QWidget>

namespace yorb::chat {

namespace {

// Arguments come by value so the coroutine frame owns them after the calling lambda has returned.
core::Task<bool> confirmOver(QPointer<const QWidget> context, ChatGroupPrompts::Confirm q) {
  if (!context) co_return false;
  core::ConfirmDialogOptions options;
  options.destructive = q.destructive;
  options.confirmText = q.confirmText;
  core::Task<bool> shown = core::showConfirmDialog(context, q.message, q.title, options);
  co_return co_await shown;
}

core::Task<std::optional<QString>> inputOver(QPointer<const QWidget> context,
                                             ChatGroupPrompts::TextInput q) {
  if (!context) co_return std::nullopt;
  core::TextInputDialogOptions options;
  options.helpText = q.helpText;
  // A limit of zero or less leaves the dialog's own default in place.
  if (q.maxLength > 0) options.maxLength = q.maxLength;
  core::Task<std::optional<QString>> shown =
      core::showTextInputDialog(context, q.hint, q.initialText, q.title, options);
  co_return co_await shown;
}

} // namespace

ChatGroupPrompts groupPromptDialogs(const QWidget* context) {
  QPointer<const QWidget> guarded(context);
  ChatGroupPrompts prompts;
  prompts.confirm = [guarded](ChatGroupPrompts::Confirm q) {
    return confirmOver(guarded, std::move(q));
  };
  prompts.textInput = [guarded](ChatGroupPrompts::TextInput q) {
    return inputOver(guarded, std::move(q));
  };
  return prompts;
}

} // namespace yorb::chat
