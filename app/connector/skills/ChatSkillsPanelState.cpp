/*
 * Turns toolbar snapshots and library skills into the two lists a panel shows, and runs the
 * requests that enable, disable, upload or refresh them. The free functions hold the rules for
 * ordering, matching, scope states and texts; the state object combines them with the query and
 * with sets of keys for running and finished requests. Enabling, disabling and uploading put a key
 * in a set, emit changed(), await the request and take the key out again. On success they edit the
 * local marks instead of fetching the lists anew. Only applySnapshot replaces both lists, and it
 * leaves the query and the key sets as they are.
 */
#include "connector/skills/ChatSkillsPanelState.h"

#include "connector/skills/AgentSkillRequests.h"
#include "core/i18n/Translations.h"
#include "core/toast/SnackbarSink.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "im/connection/ImPendingRequests.h"

#include <algorithm>

namespace yorb::connector {

namespace {

using json::Json;

QString trOne(QStringView key, const QString& name, const QString& value) {
  return i18n::tr(key, {{name, value}});
}

QString failureText(const core::OutcomeError& error) {
  return im::requestFailureDisplayText(error.message);
}

bool containsFolded(const QString& field, const QString& folded) {
  return field.toLower().contains(folded);
}

// A free coroutine that owns copies of all it needs, so its frame never depends on the panel
// state. The QPointer turns null when the state is destroyed during the request, which is why it
// is tested after the await and why the failure toast does not need it.
core::Task<void> refreshIn(QPointer<ChatSkillsPanelState> state, QPointer<im::ImService> im,
                           QString agentId, QString sessionId) {
  core::Task<core::Outcome<AgentToolbarSnapshot>> request =
      refreshAgentSkills(im.data(), std::move(agentId), std::move(sessionId));
  const core::Outcome<AgentToolbarSnapshot> snapshot = co_await request;
  if (!snapshot.ok()) {
    core::requestToast(
        trOne(u"chat_skill_refresh_failed", QStringLiteral("error"), failureText(snapshot.error())),
        true);
    co_return;
  }
  if (state) state->applySnapshot(snapshot.value());
}

} // namespace

// The result is also the key in the uploading and uploaded sets, so two commands with the same
// exec share one mark.
QString commandText(const AgentToolbarCommand& command) {
  if (!command.exec.isEmpty()) return command.exec;
  if (!command.id.isEmpty()) return command.id;
  return command.name;
}

// Either sign is enough: the flag, or the owner id "0" without the flag.
bool isSystemSkill(const LibrarySkill& skill) {
  return skill.system || skill.ownerId == u"0";
}

QString scopeStateText(LibrarySkillScopeState state) {
  switch (state) {
  case LibrarySkillScopeState::link:
    return QStringLiteral("chat_skill_library_scope_link");
  case LibrarySkillScopeState::unmanaged:
    return QStringLiteral("chat_skill_library_scope_unmanaged");
  case LibrarySkillScopeState::conflict:
    return QStringLiteral("chat_skill_library_scope_conflict");
  case LibrarySkillScopeState::broken:
    return QStringLiteral("chat_skill_library_scope_broken");
  case LibrarySkillScopeState::blocked:
    return QStringLiteral("chat_skill_library_scope_blocked");
  case LibrarySkillScopeState::unavailable:
    return QStringLiteral("chat_skill_library_scope_unavailable");
  // Leaves the switch for the shared return below, which also covers a value outside the
  // enumerators. With no default label, a compiler can warn when a new state is added but not
  // handled here.
  case LibrarySkillScopeState::none:
    break;
  }
  return QStringLiteral("chat_skill_library_scope_none");
}

QString scopeStatesLine(const LibrarySkill& skill) {
  return QStringLiteral("G: ") + i18n::tr(scopeStateText(skill.globalScope)) +
         QStringLiteral(" \u00B7 P: ") + i18n::tr(scopeStateText(skill.projectScope));
}

int skillUsageRank(const QString& text, const QStringList& recent) {
  if (text.isEmpty()) return 51;
  const qsizetype at = recent.indexOf(text);
  // Positions 0 to 49 are their own rank; position 50 and later count as unused and give 51, like
  // a text that is not in the list. A text listed twice ranks by its first place.
  return at < 0 || at > 49 ? 51 : int(at);
}

QList<AgentToolbarCommand> orderCommandsByUsage(QList<AgentToolbarCommand> commands,
                                                const QStringList* recent) {
  // An empty list has the same effect as null, since every command then ranks 51 and the sort
  // keeps their order.
  if (!recent) return commands;
  // Stability matters because all unused commands tie at 51 and must keep the toolbar's order.
  // With recent "/b", "/a" and commands "/a", "/c", "/b", the ranks are 1, 51, 0 and the result is
  // "/b", "/a", "/c".
  std::stable_sort(commands.begin(), commands.end(),
                   [recent](const AgentToolbarCommand& a, const AgentToolbarCommand& b) {
                     return skillUsageRank(commandText(a), *recent) <
                            skillUsageRank(commandText(b), *recent);
                   });
  return commands;
}

QList<AgentToolbarCommand> commandsForItem(const AgentToolbarSnapshot& snapshot,
                                           const QString& itemId) {
  // Holds pointers into the snapshot's items, which is fine only because the snapshot outlives
  // this call and the result is returned as a copy.
  QList<const agentrun::AgentToolbarItem*> lists;
  for (const agentrun::AgentToolbarItem& item : snapshot.items)
    if (item.localAction == QLatin1String(kCommandListAction)) lists.append(&item);
  const QString wanted = itemId.trimmed();
  // An exact id match wins even when its command list is empty, so a panel whose item has lost its
  // commands does not show those of another item. A blank id skips this step.
  if (!wanted.isEmpty())
    for (const auto* item : lists)
      if (item->itemId == wanted) return item->commands;
  // Without a match the item known as "skills" by either of its ids is taken, and failing that the
  // first command list of the snapshot.
  for (const auto* item : lists)
    if (item->itemId == u"skills" || item->actionId == u"skills") return item->commands;
  if (!lists.isEmpty()) return lists.first()->commands;
  return {};
}

// The query is folded once here and each field in containsFolded, so case never matters: " Rev "
// finds an exec of "/review". The id is not searched, even where commandText falls back to it.
bool commandMatches(const AgentToolbarCommand& command, const QString& query) {
  const QString folded = query.trimmed().toLower();
  if (folded.isEmpty()) return true;
  return containsFolded(command.name, folded) || containsFolded(command.description, folded) ||
         containsFolded(command.exec, folded);
}

bool librarySkillMatches(const LibrarySkill& skill, const QString& query) {
  const QString folded = query.trimmed().toLower();
  if (folded.isEmpty()) return true;
  return containsFolded(skill.name, folded) || containsFolded(skill.description, folded);
}

// A broken scope is accepted here and in canDisableInScope, so it can be linked again or cleared.
// A link can only be disabled and an unmanaged one only enabled; conflict, blocked and unavailable
// allow neither.
bool canEnableInScope(LibrarySkillScopeState state) {
  return state == LibrarySkillScopeState::none || state == LibrarySkillScopeState::unmanaged ||
         state == LibrarySkillScopeState::broken;
}

bool canDisableInScope(LibrarySkillScopeState state) {
  return state == LibrarySkillScopeState::link || state == LibrarySkillScopeState::broken;
}

// Any scope text other than "project" reads the global state; setScopeState writes by the same
// rule, so the two must change together.
LibrarySkillScopeState scopeState(const LibrarySkill& skill, const QString& scope) {
  return scope == kSkillScopeProject ? skill.projectScope : skill.globalScope;
}

QString skillGuideFolder(const LibrarySkill& skill) {
  return QStringLiteral("~/.yorb/skills/") + (skill.dir.isEmpty() ? skill.name : skill.dir);
}

// Each line ends with a line break, the last one too, so text typed after the guide starts on a
// line of its own. A skill without a description gets two lines instead of three.
QString skillGuideText(const LibrarySkill& skill) {
  QString text =
      trOne(u"chat_skill_library_guide_line1", QStringLiteral("name"), skill.name) +
      QLatin1Char('\n') +
      trOne(u"chat_skill_library_guide_line2", QStringLiteral("path"), skillGuideFolder(skill)) +
      QLatin1Char('\n');
  if (!skill.description.isEmpty())
    text +=
        trOne(u"chat_skill_library_guide_line3", QStringLiteral("description"), skill.description) +
        QLatin1Char('\n');
  return text;
}

std::optional<QString> skillCommandInsertText(const QString& name) {
  QString command = name.trimmed();
  if (command.isEmpty()) return std::nullopt;
  // Adds the slash only when it is missing: " review " and "/review" both become "/review ". The
  // closing space lets arguments be typed straight after the command.
  if (!command.startsWith(QLatin1Char('/'))) command.prepend(QLatin1Char('/'));
  return command + QLatin1Char(' ');
}

ChatSkillsPanelState::ChatSkillsPanelState(ChatSkillsPanelInputs inputs, ChatSkillsPanelHooks hooks,
                                           std::function<const QStringList*()> recent,
                                           QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), hooks_(std::move(hooks)),
      recent_(std::move(recent)) {
  // Reads the members, not the parameters, because those have been moved from by now. The list is
  // ordered at construction and on a snapshot, not each time a command is used.
  enabled_ = orderCommandsByUsage(inputs_.commands, recent_ ? recent_() : nullptr);
}

void ChatSkillsPanelState::setQuery(const QString& text) {
  const QString query = text.trimmed();
  // Compares the trimmed text, so typing a space at the end neither emits changed() nor makes the
  // views filter again.
  if (query == query_) return;
  query_ = query;
  Q_EMIT changed();
}

QList<AgentToolbarCommand> ChatSkillsPanelState::filteredCommands() const {
  QList<AgentToolbarCommand> out;
  for (const AgentToolbarCommand& command : enabled_)
    if (commandMatches(command, query_)) out.append(command);
  return out;
}

const QList<LibrarySkill>& ChatSkillsPanelState::libraryList() const {
  // Fills the list at first use, which is why the member is mutable. The optional tells "not
  // copied yet" from "empty": after a snapshot without skills the list stays empty and does not
  // fall back to the inputs.
  if (!library_) library_ = inputs_.librarySkills;
  return *library_;
}

QList<LibrarySkill>& ChatSkillsPanelState::library() {
  // Called for its side effect: it makes sure the optional holds a list before the next line
  // dereferences it.
  libraryList();
  return *library_;
}

QList<LibrarySkill> ChatSkillsPanelState::filteredLibrary() const {
  QList<LibrarySkill> out;
  for (const LibrarySkill& skill : libraryList())
    if (librarySkillMatches(skill, query_)) out.append(skill);
  return out;
}

// The order of the checks is the rule. A running upload hides the sync state, and a finished one
// overrides it, because the command still carries the state from its snapshot: one marked modified
// shows as synced once its key is in uploaded_.
SyncTrailing ChatSkillsPanelState::syncStatusTrailing(const AgentToolbarCommand& command) const {
  if (command.managed || !command.syncState) return SyncTrailing::nothing;
  const QString key = commandText(command);
  if (uploading_.contains(key)) return SyncTrailing::progress;
  if (!uploaded_.contains(key) && *command.syncState != SkillSyncState::synced)
    return SyncTrailing::needsUpload;
  return SyncTrailing::synced;
}

// Any sync state will do, synced included; a successful upload from this panel ends the offer.
bool ChatSkillsPanelState::canUploadCommand(const AgentToolbarCommand& command) const {
  return !command.managed && command.syncState && !uploaded_.contains(commandText(command));
}

bool ChatSkillsPanelState::offersDisable(const LibrarySkill& skill) {
  return canDisableInScope(skill.globalScope) || canDisableInScope(skill.projectScope);
}

LibraryTrailing ChatSkillsPanelState::libraryRowTrailing(const LibrarySkill& skill) const {
  // Matches both kinds of busy key, such as "pdf:project" from enabling and "pdf:disable:global"
  // from disabling. The colon keeps "pdf2:global" from marking the row of "pdf".
  const QString prefix = skill.name + QLatin1Char(':');
  for (const QString& key : busy_)
    if (key.startsWith(prefix)) return LibraryTrailing::progress;
  if (isSystemSkill(skill)) return LibraryTrailing::system;
  // The guide replaces the buttons only when both scopes are unavailable; with one usable scope
  // the buttons stay.
  if (skill.globalScope == LibrarySkillScopeState::unavailable &&
      skill.projectScope == LibrarySkillScopeState::unavailable)
    return LibraryTrailing::guide;
  return LibraryTrailing::buttons;
}

void ChatSkillsPanelState::chooseCommand(const AgentToolbarCommand& command) {
  if (inputs_.onCommandChosen) inputs_.onCommandChosen(command);
}

void ChatSkillsPanelState::showMessage(const QString& text) {
  if (hooks_.message) {
    hooks_.message(text);
    return;
  }
  core::SnackbarRequest request;
  request.message = text;
  request.atBottom = true;
  request.durationMs = kSkillMessageMs;
  core::requestSnackbar(request);
}

// Updates every entry with this name in the current list, which a refresh may have replaced during
// the request; if the name is gone, nothing happens. It emits nothing, so the caller must emit
// changed() afterwards.
void ChatSkillsPanelState::setScopeState(const QString& name, const QString& scope,
                                         LibrarySkillScopeState state) {
  for (LibrarySkill& skill : library())
    if (skill.name == name) {
      if (scope == kSkillScopeProject)
        skill.projectScope = state;
      else
        skill.globalScope = state;
    }
}

// Takes the skill by value because a reference into the library list could dangle once a snapshot
// replaces that list during an await. Binding to this object comes first, since the lines after
// each later await use members.
core::Task<void> ChatSkillsPanelState::enableSkill(LibrarySkill skill) {
  co_await core::bindTo(this);
  if (isSystemSkill(skill)) co_return;
  if (skill.globalScope == LibrarySkillScopeState::unavailable &&
      skill.projectScope == LibrarySkillScopeState::unavailable) {
    showSkillGuide(skill);
    co_return;
  }
  if (!hooks_.chooseScope) co_return;
  core::Task<std::optional<QString>> choosing = hooks_.chooseScope(skill, false);
  const std::optional<QString> scope = co_await choosing;
  if (!scope) co_return;
  const LibrarySkillScopeState state = scopeState(skill, *scope);
  // Only a conflict is explained to the user. A scope that is already linked, blocked or
  // unavailable ends silently at the next check.
  if (state == LibrarySkillScopeState::conflict) {
    showMessage(trOne(u"chat_skill_library_conflict_blocked", QStringLiteral("name"), skill.name));
    co_return;
  }
  if (!canEnableInScope(state)) co_return;
  QString force;
  // Replacing an unmanaged directory needs the user's consent and the force value. For the states
  // none and broken force stays empty and no question is asked.
  if (state == LibrarySkillScopeState::unmanaged) {
    if (!hooks_.confirm) co_return;
    core::Task<bool> asking = hooks_.confirm(
        trOne(u"chat_skill_library_replace_dir_title", QStringLiteral("name"), skill.name),
        i18n::tr(u"chat_skill_library_replace_dir_body"),
        i18n::tr(u"chat_skill_library_replace_dir_confirm"), i18n::tr(u"chat_skill_upload_cancel"));
    const bool confirmed = co_await asking;
    if (!confirmed) co_return;
    force = QString::fromLatin1(kSkillForceReplaceWithLink);
  }
  const QString key = skill.name + QLatin1Char(':') + *scope;
  busy_.insert(key);
  Q_EMIT changed();
  core::Task<core::Outcome<Json>> request = enableAgentSkill(
      inputs_.im.data(), inputs_.agentId, skill.name, *scope, force, inputs_.sessionId);
  const core::Outcome<Json> reply = co_await request;
  // Removed before the reply is examined, so that failure and success both end the row's progress
  // mark.
  busy_.remove(key);
  if (!reply.ok()) {
    Q_EMIT changed();
    showMessage(trOne(u"chat_skill_library_enable_failed", QStringLiteral("error"),
                      failureText(reply.error())));
    co_return;
  }
  // Set before changed() is emitted, so listeners see the new state and the end of the progress in
  // one update. The command goes into the composer only after the host has accepted the skill.
  setScopeState(skill.name, *scope, LibrarySkillScopeState::link);
  Q_EMIT changed();
  insertSkillCommand(skill.name);
  showMessage(trOne(u"chat_skill_library_enable_success", QStringLiteral("name"), skill.name));
}

// Asks only when both scopes can be disabled. With global linked and project none it goes straight
// to "global"; with neither it ends without a request.
core::Task<void> ChatSkillsPanelState::chooseDisableScope(LibrarySkill skill) {
  co_await core::bindTo(this);
  const bool global = canDisableInScope(skill.globalScope);
  const bool project = canDisableInScope(skill.projectScope);
  QString scope;
  if (global && project) {
    if (!hooks_.chooseScope) co_return;
    core::Task<std::optional<QString>> choosing = hooks_.chooseScope(skill, true);
    const std::optional<QString> chosen = co_await choosing;
    if (!chosen) co_return;
    scope = *chosen;
  } else if (global) {
    scope = kSkillScopeGlobal;
  } else if (project) {
    scope = kSkillScopeProject;
  } else {
    co_return;
  }
  core::Task<void> disabling = disableSkill(std::move(skill), scope);
  co_await disabling;
}

core::Task<void> ChatSkillsPanelState::disableSkill(LibrarySkill skill, QString scope) {
  co_await core::bindTo(this);
  // The middle part keeps this key apart from the enable key of the same skill and scope, so the
  // end of one request does not clear the other's mark.
  const QString key = skill.name + QStringLiteral(":disable:") + scope;
  busy_.insert(key);
  Q_EMIT changed();
  core::Task<core::Outcome<Json>> request =
      disableAgentSkill(inputs_.im.data(), inputs_.agentId, skill.name, scope, inputs_.sessionId);
  const core::Outcome<Json> reply = co_await request;
  busy_.remove(key);
  if (!reply.ok()) {
    Q_EMIT changed();
    showMessage(trOne(u"chat_skill_library_disable_failed", QStringLiteral("error"),
                      failureText(reply.error())));
    co_return;
  }
  // Whether the scope was linked or broken, it becomes none, a state that canEnableInScope accepts
  // again.
  setScopeState(skill.name, scope, LibrarySkillScopeState::none);
  Q_EMIT changed();
  showMessage(trOne(u"chat_skill_library_disable_success", QStringLiteral("name"), skill.name));
}

core::Task<void> ChatSkillsPanelState::uploadSkill(AgentToolbarCommand command) {
  co_await core::bindTo(this);
  if (command.managed) co_return;
  // Only a modified skill asks before overwriting. A command without a sync state compares unequal
  // here and goes on without a question.
  if (command.syncState == SkillSyncState::modified) {
    if (!hooks_.confirm) co_return;
    core::Task<bool> asking = hooks_.confirm(
        trOne(u"chat_skill_upload_overwrite_title", QStringLiteral("name"), command.name),
        i18n::tr(u"chat_skill_upload_overwrite_body"), i18n::tr(u"chat_skill_upload_confirm"),
        i18n::tr(u"chat_skill_upload_cancel"));
    const bool confirmed = co_await asking;
    if (!confirmed) co_return;
  }
  // The marks use commandText while the request sends the name; the row checks look up the same
  // key, so both sides must keep using commandText.
  const QString key = commandText(command);
  uploading_.insert(key);
  Q_EMIT changed();
  core::Task<core::Outcome<void>> request =
      uploadAgentSkill(inputs_.im.data(), inputs_.agentId, command.name, inputs_.sessionId);
  const core::Outcome<void> reply = co_await request;
  uploading_.remove(key);
  if (!reply.ok()) {
    Q_EMIT changed();
    showMessage(
        trOne(u"chat_skill_upload_failed", QStringLiteral("error"), failureText(reply.error())));
    co_return;
  }
  // The key enters uploaded_ before changed() is emitted, so the row goes from progress to synced
  // without showing needsUpload in between.
  uploaded_.insert(key);
  Q_EMIT changed();
  showMessage(trOne(u"chat_skill_upload_success", QStringLiteral("name"), command.name));
}

// Not a coroutine itself: it hands copies and a guarded pointer to refreshIn, so the returned task
// does not use this object directly.
core::Task<void> ChatSkillsPanelState::refreshSkills() {
  return refreshIn(QPointer<ChatSkillsPanelState>(this), inputs_.im, inputs_.agentId,
                   inputs_.sessionId);
}

void ChatSkillsPanelState::applySnapshot(const AgentToolbarSnapshot& snapshot) {
  library_ = snapshot.librarySkills;
  // Asks for the recent-use list again, so commands used since the last ordering move up now. The
  // item id still comes from the inputs the panel was opened with.
  enabled_ = orderCommandsByUsage(commandsForItem(snapshot, inputs_.itemId),
                                  recent_ ? recent_() : nullptr);
  Q_EMIT changed();
}

void ChatSkillsPanelState::showSkillGuide(const LibrarySkill& skill) {
  if (isSystemSkill(skill)) return;
  if (inputs_.insertText) inputs_.insertText(skillGuideText(skill));
  showMessage(trOne(u"chat_skill_library_guide_inserted", QStringLiteral("name"), skill.name));
}

// A blank name gives no text, so nothing is inserted, not even a lone slash.
void ChatSkillsPanelState::insertSkillCommand(const QString& name) {
  if (const std::optional<QString> text = skillCommandInsertText(name))
    if (inputs_.insertText) inputs_.insertText(*text);
}

} // namespace yorb::connector
