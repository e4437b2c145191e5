/*
 * Turns an agent's credentials and the service's install templates into the texts that are shown,
 * opened or copied. Two policies for a missing value stand side by side: fillGuideTemplate puts
 * the translated label in its place, while fillAgentInstallTask withholds the whole text.
 * fillGuideLink and copyAllText build on the first and add their own conditions on the key.
 * Nothing is kept between calls.
 */
#include "agents/AgentGuideTexts.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QStringList>

namespace yorb::agents {

namespace {

QString placeholder(const char* key) {
  return QStringLiteral("{{") + QLatin1String(key) + QStringLiteral("}}");
}

QString labelPlaceholder(QStringView labelKey) {
  return QStringLiteral("<") + i18n::tr(labelKey) + QStringLiteral(">");
}

// Checks a node before its children, so a parent wins over a descendant with the same id. The
// pointer aims into `nodes` and is valid only while that list is alive and unchanged.
const AgentCategoryNode* findNode(const QList<AgentCategoryNode>& nodes, const QString& id) {
  for (const AgentCategoryNode& node : nodes) {
    if (node.category.id == id) return &node;
    if (const AgentCategoryNode* found = findNode(node.children, id)) return found;
  }
  return nullptr;
}

} // namespace

QString fillGuideTemplate(const QString& templateText, const AgentGuideValues& values,
                          bool withKey) {
  if (text::trimmed(templateText).isEmpty()) return QString();
  struct Slot {
    const char* key;
    QString value;
    QStringView label;
  };
  const Slot fills[] = {
      {"agent_name", text::trimmed(values.agentName), u"ai_agent_name"},
      {"agent_id", text::trimmed(values.agentId), u"ai_agent_api_agent_id"},
      {"api_endpoint", text::trimmed(values.apiEndpoint), u"ai_agent_api_endpoint"},
      {"api_key", withKey ? text::trimmed(values.apiKey) : QString(), u"ai_agent_api_key"},
  };
  // Starts from the untrimmed template: trimming above only decides whether it is blank, so
  // leading and trailing line breaks survive.
  QString result = templateText;
  for (const Slot& slot : fills) {
    const QString mark = placeholder(slot.key);
    if (!result.contains(mark)) continue;
    result.replace(mark, slot.value.isEmpty() ? labelPlaceholder(slot.label) : slot.value);
  }
  return result;
}

QString fillGuideLink(const QString& linkTemplate, const AgentGuideValues& values) {
  // The scheme is tested before filling. A template such as "{{api_endpoint}}/setup" therefore
  // counts as not https, whatever the endpoint is, and gets the key's label.
  const bool https =
      text::trimmed(linkTemplate).startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
  return fillGuideTemplate(linkTemplate, values, https);
}

bool isLinkGuide(const AgentInstallTypeOption& option) {
  return text::trimmed(option.contentMode).toLower() == QStringLiteral("link");
}

std::optional<AgentInstallTypeOption>
currentInstallOption(const QList<AgentInstallTypeOption>& options, const QString& selectedType) {
  const QString selected = normalizeInstallType(selectedType);
  // Without this, an empty selection would match an option whose type is blank.
  if (selected.isEmpty()) return std::nullopt;
  for (const AgentInstallTypeOption& option : options)
    if (normalizeInstallType(option.type) == selected) return option;
  return std::nullopt;
}

QString apiKeyDisplay(const QString& apiKey, const QString& apiKeyHint) {
  const QString key = text::trimmed(apiKey);
  if (!key.isEmpty()) return key;
  const QString hint = text::trimmed(apiKeyHint);
  if (hint.isEmpty()) return QString();
  return QString(8, QChar(0x2022)) + hint;
}

QString copyAllText(const std::optional<AgentInstallTypeOption>& option,
                    const AgentGuideValues& values) {
  const QString key = text::trimmed(values.apiKey);
  // Comes before the templates, which would otherwise be copied with the label standing where the
  // key belongs.
  if (key.isEmpty()) return QString();
  if (option) {
    if (!text::trimmed(option->copyTemplate).isEmpty())
      return fillGuideTemplate(text::trimmed(option->copyTemplate), values);
    // A link guide's content template is not used as copy text; such an option falls through to
    // the plain block below.
    if (!isLinkGuide(*option) && !text::trimmed(option->contentTemplate).isEmpty())
      return fillGuideTemplate(option->contentTemplate, values);
  }
  const QString id = text::trimmed(values.agentId);
  const QString endpoint = text::trimmed(values.apiEndpoint);
  // The plain block has no label fallback, so it needs the id and the endpoint as well as the key.
  if (id.isEmpty() || endpoint.isEmpty()) return QString();
  const QString colon = QStringLiteral(":");
  return QStringList{i18n::tr(u"ai_agent_api_agent_id") + colon, id,       QString(),
                     i18n::tr(u"ai_agent_api_endpoint") + colon, endpoint, QString(),
                     i18n::tr(u"ai_agent_api_key") + colon,      key}
      .join(QLatin1Char('\n'));
}

QString categoryNameFor(const QList<AgentCategoryNode>& tree, const QString& id) {
  if (id.isEmpty() || id == QLatin1String(kTopLevelCategory))
    return i18n::tr(u"ai_agent_category_root");
  if (const AgentCategoryNode* node = findNode(tree, id)) return node->category.name;
  return i18n::tr(u"ai_agent_category_root");
}

QString fillAgentInstallTask(const QString& templateText, const QString& agentName,
                             const QString& agentId, const QString& apiKey,
                             const QString& apiEndpoint) {
  QString result = text::trimmed(templateText);
  if (result.isEmpty()) return QString();
  const std::pair<const char*, QString> fills[] = {
      {"agent_name", text::trimmed(agentName)},
      {"agent_id", text::trimmed(agentId)},
      {"api_key", text::trimmed(apiKey)},
      {"api_endpoint", text::trimmed(apiEndpoint)},
  };
  for (const auto& [key, value] : fills) {
    const QString mark = placeholder(key);
    if (!result.contains(mark)) continue;
    // Reached only for a placeholder the template contains, so an empty agent name does no harm to
    // a template that never mentions it.
    if (value.isEmpty()) return QString();
    result.replace(mark, value);
  }
  return result;
}

} // namespace yorb::agents
