#pragma once

// LocalMessageChangeBus: tells the chat service that messages of a session were stored, changed
// or removed. Every writer of stored messages emits one event after its write; the open message
// list listens while a session is open. One bus for the process; delivery is synchronous (every
// listener subscribed at the moment of the emit is called before emitChange returns), with no
// buffering and no replay. Everything runs on the UI thread.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace yorb::im {

// Messages of one session were inserted into or replaced in the store.
struct LocalMessagesInserted {
  QString sid;
  QStringList msgIds; // in the order of `rows`
  qint64 maxTs = 0;   // creation time (ms) of the newest stored message
  // The rows as written; empty when the emitter did not have them (listeners then read by id).
  std::vector<nlohmann::json> rows{};
};

// One stored message changed.
struct LocalMessageUpdated {
  QString sid;
  QString msgId; // the server id after an acknowledgement
  std::optional<nlohmann::json> row{};
  std::optional<QString> clientMsgId{}; // set when the change is a send acknowledgement
  std::optional<qint64> createdAt{};    // the time the acknowledgement assigned (ms)
};

// One message was revoked or deleted and removed from the store.
struct LocalMessageRevoked {
  QString sid;
  QString msgId;
};

using LocalMessageChange =
    std::variant<LocalMessagesInserted, LocalMessageUpdated, LocalMessageRevoked>;

// The log form: "LocalMessagesInserted(sid=…, count=…, maxTs=…)" and the like.
QString describeLocalMessageChange(const LocalMessageChange& change);

class LocalMessageChangeBus;

// One listener's place on the bus; cancelled when cancelled or destroyed. Move-only.
class LocalMessageSubscription {
public:
  LocalMessageSubscription() = default;
  LocalMessageSubscription(LocalMessageSubscription&& other) noexcept;
  LocalMessageSubscription& operator=(LocalMessageSubscription&& other) noexcept;
  LocalMessageSubscription(const LocalMessageSubscription&) = delete;
  LocalMessageSubscription& operator=(const LocalMessageSubscription&) = delete;
  ~LocalMessageSubscription() { cancel(); }

  void cancel();
  bool isActive() const;

private:
  friend class LocalMessageChangeBus;
  struct Entry;
  explicit LocalMessageSubscription(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
  std::shared_ptr<Entry> entry_;
};

class LocalMessageChangeBus {
public:
  using Listener = std::function<void(const LocalMessageChange&)>;

  static LocalMessageChangeBus& instance();

  // Delivers the event to every current listener before it returns. An exception a listener
  // throws is logged and does not reach the emitter; the other listeners still get the event.
  void emitChange(const LocalMessageChange& change);
  // Listens until the subscription is cancelled; earlier events are not replayed.
  LocalMessageSubscription listen(Listener listener);

  int listenerCount() const { return int(entries_.size()); }

private:
  friend class LocalMessageSubscription;
  LocalMessageChangeBus() = default;
  void remove(const LocalMessageSubscription::Entry* entry);

  std::vector<std::shared_ptr<LocalMessageSubscription::Entry>> entries_;
};

} // namespace yorb::im
