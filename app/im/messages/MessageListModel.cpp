/*
 * Keeps the message rows and surrounds each change with the notifications Qt views depend on, then
 * emits `changed` once the rows are final. Insert positions are clamped into the list, while a
 * replace, move or removal that starts outside it is ignored. Replacing a row with an equal
 * message emits nothing.
 */
#include "im/messages/MessageListModel.h"

namespace yorb::im {

int MessageListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is itself a row and has no children.
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
  const MessageModel& m = rows_.at(index.row());
  const auto optional = [](const std::optional<QString>& v) {
    // An absent value becomes an invalid QVariant, which stays distinct from an empty string.
    return v ? QVariant(*v) : QVariant();
  };
  switch (role) {
  case Qt::DisplayRole:
  case ContentRole:
    return m.content;
  case MsgIdRole:
    return m.msgId;
  case SessionIdRole:
    return m.sessionId;
  case SenderIdRole:
    return m.senderId;
  case SenderTypeRole:
    return m.senderType;
  case MsgTypeRole:
    return m.msgType;
  case CreatedAtRole:
    return m.createdAt;
  case ClientMsgIdRole:
    return optional(m.clientMsgId);
  case StatusRole:
    return optional(m.status);
  case AgentDeliveryStatusRole:
    return optional(m.agentDeliveryStatus);
  case QuotedMessageIdRole:
    return optional(m.quotedMessageId);
  case IsThinkingRole:
    return m.isThinking;
  default:
    return {};
  }
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
  // Replaces Qt's default names, so "display" is not available by name; the text is reached as
  // "content".
  return {{MsgIdRole, "msg_id"},
          {SessionIdRole, "session_id"},
          {SenderIdRole, "sender_id"},
          {SenderTypeRole, "sender_type"},
          {MsgTypeRole, "msg_type"},
          {ContentRole, "content"},
          {CreatedAtRole, "created_at"},
          {ClientMsgIdRole, "client_msg_id"},
          {StatusRole, "status"},
          {AgentDeliveryStatusRole, "agent_delivery_status"},
          {QuotedMessageIdRole, "quoted_message_id"},
          {IsThinkingRole, "is_thinking"}};
}

qsizetype MessageListModel::indexOfMsgId(const QString& msgId) const {
  for (qsizetype i = 0; i < rows_.size(); ++i)
    if (rows_.at(i).msgId == msgId) return i;
  return -1;
}

qsizetype MessageListModel::indexOfClientMsgId(const QString& clientMsgId) const {
  // A row without a client id matches nothing here, not even an empty id, because an empty
  // optional never equals a string.
  for (qsizetype i = 0; i < rows_.size(); ++i)
    if (rows_.at(i).clientMsgId == clientMsgId) return i;
  return -1;
}

void MessageListModel::insert(qsizetype row, MessageModel message) {
  row = qBound<qsizetype>(0, row, rows_.size());
  beginInsertRows({}, int(row), int(row));
  rows_.insert(row, std::move(message));
  endInsertRows();
  Q_EMIT changed();
}

void MessageListModel::replaceAt(qsizetype row, MessageModel message) {
  if (row < 0 || row >= rows_.size()) return;
  if (rows_.at(row) == message) return;
  rows_[row] = std::move(message);
  const QModelIndex at = index(int(row));
  Q_EMIT dataChanged(at, at);
  Q_EMIT changed();
}

void MessageListModel::moveTo(qsizetype from, qsizetype to, MessageModel message) {
  if (from < 0 || from >= rows_.size()) return;
  // The upper bound is the last row, not the size, since a move keeps the length: with 4 rows, a
  // target of 9 becomes 3.
  to = qBound<qsizetype>(0, to, rows_.size() - 1);
  bool any = false;
  if (from != to) {
    any = true;
    // Qt names the destination in the rows before the move: below the row, one further down.
    const int destination = int(to > from ? to + 1 : to);
    // Moving row 1 to 3 passes 4, moving row 3 to 1 passes 1. Qt refuses a destination of `from`
    // or `from + 1`; the test above rules both out.
    beginMoveRows({}, int(from), int(from), {}, destination);
    rows_.move(from, to);
    endMoveRows();
  }
  // Compared after the move, so the data change names the row's new index.
  if (rows_.at(to) != message) {
    rows_[to] = std::move(message);
    const QModelIndex at = index(int(to));
    Q_EMIT dataChanged(at, at);
    any = true;
  }
  if (any) Q_EMIT changed();
}

void MessageListModel::removeAt(qsizetype row) {
  removeRange(row, 1);
}

void MessageListModel::removeRange(qsizetype first, qsizetype count) {
  if (first < 0 || count <= 0 || first >= rows_.size()) return;
  // With 5 rows, first 3 and count 10, the count becomes 2 and rows 3 to 4 go.
  count = qMin(count, rows_.size() - first);
  beginRemoveRows({}, int(first), int(first + count - 1));
  rows_.remove(first, count);
  endRemoveRows();
  Q_EMIT changed();
}

void MessageListModel::clear() {
  // On an empty list the count is 0, so nothing is emitted.
  removeRange(0, rows_.size());
}

void MessageListModel::insertRange(qsizetype row, QList<MessageModel> messages) {
  if (messages.isEmpty()) return;
  row = qBound<qsizetype>(0, row, rows_.size());
  beginInsertRows({}, int(row), int(row + messages.size() - 1));
  // Opens the whole gap with blank rows and then fills it, so the rows behind shift once instead
  // of once per message. The blanks are all filled before endInsertRows() tells the views.
  rows_.insert(row, messages.size(), MessageModel{});
  for (qsizetype i = 0; i < messages.size(); ++i)
    rows_[row + i] = std::move(messages[i]);
  endInsertRows();
  Q_EMIT changed();
}

void MessageListModel::replaceAll(QList<MessageModel> messages) {
  if (rows_.isEmpty() && messages.isEmpty()) return;
  beginResetModel();
  rows_ = std::move(messages);
  endResetModel();
  Q_EMIT changed();
}

} // namespace yorb::im
