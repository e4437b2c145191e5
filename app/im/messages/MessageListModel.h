#pragma once

// The open session's messages in ascending order, as a list model: views and tests see row
// inserts, moves, removals and data changes, never a reset. Every change emits `changed` once,
// after the rows have settled. The order itself is kept by the open list's upkeep, not here.

#include "records/MessageModel.h"

#include <QAbstractListModel>
#include <QList>

namespace yorb::im {

class MessageListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role {
    MsgIdRole = Qt::UserRole + 1,
    SessionIdRole,
    SenderIdRole,
    SenderTypeRole,
    MsgTypeRole,
    ContentRole,
    CreatedAtRole,
    ClientMsgIdRole,
    StatusRole,
    AgentDeliveryStatusRole,
    QuotedMessageIdRole,
    IsThinkingRole,
  };

  explicit MessageListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  const QList<MessageModel>& items() const { return rows_; }
  qsizetype size() const { return rows_.size(); }
  bool isEmpty() const { return rows_.isEmpty(); }
  const MessageModel& at(qsizetype row) const { return rows_.at(row); }
  const MessageModel& first() const { return rows_.first(); }
  const MessageModel& last() const { return rows_.last(); }
  // The first row whose `msg_id` (or `client_msg_id`) equals the id exactly; -1 when none does.
  qsizetype indexOfMsgId(const QString& msgId) const;
  qsizetype indexOfClientMsgId(const QString& clientMsgId) const;

  void insert(qsizetype row, MessageModel message);
  void replaceAt(qsizetype row, MessageModel message);
  // The row at `from` becomes `message` at `to` (its row in the list after the move).
  void moveTo(qsizetype from, qsizetype to, MessageModel message);
  void removeAt(qsizetype row);
  // Rows [first, first + count).
  void removeRange(qsizetype first, qsizetype count);
  void clear();
  // The rows go in at `row` in their order (one insertion for views).
  void insertRange(qsizetype row, QList<MessageModel> messages);
  // The whole window replaced (entering a session, a reload): views are reset once.
  void replaceAll(QList<MessageModel> messages);

Q_SIGNALS:
  void changed();

private:
  QList<MessageModel> rows_;
};

} // namespace yorb::im
