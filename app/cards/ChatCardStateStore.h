#pragma once

// The card states of one chat, by message: a card view that is built anew for the same message
// (the list rebuilt its row, the card got its resolution) finds the state its predecessor left,
// so typed text, flags and countdowns carry over. A state ends when the last view holding it is
// destroyed.

#include "cards/ChatCardState.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace yorb::cards {

class ChatCardStateStore : public QObject {
  Q_OBJECT
public:
  explicit ChatCardStateStore(QObject* parent = nullptr) : QObject(parent) {}

  // The state kept under `key` if it is of type S.
  template <class S> S* find(const QString& key) const {
    const auto it = entries_.constFind(key);
    return it == entries_.cend() ? nullptr : qobject_cast<S*>(it->state.data());
  }

  // `holder` holds the state of `key` (taken over by the store) until it is destroyed; a state
  // of another type under the same key ends first.
  void hold(const QString& key, ChatCardState* state, QObject* holder);

  qsizetype size() const { return entries_.size(); }

  // The clock the chat's card states are made with: the system's unless a test sets one.
  const CardStateClock& clock() const { return clock_; }
  void setClock(CardStateClock clock) { clock_ = std::move(clock); }

  // A message's key for a card kind.
  static QString keyFor(const QString& messageId, int cardType) {
    return messageId + u'|' + QString::number(cardType);
  }

private:
  struct Entry {
    QPointer<ChatCardState> state;
    int holders = 0;
  };
  void release(const QString& key, ChatCardState* state);

  QHash<QString, Entry> entries_;
  CardStateClock clock_ = CardStateClock::system();
};

} // namespace yorb::cards
