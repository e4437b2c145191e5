#pragma once

// The chat's lifecycle bodies and its window insets: reading the route at onInit, the entry
// sequence and the observers installed at onReady, what settles after the message list changed,
// the close, and the bottom view inset and keyboard height the composer keeps free.
// It also decides where the message list stands (ChatViewportScroll.cpp): at its end while the
// user reads the newest messages, at the message the user reads while rows above it change, and
// where focused inputs and keyboard insets want it (ChatViewportIntents.cpp). Frames are steps of
// the chat's clock, so all of it runs on a test's clock as well.

#include "chat/ChatViewportTypes.h"
#include "core/async/Task.h"
#include "core/views/SessionMember.h"
#include "im/connection/ImScheduler.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace yorb::im {
class ImService;
}

namespace yorb::chat {

class ChatController;

class ChatViewportDelegate {
public:
  explicit ChatViewportDelegate(ChatController& controller);

  void onInit();
  void onReady();
  void runEntrySequence();
  void onClose();

  // The route's argument text when it is not blank, else its parameter's, else the default;
  // untrimmed.
  QString routeValue(const QString& key, const QString& fallback = {}) const;
  QList<core::SessionMember> parseInitialAvatarMembers() const;

  // After the open message list has been quiet for 80 ms.
  void onMessagesSettled();
  void scrollIfFollowing();
  void syncHasMoreOlder();
  // Drops the session's agent run state when a newer message than its trigger arrived more than
  // 4999 ms after the state's last update.
  void dropStaleAgentRun();

  double measureViewInset() const;
  void onWindowMetricsChanged();
  void onKeyboardHeightChanged(double height);

  qint64 wheelScrollGeneration() const { return wheelScrollGeneration_; }

  // ---- Frames
  // The interval of a frame on the chat's clock.
  static constexpr qint64 kFrameMs = 16;
  // Runs `step` with the frame's time stamp (ms) after the next frame; steps posted while a frame
  // runs its steps wait for the frame after it.
  void postFrame(std::function<void(qint64 frameMs)> step);
  // Runs `fn` once every step of the next frame has run (where a coroutine waiting for the frame
  // goes on, so the frame's steps have all seen the frame first).
  void afterNextFrame(std::function<void()> fn);

  // ---- The scroll surface (the list view gives it when built, takes it back when destroyed)
  void attachSurface(ChatScrollSurface* surface);
  void detachSurface(ChatScrollSurface* surface);
  ChatScrollSurface* surface() const { return surface_; }

  // ---- Anchoring and following (ChatViewportScroll.cpp)
  std::optional<ChatScrollAnchor> captureScrollAnchor() const;
  bool restoreAnchor(const ChatScrollAnchor& anchor);
  void recordPendingAnchor();
  bool restorePendingAnchor();
  const std::optional<ChatScrollAnchor>& pendingAnchor() const { return pendingAnchor_; }
  std::optional<double> offsetBeforeMessage(const QString& identityKey) const;
  void updatePinned(bool userDriven, double remaining);
  // A wheel or scroll key reached the list and is about to move it.
  void onWheelIntent();
  void onWheelScroll();
  void onUserDragUpdate();
  void onUserDragEnd();
  void onUserScrollIdle();
  // The list's maximum extent changed (or was first measured), with the pixels then.
  void onScrollMetricsChanged(double maxExtent, double pixels);
  void onScroll();
  void requestScrollToBottom(bool force = false, bool animated = false,
                             bool markUserIntent = false);
  void scrollToBottom(bool animated, bool force);
  void scrollToLoadedTop();
  core::Task<void> loadOlderPage();
  core::Task<void> loadNewerPage();
  bool isPinnedToBottom() const;
  bool isInitialStick() const;
  bool isPageLoadRunning() const { return pageLoadRunning_; }
  bool isBottomScrollScheduled() const { return bottomScrollScheduled_; }
  // The user drags or wheels now, or a drag ended recently.
  bool isBusy() const;
  bool dragEndedRecently() const;

  // ---- Intents (ChatViewportIntents.cpp)
  ChatManagedInputBinding managedInputBinding(const QString& messageId);
  void onManagedInputFocusChanged(const ChatManagedInputId& id, bool focused);
  void registerActiveInput(const ChatManagedInputId& id, const ChatManagedInputPolicy& policy);
  void unregisterActiveInput(const ChatManagedInputId& id);
  ChatViewportIntent currentIntent() const;
  void scheduleViewportIntent(std::optional<qint64> insetChange = std::nullopt);
  void revealActiveInput(const ChatManagedInputId& id);
  void noteInsetChange(bool wasVisible, bool isVisible);
  const ChatViewportIntentState& intentState() const { return intent_; }
  const QHash<ChatManagedInputId, ChatManagedInputEntry>& managedInputs() const {
    return managedInputs_;
  }
  bool isInsetChangePending() const { return insetChangePending_; }
  // Runs started so far, and whether the newest still applies its intent.
  qint64 intentGeneration() const { return intentGeneration_; }
  bool isIntentRunning() const { return intentRunning_; }

private:
  struct IntentRun;
  void installWorkers();
  void resetViewport();
  // Runs `fn` before rows go in at the top of the open list, while the list still shows the old
  // rows where the reader sees them.
  QMetaObject::Connection onRowsAboutToLandAtTop(im::ImService& im, std::function<void()> fn);
  void runFrame();
  void beginUserScroll();
  void endInitialStick();
  bool stickWanted() const;
  void applyIntent(const ChatViewportIntent& intent);
  void intentStep(qint64 generation, std::optional<qint64> insetChange,
                  std::shared_ptr<IntentRun> run, qint64 frameMs);

  ChatController& c_;
  qint64 wheelScrollGeneration_ = 0;

  // Frames.
  im::ImTimer frameTimer_;
  std::vector<std::function<void(qint64)>> frameSteps_;
  std::vector<std::function<void()>> frameEnds_;

  ChatScrollSurface* surface_ = nullptr;

  // Scrolling.
  bool bottomScrollScheduled_ = false;
  bool pageLoadRunning_ = false;
  qint64 loadedTopGeneration_ = 0;
  bool loadedTopScrollRunning_ = false;
  std::optional<ChatScrollAnchor> pendingAnchor_;
  std::optional<qint64> anchorCaptureMicros_;
  qint64 anchorCaptureGeneration_ = 0;
  qint64 anchorRestoreGeneration_ = 0;
  qint64 userScrollGeneration_ = 0;
  double distanceAtDragEnd_ = 0.0;
  std::optional<qint64> lastScrollHandlingMs_;

  // Intents.
  ChatViewportIntentState intent_;
  QHash<ChatManagedInputId, ChatManagedInputEntry> managedInputs_;
  qint64 intentGeneration_ = 0;
  qint64 insetChangeCounter_ = 0;
  qint64 insetChangeInFlight_ = -1;
  qint64 insetChangeApplied_ = -1;
  bool insetChangePending_ = false;
  bool intentRunning_ = false;
};

// Milliseconds for a time stamp that may be in seconds (any positive value below 10^10).
qint64 normalizeEpochMs(qint64 value);
// The stale-run test on its own: the run's trigger and update time against the newest message.
bool isStaleAgentRun(const nlohmann::json& runState, const QString& newestMsgId,
                     qint64 newestCreatedAt);

} // namespace yorb::chat
