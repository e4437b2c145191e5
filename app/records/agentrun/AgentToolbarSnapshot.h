#pragma once

// The toolbar the service defines for one chat session, read leniently from its JSON: texts
// trimmed, flags true only for the boolean true, integers and reals parsed from numbers or numeric
// text. A list field that holds something else than a list, or a non-object among items, options
// or commands, makes the snapshot unreadable (ImFrameError). Records compare by value.

#include "core/json/JsonReaders.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::agentrun {

enum class LibrarySkillScopeState { link, unmanaged, conflict, broken, blocked, unavailable, none };
enum class SkillSyncState { synced, modified, unsynced };

LibrarySkillScopeState parseLibrarySkillScopeState(const json::Json& value);
std::optional<SkillSyncState> parseSkillSyncState(const json::Json& value);

struct AgentToolbarOption {
  QString optionId;
  QString label;
  bool disabled = false;

  static AgentToolbarOption fromJson(const json::Json& object);
  bool operator==(const AgentToolbarOption&) const = default;
};

struct AgentToolbarCommand {
  QString id;
  QString name;
  QString description;
  QString exec;
  bool managed = false;
  std::optional<SkillSyncState> syncState;

  static AgentToolbarCommand fromJson(const json::Json& object);
  bool operator==(const AgentToolbarCommand&) const = default;
};

struct AgentToolbarItem {
  QString itemId;
  QString groupId;
  QString kind;
  QString actionId;
  QString label;
  QString icon;
  QString variant;
  bool disabled = false;
  bool loading = false;
  bool selected = false;
  QString tooltip;
  QString badgeText;
  QString confirmTitle;
  QString confirmText;
  QString value;
  QString placeholder;
  QList<AgentToolbarOption> options;
  double percent = 0; // a NaN never equals
  QString centerText;
  QString progressDesc;
  QString progressDetail;
  QString localAction;
  QList<AgentToolbarCommand> commands;

  static AgentToolbarItem fromJson(const json::Json& object);
  bool operator==(const AgentToolbarItem&) const = default;
};

struct LibrarySkill {
  QString name;
  QString description;
  QString digest;
  QString dir;
  QString ownerId;
  bool system = false;
  LibrarySkillScopeState globalScope = LibrarySkillScopeState::none;
  LibrarySkillScopeState projectScope = LibrarySkillScopeState::none;

  static LibrarySkill fromJson(const json::Json& object);
  bool operator==(const LibrarySkill&) const = default;
};

struct AgentToolbarSnapshot {
  QString sessionId;
  QString agentId;
  QString toolbarId;
  qint64 revision = 0;
  bool visible = false;
  qint64 updatedAt = 0;
  QList<AgentToolbarItem> items;
  QList<LibrarySkill> librarySkills; // non-objects skipped, nameless skills dropped

  static AgentToolbarSnapshot fromJson(const json::Json& object);
  bool operator==(const AgentToolbarSnapshot&) const = default;
  // The item with the id, or none.
  const AgentToolbarItem* item(const QString& itemId) const;
};

} // namespace yorb::agentrun
