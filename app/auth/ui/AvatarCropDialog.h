#pragma once

// The avatar crop dialog: the picked image in a 320 x 320 viewport, panned by dragging and zoomed
// by a slider from 100 % to 400 %, saved as a 512 x 512 PNG of what the viewport shows. Closed by
// Cancel, Save or a click beside it; its result is the PNG (the picked bytes when rendering fails).

#include "auth/AvatarCropGeometry.h"
#include "auth/AvatarCropperService.h"
#include "core/async/Task.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::auth {

class AvatarCropViewport;

class AvatarCropDialog : public QWidget {
  Q_OBJECT
public:
  AvatarCropDialog(QByteArray picked, AvatarCropTexts texts, QWidget* parent = nullptr);

  // Called with the bytes the dialog closes with; none for Cancel.
  void setOnClose(std::function<void(std::optional<QByteArray>)> close) {
    close_ = std::move(close);
  }

  // Decodes the picked bytes (the dialog does it once it is shown).
  void load();
  void save();
  void cancel();

  bool isLoading() const { return loading_; }
  QString error() const { return error_; }
  bool isSaving() const { return saving_; }
  const AvatarCropGeometry& geometry() const { return geometry_; }
  QString zoomText() const;
  QSlider* slider() const { return slider_; }
  void panBy(QPointF delta);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void setScaleFromSlider(int value);
  void refresh();

  QByteArray picked_;
  AvatarCropTexts texts_;
  QImage image_;
  bool loading_ = true;
  bool started_ = false;
  QString error_;
  bool saving_ = false;
  AvatarCropGeometry geometry_;
  std::function<void(std::optional<QByteArray>)> close_;

  AvatarCropViewport* viewport_ = nullptr;
  QWidget* zoomBand_ = nullptr;
  QLabel* zoomValue_ = nullptr;
  QSlider* slider_ = nullptr;
  QWidget* buttons_ = nullptr;
  QPushButton* save_ = nullptr;
  core::CircularProgressIndicator* savingRing_ = nullptr;
};

// Shows the dialog over `context`'s window; none when it was cancelled or dismissed.
core::Task<std::optional<QByteArray>> showAvatarCropDialog(QByteArray picked, AvatarCropTexts texts,
                                                           QObject* context);

} // namespace yorb::auth
