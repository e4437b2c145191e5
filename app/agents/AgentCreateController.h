#pragma once

// AgentCreateController: the agent creation page ("/agent/create"). The user chooses one of the
// four provider types, then fills that type's fields; the created agent goes on to its setup page,
// and the page stays busy until that page has closed, so one press creates one agent. Typed values
// outlive a change of type.

#include "agents/AgentOperationRecords.h"
#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"
#include "agents/TextFieldModel.h"
#include "core/async/Task.h"
#include "core/http/HttpTypes.h"
#include "core/state/Observable.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

namespace yorb::agents {

class AgentCreateController : public QObject {
  Q_OBJECT
public:
  explicit AgentCreateController(AgentService* agents = nullptr, QObject* parent = nullptr);

  AgentService* agentService() const { return agents_; }

  // --- given by the route binding (or a test) ---
  OpenAgentSetup openAgentSetup;
  ShowToast showToast;
  // Takes the keyboard focus off the form.
  std::function<void()> clearFocus;
  QString localEndpoint = QLatin1String(kDefaultLocalModelEndpoint);
  QString localModelName = QLatin1String(kDefaultLocalModelName);

  // --- text fields ---
  TextFieldModel nameController;
  TextFieldModel introductionController;
  TextFieldModel modelProviderController;
  TextFieldModel systemPromptController;
  TextFieldModel localEndpointController;
  TextFieldModel localModelNameController;
  TextFieldModel voiceApiKeyController; // a secret: sent only, never logged

  // --- state ---
  core::Observable<int> step{0};         // 0: the type chooser, 1: the form
  core::Observable<int> providerType{0}; // 0 until chosen, then 1 to 4
  core::Observable<bool> profileExpanded{false};
  core::Observable<bool> creating{false};
  core::Observable<bool> voiceModelsLoading{false};
  core::ObservableList<VoiceModel> voiceModels;
  core::Observable<QString> selectedVoiceModelId;
  // The failed checks of the last submit: field name → message key.
  core::Observable<QHash<QString, QString>> fieldErrors;

  // --- operations ---
  void onInit(const QVariant& arguments);
  void selectType(int type);
  void backToTypeChoice();
  void toggleProfile();
  core::Task<void> loadVoiceModels();
  void selectVoiceModel(const QString& id);
  bool hasValidProviderType() const;
  std::optional<http::JsonBody> buildCreateBody() const;
  core::Task<void> submit();

  // The checks, each the key of its message or none.
  std::optional<QString> checkName() const;
  std::optional<QString> checkLocalEndpoint() const;
  std::optional<QString> checkVoiceModel() const;
  std::optional<QString> checkVoiceApiKey() const;
  // Runs every check of the chosen type; true when all passed.
  bool validate();

  // CR LF and lone CR become LF, then the text is trimmed.
  static QString normalisedIntroduction(const QString& text);

private:
  void removeFocus();

  QPointer<AgentService> agents_;
};

} // namespace yorb::agents
