#pragma once

// The bar that replaces the composer while messages are multi-selected: the number selected, a
// cancel button that leaves the selection, and the two forward buttons (merged, one by one), which
// stay disabled while nothing is selected.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace yorb::chat {

class ChatForwardBar : public QWidget {
  Q_OBJECT
public:
  ChatForwardBar(std::function<void()> onCancel, std::function<void()> onMerge,
                 std::function<void()> onSeparate, QWidget* parent = nullptr);

  void setCount(qint64 count);
  // The bottom safe-area inset kept below the buttons (none on the desktop).
  void setBottomInset(int inset);
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* mergeButton() const { return merge_; }
  QPushButton* separateButton() const { return separate_; }
  QLabel* countLabel() const { return count_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void restyle();

  QLabel* count_;
  QPushButton* cancel_;
  QPushButton* merge_;
  QPushButton* separate_;
  qint64 countValue_ = 0;
};

} // namespace yorb::chat
