/*
 * Builds a toolbar snapshot from JSON, top down: the snapshot reads its items, and each item reads
 * its options and commands through the same list helper. Single values that cannot be read fall
 * back to a default, but a wrongly shaped list throws out of the whole read, so a caller gets a
 * complete snapshot or none. Library skills are the milder case, where a bad element costs only
 * itself.
 */
#include "records/agentrun/AgentToolbarSnapshot.h"

#include "core/text/TextTrim.h"
#include "records/ImFrameError.h"

#include <string>

namespace yorb::agentrun {

namespace {

using json::field;
using json::Json;

QString text(const Json& object, const char* key) {
  return json::trimmedOrEmpty(field(object, key));
}

bool flag(const Json& object, const char* key) {
  const Json& v = field(object, key);
  return v.is_boolean() && v.get<bool>();
}

// Missing, non-numeric and unparsable values give 0. The result is not clamped, so a percent
// outside 0 to 100 reaches the record as sent.
double real(const Json& object, const char* key) {
  const Json& v = field(object, key);
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return 0;
  bool ok = false;
  const double parsed = text::trimmed(QString::fromStdString(v.get<std::string>())).toDouble(&ok);
  return ok ? parsed : 0;
}

// The list under the key: empty when absent or null; anything else than a list is unreadable.
const Json& list(const Json& object, const char* key) {
  // Static because the function returns a reference, which would dangle with a local list. For the
  // same reason the object passed in has to outlive the use of the result.
  static const Json empty = Json::array();
  const Json& v = field(object, key);
  if (v.is_null()) return empty;
  if (!v.is_array())
    throw im::ImFrameError(std::string("toolbar field ") + key + " must be a list, got " +
                           json::typeName(v).toStdString());
  return v;
}

// T needs a static fromJson taking the element. Order and repeats are kept, and the first element
// that is not an object ends the read, even when those before it were fine.
template <class T> QList<T> objects(const Json& object, const char* key) {
  QList<T> out;
  for (const Json& element : list(object, key)) {
    if (!element.is_object())
      throw im::ImFrameError(std::string("toolbar ") + key + " element must be an object, got " +
                             json::typeName(element).toStdString());
    out << T::fromJson(element);
  }
  return out;
}

} // namespace

LibrarySkillScopeState parseLibrarySkillScopeState(const Json& value) {
  const QString s = json::trimmedOrEmpty(value);
  if (s == u"link") return LibrarySkillScopeState::link;
  if (s == u"unmanaged") return LibrarySkillScopeState::unmanaged;
  if (s == u"conflict") return LibrarySkillScopeState::conflict;
  if (s == u"broken") return LibrarySkillScopeState::broken;
  if (s == u"blocked") return LibrarySkillScopeState::blocked;
  if (s == u"unavailable") return LibrarySkillScopeState::unavailable;
  // Missing and unknown names end here as well, so a new state has to be added above before it can
  // be told from none.
  return LibrarySkillScopeState::none;
}

std::optional<SkillSyncState> parseSkillSyncState(const Json& value) {
  const QString s = json::trimmedOrEmpty(value);
  if (s == u"synced") return SkillSyncState::synced;
  if (s == u"modified") return SkillSyncState::modified;
  if (s == u"unsynced") return SkillSyncState::unsynced;
  // An unknown or missing state stays apart from "unsynced", which is a statement by the sender.
  return std::nullopt;
}

AgentToolbarOption AgentToolbarOption::fromJson(const Json& o) {
  // The values are matched to the members by position, so their order has to follow the
  // declaration. Swapping two texts would still compile and silently exchange the fields.
  return {text(o, "option_id"), text(o, "label"), flag(o, "disabled")};
}

AgentToolbarCommand AgentToolbarCommand::fromJson(const Json& o) {
  return {text(o, "id"),   text(o, "name"),    text(o, "description"),
          text(o, "exec"), flag(o, "managed"), parseSkillSyncState(field(o, "sync_state"))};
}

AgentToolbarItem AgentToolbarItem::fromJson(const Json& o) {
  AgentToolbarItem i;
  i.itemId = text(o, "item_id");
  i.groupId = text(o, "group_id");
  i.kind = text(o, "kind");
  i.actionId = text(o, "action_id");
  i.label = text(o, "label");
  i.icon = text(o, "icon");
  i.variant = text(o, "variant");
  i.disabled = flag(o, "disabled");
  i.loading = flag(o, "loading");
  i.selected = flag(o, "selected");
  i.tooltip = text(o, "tooltip");
  i.badgeText = text(o, "badge_text");
  i.confirmTitle = text(o, "confirm_title");
  i.confirmText = text(o, "confirm_text");
  i.value = text(o, "value");
  i.placeholder = text(o, "placeholder");
  i.options = objects<AgentToolbarOption>(o, "options");
  i.percent = real(o, "percent");
  i.centerText = text(o, "center_text");
  i.progressDesc = text(o, "progress_desc");
  i.progressDetail = text(o, "progress_detail");
  i.localAction = text(o, "local_action");
  i.commands = objects<AgentToolbarCommand>(o, "commands");
  return i;
}

LibrarySkill LibrarySkill::fromJson(const Json& o) {
  LibrarySkill s;
  s.name = text(o, "name");
  s.description = text(o, "description");
  s.digest = text(o, "digest");
  s.dir = text(o, "dir");
  s.ownerId = text(o, "owner_id");
  s.system = flag(o, "system");
  const Json& scopes = field(o, "enable_scopes");
  // Without a scopes object both scopes keep their default, none.
  if (scopes.is_object()) {
    s.globalScope = parseLibrarySkillScopeState(field(scopes, "global"));
    s.projectScope = parseLibrarySkillScopeState(field(scopes, "project"));
  }
  return s;
}

AgentToolbarSnapshot AgentToolbarSnapshot::fromJson(const Json& o) {
  AgentToolbarSnapshot s;
  s.sessionId = text(o, "session_id");
  s.agentId = text(o, "agent_id");
  s.toolbarId = text(o, "toolbar_id");
  s.revision = json::parseIntLoose(field(o, "revision"));
  s.visible = flag(o, "visible");
  s.updatedAt = json::parseIntLoose(field(o, "updated_at"));
  s.items = objects<AgentToolbarItem>(o, "items");
  for (const Json& element : list(o, "library_skills")) {
    // Only the elements are forgiven: a library_skills value that is neither null nor a list has
    // already thrown in list().
    if (!element.is_object()) continue;
    LibrarySkill skill = LibrarySkill::fromJson(element);
    if (!skill.name.isEmpty()) s.librarySkills << std::move(skill);
  }
  return s;
}

// A linear search in which the first of several equal ids wins. Items without an id are kept by
// the read, so an empty itemId can match one. The pointer leads into items and must not be used
// after that list changes or the snapshot is gone.
const AgentToolbarItem* AgentToolbarSnapshot::item(const QString& itemId) const {
  for (const AgentToolbarItem& i : items)
    if (i.itemId == itemId) return &i;
  return nullptr;
}

} // namespace yorb::agentrun
