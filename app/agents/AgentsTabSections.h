#pragma once

// What the agents tab shows, derived from the agent and category lists on every rebuild: the
// sections of the view by category (the category tree with each category's own agents, then the
// uncategorized agents) and the sections of the view by host. Nothing here keeps state.

#include "agents/AgentCategory.h"
#include "records/Agent.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace yorb::agents {

struct AgentsCategorySection {
  QString categoryId; // the category's trimmed id; "0" for the uncategorized section
  QString parentId;   // "0" for a top-level category
  QString title;      // the category name; empty for the uncategorized section
  bool uncategorized = false;
  AgentCategoryNode node;
  QList<Agent> agents; // ascending sort order, ties by creation time
  QList<AgentsCategorySection> children;
};

struct AgentsHostSection {
  QString hostname;    // empty: the agents without a host, shown last without a header
  QList<Agent> agents; // in list order
};

// Own agents followed by shared ones, each in its list's order; an agent in both shows twice.
QList<Agent> allTabAgents(const QList<Agent>& own, const QList<Agent>& shared);

// One section per top-level category in tree order (empty ones too), then the uncategorized
// section when any agent has an empty, "0" or unknown category id. An agent whose category hangs
// below a missing parent is shown nowhere.
QList<AgentsCategorySection> buildCategorySections(const QList<Agent>& agents,
                                                   const QList<AgentCategory>& categories);

// The hosts in the order they first occur, then the agents without a host.
QList<AgentsHostSection> buildHostSections(const QList<Agent>& agents);

// A dragged category: its tree node and its parent's id ("0" for a top-level category).
struct CategoryDragData {
  AgentCategoryNode node;
  QString parentId;
};

// What a category dropped on a section does: a new order of one level of the tree, a move under
// another parent at `index`, or nothing.
struct CategoryDrop {
  enum class Kind { none, reorder, move };
  Kind kind = Kind::none;
  QStringList order; // reorder: the level's ids in their new order
  QString parentId;  // move: the new parent ("0" for the top level)
  int index = 0;     // move: the place among the new parent's children
};

// Refuses the uncategorized section, the dragged category's own section and every section inside
// its subtree (the tree stays free of cycles). `sections` are the view's top-level sections.
CategoryDrop categoryDropOn(const QList<AgentsCategorySection>& sections, const QString& targetId,
                            const QString& draggedId, const QString& draggedParentId);

} // namespace yorb::agents

namespace yorb::agents {

// The actions of an agent's action sheet, in their order.
enum class AgentSheetAction { newChat, profile, configure, share, scopes, connectionSecurity };

// New chat and Profile always; Configure for an own agent; Share (with the "agent_share" flag),
// Scopes and Connection security for an own agent-API agent.
QList<AgentSheetAction> agentSheetActions(bool own, qint64 providerType, bool shareEnabled);

} // namespace yorb::agents
