#pragma once

// The connection banner of the root overlay: an amber panel with the cloud-off icon, the stage
// text on one line and a retry (or reconnect) button. The widget is larger than the panel by its
// shadow's margins; panelRect() is the panel inside it.

#include <QMargins>
#include <QWidget>

#include <functional>

class QPushButton;
class QVariantAnimation;

namespace yorb::core {
class ElidedLabel;
}

namespace yorb::startup {

class ConnectionBannerView : public QWidget {
  Q_OBJECT
public:
  explicit ConnectionBannerView(std::function<void()> onRetry, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;
  // The button's label (retry, or reconnect after a kick); it always calls `onRetry`.
  void setActionText(const QString& text);
  // Shows the banner fading in over 200 ms (when the root's transitions run).
  void appear();

  static QMargins shadowMargins();
  static constexpr int kPanelHeight = 44;
  QRect panelRect() const;
  QPushButton* retryButton() const { return retry_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  core::ElidedLabel* text_;
  QPushButton* retry_;
  QVariantAnimation* fade_ = nullptr;
};

} // namespace yorb::startup
