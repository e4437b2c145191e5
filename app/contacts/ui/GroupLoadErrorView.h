#pragma once

// GroupLoadErrorView: the failure of loading a group page, its text centred over a retry button.
// Shared by the group info page and the group invite page.

#include <QWidget>

#include <functional>

class QPushButton;

namespace yorb::core {
class ThemedLabel;
}

namespace yorb::contacts {

class GroupLoadErrorView : public QWidget {
  Q_OBJECT
public:
  explicit GroupLoadErrorView(std::function<void()> retry, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;
  QPushButton* retryButton() const { return retry_; }

private:
  core::ThemedLabel* label_;
  QPushButton* retry_;
};

} // namespace yorb::contacts
