#pragma once

// The texts the agent pages build from an agent-API agent's credentials and the service's install
// guides: the guide templates of the edit page (a missing value shows as "<its label>"), the
// install task of the setup page (withheld whole while a value it needs is missing), the masked
// key, the copy-all text and the category name of the edit page.

#include "agents/AgentCategory.h"
#include "agents/AgentOperationRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::agents {

// The values a guide template is filled with; each is trimmed when used.
struct AgentGuideValues {
  QString agentName;
  QString agentId;
  QString apiEndpoint;
  QString apiKey; // a secret: only in the texts the user copies or opens
};

// Every "{{agent_name}}", "{{agent_id}}", "{{api_endpoint}}" and "{{api_key}}", in this order, by
// its value; an empty value by "<" + its label + ">". With `withKey` false the key is treated as
// empty. A blank template gives the empty text.
QString fillGuideTemplate(const QString& templateText, const AgentGuideValues& values,
                          bool withKey = true);

// A guide link filled like fillGuideTemplate; the key goes only into an https link, so it never
// travels in clear text.
QString fillGuideLink(const QString& linkTemplate, const AgentGuideValues& values);

// The option's content mode is "link", in any case.
bool isLinkGuide(const AgentInstallTypeOption& option);

// The first option whose normalised type equals the normalised `selectedType`; none for an empty
// selection or no match.
std::optional<AgentInstallTypeOption>
currentInstallOption(const QList<AgentInstallTypeOption>& options, const QString& selectedType);

// The full key when there is one, else eight bullets and the hint, else empty.
QString apiKeyDisplay(const QString& apiKey, const QString& apiKeyHint);

// What "copy all" copies: empty while no full key is held; the option's copy template, or the
// content template of a text guide, filled; else the id, endpoint and key block.
QString copyAllText(const std::optional<AgentInstallTypeOption>& option,
                    const AgentGuideValues& values);

// The name of the category `id` in the tree (depth first), or the root's label.
QString categoryNameFor(const QList<AgentCategoryNode>& tree, const QString& id);

// The install task of the setup page: the trimmed template with "{{agent_name}}", "{{agent_id}}",
// "{{api_key}}" and "{{api_endpoint}}" replaced in this order; empty when the template is blank or
// uses a placeholder whose value is empty, so no task with a missing credential is ever shown.
QString fillAgentInstallTask(const QString& templateText, const QString& agentName,
                             const QString& agentId, const QString& apiKey,
                             const QString& apiEndpoint);

} // namespace yorb::agents
