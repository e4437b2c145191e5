#pragma once

// ComposerMentionList: the mention suggestions of the composer (inline and expanded), shown above
// the input while the controller's picker is open. Rows of clamp(48 x scale, 44, 56) pixels,
// together at most 30 % of the window's height (at least one row), scrolling beyond; the
// highlighted row is tinted; a tap picks the row's member. It takes no space while closed.

#include <QAbstractButton>
#include <QPropertyNotifier>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace yorb::chat {

class ChatController;

// The height of one row, and of the list of `count` rows in a window `windowHeight` high.
int mentionRowHeight(double scale);
int mentionListHeight(int count, double scale, int windowHeight);

class ComposerMentionRow : public QAbstractButton {
  Q_OBJECT
public:
  ComposerMentionRow(ChatController& controller, nlohmann::json candidate, double scale,
                     QWidget* parent = nullptr);
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return highlighted_; }
  QString label() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  ChatController& c_;
  nlohmann::json candidate_;
  double scale_;
  bool highlighted_ = false;
};

class ComposerMentionList : public QWidget {
  Q_OBJECT
public:
  ComposerMentionList(ChatController& controller, double scale, QWidget* parent = nullptr);

  QList<ComposerMentionRow*> rows() const { return rows_; }
  QScrollArea* scrollArea() const { return scroll_; }

protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

private:
  void rebuild();
  void refreshHighlight();
  void refit();

  ChatController& c_;
  double scale_;
  QWidget* container_;
  QScrollArea* scroll_;
  QWidget* column_;
  QVBoxLayout* rowsLayout_;
  QList<ComposerMentionRow*> rows_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::chat
