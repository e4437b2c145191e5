/*
 * Turns flat agent and category lists into the nested sections of the tab, and works out what
 * dropping one category on another means. Agents are first grouped by category id and sorted, then
 * the groups are attached while the category tree is walked from the top. Drop decisions search
 * those same sections and only describe a change; carrying it out is left to the caller.
 */
#include "agents/AgentsTabSections.h"

#include "core/text/TextTrim.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace yorb::agents {

namespace {

// An empty result stands for uncategorized, so a blank id and the top-level id end up together,
// while " 7 " becomes "7" and meets the trimmed category ids.
QString bucketOf(const Agent& agent) {
  const QString id = text::trimmed(agent.categoryId);
  return id == QLatin1String(kTopLevelCategory) ? QString() : id;
}

// The sort is stable, so agents equal in both order and creation time keep their list order and
// don't jump between rebuilds.
void sortForSection(QList<Agent>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Agent& a, const Agent& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return a.createdAt < b.createdAt;
  });
}

AgentsCategorySection sectionOf(const AgentCategoryNode& node, const QString& parentId,
                                const QHash<QString, QList<Agent>>& byCategory) {
  AgentsCategorySection section;
  section.categoryId = text::trimmed(node.category.id);
  section.parentId = parentId;
  section.title = node.category.name;
  section.node = node;
  // Looking up with value() gives a category without agents an empty list, so its section still
  // appears.
  section.agents = byCategory.value(section.categoryId);
  for (const AgentCategoryNode& child : node.children)
    section.children.append(sectionOf(child, section.categoryId, byCategory));
  return section;
}

} // namespace

QList<Agent> allTabAgents(const QList<Agent>& own, const QList<Agent>& shared) {
  QList<Agent> all = own;
  all.append(shared);
  return all;
}

QList<AgentsCategorySection> buildCategorySections(const QList<Agent>& agents,
                                                   const QList<AgentCategory>& categories) {
  QSet<QString> known;
  for (const AgentCategory& c : categories)
    known.insert(text::trimmed(c.id));
  QHash<QString, QList<Agent>> byCategory;
  QList<Agent> uncategorized;
  for (const Agent& agent : agents) {
    const QString bucket = bucketOf(agent);
    if (bucket.isEmpty() || !known.contains(bucket))
      uncategorized.append(agent);
    else
      byCategory[bucket].append(agent);
  }
  // Has to run before the sections are built, because sectionOf copies these lists.
  for (QList<Agent>& list : byCategory)
    sortForSection(list);
  sortForSection(uncategorized);

  QList<AgentsCategorySection> sections;
  for (const AgentCategoryNode& top : buildAgentCategoryTree(categories))
    sections.append(sectionOf(top, QLatin1String(kTopLevelCategory), byCategory));
  if (!uncategorized.isEmpty()) {
    AgentsCategorySection rest;
    rest.categoryId = QLatin1String(kTopLevelCategory);
    rest.uncategorized = true;
    rest.agents = uncategorized;
    sections.append(rest);
  }
  return sections;
}

QList<AgentsHostSection> buildHostSections(const QList<Agent>& agents) {
  QList<AgentsHostSection> hosts;
  // Maps a host to its position in the result. A position stays valid when the list grows, where a
  // pointer to a section might not.
  QHash<QString, qsizetype> at;
  AgentsHostSection noHost;
  for (const Agent& agent : agents) {
    const QString host = text::trimmed(agent.hostname);
    if (host.isEmpty()) {
      noHost.agents.append(agent);
      continue;
    }
    auto found = at.constFind(host);
    if (found == at.constEnd()) {
      // The size is read before the append, so it is the index of the section added next. Hosts b,
      // a, b give b at 0 with two agents and a at 1 with one.
      found = at.insert(host, hosts.size());
      hosts.append(AgentsHostSection{host, {}});
    }
    hosts[*found].agents.append(agent);
  }
  if (!noHost.agents.isEmpty()) hosts.append(noHost);
  return hosts;
}

} // namespace yorb::agents

namespace yorb::agents {

QList<AgentSheetAction> agentSheetActions(bool own, qint64 providerType, bool shareEnabled) {
  QList<AgentSheetAction> out{AgentSheetAction::newChat, AgentSheetAction::profile};
  if (!own) return out;
  out.append(AgentSheetAction::configure);
  if (providerType != kAgentApiAgent) return out;
  if (shareEnabled) out.append(AgentSheetAction::share);
  out.append(AgentSheetAction::scopes);
  out.append(AgentSheetAction::connectionSecurity);
  return out;
}

namespace {

// Searches depth first and returns a pointer into the given list, valid only while that list lives
// unchanged. The uncategorized section is passed over because its id "0" also denotes the top
// level.
const AgentsCategorySection* findSection(const QList<AgentsCategorySection>& level,
                                         const QString& id) {
  for (const AgentsCategorySection& s : level) {
    if (s.categoryId == id && !s.uncategorized) return &s;
    if (const AgentsCategorySection* found = findSection(s.children, id)) return found;
  }
  return nullptr;
}

// Leaves out the uncategorized section, so a new order holds only ids of real categories.
QStringList levelIds(const QList<AgentsCategorySection>& level) {
  QStringList ids;
  for (const AgentsCategorySection& s : level)
    if (!s.uncategorized) ids << s.categoryId;
  return ids;
}

} // namespace

CategoryDrop categoryDropOn(const QList<AgentsCategorySection>& sections, const QString& targetId,
                            const QString& draggedId, const QString& draggedParentId) {
  const AgentsCategorySection* target = findSection(sections, targetId);
  const AgentsCategorySection* dragged = findSection(sections, draggedId);
  if (!target || !dragged) return {};
  // The dragged category itself or any section below it.
  if (findSection({*dragged}, targetId)) return {};
  const QString targetParent = target->parentId.isEmpty() ? QStringLiteral("0") : target->parentId;
  const QString fromParent = draggedParentId.isEmpty() ? QStringLiteral("0") : draggedParentId;
  // Null here means the top level, whose children are the sections themselves. A named parent that
  // can't be found refuses the drop.
  const AgentsCategorySection* parent =
      targetParent == u"0" ? nullptr : findSection(sections, targetParent);
  if (targetParent != u"0" && !parent) return {};
  QStringList level = levelIds(parent ? parent->children : sections);
  CategoryDrop drop;
  if (fromParent == targetParent) {
    // Taken out first, so that the target's index is right for the insert: a dropped on b in [a,
    // b, c] leaves [b, c] and then gives [b, a, c].
    level.removeAll(draggedId);
    drop.kind = CategoryDrop::Kind::reorder;
    level.insert(level.indexOf(targetId) + 1, draggedId);
    drop.order = level;
    return drop;
  }
  // The dragged category comes from another level, so the index already counts places without it,
  // as moveCategory expects. Dropped on a in a top level [a, b, c] it gets index 1; dropped on the
  // first of two children it gets index 2.
  drop.kind = CategoryDrop::Kind::move;
  drop.parentId = targetParent;
  // At the top level: right after the target; below a parent: its last child.
  drop.index = targetParent == u"0" ? int(level.indexOf(targetId)) + 1 : int(level.size());
  return drop;
}

} // namespace yorb::agents
