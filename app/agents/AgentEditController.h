#pragma once

// AgentEditController: the state and the actions of the agent edit screen ("/agent/edit"). It
// fills the form from an agent and keeps it current with a fresh copy, shows the introduction's
// mentions by name and saves them by id, loads the voice model catalogue and the agent-API install
// types, saves (create, then update; the avatar upload; the credentials), deletes, rotates the key
// and starts the voice test call. The work is done by part objects that share this state:
// AgentEditForm (filling, mentions, the request body), AgentVoiceCatalogue, AgentInstallTypes,
// AgentEditSave (save and avatar) and AgentEditDanger (delete and key rotation). Text fields are
// TextFieldModel values the page binds to its editors, so the controller runs without widgets.

#include "agents/AgentFriendSource.h"
#include "agents/AgentMentions.h"
#include "agents/AgentOperationRecords.h"
#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"
#include "agents/TextFieldModel.h"
#include "core/async/Task.h"
#include "core/http/HttpTypes.h"
#include "core/state/Observable.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::auth {
class AvatarCropperService;
}
namespace yorb::core {
class FeatureFlagService;
class TimerSource;
} // namespace yorb::core

namespace yorb::agents {

class AgentEditForm;
class AgentVoiceCatalogue;
class AgentInstallTypes;
class AgentEditSave;
class AgentEditDanger;

enum class AgentSaveButtonState { idle, saving, saved };

// The catalogue entry that stands for a voice provider and model the catalogue does not offer.
inline constexpr const char* kCurrentVoiceModelId = "__current__";
// How long the save button reads saved.
inline constexpr int kSavedStateMs = 2000;

// The profile part of the form.
struct AgentProfileForm {
  TextFieldModel nameController;
  TextFieldModel introductionController; // mentions shown by name
  core::Observable<QString> avatarUrl;   // as stored by the service
  // A picked and cropped avatar not uploaded yet, and its file name.
  core::Observable<std::optional<QByteArray>> pickedAvatarBytes;
  core::Observable<QString> pickedAvatarName;
  bool hasPickedAvatar() const;
  void clearPickedAvatar();
};

// What the controller needs of the screens; a missing function does nothing (or gives nothing).
struct AgentEditSurface {
  // Offers the gallery and the camera; true for the camera, none when dismissed.
  std::function<core::Task<std::optional<bool>>()> chooseAvatarSource;
  // One picked image file; none when cancelled or refused.
  std::function<core::Task<std::optional<QString>>(bool camera)> pickImage;
  // The window the crop dialog opens over; null without one.
  std::function<QObject*()> windowContext;
  // The delete confirmation for the named agent; true to delete.
  std::function<core::Task<bool>(QString agentName)> confirmDelete;
  // openLinkWithSafetyCheck: true when the link was opened.
  std::function<core::Task<bool>(QString url)> openLink;
  // Takes the keyboard focus off the form.
  std::function<void()> clearFocus;
};

class AgentEditController : public QObject {
  Q_OBJECT
public:
  explicit AgentEditController(AgentService* agents = nullptr, QObject* parent = nullptr);
  ~AgentEditController() override;

  AgentService* agentService() const { return agents_; }

  // --- given by the route binding (or a test) ---
  ShowToast showToast;
  CloseWithResult closeWithResult;
  CopyTextToClipboard copyTextToClipboard;
  QPointer<auth::AvatarCropperService> avatarCropper;
  // The user's friends, for the mentions; none without a friend service.
  AgentFriendSource friends;
  QPointer<core::FeatureFlagService> featureFlags;
  // The call controller's direct AI call, its frames sent through the chat socket; none without
  // a call controller.
  std::function<core::Task<void>(QString agentId, QString agentName)> startDirectAiCall;
  // The signed-in user whose image cache an avatar change evicts; LocalDb's active user by
  // default.
  std::function<std::optional<QString>()> activeUserId;
  // The save button's return to idle.
  core::TimerSource* timers;
  AgentEditSurface surface;
  // Set where the form creates an agent for the agent creation route: runs with the new agent
  // once its first save has ended, in place of closing the screen or staying on it.
  std::function<void(Agent created)> onAgentCreated;

