#pragma once

// The coding-agent clients the desktop knows: the agent panel's chips and the audit report's
// client labels read one table.

#include <QList>
#include <QString>

namespace yorb::connector {

struct AgentClientType {
  QString id;
  QString label;
  QString iconAsset; // "assets/icons/agent_clients/….svg", a resource under ":/"
  QString command;
  int order = 0;
  bool tintedIcon = false; // monochrome, drawn in the theme's foreground colour
};

// The client types, in chip order.
const QList<AgentClientType>& agentClientTypes();
// The row of a client type (trimmed, compared in lower case); none for an unknown one.
const AgentClientType* agentClientTypeById(const QString& clientType);

} // namespace yorb::connector
