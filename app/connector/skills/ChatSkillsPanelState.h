#pragma once

// What the agent skills panel of a chat shows and does: the enabled tab (the command list item's
// commands, most recently used first, with their sync states and uploads) and the library tab
// (the host's library skills with their state in the "global" and "project" scopes, enabled or
// disabled per scope, or described by a guide put into the composer). Every change is a request
// over the chat socket (AgentSkillRequests). The questions it asks and the bars it shows go
// through hooks the panel fills, so the rules run without a window. Results that arrive after the
// state is gone change nothing; only a failed refresh still shows its toast.

#include "core/async/Task.h"
#include "records/agentrun/AgentToolbarSnapshot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::im {
class ImService;
}

namespace yorb::connector {

using agentrun::AgentToolbarCommand;
using agentrun::AgentToolbarSnapshot;
using agentrun::LibrarySkill;
using agentrun::LibrarySkillScopeState;
using agentrun::SkillSyncState;

inline const QString kSkillScopeGlobal = QStringLiteral("global");
inline const QString kSkillScopeProject = QStringLiteral("project");
inline constexpr const char* kCommandListAction = "client:command_list";
inline constexpr int kSkillMessageMs = 4000;

// The command's exec, else its id, else its name: the key of uploads and of the recent-use list.
QString commandText(const AgentToolbarCommand& command);
bool isSystemSkill(const LibrarySkill& skill);
// The translation key of a scope state.
QString scopeStateText(LibrarySkillScopeState state);
// "G: <global> · P: <project>", translated.
QString scopeStatesLine(const LibrarySkill& skill);
// The position in the recent-use list (0 to 49), or 51 for an empty or unused text.
int skillUsageRank(const QString& text, const QStringList& recent);
// Stable by rank; without a recent-use list (null) the toolbar's order stays.
QList<AgentToolbarCommand> orderCommandsByUsage(QList<AgentToolbarCommand> commands,
                                                const QStringList* recent);
// The commands of the panel's item in a refreshed snapshot.
QList<AgentToolbarCommand> commandsForItem(const AgentToolbarSnapshot& snapshot,
                                           const QString& itemId);
// `query` is trimmed; an empty one matches everything.
bool commandMatches(const AgentToolbarCommand& command, const QString& query);
bool librarySkillMatches(const LibrarySkill& skill, const QString& query);
// A scope in one of these states can take the skill.
bool canEnableInScope(LibrarySkillScopeState state);
// A scope in one of these states holds the skill, so it can be disabled there.
bool canDisableInScope(LibrarySkillScopeState state);
LibrarySkillScopeState scopeState(const LibrarySkill& skill, const QString& scope);
// "~/.yorb/skills/" and the skill's dir (its name when the dir is empty).
QString skillGuideFolder(const LibrarySkill& skill);
QString skillGuideText(const LibrarySkill& skill);
// "/name " for the composer; none for a blank name.
std::optional<QString> skillCommandInsertText(const QString& name);

// The trailing part of an enabled row.
enum class SyncTrailing { nothing, progress, needsUpload, synced };
// The trailing part of a library row.
enum class LibraryTrailing { progress, system, guide, buttons };

// What the panel asks the user and where it puts texts. Each may be left empty: a question
// without a hook is not confirmed, a text without a hook is dropped.
struct ChatSkillsPanelHooks {
  // A scope for enabling (`disabling` false) or disabling the skill; none when dismissed.
  std::function<core::Task<std::optional<QString>>(LibrarySkill skill, bool disabling)> chooseScope;
  std::function<core::Task<bool>(QString title, QString message, QString confirm, QString cancel)>
      confirm;
  // The panel's 4 s message bar (default: the window's snack bar at the bottom).
  std::function<void(const QString& text)> message;
};

struct ChatSkillsPanelInputs {
  QString title;
  QList<AgentToolbarCommand> commands;
  QList<LibrarySkill> librarySkills;
  QString itemId;
  QString agentId;
  QString sessionId;
  QPointer<im::ImService> im;
  std::function<void(const AgentToolbarCommand&)> onCommandChosen;
  std::function<void(const QString&)> insertText;
};

class ChatSkillsPanelState : public QObject {
  Q_OBJECT
public:
  // `recent` gives the recent-use list, when the usage service is there.
  ChatSkillsPanelState(ChatSkillsPanelInputs inputs, ChatSkillsPanelHooks hooks,
                       std::function<const QStringList*()> recent = {}, QObject* parent = nullptr);

  const ChatSkillsPanelInputs& inputs() const { return inputs_; }
  const QString& query() const { return query_; }
  void setQuery(const QString& text);

  QList<AgentToolbarCommand> filteredCommands() const;
  QList<LibrarySkill> filteredLibrary() const;
  const QList<AgentToolbarCommand>& enabledList() const { return enabled_; }
  const QList<LibrarySkill>& libraryList() const;

  SyncTrailing syncStatusTrailing(const AgentToolbarCommand& command) const;
  bool canUploadCommand(const AgentToolbarCommand& command) const;
  LibraryTrailing libraryRowTrailing(const LibrarySkill& skill) const;
  // Whether the library row offers the disable button (with LibraryTrailing::buttons).
  static bool offersDisable(const LibrarySkill& skill);

  const QSet<QString>& uploadedCommands() const { return uploaded_; }
  const QSet<QString>& uploadingCommands() const { return uploading_; }
  const QSet<QString>& busySkillKeys() const { return busy_; }

  void chooseCommand(const AgentToolbarCommand& command);
  core::Task<void> enableSkill(LibrarySkill skill);
  core::Task<void> chooseDisableScope(LibrarySkill skill);
  core::Task<void> disableSkill(LibrarySkill skill, QString scope);
  core::Task<void> uploadSkill(AgentToolbarCommand command);
  // Not bound to the state: a failure shows its toast even after the panel closed.
  core::Task<void> refreshSkills();
  void showSkillGuide(const LibrarySkill& skill);
  void insertSkillCommand(const QString& name);

  // After a refresh: what the lists become.
  void applySnapshot(const AgentToolbarSnapshot& snapshot);

Q_SIGNALS:
  // The lists, the query or a busy or uploaded mark changed.
  void changed();

private:
  void showMessage(const QString& text);
  void setScopeState(const QString& name, const QString& scope, LibrarySkillScopeState state);
  QList<LibrarySkill>& library();

  ChatSkillsPanelInputs inputs_;
  ChatSkillsPanelHooks hooks_;
  std::function<const QStringList*()> recent_;
  QString query_;
  QList<AgentToolbarCommand> enabled_;
  mutable std::optional<QList<LibrarySkill>> library_; // copied at first use
  QSet<QString> uploaded_;
  QSet<QString> uploading_;
  QSet<QString> busy_;
};

} // namespace yorb::connector
