#pragma once

#include <QAbstractButton>

namespace yorb::auth {

// The check box of the sign-in screens: an 18 px rounded box in the theme's colours, filled with
// a check mark while checked; faded while disabled.
class AuthCheckBox : public QAbstractButton {
  Q_OBJECT
public:
  explicit AuthCheckBox(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {28, 28}; }

protected:
  void paintEvent(QPaintEvent*) override;
};

} // namespace yorb::auth
