#pragma once

#include "records/cards/ChatMessageCards.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::cards {

// Paths typed into open-session cards, by card instance id: in memory for the life of the
// process, never on disk. Blank ids keep nothing.
void saveOpenSessionDraft(QStringView cardInstanceId, QStringView path); // empty path removes
void clearOpenSessionDraft(QStringView cardInstanceId);
std::optional<QString> openSessionDraft(QStringView cardInstanceId);

// What an open-session card's view holds besides the card.
struct OpenSessionCardLocalState {
  QString localSubmittedPath;
  bool submittedLocally = false;
  bool reopened = false;
};

// The values the open-session card's view is drawn from, recomputed on every build.
struct OpenSessionCardValues {
  QString submittedPath;
  std::optional<ChatAgentStatusCard> linkedStatus;
  bool linkedStatusFailed = false;
  bool showInput = true;
  bool showPending = false;

  static OpenSessionCardValues of(const ChatAgentOpenSessionCard& card,
                                  const OpenSessionCardLocalState& local);
};

// The directory input's text when the view starts: the draft of a card without a submitted
// path, else the card's proposed directory.
QString openSessionInitialInput(const ChatAgentOpenSessionCard& card);

} // namespace yorb::cards
