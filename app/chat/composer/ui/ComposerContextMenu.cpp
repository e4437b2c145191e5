/*
 * Builds the text field's context menu and opens it at a point. What is enabled is decided once,
 * while the menu is built, from the field, its document and the clipboard, so the menu should be
 * built right before it is shown. Most actions go straight to the field, while paste runs the
 * callback it was given.
 */
#include "chat/composer/ui/ComposerContextMenu.h"

#include "chat/ChatController.h"
#include "chat/composer/ChatComposerState.h"
#include "core/i18n/Translations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

namespace yorb::chat {

QMenu* composerContextMenu(QPlainTextEdit* field, std::function<void()> paste) {
  auto* menu = new QMenu(field);
  menu->setObjectName(QStringLiteral("chat_input_context_menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool editable = !field->isReadOnly();
  const bool selected = field->textCursor().hasSelection();
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  // Pictures and URLs count as well as text, since paste goes to the composer and not to the text
  // field.
  const bool canPaste = clip && (clip->hasText() || clip->hasImage() || clip->hasUrls());
  const auto add = [menu](QStringView key, const char* name, QKeySequence::StandardKey keys,
                          bool enabled, std::function<void()> run) {
    QAction* action = menu->addAction(i18n::tr(key));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, menu, [run] { run(); });
  };
  // The actions run later, when the field may be gone; each one checks first.
  QPointer<QPlainTextEdit> f = field;
  add(u"chat_input_menu_undo", "undo", QKeySequence::Undo,
      editable && field->document()->isUndoAvailable(), [f] {
        if (f) f->undo();
      });
  add(u"chat_input_menu_redo", "redo", QKeySequence::Redo,
      editable && field->document()->isRedoAvailable(), [f] {
        if (f) f->redo();
      });
  menu->addSeparator();
  add(u"chat_input_menu_cut", "cut", QKeySequence::Cut, editable && selected, [f] {
    if (f) f->cut();
  });
  add(u"common_copy", "copy", QKeySequence::Copy, selected, [f] {
    if (f) f->copy();
  });
  add(u"chat_input_menu_paste", "paste", QKeySequence::Paste, editable && canPaste,
      [paste] { paste(); });
  add(u"common_delete", "delete", QKeySequence::Delete, editable && selected, [f] {
    // Removes the selection without putting it on the clipboard, unlike cut. textCursor() returns
    // a copy, but its edits apply to the document.
    if (f) f->textCursor().removeSelectedText();
  });
  menu->addSeparator();
  add(u"common_select_all", "select_all", QKeySequence::SelectAll, !field->document()->isEmpty(),
      [f] {
        if (f) f->selectAll();
      });
  return menu;
}

void popUpComposerContextMenu(QPlainTextEdit* field, ChatController& controller,
                              const QPoint& globalPos) {
  // popup() returns at once and the menu stays open after this function, so paste checks that the
  // controller still exists.
  QPointer<ChatController> held = &controller;
  composerContextMenu(field, [held] {
    if (held) held->composerState().pasteFromClipboard();
  })->popup(globalPos);
}

} // namespace yorb::chat
