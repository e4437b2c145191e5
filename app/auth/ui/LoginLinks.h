#pragma once

#include <QWidget>

class QHBoxLayout;

namespace yorb::auth {

// The links under the login form. With at least 280 px the phone link stands centred on its own
// line and the registration (left) and reset (right) links share the next one; narrower, the
// three stand on three lines (centred, left, right). Hidden links take no room; without the
// registration link the reset link is centred on the shared line.
class LoginLinks : public QWidget {
  Q_OBJECT
public:
  LoginLinks(QWidget* phone, QWidget* registration, QWidget* reset, QWidget* parent = nullptr);

  bool sharesLine() const { return shared_; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void arrange(bool shared);
  void balance();

  QWidget* reset_;
  QWidget* registration_ = nullptr;
  QHBoxLayout* middle_;
  QHBoxLayout* last_;
  bool shared_ = true;
};

inline constexpr int kLoginLinksSharedMinWidth = 280;

} // namespace yorb::auth
