#pragma once

// The image editor's controls under the canvas: the tool panel (tool chips, colour swatches, the
// size slider) and the controls block (upload original, the zoom pill, undo, clear, reset crop
// and the tip line). They keep no state of their own: each refresh reads the editor's state, and
// each control runs one of its operations.

#include "chat/composer/ImageEditorAnnotation.h"

#include <QAbstractButton>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace yorb::core {
class IconButton;
}

namespace yorb::chat {

class ChatImageEditorState;

// The page's fixed colours: it is dark whatever the theme.
namespace image_editor_colors {
inline const QColor kPanel(0x14, 0x14, 0x14);
inline const QColor kSelected(0x2D, 0x79, 0xF3);
inline const QColor kChip(0x22, 0x22, 0x22);
inline const QColor kPill(0x1D, 0x1D, 0x1D);
} // namespace image_editor_colors

// A tool: its icon and label on a rounded chip, filled blue while it is the current tool.
class ImageEditorToolChip : public QAbstractButton {
  Q_OBJECT
public:
  ImageEditorToolChip(ImageEditorTool tool, QWidget* parent = nullptr);
  ImageEditorTool tool() const { return tool_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  ImageEditorTool tool_;
};

// A palette colour: a filled circle with a ring, the blue ring while it is the current colour.
class ImageEditorSwatch : public QAbstractButton {
  Q_OBJECT
public:
  ImageEditorSwatch(QRgb colour, QWidget* parent = nullptr);
  QRgb colour() const { return colour_; }
  QSize sizeHint() const override { return {32, 32}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QRgb colour_;
};

class ImageEditorToolPanel : public QWidget {
  Q_OBJECT
public:
  explicit ImageEditorToolPanel(ChatImageEditorState* state, QWidget* parent = nullptr);
  void refresh();

  QList<ImageEditorToolChip*> chips() const { return chips_; }
  QList<ImageEditorSwatch*> swatches() const { return swatches_; }
  QSlider* sizeSlider() const { return slider_; }
  QLabel* sizeLabel() const { return sizeLabel_; }
  QLabel* sizeValue() const { return sizeValue_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  ChatImageEditorState* state_;
  QList<ImageEditorToolChip*> chips_;
  QList<ImageEditorSwatch*> swatches_;
  QSlider* slider_;
  QLabel* sizeLabel_;
  QLabel* sizeValue_;
  bool refreshing_ = false;
};

class ImageEditorControlsBlock : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWideFrom = 540;

  explicit ImageEditorControlsBlock(ChatImageEditorState* state, QWidget* parent = nullptr);
  void refresh();
  bool isWide() const { return wide_; }

  QCheckBox* uploadOriginalBox() const { return upload_; }
  core::IconButton* zoomOutButton() const { return zoomOut_; }
  QPushButton* zoomResetButton() const { return zoomReset_; }
  core::IconButton* zoomInButton() const { return zoomIn_; }
  QPushButton* undoButton() const { return undo_; }
  QPushButton* clearButton() const { return clear_; }
  QPushButton* resetCropButton() const { return resetCrop_; }
  QLabel* tipLabel() const { return tip_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void arrange(bool wide);

  ChatImageEditorState* state_;
  QCheckBox* upload_;
  QWidget* pill_;
  core::IconButton* zoomOut_;
  QPushButton* zoomReset_;
  core::IconButton* zoomIn_;
  QWidget* actions_;
  QPushButton* undo_;
  QPushButton* clear_;
  QPushButton* resetCrop_;
  QLabel* tip_;
  QHBoxLayout* topRow_;
  QScrollArea* narrowScroll_;
  QHBoxLayout* narrowRow_;
  bool wide_ = true;
  bool arranged_ = false;
};

} // namespace yorb::chat
