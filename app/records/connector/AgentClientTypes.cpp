/*
 * Builds the fixed table of agent clients and finds a row by its id. The list is made on first use
 * and kept; the index is made from it and points into it, so the pointers handed out hold only
 * while the list stays unchanged.
 */
#include "records/connector/AgentClientTypes.h"

#include <QHash>

namespace yorb::connector {

const QList<AgentClientType>& agentClientTypes() {
  static const QList<AgentClientType> table = [] {
    struct Row {
      const char* id;
      const char* label;
      // The bare file name, kept apart from the id because they can differ: "claude" uses
      // "anthropic", which becomes "assets/icons/agent_clients/anthropic.svg".
      const char* icon;
      const char* command;
      bool tinted;
    };
    const Row rows[] = {
        {"openclaw", "OpenClaw", "openclaw", "openclaw", false},
        {"claude", "Claude", "anthropic", "claude", true},
        {"codex", "Codex", "openai", "codex", true},
        {"gemini", "Gemini", "googlegemini", "gemini", true},
        {"qwen", "Qwen", "qwen", "qwen", true},
        {"pi", "Pi", "pi", "pi", false},
        {"hermes", "Hermes", "hermes", "hermes", false},
        {"reasonix", "Reasonix", "reasonix", "reasonix", false},
        {"codewhale", "CodeWhale", "codewhale", "codewhale", false},
        {"opencode", "OpenCode", "opencode", "opencode", false},
        {"kiro", "Kiro", "kiro", "kiro-cli", false},
        {"copilot", "GitHub Copilot", "github-copilot", "gh", true},
        {"agy", "Antigravity", "agy", "agy", true},
        {"kimi", "Kimi", "kimi", "kimi", true},
    };
    QList<AgentClientType> out;
    // Counts up from 0 with the rows, so moving a row changes its order.
    int order = 0;
    for (const Row& row : rows)
      out << AgentClientType{QString::fromLatin1(row.id),
                             QString::fromLatin1(row.label),
                             QStringLiteral("assets/icons/agent_clients/") +
                                 QLatin1String(row.icon) + QStringLiteral(".svg"),
                             QString::fromLatin1(row.command),
                             order++,
                             row.tinted};
    return out;
  }();
  return table;
}

const AgentClientType* agentClientTypeById(const QString& clientType) {
  // Built once from the table.
  static const QHash<QString, const AgentClientType*> byId = [] {
    QHash<QString, const AgentClientType*> out;
    // Must iterate by reference: the address of a loop copy would dangle after its pass.
    for (const AgentClientType& type : agentClientTypes())
      out.insert(type.id, &type);
    return out;
  }();
  // The input is lowered but the table is not, so ids there must be lower case.
  return byId.value(clientType.trimmed().toLower(), nullptr);
}

} // namespace yorb::connector
