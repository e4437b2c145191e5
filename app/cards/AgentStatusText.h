#pragma once

#include "core/text/EcmaRegex.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>
#include <vector>

namespace yorb::cards {

// A status sentence shape of an agent: its capture groups become the named parameters of the
// translation (group 1 the first name, and so on).
struct AgentStatusTextPattern {
  text::EcmaRegex pattern;
  QString translationKey;
  QStringList parameterNames;
};

// Sentence -> translation key, compared exactly after trimming.
const QList<std::pair<QString, QString>>& agentStatusExactTexts();
// Tried in order; the first match wins. Compiled once.
const std::vector<AgentStatusTextPattern>& agentStatusTextPatterns();
// Chinese toolbar setting name -> translation key, for the parameter `type`.
const QList<std::pair<QString, QString>>& agentStatusToolbarTypeKeys();

// Replaces the fixed status sentences of agents by their translation, line by line; every line
// that is no known sentence, or whose translation is missing, stays as received.
QString translateAgentStatusText(const QString& text);
QString translateAgentStatusLine(const QString& line);

} // namespace yorb::cards
