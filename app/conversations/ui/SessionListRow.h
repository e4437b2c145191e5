#pragma once

// One row of the favorites and local search lists: the avatar, the name (with a group mark), a
// second line and an optional chevron. A tap on the row, a tap on the avatar and a long press
// (or a right click) are told apart.

#include "core/ui/LetterAvatar.h"

#include <QTimer>
#include <QWidget>

namespace yorb::conversations {

class SessionListRow : public QWidget {
  Q_OBJECT
public:
  struct Content {
    core::LetterAvatarConfig avatar;
    QString name;
    bool groupMark = false;
    QString subtitle;
    int subtitleLines = 1;
    bool chevron = false;
  };

  explicit SessionListRow(Content content, QWidget* parent = nullptr);

  const Content& content() const { return content_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override { return sizeHint().height(); }

Q_SIGNALS:
  void tapped();
  void avatarTapped();
  void longPressed();

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  Content content_;
  core::LetterAvatar* avatar_;
  QTimer* longPress_;
  bool longPressed_ = false;
};

} // namespace yorb::conversations
