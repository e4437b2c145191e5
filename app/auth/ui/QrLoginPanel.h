#pragma once

// The QR sign-in panel of a wide login screen: in a bordered box the title and hint, then the
// white square the code is shown in. Until QR sessions are created it shows the placeholder icon.

#include <QWidget>

namespace yorb::auth {

class QrLoginController;

class QrLoginPanel : public QWidget {
  Q_OBJECT
public:
  explicit QrLoginPanel(QrLoginController* controller, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;
};

} // namespace yorb::auth
