#pragma once

// The parts of the agent edit page below the provider selector, one per provider type (remote
// model, local model, the agent-API credentials, voice), and the two sheets the page opens. Each
// part is built from the controller's current state; the page builds it again when that changes.

#include "agents/ui/AgentFormParts.h"
#include "core/async/Task.h"

#include <QHash>
#include <QString>

#include <functional>

class QLabel;
class QScrollArea;
class QWidget;

namespace yorb::agents {

class AgentEditController;

// Makes the editor of a text in several languages (the voice agent's welcome texts): the texts
// by locale, and what to call with the texts after every change. The composition root installs
// it; without one the page shows no welcome editor.
using WelcomeTextsEditorBuilder = std::function<QWidget*(
    QHash<QString, QString> texts, std::function<void(QHash<QString, QString>)> onChanged,
    QWidget* parent)>;

// The message of the field's failed check (a key of `fieldErrors`), hidden while it passed.
QLabel* agentFieldError(const AgentEditController& c, const QString& field, QWidget* parent);

QWidget* buildRemoteModelSection(AgentEditController& c, QWidget* parent);
QWidget* buildLocalModelSection(AgentEditController& c, QWidget* parent);
QWidget* buildAgentApiCredentials(AgentEditController& c, QWidget* parent);
// `refresh` asks the page to build the section again (after a voice choice).
QWidget* buildVoiceSection(AgentEditController& c, const WelcomeTextsEditorBuilder& welcome,
                           std::function<void()> refresh, QWidget* parent);

// Sets the scroll position once the rebuilt content is laid out.
void restoreScroll(QScrollArea* scroll, int value);

// The install-type sheet; runs selectInstallType with the chosen row's type.
core::Task<void> pickEditInstallType(const QWidget* context, AgentEditController& c);

} // namespace yorb::agents
