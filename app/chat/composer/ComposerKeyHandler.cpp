#include "chat/composer/ComposerKeyHandler.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace yorb::chat {

ComposerKeyInput composerKeyInput(const QKeyEvent& event) {
  ComposerKeyInput in;
  if (event.type() == QEvent::KeyRelease)
    in.kind = ComposerKeyKind::up;
  else
    in.kind = event.isAutoRepeat() ? ComposerKeyKind::repeat : ComposerKeyKind::down;
  in.key = event.key();
  in.keypad = event.modifiers().testFlag(Qt::KeypadModifier);
  in.isPaste = event.type() == QEvent::KeyPress && event.matches(QKeySequence::Paste);
  return in;
}

namespace {

bool isEnter(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void trackModifiers(const ComposerKeyInput& in, ComposerKeyState& state) {
  const bool pressed = in.kind != ComposerKeyKind::up;
  if (in.key == Qt::Key_Control) state.controlHeld = pressed;
  if (in.key == Qt::Key_Meta) state.metaHeld = pressed;
}

} // namespace

bool handleComposerKey(const ComposerKeyInput& in, ComposerKeyState& state,
                       ComposerKeyTarget& target) {
  trackModifiers(in, state);
  if (in.kind != ComposerKeyKind::down) return false;
  // The platform's paste shortcut (Control+V here, Command+V on a Mac) is the composer's own, so
  // that pictures and files on the clipboard are staged rather than pasted as text.
  if (in.isPaste) {
    target.pasteFromClipboard();
    return true;
  }
  const bool enter = isEnter(in.key);
  const bool arrow = in.key == Qt::Key_Up || in.key == Qt::Key_Down;
  if (!enter && !arrow) return false;
  state.enterHandled = false;
  if (enter && target.hasOpenComposition()) {
    state.enterHandled = true;
    return false;
  }
  if (target.mentionSuggestionsShown()) {
    if (in.key == Qt::Key_Up) {
      target.highlightPreviousMention();
      return true;
    }
    if (in.key == Qt::Key_Down) {
      target.highlightNextMention();
      return true;
    }
    if (target.selectHighlightedMention()) {
      state.enterHandled = true;
      return true;
    }
  }
  if (arrow) return false;
  if (state.controlHeld || state.metaHeld) {
    state.enterHandled = true;
    target.sendFromKeyboard();
    return true;
  }
  state.enterHandled = true;
  target.insertNewline();
  return true;
}

void handleComposerSubmitted(ComposerKeyState& state, ComposerKeyTarget& target) {
  if (state.enterHandled) {
    state.enterHandled = false;
    return;
  }
  if (target.hasOpenComposition())
    state.enterHandled = true;
  else
    target.insertNewline();
}

} // namespace yorb::chat