  // --- form ---
  AgentProfileForm profile;
  TextFieldModel modelProviderController;
  TextFieldModel systemPromptController;
  TextFieldModel localEndpointController;
  TextFieldModel localModelNameController;
  core::Observable<QString> voiceProvider;
  TextFieldModel voiceModelController;
  TextFieldModel voiceEndpointController; // set from the chosen model, not shown
  core::ObservableList<VoiceModel> voiceModels;
  core::Observable<QString> selectedVoiceModelId;
  core::Observable<bool> voiceModelsLoading{false};
  TextFieldModel voiceIdController;
  core::ObservableList<VoiceOption> voiceOptions;
  TextFieldModel voiceApiKeyController; // a new key only; never filled from the service
  core::Observable<QString> voiceApiKeyHint;
  TextFieldModel maxCallSecondsController;
  TextFieldModel dailyCallLimitController;
  core::Observable<bool> allowVisitor{false};
  core::Observable<QHash<QString, QString>> welcomeTexts;
  core::Observable<qint64> providerType{kAgentApiAgent};
  core::Observable<bool> busy{false};
  core::Observable<AgentSaveButtonState> saveState{AgentSaveButtonState::idle};
  core::Observable<QString> agentId;
  core::Observable<QString> apiEndpoint;
  core::Observable<QString> apiKey; // a secret: shown masked, never logged
  core::Observable<QString> apiKeyHint;
  core::ObservableList<AgentInstallTypeOption> installTypes;
  core::Observable<bool> installTypesLoading{false};
  core::Observable<QString> selectedInstallType;
  core::Observable<QString> categoryId{QStringLiteral("0")};
  // The message keys of the fields whose check failed at the last save ("name",
  // "local_endpoint").
  core::Observable<QHash<QString, QString>> fieldErrors;

  bool isEditing = false;
  std::optional<QString> persistedAgentId;
  QString preferredInstallType;
  QList<MentionMapping> mentionMappings;
  std::optional<QString> introductionSnapshot;

  // The app bar's title: creating or editing, as the screen was opened.
  QString titleKey() const;

  // --- opening ---
  // Reads {"agent": an Agent, "agent_id": its id}; without either the screen creates an agent.
  // Starts the fetch, the install guides, the voice catalogue and, when editing, the mentions;
  // none is awaited.
  void onInit(const QVariant& arguments);
  // The form filled from the agent; fields the user has edited since the screen opened keep what
  // was typed.
  void applyAgent(const Agent& agent);

  // --- choices the page makes (each counts as the user's edit) ---
  void chooseProviderType(qint64 type);
  void chooseCategory(const QString& id);
  void chooseAllowVisitor(bool allow);
  void chooseWelcomeTexts(QHash<QString, QString> texts);
  void chooseVoiceModel(const QString& id);

  // --- voice catalogue ---
  core::Task<void> loadVoiceModels();
  void syncVoiceModelSelection();
  void selectVoiceModel(const QString& id);

  // --- install types ---
  core::Task<void> loadInstallGuides();
  void applyDefaultInstallType(const QString& defaultType);
  void setPreferredInstallType(const QString& type);
  void selectInstallType(const QString& type);
  bool isKnownInstallType(const QString& type) const;

  // --- mentions ---
  IdNameMap idNameMap() const;
  core::Task<void> resolveIntroductionMentions();
  QString introductionForSave();
  void addMentionMapping(const QString& id, const QString& name);
  // Puts "@" + the target's name at the introduction's selection (or its end).
  void insertMention(const IdPickTarget& target);

  // --- checks and body ---
  static std::optional<QString> validateName(const QString& name);
  http::JsonBody buildSaveBody();

  // --- save, avatar ---
  core::Task<void> save();
  void setSaveState(AgentSaveButtonState state, std::optional<int> returnAfterMs = std::nullopt);
  bool hasPendingSaveStateTimer() const { return saveStateTimer_.has_value(); }
  core::Task<void> pickAgentAvatar();
  core::Task<void> pickAndCropAvatar(bool fromCamera);
  void applyCredentials(const Agent& agent, const std::optional<Agent>& fallback = std::nullopt);

  // --- delete, key ---
  core::Task<void> confirmDelete();
  core::Task<void> deleteAgent();
  core::Task<void> rotateApiKey();

  // --- small actions ---
  void copyValue(const QString& value);
  core::Task<void> openGuideLink(QString url);
  bool canStartVoiceTestCall() const;
  core::Task<void> startVoiceTestCall();

  // What the user has changed since the screen opened, besides the text fields.
  struct TouchedChoices {
    bool providerType = false;
    bool category = false;
    bool allowVisitor = false;
    bool welcomeTexts = false;
    bool voiceModel = false;
  };
  const TouchedChoices& touched() const { return touched_; }

  void toast(const QString& key, bool isError);
  void toastText(const QString& text, bool isError);
  void close(AgentEditorResult result);

private:
  friend class AgentEditForm;
  friend class AgentEditSave;

  QPointer<AgentService> agents_;
  std::unique_ptr<AgentEditForm> form_;
  std::unique_ptr<AgentVoiceCatalogue> voice_;
  std::unique_ptr<AgentInstallTypes> install_;
  std::unique_ptr<AgentEditSave> save_;
  std::unique_ptr<AgentEditDanger> danger_;
  TouchedChoices touched_;
  bool openedForEditing_ = false;
  std::optional<quint64> saveStateTimer_;
  quint64 saveStateTimerSerial_ = 0;
};

} // namespace yorb::agents

Q_DECLARE_METATYPE(yorb::agents::AgentSaveButtonState)
