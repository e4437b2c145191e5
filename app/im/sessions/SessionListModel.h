#pragma once

// The signed-in user's sessions in list order, as a list model: views and tests see row inserts,
// moves, removals and data changes, never a reset. Every change emits `changed` once, after the
// rows have settled, so observers that read the whole list rebuild once per change.

#include "records/SessionModel.h"

#include <QAbstractListModel>
#include <QList>

namespace yorb::im {

class SessionListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role {
    SessionIdRole = Qt::UserRole + 1,
    TitleRole,
    TypeRole,
    PeerIdRole,
    PeerNicknameRole,
    UnreadCountRole,
    LastMessageRole,
    LastMessageTimeRole,
    UpdatedAtRole,
    IsPinnedRole,
    IsMutedRole,
    IsVisitorRole,
  };

  explicit SessionListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  const QList<SessionModel>& items() const { return rows_; }
  qsizetype size() const { return rows_.size(); }
  bool isEmpty() const { return rows_.isEmpty(); }
  const SessionModel& at(qsizetype row) const { return rows_.at(row); }
  // The first row whose id equals `sessionId` exactly; -1 when there is none.
  qsizetype indexOf(const QString& sessionId) const;

  void append(SessionModel session);
  void replaceAt(qsizetype row, SessionModel session);
  void removeAt(qsizetype row);
  // Becomes `next`: rows that stay are moved and updated in place, new ones inserted, the rest
  // removed.
  void assign(QList<SessionModel> next);
  // Sorts by SessionModel::compareForList (stable) through moves.
  void sortForList();

Q_SIGNALS:
  void changed();

private:
  // assign without the `changed` signal; true when anything changed.
  bool settle(const QList<SessionModel>& next);

  QList<SessionModel> rows_;
};

} // namespace yorb::im
