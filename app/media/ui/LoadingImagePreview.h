#pragma once

// The picture preview in front of which the picture's bytes are still on their way: a spinner
// while they load, the picture (zoomable, with the save button "保存图片") once they are there, or
// the failure text when none came. The exported pictures of tables, formulas and diagrams are
// looked at through it.

#include "core/async/Outcome.h"
#include "media/ui/ImageZoomPreview.h"

#include <QByteArray>

#include <optional>

namespace yorb::chat {

// The picture's bytes; none when there were none.
using PendingImageBytes = core::Task<core::Outcome<std::optional<QByteArray>>>;
// Saves the loaded bytes; whether the file was written.
using LoadedImageSaveAction = std::function<core::Task<bool>(QByteArray)>;

class LoadingImagePreview : public ImageZoomPreview {
  Q_OBJECT
public:
  enum class State { loading, loaded, failed };

  LoadingImagePreview(PendingImageBytes imageBytes, LoadedImageSaveAction onSave,
                      QColor backgroundColor, QString errorText, std::function<void()> close,
                      QWidget* parent = nullptr);

  State state() const;
  const std::optional<QByteArray>& bytes() const { return bytes_; }
  // Runs the caller's save action with the loaded bytes (false before they are there).
  core::Task<bool> saveLoaded();
  // Where the picture is drawn at rest (preview coordinates); empty until it is loaded.
  QRectF imageRect() const;
  // The colour of the spinner and the failure text: white at 70 % on a dark background, black
  // at 54 % on a light one.
  QColor foregroundColor() const;

  // Image pixels per logical pixel of what the picture shows (an export's pixel ratio), so the
  // viewer knows the size at which it reads as it was drawn.
  void setImagePixelRatio(double ratio) { pixelRatio_ = ratio; }

private:
  void arrived(const core::Outcome<std::optional<QByteArray>>& result);

  LoadedImageSaveAction onSaveBytes_;
  QString errorText_;
  std::optional<QByteArray> bytes_;
  bool failed_ = false;
  double pixelRatio_ = 1;
};

} // namespace yorb::chat
