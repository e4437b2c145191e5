#pragma once

#include <QWidget>

class QHBoxLayout;

namespace yorb::auth {

// The links under the login form. With at least 280 px the phone link stands centred on its own
// line and the registration (left) and reset (right) links share the next one; narrower, the
// three stand on three lines (centred, left, right). Hidden links take no room.
class LoginLinks : public QWidget {
  Q_OBJECT
public:
  LoginLinks(QWidget* phone, QWidget* registration, QWidget* reset, QWidget* parent = nullptr);

  bool sharesLine() const { return shared_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void arrange(bool shared);

  QWidget* reset_;
  QHBoxLayout* middle_;
  QHBoxLayout* last_;
  bool shared_ = true;
};

inline constexpr int kLoginLinksSharedMinWidth = 280;

} // namespace yorb::auth
