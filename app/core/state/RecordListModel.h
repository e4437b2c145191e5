#pragma once

// An observable list of records that screens show row by row: a QAbstractListModel whose views see
// inserts, replacements and removals, plus one `listChanged` per change of the list, whatever the
// number of rows it touched. Records are values; a change puts a new record in place.
//   FriendListModel friends;  friends.insertFront(f);  friends.items();

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <utility>

namespace yorb::core {

class RecordListSignals : public QAbstractListModel {
  Q_OBJECT
public:
  // The role that gives the record itself (as QVariant::fromValue).
  static constexpr int RecordRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(RecordRole, "record");
    return names;
  }

Q_SIGNALS:
  // Once per change of the list (a whole replacement, an insert, a replacement, a removal).
  void listChanged();
};

template <class T> class RecordListModel : public RecordListSignals {
public:
  using RecordListSignals::RecordListSignals;

  const QList<T>& items() const { return items_; }
  qsizetype size() const { return items_.size(); }
  bool isEmpty() const { return items_.isEmpty(); }
  const T& at(qsizetype row) const { return items_.at(row); }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(items_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    if (role == RecordRole) return QVariant::fromValue(items_.at(index.row()));
    if (role == Qt::DisplayRole) return displayText(items_.at(index.row()));
    return {};
  }

  // The first row the predicate holds for, or -1.
  template <class Pred> qsizetype indexWhere(Pred&& pred) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
      if (pred(items_.at(i))) return i;
    return -1;
  }

  void replaceAll(QList<T> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
    Q_EMIT listChanged();
  }
  void clear() {
    if (items_.isEmpty()) return;
    replaceAll({});
  }
  void insertFront(T item) {
    beginInsertRows({}, 0, 0);
    items_.prepend(std::move(item));
    endInsertRows();
    Q_EMIT listChanged();
  }
  void replaceAt(qsizetype row, T item) {
    items_[row] = std::move(item);
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed);
    Q_EMIT listChanged();
  }
  // Replaces the first row the predicate holds for in place, or inserts the item at the front.
  template <class Pred> void replaceOrInsertFront(Pred&& pred, T item) {
    const qsizetype row = indexWhere(pred);
    if (row < 0)
      insertFront(std::move(item));
    else
      replaceAt(row, std::move(item));
  }
  // Removes every row the predicate holds for (each run of neighbours at once); gives how many.
  template <class Pred> qsizetype removeWhere(Pred&& pred) {
    qsizetype removed = 0;
    for (qsizetype end = items_.size(); end > 0;) {
      if (!pred(items_.at(end - 1))) {
        --end;
        continue;
      }
      qsizetype begin = end - 1;
      while (begin > 0 && pred(items_.at(begin - 1)))
        --begin;
      beginRemoveRows({}, int(begin), int(end - 1));
      items_.remove(begin, end - begin);
      endRemoveRows();
      removed += end - begin;
      end = begin;
    }
    if (removed > 0) Q_EMIT listChanged();
    return removed;
  }

protected:
  // What views show of a record; nothing unless the list says.
  virtual QVariant displayText(const T&) const { return {}; }

private:
  QList<T> items_;
};

} // namespace yorb::core
