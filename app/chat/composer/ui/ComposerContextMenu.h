#pragma once

// The context menu of both composers' text fields, in the application's language (the
// platform's own menu would follow the system's): undo, redo, cut, copy, paste, delete and select
// all, each enabled as the field allows. Paste is the composer's own, so pictures and files on the
// clipboard are staged as a paste shortcut would.

#include <functional>

class QMenu;
class QPlainTextEdit;
class QPoint;

namespace yorb::chat {

class ChatController;

// A menu for the field, deleted when it closes.
QMenu* composerContextMenu(QPlainTextEdit* field, std::function<void()> paste);
// The menu of a field of `controller`'s composer, open at `globalPos`.
void popUpComposerContextMenu(QPlainTextEdit* field, ChatController& controller,
                              const QPoint& globalPos);

} // namespace yorb::chat
