#pragma once

// The QR sign-in panel that the wide login screen shows beside (or instead of) the password
// form: title and hint, the code on a white square (a progress ring while a request runs, a
// placeholder without a code), the status, who scanned it, the message and a refresh button.
// It draws a QrLoginController and follows its values; the screen owns when it is active.

#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace yorb::core {
class CircularProgressIndicator;
class QrCodeView;
class ThemedLabel;
} // namespace yorb::core

namespace yorb::auth {

class QrLoginController;

inline constexpr int kQrSquareSide = 220;
inline constexpr int kQrCodeSide = 190;

class QrLoginPanel : public QWidget {
  Q_OBJECT
public:
  explicit QrLoginPanel(QrLoginController& controller, QWidget* parent = nullptr);

  QPushButton* refreshButton() const { return refresh_; }
  core::QrCodeView* codeView() const { return code_; }
  // What the square shows now: "progress", "code" or "placeholder".
  QString squareContent() const;
  QString statusText() const;
  QString scannerText() const;
  QString messageText() const;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void follow();
  void restyle();

  QrLoginController& controller_;
  QStackedLayout* square_;
  core::CircularProgressIndicator* progress_;
  core::QrCodeView* code_;
  QWidget* placeholder_;
  core::ThemedLabel* status_;
  core::ThemedLabel* scanner_;
  QLabel* message_;
  QPushButton* refresh_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::auth
