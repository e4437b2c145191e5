#pragma once

// The skills of each agent's host, kept in memory: its library skills with their state in the
// "global" and "project" scopes (every state appears in the seed), and the commands it has
// enabled with their sync states. The toolbar shows the commands in its command list item and the
// library in its snapshot; the four skill commands change them.

#include "DevJson.h"

#include <QHash>
#include <QString>

#include <vector>

namespace yorb::devservice {

struct DevHostSkill {
  QString name;
  QString description;
  QString dir;
  QString ownerId = QStringLiteral("1001");
  bool system = false;
  QString global = QStringLiteral("none");
  QString project = QStringLiteral("none");
};

struct DevHostCommand {
  QString name;
  QString description;
  bool managed = false;
  QString syncState; // empty: none
};

struct DevSkillHost {
  std::vector<DevHostSkill> library;
  std::vector<DevHostCommand> commands;

  static DevSkillHost seeded();
  // The toolbar item of the command list and the snapshot's `library_skills`.
  Json commandListItem() const;
  Json librarySkills() const;
  // Empty on success, else the host's error text.
  QString enable(const QString& name, const QString& scope, const QString& force);
  QString disable(const QString& name, const QString& scope);
  QString upload(const QString& name);

private:
  DevHostSkill* find(const QString& name);
};

// agent id -> its host, seeded on first use.
struct DevSkillHosts {
  QHash<QString, DevSkillHost> hosts;
  DevSkillHost& of(const QString& agentId) {
    auto it = hosts.find(agentId);
    if (it == hosts.end()) it = hosts.insert(agentId, DevSkillHost::seeded());
    return *it;
  }
};

} // namespace yorb::devservice
