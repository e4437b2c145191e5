#pragma once

// ChatThinkingCollapseService: whether agents' thinking shows collapsed in chats, on this
// computer and profile.

#include "core/async/Task.h"
#include "core/prefs/Preferences.h"

#include <QObject>
#include <QProperty>

#include <memory>

namespace yorb::core {

inline constexpr const char* kChatThinkingCollapsedKey = "chat_thinking_collapsed";

class ChatThinkingCollapseService : public QObject {
  Q_OBJECT
public:
  explicit ChatThinkingCollapseService(QObject* parent = nullptr) : QObject(parent) {}

  // The stored flag; false when absent and without a store.
  void init();

  bool collapsed() const { return collapsed_.value(); }
  QBindable<bool> bindableCollapsed() { return &collapsed_; }

  // A different value is set and stored.
  Task<void> setCollapsed(bool collapsed);

  static std::shared_ptr<Preferences> openPreferences();

private:
  QProperty<bool> collapsed_{false};
};

} // namespace yorb::core
