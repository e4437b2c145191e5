/*
 * Holds the session rows for the views and reports each change with the narrowest model signals.
 * Single-row edits signal directly, while a whole new list or a re-sort goes through `settle`,
 * which turns the current rows into the wanted ones step by step. `changed` follows once after
 * each operation that altered something, so listeners need not combine the row signals themselves.
 */
#include "im/sessions/SessionListModel.h"

#include <algorithm>

namespace yorb::im {

int SessionListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SessionListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
  const SessionModel& s = rows_.at(index.row());
  switch (role) {
  case Qt::DisplayRole:
  case SessionIdRole:
    return s.sessionId;
  case TitleRole:
    return s.title;
  case TypeRole:
    return s.type;
  case PeerIdRole:
    return s.peerId;
  case PeerNicknameRole:
    return s.peerNickname;
  case UnreadCountRole:
    return s.unreadCount;
  case LastMessageRole:
    return s.lastMessage;
  case LastMessageTimeRole:
    return s.lastMessageTime;
  case UpdatedAtRole:
    return s.updatedAt;
  case IsPinnedRole:
    return s.isPinned;
  case IsMutedRole:
    return s.isMuted;
  case IsVisitorRole:
    return s.isVisitor;
  default:
    return {};
  }
}

QHash<int, QByteArray> SessionListModel::roleNames() const {
  return {{SessionIdRole, "session_id"},
          {TitleRole, "title"},
          {TypeRole, "type"},
          {PeerIdRole, "peer_id"},
          {PeerNicknameRole, "peer_nickname"},
          {UnreadCountRole, "unread_count"},
          {LastMessageRole, "last_message"},
          {LastMessageTimeRole, "last_message_time"},
          {UpdatedAtRole, "updated_at"},
          {IsPinnedRole, "is_pinned"},
          {IsMutedRole, "is_muted"},
          {IsVisitorRole, "is_visitor"}};
}

// Compares exactly, so the id must be trimmed beforehand; gives -1 when no row matches.
qsizetype SessionListModel::indexOf(const QString& sessionId) const {
  for (qsizetype i = 0; i < rows_.size(); ++i)
    if (rows_.at(i).sessionId == sessionId) return i;
  return -1;
}

void SessionListModel::append(SessionModel session) {
  const int row = int(rows_.size());
  beginInsertRows({}, row, row);
  rows_.append(std::move(session));
  endInsertRows();
  Q_EMIT changed();
}

void SessionListModel::replaceAt(qsizetype row, SessionModel session) {
  if (row < 0 || row >= rows_.size()) return;
  // An equal session emits nothing, so callers can write back without checking.
  if (rows_.at(row) == session) return;
  rows_[row] = std::move(session);
  const QModelIndex at = index(int(row));
  Q_EMIT dataChanged(at, at);
  Q_EMIT changed();
}

void SessionListModel::removeAt(qsizetype row) {
  if (row < 0 || row >= rows_.size()) return;
  beginRemoveRows({}, int(row), int(row));
  rows_.removeAt(row);
  endRemoveRows();
  Q_EMIT changed();
}

void SessionListModel::assign(QList<SessionModel> next) {
  if (settle(next)) Q_EMIT changed();
}

void SessionListModel::sortForList() {
  // Sorts a copy, because `rows_` may only change between the matching begin and end calls. The
  // stable sort keeps rows that compare equal in their present order, so they don't jump about.
  QList<SessionModel> sorted = rows_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const SessionModel& a, const SessionModel& b) {
    return SessionModel::compareForList(a, b) < 0;
  });
  assign(std::move(sorted));
}

// Before step i, the first i rows already equal the first i of `next`. From A, B, C to C, A, D: C
// moves to row 0 (C, A, B), A stays, D is inserted at row 2 (C, A, D, B), and the leftover B is
// cut from the end. Rows that survive keep their identity in the views, which a model reset would
// lose.
bool SessionListModel::settle(const QList<SessionModel>& next) {
  bool any = false;
  for (qsizetype i = 0; i < next.size(); ++i) {
    const SessionModel& want = next.at(i);
    qsizetype from = -1;
    // Starts at i because the rows before it are settled and must not be moved again.
    for (qsizetype j = i; j < rows_.size(); ++j) {
      if (rows_.at(j).sessionId == want.sessionId) {
        from = j;
        break;
      }
    }
    if (from < 0) {
      beginInsertRows({}, int(i), int(i));
      rows_.insert(i, want);
      endInsertRows();
      any = true;
      continue;
    }
    if (from != i) {
      // `from` is greater than i here, so the row moves up and i is a valid destination; Qt
      // refuses a destination inside the moved range or directly behind it.
      beginMoveRows({}, int(from), int(from), {}, int(i));
      rows_.move(from, i);
      endMoveRows();
      any = true;
    }
    if (!(rows_.at(i) == want)) {
      rows_[i] = want;
      const QModelIndex at = index(int(i));
      Q_EMIT dataChanged(at, at);
      any = true;
    }
  }
  // Whatever lies past the wanted length was matched by no entry of `next`.
  if (rows_.size() > next.size()) {
    beginRemoveRows({}, int(next.size()), int(rows_.size() - 1));
    rows_.erase(rows_.begin() + next.size(), rows_.end());
    endRemoveRows();
    any = true;
  }
  return any;
}

} // namespace yorb::im
