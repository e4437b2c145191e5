#pragma once

// The read-only status cards of agents: a control step's outcome (agent status), an install of a
// marketplace package (egg install status) and a command's approval and run (exec status). Each
// takes its accent from its status and tints its whole frame with it.

#include "cards/ui/ChatCardPieces.h"
#include "records/cards/ChatMessageCards.h"

namespace yorb::cards {

class ChatAgentStatusCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  ChatAgentStatusCardView(const ChatAgentStatusCard& card, bool own, qreal textScale,
                          QWidget* parent = nullptr);

  static QColor accentColor(const ChatAgentStatusCard& card, bool own, const theme::Theme& theme);
  static QString categoryLabel(const QString& category);
  char32_t icon() const { return icon_; }
  // The texts top to bottom: label, category, summary, then the reference and detail lines.
  QStringList shownTexts() const;

private:
  char32_t icon_;
};

class ChatEggInstallStatusCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  ChatEggInstallStatusCardView(const ChatEggInstallStatusCard& card, bool own, qreal textScale,
                               QWidget* parent = nullptr);

  static QColor accentColor(const ChatEggInstallStatusCard& card, bool own,
                            const theme::Theme& theme);
  static QString stepLabel(const QString& step);
  QStringList metaLines() const { return meta_; }
  // Null without an error message.
  ChatCardPanel* errorBlock() const { return error_; }

private:
  QStringList meta_;
  ChatCardPanel* error_ = nullptr;
};

class ChatExecStatusCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  ChatExecStatusCardView(const ChatExecStatusCard& card, bool own, qreal textScale,
                         QWidget* parent = nullptr);

  static QColor accentColor(const ChatExecStatusCard& card, bool own, const theme::Theme& theme);
  static QString statusLabel(const QString& status);
  static QString decisionLabel(const QString& decision);
  char32_t icon() const { return icon_; }
  QStringList chips() const { return chips_; }
  // Null when the card has none.
  ChatCardPanel* warningBlock() const { return warning_; }
  ChatCardSelectableText* commandText() const { return command_; }
  ChatCardSelectableText* detailsText() const { return details_; }

private:
  char32_t icon_;
  QStringList chips_;
  ChatCardPanel* warning_ = nullptr;
  ChatCardSelectableText* command_ = nullptr;
  ChatCardSelectableText* details_ = nullptr;
};

} // namespace yorb::cards
