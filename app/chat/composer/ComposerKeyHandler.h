#pragma once

// The key handling around the composer's text field: it sees each key event before the field and
// answers whether it dealt with it. A plain Enter (also with Shift) inserts a line break,
// Control+Enter or Meta+Enter sends, the arrows and Enter drive the mention suggestions while they
// show, an Enter during an input-method composition goes on to the input method, and the
// platform's paste shortcut always goes to the composer's own paste.

#include <QtGlobal>

class QKeyEvent;

namespace yorb::chat {

// What the handler remembers between events.
struct ComposerKeyState {
  bool controlHeld = false;
  bool metaHeld = false;
  // The current Enter was dealt with; the field's submit action that may follow is ignored.
  bool enterHandled = false;
};

// What the handler acts on.
class ComposerKeyTarget {
public:
  virtual ~ComposerKeyTarget() = default;
  virtual bool hasOpenComposition() const = 0;
  // Suggestions are visible and there is at least one candidate.
  virtual bool mentionSuggestionsShown() const = 0;
  virtual void highlightPreviousMention() = 0;
  virtual void highlightNextMention() = 0;
  // True when a highlighted candidate was applied.
  virtual bool selectHighlightedMention() = 0;
  virtual void pasteFromClipboard() = 0;
  virtual void sendFromKeyboard() = 0;
  virtual void insertNewline() = 0;
};

enum class ComposerKeyKind { down, repeat, up };

// A key event as the handler reads it.
struct ComposerKeyInput {
  ComposerKeyKind kind = ComposerKeyKind::down;
  int key = 0;          // Qt::Key
  bool keypad = false;  // from the numeric keypad
  bool isPaste = false; // matches the platform's paste shortcut
};

ComposerKeyInput composerKeyInput(const QKeyEvent& event);

// True: handled (the event stops); false: the event goes on to the field.
bool handleComposerKey(const ComposerKeyInput& input, ComposerKeyState& state,
                       ComposerKeyTarget& target);

// The field's submit action (its new-line action).
void handleComposerSubmitted(ComposerKeyState& state, ComposerKeyTarget& target);

} // namespace yorb::chat
