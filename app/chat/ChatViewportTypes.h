#pragma once

// What the chat's viewport logic works with, without widgets: the scroll surface the message list
// offers (its position, its extents and the laid-out boxes of its rows), the reading position
// kept across changes of the list, and the records of the inputs whose focus moves the list.

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::chat {

// A reading position: the row of the message with this identity key started `offset` logical
// pixels below the top of the viewport (negative: above it).
struct ChatScrollAnchor {
  QString key;
  double offset = 0.0;
  bool operator==(const ChatScrollAnchor&) const = default;
};

// A laid-out box in viewport coordinates.
struct ChatViewportBox {
  double top = 0.0;
  double height = 0.0;
};

// The message list as the viewport logic sees it. All values are logical pixels.
class ChatScrollSurface {
public:
  virtual ~ChatScrollSurface() = default;
  // The list is attached and laid out, so its position can be read and moved.
  virtual bool hasPosition() const = 0;
  virtual double pixels() const = 0;
  virtual double minScrollExtent() const = 0;
  virtual double maxScrollExtent() const = 0;
  // Not above 0 while the viewport is not laid out.
  virtual double viewportHeight() const = 0;
  // The rendered row of the message with this identity key; none when it is not laid out.
  virtual std::optional<ChatViewportBox> rowBox(const QString& identityKey) const = 0;
  // The rendered field of a managed input by its element key; none when it is not laid out.
  virtual std::optional<ChatViewportBox> inputBox(const QString& elementKey) const = 0;
  // Moves at once; false (with the reason) when the position is not ready.
  virtual bool jumpTo(double pixels, QString* error) = 0;
  // Moves in `durationMs` on the ease-out cubic curve (0.0, 0.0, 0.58, 1.0); `done` runs once
  // when the move ends (false: it was interrupted). False (with the reason) when it cannot start.
  virtual bool animateTo(double pixels, int durationMs, std::function<void(bool)> done,
                         QString* error) = 0;
};

// The maximum extent minus the pixels when that is a finite number above 0, else 0.
double remainingScrollExtent(const ChatScrollSurface& surface);

enum class ChatManagedInputKind { composer, messageCard };
enum class ChatManagedInputRevealMode { stickBottom, revealOnly };
enum class ChatManagedInputRestoreMode { keepBottom, restoreAnchor, none };
enum class ChatViewportIntentType { noop, stickBottom, revealActiveInput, restoreAnchor };

struct ChatManagedInputId {
  ChatManagedInputKind kind = ChatManagedInputKind::composer;
  QString name;
  bool operator==(const ChatManagedInputId&) const = default;
  static ChatManagedInputId composer() { return {ChatManagedInputKind::composer, "main"}; }
};

inline size_t qHash(const ChatManagedInputId& id, size_t seed = 0) {
  return ::qHash(id.name, seed) ^ size_t(id.kind);
}

struct ChatManagedInputPolicy {
  ChatManagedInputRevealMode reveal = ChatManagedInputRevealMode::revealOnly;
  ChatManagedInputRestoreMode restore = ChatManagedInputRestoreMode::restoreAnchor;
  bool operator==(const ChatManagedInputPolicy&) const = default;
  // The composer "main" keeps the list at its end; every other input is revealed and restored.
  static ChatManagedInputPolicy forComposer() {
    return {ChatManagedInputRevealMode::stickBottom, ChatManagedInputRestoreMode::keepBottom};
  }
  static ChatManagedInputPolicy forCard() { return {}; }
};

struct ChatManagedInputEntry {
  ChatManagedInputId id;
  ChatManagedInputPolicy policy;
  QString elementKey;
};

// What a card's text field receives from the chat.
struct ChatManagedInputBinding {
  ChatManagedInputId id;
  std::function<void(const QString& elementKey)> registered;
  std::function<void()> disposed;
  std::function<void(const QString& elementKey)> keyChanged;
  std::function<void(bool focused)> focusChanged;
};

struct ChatViewportIntentState {
  std::optional<ChatManagedInputId> activeInputId;
  std::optional<ChatManagedInputPolicy> activePolicy;
  std::optional<ChatScrollAnchor> anchorAtFocus;
  std::optional<ChatScrollAnchor> pendingRestoreAnchor;
  bool stickWantedAtFocus = false;
  bool userScrolledSinceFocus = false;
  bool stickAfterBlur = false;

  // A user who scrolls while an input is focused keeps the position they chose.
  void noteUserScroll() {
    if (!activeInputId && !stickAfterBlur && !pendingRestoreAnchor) return;
    userScrolledSinceFocus = true;
    stickAfterBlur = false;
    pendingRestoreAnchor.reset();
  }
};

struct ChatViewportIntent {
  ChatViewportIntentType type = ChatViewportIntentType::noop;
  std::optional<ChatManagedInputId> inputId;
  std::optional<ChatScrollAnchor> anchor;
};

} // namespace yorb::chat
