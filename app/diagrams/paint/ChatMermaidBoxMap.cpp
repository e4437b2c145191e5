/*
 * Keeps ids_, boxes_ and index_ in step: a new id takes the next list position, while a known id
 * keeps its position and gets the new box.
 */
#include "diagrams/paint/ChatMermaidBoxMap.h"

namespace yorb::diagrams {

void ChatMermaidBoxMap::insert(const QString& id, const QRectF& box) {
  const auto it = index_.constFind(id);
  if (it != index_.constEnd()) {
    boxes_[*it] = box;
    return;
  }
  index_.insert(id, int(boxes_.size()));
  ids_.push_back(id);
  boxes_.push_back(box);
}

std::optional<QRectF> ChatMermaidBoxMap::box(const QString& id) const {
  const auto it = index_.constFind(id);
  if (it == index_.constEnd()) return std::nullopt;
  return boxes_[*it];
}

} // namespace yorb::diagrams
