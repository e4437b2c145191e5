#pragma once

// The state behind an open-session card: the working directory typed or picked for the agent's
// session (kept as the card's draft while the process runs), its submit and its outcome, and the
// chat's hold on the directory field.

#include "cards/ChatCardState.h"
#include "cards/OpenSessionCardValues.h"
#include "records/cards/ChatMessageCards.h"

#include <QString>

#include <optional>

namespace yorb::cards {

class OpenSessionCardState : public ChatCardState {
  Q_OBJECT
public:
  // What the directory browser answered: the picked path (empty for none), or that it failed.
  struct BrowseResult {
    bool ok = true;
    QString path;
  };
  using Browse = std::function<core::Task<BrowseResult>()>;

  struct Inputs {
    ChatAgentOpenSessionCard card;
    BoundAction action; // null: the card cannot submit
    std::optional<ChatCardManagedInput> managedInput;
    Browse browse; // null: no directory browser
  };

  OpenSessionCardState(Inputs inputs, CardStateClock clock, QObject* parent = nullptr);

  static QString rootKey() { return QStringLiteral("chat_agent_open_session_card_root"); }
  static QString inputTargetKey() {
    return QStringLiteral("chat_agent_open_session_card_input_target");
  }

  const ChatAgentOpenSessionCard& card() const { return in_.card; }
  const QString& directory() const { return directory_; }
  bool submitting() const { return submitting_; }
  bool browsing() const { return browsing_; }
  bool submitted() const { return local_.submittedLocally; }
  const QString& localSubmittedPath() const { return local_.localSubmittedPath; }
  bool reopened() const { return local_.reopened; }
  const QString& errorText() const { return errorText_; }
  bool inputFocused() const { return focused_; }
  // The keys the chat finds the card and its field by.
  QString rootElementKey() const { return focus_.elementKey(rootKey()); }
  QString inputElementKey() const { return focus_.elementKey(inputTargetKey()); }
  bool hasBrowse() const { return bool(in_.browse); }
  OpenSessionCardValues values() const { return OpenSessionCardValues::of(in_.card, local_); }

  void start();
  void update(Inputs inputs);
  void end() override;

  // What the user typed; kept as the card's draft.
  void setDirectory(const QString& text);
  void setInputFocused(bool focused);
  // Tells the chat which part of the card to keep in view.
  void syncFocus();

  core::Task<void> submitDirectory();
  // Fails (false) when the browser failed; the browsing flag is cleared first.
  core::Task<bool> browseDirectory();

private:
  Inputs in_;
  ChatCardFocusReporter focus_{rootKey()};
  OpenSessionCardLocalState local_;
  QString directory_;
  QString errorText_;
  bool submitting_ = false;
  bool browsing_ = false;
  bool focused_ = false;
  bool started_ = false;
};

} // namespace yorb::cards
