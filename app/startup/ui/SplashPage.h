#pragma once

#include <QWidget>

namespace yorb::startup {

// The page of the route "/": the product name over a turning progress ring on the page
// background, while the splash controller works out where the user belongs.
class SplashPage : public QWidget {
  Q_OBJECT
public:
  explicit SplashPage(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;
};

} // namespace yorb::startup
