#pragma once

#include "core/json/JsonReaders.h"

#include <QList>
#include <QString>

namespace yorb::agents {

inline constexpr const char* kTopLevelCategory = "0";

// One category of the user's agent categories, kept on the service.
struct AgentCategory {
  QString id;                                          // text form, untrimmed
  QString parentId = QLatin1String(kTopLevelCategory); // "0": top level
  QString name;
  qint64 sortOrder = 0;
  qint64 createdAt = 0;
  qint64 updatedAt = 0;

  // The integers must be JSON integers when present ("AgentCategory.<key> expects integer
  // number, got <type>").
  static json::ReadResult<AgentCategory> fromJson(const json::Json& object);
  // Every element must be a category object.
  static json::ReadResult<QList<AgentCategory>> listFromJson(const json::Json& array);
  // The six keys with the values unchanged; the category cache and every encoding use it.
  nlohmann::ordered_json toJson() const;

  bool operator==(const AgentCategory&) const = default;
};

struct AgentCategoryNode {
  AgentCategory category;
  QList<AgentCategoryNode> children; // in display order
  int depth = 0;                     // 0 at the top level
};

// The top-level nodes ("0" parents) with their descendants; each level ordered by sort order, then
// id as text. A category whose parent is not in the tree is left out with everything below it, and
// so is one whose id repeats an ancestor's (or is "0"), a later entry of an id already listed, and
// anything deeper than 64 levels: data of that shape ends a branch instead of recursing without
// end.
QList<AgentCategoryNode> buildAgentCategoryTree(const QList<AgentCategory>& categories);

} // namespace yorb::agents
