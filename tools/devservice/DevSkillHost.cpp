// The seeded host: one library skill per scope state (linked, an unmanaged folder in the way, a
// broken link, a name conflict, a blocked project, a skill no scope can take), a system skill, and
// commands in each sync state, one managed by the host and one without a state.
#include "DevSkillHost.h"

namespace yorb::devservice {

// Builds and changes an in-memory model of a host's skills and commands. Library skills carry one
// state per scope, while commands form a separate list tied to skills only by equal names.
// Enabling links a scope and makes sure a command of that name exists; disabling clears a scope
// and drops the command once neither scope is linked. The two JSON methods render the current
// lists, so a change shows in the next rendering. The changing methods return an empty string on
// success and leave the host untouched when they return an error.
DevSkillHost DevSkillHost::seeded() {
  DevSkillHost host;
  // The returned reference points into the library vector and may dangle after the next push_back,
  // so extra fields have to be set before another skill is added.
  auto skill = [&host](const char* name, const char* description, const char* global,
                       const char* project) -> DevHostSkill& {
    DevHostSkill s;
    s.name = QString::fromUtf8(name);
    s.description = QString::fromUtf8(description);
    s.global = QString::fromUtf8(global);
    s.project = QString::fromUtf8(project);
    host.library.push_back(s);
    return host.library.back();
  };
  skill("code-review", "Review a diff for bugs and style", "link", "none");
  skill("release-notes", "Draft release notes from merged changes", "unmanaged", "none");
  skill("test-writer", "Write unit tests for the selected code", "none", "broken");
  skill("translate", "Translate documents between languages", "link", "broken");
  skill("db-migrate", "Plan a database migration", "conflict", "blocked");
  // The directory differs from the skill's name here, and librarySkills sends "dir" only for a
  // skill that has one.
  skill("gpu-profiler", "Profile GPU kernels on the host", "unavailable", "unavailable").dir =
      QStringLiteral("gpu-profiler-skill");
  DevHostSkill& basics = skill("yorb-basics", "How to work in Yorb chats", "link", "link");
  basics.system = true;
  basics.ownerId = QStringLiteral("0");

  auto command = [&host](const char* name, const char* description, bool managed,
                         const char* sync) {
    host.commands.push_back({QString::fromUtf8(name), QString::fromUtf8(description), managed,
                             QString::fromUtf8(sync)});
  };
  command("code-review", "Review a diff for bugs and style", false, "synced");
  command("summarize", "Summarize the conversation so far", false, "modified");
  command("draft-post", "Draft a blog post from notes", false, "unsynced");
  command("lint", "Run the project's linters", true, "modified");
  // The empty sync state makes commandListItem leave out "sync_state" altogether instead of
  // sending an empty string.
  command("explain", "Explain the selected code", false, "");
  return host;
}

Json DevSkillHost::commandListItem() const {
  Json list = Json::array();
  for (const DevHostCommand& c : commands) {
    // The name serves as id, label and exec alike, so it has to be unique among the commands.
    // enable keeps this by looking for the name before it adds one.
    Json entry{{"id", toStd(c.name)},
               {"name", toStd(c.name)},
               {"description", toStd(c.description)},
               {"exec", toStd(c.name)},
               {"managed", c.managed}};
    if (!c.syncState.isEmpty()) entry["sync_state"] = toStd(c.syncState);
    list.push_back(std::move(entry));
  }
  return Json{{"item_id", "skills"},        {"kind", "button"},
              {"action_id", "skills"},      {"label", "Skills"},
              {"icon", "terminal"},         {"variant", "neutral"},
              {"tooltip", "Skills"},        {"local_action", "client:command_list"},
              {"commands", std::move(list)}};
}

Json DevSkillHost::librarySkills() const {
  Json list = Json::array();
  for (const DevHostSkill& s : library) {
    // The digest is a hash of the name alone behind a "sha256:" prefix, so it does not change with
    // the description or the scope states.
    Json entry{{"name", toStd(s.name)},
               {"description", toStd(s.description)},
               {"digest", "sha256:" + std::to_string(qHash(s.name))},
               {"owner_id", toStd(s.ownerId)},
               {"system", s.system},
               {"enable_scopes", {{"global", toStd(s.global)}, {"project", toStd(s.project)}}}};
    if (!s.dir.isEmpty()) entry["dir"] = toStd(s.dir);
    list.push_back(std::move(entry));
  }
  return list;
}

// Gives a pointer into the library, or null for an unknown name. It stays usable in enable and
// disable because they add and remove commands, never library skills.
DevHostSkill* DevSkillHost::find(const QString& name) {
  for (DevHostSkill& s : library)
    if (s.name == name) return &s;
  return nullptr;
}

// Checks run from the name to the scope to the state, and nothing is written until all have
// passed. "release-notes" in the global scope is "unmanaged": it is refused unless force is
// "replace_with_link", and then becomes "link".
QString DevSkillHost::enable(const QString& name, const QString& scope, const QString& force) {
  DevHostSkill* skill = find(name);
  if (!skill) return QStringLiteral("skill not found: ") + name;
  if (scope != u"global" && scope != u"project") return QStringLiteral("unknown scope: ") + scope;
  if (skill->system) return QStringLiteral("system skills cannot be changed");
  QString& state = scope == u"global" ? skill->global : skill->project;
  // Enabling a linked scope again counts as success and changes nothing, the command list
  // included.
  if (state == u"link") return {};
  if (state == u"conflict") return QStringLiteral("another skill of that name is installed");
  if (state == u"blocked" || state == u"unavailable")
    return QStringLiteral("this scope cannot take skills");
  if (state == u"unmanaged" && force != u"replace_with_link")
    return QStringLiteral("an unmanaged folder is in the way");
  // Reached from "none", from "broken", which is repaired without force, and from "unmanaged" when
  // forced.
  state = QStringLiteral("link");
  // A skill linked in its second scope may already have its command. Enabling "code-review" for
  // the project finds the seeded one and keeps it with its sync state, so no duplicate appears.
  bool listed = false;
  for (const DevHostCommand& c : commands)
    listed = listed || c.name == name;
  if (!listed) commands.push_back({name, skill->description, false, QStringLiteral("synced")});
  return {};
}

QString DevSkillHost::disable(const QString& name, const QString& scope) {
  DevHostSkill* skill = find(name);
  if (!skill) return QStringLiteral("skill not found: ") + name;
  if (skill->system) return QStringLiteral("system skills cannot be changed");
  QString& state = scope == u"project" ? skill->project : skill->global;
  // A broken link can be removed like a working one; the remaining states have no link to take
  // away.
  if (state != u"link" && state != u"broken") return QStringLiteral("not enabled in ") + scope;
  state = QStringLiteral("none");
  // Read after the scope was cleared, so it tells whether the other scope still needs the command.
  // For "translate", disabling the broken project scope leaves the global link and any command
  // stays; disabling global as well removes it.
  const bool stillLinked = skill->global == u"link" || skill->project == u"link";
  if (!stillLinked)
    std::erase_if(commands, [&name](const DevHostCommand& c) { return c.name == name; });
  return {};
}

// Searches the commands, not the library, so a library skill without a command is reported as not
// found. "summarize" goes from "modified" to "synced", while "lint" is managed and keeps its
// state.
QString DevSkillHost::upload(const QString& name) {
  for (DevHostCommand& c : commands)
    if (c.name == name) {
      if (c.managed) return QStringLiteral("managed skills are updated by the host");
      c.syncState = QStringLiteral("synced");
      return {};
    }
  return QStringLiteral("skill not found: ") + name;
}

} // namespace yorb::devservice
