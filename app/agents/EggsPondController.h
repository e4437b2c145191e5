#pragma once

// The controller of the eggs pond tab: the hot list and keyword searches paged in while the list
// scrolls, and the install of an egg through one of the user's agents, which ends in the chat
// where the install runs. The page hands it a view of its result list (scroll extent, focus); the
// flags below are the only guards between the operations.

#include "agents/EggMarketService.h"
#include "agents/TextFieldModel.h"
#include "core/async/Task.h"
#include "core/state/Observable.h"
#include "records/Agent.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::im {
class ImService;
}

namespace yorb::agents {

class AgentService;

// What the controller needs of the page's result list.
class EggsPondListView {
public:
  virtual ~EggsPondListView() = default;
  // The extent left below the visible part (at least 0); none while the list has no scroll range.
  virtual std::optional<qreal> extentAfter() const = 0;
  // Whether the list is below its top.
  virtual bool belowTop() const = 0;
  virtual void jumpToTop() = 0;
  virtual void animateToTop(int durationMs) = 0;
  // Takes the keyboard focus from the search field and whatever else holds it.
  virtual void dropFocus() = 0;
};

class EggsPondController : public QObject {
  Q_OBJECT
public:
  static constexpr int kHotPageSize = 20;
  static constexpr int kSearchPageSize = 30;
  static constexpr qreal kLoadMoreExtent = 240;
  static constexpr int kScrollToTopMs = 260;
  // "choose_executor" replies followed before the install gives up.
  static constexpr int kMaxExecutorRounds = 2;

  struct Environment {
    std::function<void(QString text, bool isError)> showToast;
    // Opens the chat of the session (type "private").
    std::function<void(QString sessionId, QString title, QString type)> openChat;
  };

  EggsPondController(EggMarketService* market, AgentService* agents, im::ImService* im,
                     QObject* parent = nullptr);
  explicit EggsPondController(core::ServiceRegistry& registry, QObject* parent = nullptr);
  ~EggsPondController() override;

  Environment& environment() { return env_; }

  TextFieldModel searchField;
  core::ObservableList<Egg> hotEggs;
  core::ObservableList<Egg> searchResults;
  core::Observable<QString> activeKeyword;
  core::Observable<bool> searching{false};
  core::Observable<bool> loading{false};
  core::Observable<bool> loadingMore{false};
  core::Observable<bool> installing{false};
  core::Observable<bool> hotHasMore{true};
  core::Observable<bool> searchHasMore{false};
  int hotPage() const { return hotPage_; }
  int searchPage() const { return searchPage_; }

  // The page's list; detached (null) when the page goes.
  void attachListView(EggsPondListView* view);
  // Starts the first refresh once.
  void onInit();
  // The page is gone: no more fill checks or list calls.
  void onClose();
  bool closed() const { return closed_; }

  core::Task<void> refresh();
  core::Task<void> submitSearch();
  void clearSearch();
  core::Task<void> loadMore();
  void scheduleFillCheck();
  void scrollToTop();
  // Runs on every scroll change of the result list.
  void onScrolled();

  QList<Agent> eligibleAgents(const Egg& egg) const;
  core::Task<void> installEgg(Egg egg, QString executorAgentId, QString installMode, bool isSkill,
                              QString targetAgentId = {});
  // Fails with the text shown when there is no session to open.
  core::Task<core::Outcome<void>> openInstallChat(EggInstallResult result);

  // "egg_" + epoch ms + "_" + a random UUID v4 (hyphenated, no braces).
  static QString makeIdempotencyKey();
  static bool isCodingClientType(const QString& clientType);
  static bool isHatchingClientType(const QString& clientType);
  // The agent's picker label: "<client type display>: <name or #id>".
  static QString agentLabel(const Agent& agent);

private:
  core::Task<core::Outcome<void>> loadHotPage(bool reset);
  core::Task<core::Outcome<void>> loadSearchPage(QString keyword, bool reset);
  void fillCheck();
  void toastError(const QString& text);
  // The marketplace registers after the first frame: looked up again until found.
  EggMarketService* market();

  core::ServiceRegistry* registry_ = nullptr;
  QPointer<EggMarketService> market_;
  QPointer<AgentService> agents_;
  QPointer<im::ImService> im_;
  Environment env_;
  EggsPondListView* view_ = nullptr;
  int hotPage_ = 0;
  int searchPage_ = 0;
  bool started_ = false;
  bool closed_ = false;
  bool fillCheckPending_ = false;
};

} // namespace yorb::agents
