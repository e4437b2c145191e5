#pragma once

// ChatSkillUsageService: the skills used most recently in the composer, newest first, at most 50,
// on this computer and profile. A plain list: the skills popup reads it when it opens.

#include "core/prefs/Preferences.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace yorb::core {

inline constexpr const char* kChatSkillRecentUsedKey = "chat_skill_recent_used";
inline constexpr int kChatSkillRecentLimit = 50;

class ChatSkillUsageService : public QObject {
  Q_OBJECT
public:
  explicit ChatSkillUsageService(QObject* parent = nullptr) : QObject(parent) {}

  // The stored list, when there is one.
  void init();

  const QStringList& recent() const { return recent_; }

  // Moves the name to the front (once), keeps the newest 50 and stores the list. An empty name
  // changes nothing.
  void recordUse(const QString& name);

  static std::shared_ptr<Preferences> openPreferences();

private:
  QStringList recent_;
};

} // namespace yorb::core
