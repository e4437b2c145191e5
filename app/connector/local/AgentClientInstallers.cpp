/*
 * Holds a constant table from client id to the way that client is installed, and finds a row by
 * id. The table is built on the first lookup and stays unchanged after it, so a returned row
 * pointer remains valid while the process runs.
 */
#include "connector/local/AgentClientInstallers.h"

#include <QHash>

namespace yorb::connector {

namespace {

const QHash<QString, AgentClientInstaller>& agentClientInstallers() {
  // A function-local static: the lambda runs once, even when first calls come from several
  // threads.
  static const QHash<QString, AgentClientInstaller> table = [] {
    const QString node = QStringLiteral("Node.js >= 18");
    const QString script = QStringLiteral("通过官方脚本安装");
    auto npm = [&node](const char* cli, const char* package) {
      return AgentClientInstaller{QString::fromUtf8(cli), InstallMethod::npm,
                                  QString::fromUtf8(package), node, QString()};
    };
    auto scripted = [&script](const char* cli) {
      return AgentClientInstaller{QString::fromUtf8(cli), InstallMethod::script, QString(),
                                  QString(), script};
    };
    QHash<QString, AgentClientInstaller> rows;
    rows.insert(QStringLiteral("claude"), npm("claude", "@anthropic-ai/claude-code"));
    rows.insert(QStringLiteral("codex"), npm("codex", "@openai/codex"));
    rows.insert(QStringLiteral("gemini"), npm("gemini", "@google/gemini-cli"));
    rows.insert(QStringLiteral("qwen"), npm("qwen", "@qwen-code/qwen-code"));
    rows.insert(QStringLiteral("pi"), npm("pi", "@earendil-works/pi-coding-agent"));
    // The key is the client id, while cliName is the command; the two may differ, as here with
    // "cursor" and "agent".
    rows.insert(QStringLiteral("cursor"),
                AgentClientInstaller{QStringLiteral("agent"), InstallMethod::manual, QString(),
                                     QString(),
                                     QStringLiteral("请安装 Cursor IDE，Agent CLI 随 IDE 附带")});
    rows.insert(QStringLiteral("reasonix"), npm("reasonix", "reasonix"));
    rows.insert(QStringLiteral("codewhale"), npm("codewhale", "codewhale"));
    rows.insert(QStringLiteral("openhuman"), scripted("openhuman"));
    rows.insert(QStringLiteral("kiro"), scripted("kiro-cli"));
    rows.insert(QStringLiteral("opencode"), npm("opencode", "opencode-ai"));
    return rows;
  }();
  return table;
}

} // namespace

const AgentClientInstaller* agentClientInstaller(const QString& clientId) {
  const auto& table = agentClientInstallers();
  // Keys have to be written in lower case, since the id is lowered before the lookup: " Codex "
  // finds "codex".
  const auto it = table.constFind(clientId.trimmed().toLower());
  return it == table.constEnd() ? nullptr : &it.value();
}

} // namespace yorb::connector
