#pragma once

#include "core/async/Task.h"
#include "core/ui/DialogParts.h"
#include "richtext/ExportBoundary.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace yorb::richtext {

// The save action of a preview: given the PNG bytes, whether the file was written.
using PreviewSaveAction = std::function<core::Task<bool>(QByteArray)>;

// The content of the full-screen preview: a spinner until the image arrives, then the image
// scaled to fit on the block's background colour with a save button, or the failure text when
// no image came. It fills the window; the close button and Escape close it.
class ExportImagePreview : public QWidget, public core::WindowFitting {
  Q_OBJECT
public:
  enum class State { loading, loaded, failed };

  ExportImagePreview(PendingPngBytes imageBytes, PreviewSaveAction onSave, QColor backgroundColor,
                     QString failureText, std::function<void()> close, QWidget* parent = nullptr);

  State state() const;
  const std::optional<QByteArray>& bytes() const { return bytes_; }
  QPushButton* saveButton() const { return save_; }
  QWidget* closeButton() const { return close_; }
  // Where the image is drawn (widget coordinates); empty until it is loaded.
  QRectF imageRect() const;

  void fitWindow(QSize window) override;
  QSize sizeHint() const override { return window_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

private:
  void arrived(const core::Outcome<std::optional<QByteArray>>& result);
  void runSave();
  void placeControls();

  PreviewSaveAction onSave_;
  QColor background_;
  QString failureText_;
  std::function<void()> closeAction_;
  std::optional<QByteArray> bytes_;
  QImage image_;
  bool failed_ = false;
  bool saving_ = false;
  QSize window_{800, 600};
  QPushButton* save_ = nullptr;
  QWidget* close_ = nullptr;
  QWidget* spinner_ = nullptr;
};

// Opens the preview over the whole window on a black barrier at 92 % that a click does not
// dismiss, and completes when it has been closed: true then, false when it could not be opened
// (no window to show it in).
core::Task<bool> showFullScreenPreviewDialog(const QWidget* context, QColor backgroundColor,
                                             PendingPngBytes imageBytes, QString failureText,
                                             PreviewSaveAction onSave);

} // namespace yorb::richtext
