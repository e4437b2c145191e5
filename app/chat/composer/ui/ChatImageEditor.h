#pragma once

// ChatImageEditor: the full-screen dark page on which the user edits a staged image before it is
// sent — crop, pen, arrow, circle, rectangle and text, undo, clear and reset crop — or chooses to
// send the original. It decodes the bytes it is opened with, and leaves with the edited PNG (or
// the original bytes) as its result, or with none through its close button.

#include "chat/composer/AttachmentSources.h"
#include "core/async/Task.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace yorb::core {
class IconButton;
}

namespace yorb::chat {

class ChatImageEditorState;
class ChatImageEditorCanvas;
class ImageEditorToolPanel;
class ImageEditorControlsBlock;

class ChatImageEditor : public QWidget {
  Q_OBJECT
public:
  struct Environment {
    // Leaves the page, with the result or none.
    std::function<void(std::optional<EditedImageResult>)> close;
    // The text for a text tap; none when cancelled. Empty: the editor's text dialog.
    std::function<core::Task<std::optional<QString>>(QWidget* context)> askText;
  };

  ChatImageEditor(EditedImageResult input, Environment environment, QWidget* parent = nullptr);
  ~ChatImageEditor() override;

  ChatImageEditorState* state() const { return state_; }
  ChatImageEditorCanvas* canvas() const { return canvas_; }
  ImageEditorToolPanel* toolPanel() const { return toolPanel_; }
  ImageEditorControlsBlock* controls() const { return controls_; }
  core::IconButton* closeButton() const { return close_; }
  core::IconButton* confirmButton() const { return confirm_; }
  QWidget* processingLabel() const { return processing_; }

  // The confirm action: the edited PNG, or the original with upload original on.
  core::Task<void> submit();
  // The text dialog of the text tool: the trimmed text on confirm, none when cancelled.
  static core::Task<std::optional<QString>> askText(QWidget* context);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  core::Task<void> decodeImage();
  core::Task<void> onCanvasTapUp(QPointF position);
  void refresh();

  const EditedImageResult input_;
  Environment env_;
  ChatImageEditorState* state_;
  ChatImageEditorCanvas* canvas_;
  ImageEditorToolPanel* toolPanel_;
  ImageEditorControlsBlock* controls_;
  core::IconButton* close_;
  core::IconButton* confirm_;
  QWidget* processing_;
  QStackedLayout* canvasArea_;
  QWidget* spinnerPage_;
  QLabel* messagePage_;
};

// Pushes the editor on the root router and gives its result; none when the user closed it or
// there is no router.
core::Task<std::optional<EditedImageResult>> openChatImageEditor(EditedImageResult input);

} // namespace yorb::chat
