#pragma once

// The small cards: a shared conversation (a link-like row), a shared person or agent (a framed
// card with avatar and name), both opening what they point to when given an open callback, and a
// progress report with its label, percentage and bar.

#include "cards/ui/ChatCardPieces.h"
#include "records/cards/ChatMessageCards.h"

#include <functional>

class QVariantAnimation;

namespace yorb::cards {

// A tap target with hover and press feedback, rounded by `radius`; inert without a callback.
class ChatCardTapArea : public QWidget {
  Q_OBJECT
public:
  ChatCardTapArea(std::function<void()> onTap, QColor feedback, qreal radius,
                  QWidget* parent = nullptr);
  bool tappable() const { return bool(onTap_); }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::function<void()> onTap_;
  QColor feedback_;
  qreal radius_;
  bool hovered_ = false;
  bool pressed_ = false;
};

class ChatConversationCardView : public ChatCardTapArea {
  Q_OBJECT
public:
  ChatConversationCardView(const ChatConversationCard& card, bool own, qreal textScale,
                           std::function<void()> open = {}, QWidget* parent = nullptr);
  char32_t icon() const { return icon_; }

private:
  char32_t icon_;
};

class ChatUserProfileCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  ChatUserProfileCardView(const ChatUserProfileCard& card, bool own, qreal textScale,
                          std::function<void()> open = {}, QWidget* parent = nullptr);
  bool tappable() const { return bool(open_); }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::function<void()> open_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// The bar: a track of the accent at 14 % and a fill to `fraction`; none runs an indeterminate
// sweep.
class ChatCardProgressBar : public QWidget {
  Q_OBJECT
public:
  ChatCardProgressBar(std::optional<qreal> fraction, QColor accent, QWidget* parent = nullptr);
  std::optional<qreal> fraction() const { return fraction_; }
  bool indeterminate() const { return !fraction_; }
  QSize sizeHint() const override { return {200, 6}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  std::optional<qreal> fraction_;
  QColor accent_;
  QVariantAnimation* sweep_ = nullptr;
};

class ChatProgressCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  ChatProgressCardView(const ChatProgressCard& card, bool own, qreal textScale,
                       QWidget* parent = nullptr);
  // "42%", or empty without a percentage.
  QString percentText() const { return percentText_; }
  ChatCardProgressBar* bar() const { return bar_; }

private:
  QString percentText_;
  ChatCardProgressBar* bar_ = nullptr;
};

} // namespace yorb::cards
