#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::diagrams {

// Boxes by id, in insertion order. Copies share their data until one of them changes, so a
// correction step that returns a new map costs only the boxes it moves.
class ChatMermaidBoxMap {
public:
  // Appends the id, or replaces its box when it is already present.
  void insert(const QString& id, const QRectF& box);

  int size() const { return int(boxes_.size()); }
  bool isEmpty() const { return boxes_.isEmpty(); }
  const QString& idAt(int i) const { return ids_[i]; }
  const QRectF& boxAt(int i) const { return boxes_[i]; }
  void setBoxAt(int i, const QRectF& box) { boxes_[i] = box; }
  int indexOf(const QString& id) const { return index_.value(id, -1); }
  bool contains(const QString& id) const { return index_.contains(id); }
  std::optional<QRectF> box(const QString& id) const;
  const QStringList& ids() const { return ids_; }
  const QList<QRectF>& boxes() const { return boxes_; }

  bool operator==(const ChatMermaidBoxMap& other) const {
    return ids_ == other.ids_ && boxes_ == other.boxes_;
  }

private:
  QStringList ids_;
  QList<QRectF> boxes_;
  QHash<QString, int> index_;
};

} // namespace yorb::diagrams
