#pragma once

// The AI delegate banner: a strip over the chat's message list, shown while the chat's session has
// an AI delegate and the user opened it with the app bar's delegation toggle. It warns when the
// delegate's channel is unavailable, lets the user step the number of consecutive replies (1 to
// 50), save it, and stop the delegate.

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QLabel;
class QAbstractButton;

namespace yorb::core {
class IconView;
}

namespace yorb::chat {

class ChatController;

class AiDelegateBanner : public QWidget {
  Q_OBJECT
public:
  explicit AiDelegateBanner(ChatController& controller, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();
  void applyTheme();
  double fontScale() const;

  ChatController& c_;
  QWidget* warningRow_ = nullptr;
  core::IconView* warningIcon_ = nullptr;
  QLabel* warningText_ = nullptr;
  QLabel* label_ = nullptr;
  QAbstractButton* minus_ = nullptr;
  QLabel* value_ = nullptr;
  QAbstractButton* plus_ = nullptr;
  QAbstractButton* save_ = nullptr;
  QAbstractButton* stop_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::chat
