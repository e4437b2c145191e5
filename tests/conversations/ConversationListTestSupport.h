#pragma once

// What the conversation list tests share: the list controller over a chat service on a fake
// clock, a mention search the test scripts, and short builders of sessions and items.

#include "ImTestSupport.h"

#include "conversations/ConversationListController.h"
#include "core/async/Awaiters.h"

#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <vector>

namespace yorb::test {

// A time in ms past the seconds range.
inline constexpr qint64 kListT0 = 1766300000000;

// Answers the test gives by hand: each next() is a task that ends when answer() is called with
// its index, in whatever order the test chooses.
template <class T> class PendingAnswers {
public:
  core::Task<T> next() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    promises_.push_back(promise);
    return awaitAnswer(promise->future());
  }
  std::size_t size() const { return promises_.size(); }
  void answer(std::size_t index, T value) {
    promises_.at(index)->addResult(std::move(value));
    promises_.at(index)->finish();
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }

private:
  static core::Task<T> awaitAnswer(QFuture<T> future) {
    auto waited = core::awaitFuture(std::move(future));
    auto value = co_await std::move(waited);
    co_return value ? *value : T();
  }
  std::vector<std::shared_ptr<QPromise<T>>> promises_;
};

// A session, field by field.
struct SessionOf {
  im::SessionModel m;
  explicit SessionOf(const char* id) { m.sessionId = QString::fromLatin1(id); }
  SessionOf& group() { return type("group"); }
  SessionOf& type(const char* t) {
    m.type = QString::fromLatin1(t);
    return *this;
  }
  SessionOf& peer(const char* id, qint64 type = 1) {
    m.peerId = QString::fromLatin1(id);
    m.peerType = type;
    return *this;
  }
  SessionOf& at(qint64 updatedAt, qint64 lastMessageTime = 0) {
    m.updatedAt = updatedAt;
    m.lastMessageTime = lastMessageTime;
    return *this;
  }
  SessionOf& unread(qint64 n) {
    m.unreadCount = n;
    return *this;
  }
  SessionOf& muted() {
    m.isMuted = true;
    return *this;
  }
  SessionOf& visitor() {
    m.isVisitor = true;
    return *this;
  }
  SessionOf& friendPin(qint64 pinnedAt) {
    m.friendIsPinned = true;
    m.friendPinnedAt = pinnedAt;
    return *this;
  }
  operator im::SessionModel() const { return m; }
};

struct ListHarness {
  ImHarness chat;
  QSet<QString> mentioned; // what the mention search answers
  int mentionSearches = 0;
  int tab = 0;
  // Set before start(): the local search answers from here instead of the store.
  std::function<core::Task<core::Outcome<std::vector<nlohmann::json>>>(QStringList)> searchRows;
  std::unique_ptr<conversations::ConversationListController> list;

  // Builds the controller and runs its onInit; with `homeShell` the current tab is `tab`.
  void start(bool homeShell = false) {
    conversations::ConversationListController::Environment env;
    if (homeShell) env.currentTab = [this] { return tab; };
    env.resolveMentions = [this](QMap<QString, qint64> counts, QString) {
      ++mentionSearches;
      QSet<QString> found;
      for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (mentioned.contains(it.key())) found.insert(it.key());
      return answer(found);
    };
    env.searchSessionRows = searchRows;
    list = std::make_unique<conversations::ConversationListController>(chat.registry, *chat.im,
                                                                       std::move(env));
    list->onInit();
  }
  ~ListHarness() {
    if (list) list->onClose();
  }

  static core::Task<core::Outcome<QSet<QString>>> answer(QSet<QString> found) {
    co_return core::Outcome<QSet<QString>>::success(std::move(found));
  }

  void setSessions(QList<im::SessionModel> sessions) {
    chat.im->sessionList().assign(std::move(sessions));
  }
  FakeImScheduler& clock() { return *chat.clock; }

  QStringList keys() const {
    QStringList out;
    for (const auto& item : list->items())
      out << item->key;
    return out;
  }
  conversations::ConversationItemPtr item(const QString& key) const {
    for (const auto& item : list->items())
      if (item->key == key) return item;
    return nullptr;
  }
};

inline QStringList spaced(const char* keys) {
  return QString::fromLatin1(keys).split(u' ', Qt::SkipEmptyParts);
}

// An item with one group session whose id is the key and whose activity is `at`.
inline conversations::ConversationItemPtr tile(const char* key, qint64 at, bool pinned = false,
                                               qint64 pinnedAt = 0) {
  conversations::ConversationListItem item;
  item.key = QString::fromLatin1(key);
  item.latest.sessionId = item.key;
  item.latest.type = QStringLiteral("group");
  item.latest.updatedAt = at;
  item.sessions = {item.latest};
  item.pinned = pinned;
  item.pinnedAt = pinnedAt;
  return std::make_shared<const conversations::ConversationListItem>(std::move(item));
}

} // namespace yorb::test
