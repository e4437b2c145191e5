#pragma once

// What the chat controller's tests share: a chat service on a fake clock, a session link that
// records what it was asked, a preference store whose opening the test can hold back, and a root
// router with the chat route.

#include "ImTestSupport.h"

#include "chat/ChatBinding.h"
#include "chat/ChatController.h"
#include "chat/ChatDraftMemory.h"
#include "chat/ChatSessionLink.h"
#include "core/async/Awaiters.h"
#include "core/log/CrashReporter.h"
#include "core/prefs/Preferences.h"
#include "core/routes/Router.h"
#include "richtext/ChatMarkdownPipeline.h"

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace yorb::test {

class FakeSessionLink : public chat::ChatSessionLink {
public:
  QStringList calls;
  std::optional<Json> runState;

  void enterSession(const QString& id, qint64 delay) override {
    calls << QStringLiteral("enter %1 %2").arg(id).arg(delay);
  }
  void leaveSession(const QString& id) override { calls << QStringLiteral("leave ") + id; }
  void updateSessionLocally(const QString& id, const QString& title, const QString& type) override {
    calls << QStringLiteral("title %1 %2 %3").arg(id, title, type);
  }
  std::optional<Json> agentRunState(const QString&) const override { return runState; }
  void removeAgentRunState(const QString& id) override {
    runState.reset();
    calls << QStringLiteral("drop run ") + id;
  }
  void setGroupTargetAgent(const QString&, const QString&) override {}
};

// Each opening of the store waits until the test lets it through (when holding), oldest first
// unless told otherwise.
class HeldPreferences : public QObject {
  Q_OBJECT
public:
  explicit HeldPreferences(std::shared_ptr<core::Preferences> store) : store_(std::move(store)) {}

  bool holding = false;

  chat::ChatController::PreferencesSource source() {
    return [this] { return open(this); };
  }
  int waiting() const { return int(gates_.size()); }
  // Lets the opening at `index` (0: the oldest still waiting) through.
  void release(int index = 0) {
    std::shared_ptr<QObject> gate = gates_.at(index);
    gates_.erase(gates_.begin() + index);
    gate->setObjectName(QStringLiteral("open"));
  }

private:
  static core::Task<std::shared_ptr<core::Preferences>> open(HeldPreferences* self) {
    if (self->holding) {
      auto gate = std::make_shared<QObject>();
      self->gates_.push_back(gate);
      co_await core::awaitSignal(gate.get(), &QObject::objectNameChanged);
    }
    co_return self->store_;
  }

  std::shared_ptr<core::Preferences> store_;
  std::vector<std::shared_ptr<QObject>> gates_;
};

class RecordingCrashReporter : public core::CrashReporter {
public:
  QStringList* messages;
  explicit RecordingCrashReporter(QStringList* out) : messages(out) {}
  void addBreadcrumb(const QString&, const QString&) override {}
  void captureMessage(const QString& message, Level) override { messages->append(message); }
  void captureException(const QString& error, const QString&) override { messages->append(error); }
};

// A chat route table without pages: enough for the router, the resets and the chat binding.
inline QList<core::RouteDefinition> chatTestRoutes() {
  QList<core::RouteDefinition> table;
  for (const char* name : {"/home", "/login", "/contacts"}) {
    core::RouteDefinition route;
    route.name = QString::fromLatin1(name);
    table.append(route);
  }
  core::RouteDefinition chat;
  chat.name = QStringLiteral("/chat");
  chat.binding = &chat::ChatBinding::dependencies;
  table.append(chat);
  return table;
}

struct ChatFixture {
  ImHarness h;
  QTemporaryDir dir;
  std::shared_ptr<core::Preferences> store =
      core::Preferences::openFile(dir.filePath(QStringLiteral("drafts.ini"))).store;
  HeldPreferences prefs{store};
  std::shared_ptr<FakeSessionLink> link = std::make_shared<FakeSessionLink>();
  core::RouteInstance route;
  // The signed-in user the chat sees; none: the chat service's user id alone.
  std::optional<auth::AuthUser> user;
  // The session detail's data map; none: no detail.
  std::function<std::optional<Json>(const QString& sessionId)> detail;
  // The service code every detail read answers with (no data unless 0), and the reads so far.
  qint64 detailCode = 0;
  int detailReads = 0;
  // Prepares texts in memory only.
  richtext::ChatMarkdownPipeline markdown{
      [](const QString&, const richtext::ChatMarkdownPrepared&) {}};
  std::unique_ptr<chat::ChatController> c;
  // The routes the chat pushed (name with query, arguments).
  QList<std::pair<QString, QVariantMap>> openedRoutes;

  ChatFixture() { chat::ChatDraftMemory::resetForTesting(); }
  ~ChatFixture() {
    if (c && !c->isClosed()) c->onClose();
  }

  QString draftRoot() const { return dir.filePath(QStringLiteral("cache")); }

  // A controller for the route's arguments (session_id, title, type unless given otherwise).
  chat::ChatController& make(QVariantMap arguments, QMap<QString, QString> parameters = {}) {
    route.name = QStringLiteral("/chat");
    route.path = QStringLiteral("/chat");
    route.arguments = arguments;
    route.parameters = parameters;
    chat::ChatController::Environment env;
    env.registry = &h.registry;
    env.chatService = h.im.get();
    env.route = &route;
    env.sessions = link;
    env.scheduler = h.clock;
    env.preferences = prefs.source();
    env.draftAttachmentRoot = draftRoot();
    env.markdown = &markdown;
    if (user) env.currentUser = [this] { return user; };
    env.sessionDetail = [this](QString id) { return detailOf(this, id); };
    env.openRoute = [this](QString name, QVariantMap arguments) {
      openedRoutes.append({std::move(name), std::move(arguments)});
    };
    c = std::make_unique<chat::ChatController>(std::move(env));
    return *c;
  }
  chat::ChatController& open(const QString& sessionId = QStringLiteral("s1")) {
    make(QVariantMap{{"session_id", sessionId}, {"title", "Alice"}, {"type", "private"}});
    c->onInit();
    c->onReady();
    return *c;
  }
  static core::Task<im::SessionDetailResult> detailOf(ChatFixture* self, QString id) {
    im::SessionDetailResult result;
    result.code = self->detailCode;
    if (self->detail && self->detailCode == 0) result.data = self->detail(id);
    ++self->detailReads;
    co_return result;
  }
  chat::ChatController& openAs(const QString& type,
                               const QString& sessionId = QStringLiteral("s1")) {
    make(QVariantMap{{"session_id", sessionId}, {"title", "Chat"}, {"type", type}});
    c->onInit();
    c->onReady();
    return *c;
  }
  // Appends to the open list (which rebuilds the view of an open chat).
  void add(im::MessageModel m) {
    if (m.sessionId.isEmpty()) m.sessionId = QStringLiteral("s1");
    if (m.createdAt == 0) m.createdAt = h.clock->nowMs() - 1000000 + h.im->openMessages().size();
    h.im->openMessages().insert(h.im->openMessages().size(), std::move(m));
  }
  void type(const QString& text) { c->composerText().setValue(chat::caretAtEnd(text)); }
  std::optional<QString> stored(const QString& key) const { return store->getString(key); }
};

} // namespace yorb::test
