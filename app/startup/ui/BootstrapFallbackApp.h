#pragma once

// The plain start screen shown while the bootstrap runs and after it failed: the product name,
// and either a progress ring (loading) or the failure line, the error and the retry button. It
// is drawn in the light theme whatever the application's brightness, like every screen before the
// real application exists.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::startup {

class BootstrapFallbackApp : public QWidget {
  Q_OBJECT
public:
  explicit BootstrapFallbackApp(QWidget* parent = nullptr);

  // The error shows (line, box and button) only when it is not blank; the button works only
  // with an action.
  void setState(bool loading, std::optional<QString> errorText, std::function<void()> onRetry);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QLabel* failureLine_;
  core::CircularProgressIndicator* progress_;
  QFrame* errorBox_;
  QLabel* errorText_;
  QPushButton* retry_;
  std::function<void()> onRetry_;
};

} // namespace yorb::startup
