#include "agents/AgentCategory.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace yorb::agents {

namespace {

using json::field;
using json::Json;
using Groups = QHash<QString, QList<AgentCategory>>;

QString textOr(const Json& value, const QString& absent) {
  return value.is_null() ? absent : json::textForm(value);
}

// Deeper than any tree a person builds; a chain of the service's data beyond it ends there.
constexpr int kMaxDepth = 64;

QList<AgentCategoryNode> nodesOf(const Groups& groups, const QString& parentId, int depth,
                                 QSet<QString>& path) {
  QList<AgentCategoryNode> out;
  if (depth >= kMaxDepth) return out;
  const auto group = groups.constFind(parentId);
  if (group == groups.constEnd()) return out;
  QList<AgentCategory> ordered = *group;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const AgentCategory& a, const AgentCategory& b) {
                     if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
                     return a.id < b.id;
                   });
  for (const AgentCategory& category : ordered) {
    if (path.contains(category.id)) continue;
    path.insert(category.id);
    out.append(AgentCategoryNode{category, nodesOf(groups, category.id, depth + 1, path), depth});
    path.remove(category.id);
  }
  return out;
}

} // namespace

json::ReadResult<AgentCategory> AgentCategory::fromJson(const Json& object) {
  using Result = json::ReadResult<AgentCategory>;
  if (!object.is_object())
    return Result::failure(QStringLiteral("AgentCategory expects a map, got ") +
                           json::typeName(object));
  AgentCategory c;
  c.id = textOr(field(object, "id"), {});
  c.parentId = textOr(field(object, "parent_id"), QLatin1String(kTopLevelCategory));
  c.name = textOr(field(object, "name"), {});
  for (auto [key, target] :
       {std::pair{"sort_order", &c.sortOrder}, std::pair{"created_at", &c.createdAt},
        std::pair{"updated_at", &c.updatedAt}}) {
    const Json& v = field(object, key);
    if (v.is_null()) continue;
    if (!v.is_number_integer())
      return Result::failure(QStringLiteral("AgentCategory.%1 expects integer number, got %2")
                                 .arg(QLatin1String(key), json::typeName(v)));
    *target = json::parseIntOr(v, 0);
  }
  return Result::success(std::move(c));
}

json::ReadResult<QList<AgentCategory>> AgentCategory::listFromJson(const Json& array) {
  using Result = json::ReadResult<QList<AgentCategory>>;
  if (!array.is_array())
    return Result::failure(QStringLiteral("AgentCategory list expects a list, got ") +
                           json::typeName(array));
  QList<AgentCategory> out;
  for (const Json& element : array) {
    auto category = fromJson(element);
    if (!category.ok()) return Result::failure(category.error);
    out.append(std::move(*category.value));
  }
  return Result::success(std::move(out));
}

nlohmann::ordered_json AgentCategory::toJson() const {
  return nlohmann::ordered_json{{"id", id.toStdString()},     {"parent_id", parentId.toStdString()},
                                {"name", name.toStdString()}, {"sort_order", sortOrder},
                                {"created_at", createdAt},    {"updated_at", updatedAt}};
}

QList<AgentCategoryNode> buildAgentCategoryTree(const QList<AgentCategory>& categories) {
  Groups groups;
  // A repeated id would show its children once per copy; only its first entry counts.
  QSet<QString> seen;
  for (const AgentCategory& category : categories) {
    if (seen.contains(category.id)) continue;
    seen.insert(category.id);
    groups[category.parentId].append(category);
  }
  // The top-level marker counts as an ancestor of everything.
  QSet<QString> path{QLatin1String(kTopLevelCategory)};
  return nodesOf(groups, QLatin1String(kTopLevelCategory), 0, path);
}

} // namespace yorb::agents
