#pragma once

// The attachment menu panel under the composer's input row: a grid of four columns and two rows
// whose cells hold the offered entries (visible-to, image, video, file, remote files, voice call,
// voice assistant) in that order; cells after the last entry stay empty, so the panel keeps its
// height. While disabled every entry shows greyed and does nothing.
//
// ChatAttachmentSourceSheet asks whether a picture or video comes from the camera or the gallery.

#include "chat/composer/ComposerRules.h"
#include "core/async/Task.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace yorb::chat {

enum class ChatAttachmentSourceAction { camera, gallery };

struct ChatAttachmentMenuInputs {
  bool enabled = true;
  bool isGroup = false;
  bool visibleToActive = false;
  std::function<void()> onImage, onVideo, onFile, onToggleVisibleTo;
  // Optional entries: none hides the entry.
  std::function<void()> onBrowseRemote, onPickOutputDir, onVoiceCall, onVoiceBrain;
};

class ChatAttachmentMenuCell : public QAbstractButton {
  Q_OBJECT
public:
  ChatAttachmentMenuCell(const AttachmentMenuEntry& entry, bool visibleToActive,
                         QWidget* parent = nullptr);
  const AttachmentMenuEntry& entry() const { return entry_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  AttachmentMenuEntry entry_;
  bool visibleToActive_;
};

class ChatAttachmentMenuPanel : public QWidget {
  Q_OBJECT
public:
  explicit ChatAttachmentMenuPanel(QWidget* parent = nullptr);

  static constexpr int kMaxWidth = 300;
  void setInputs(ChatAttachmentMenuInputs inputs);
  // Only the enabled state, without rebuilding the cells.
  void setEntriesEnabled(bool enabled);
  const ChatAttachmentMenuInputs& inputs() const { return inputs_; }
  QList<ChatAttachmentMenuCell*> cells() const { return cells_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void place();

  ChatAttachmentMenuInputs inputs_;
  QList<ChatAttachmentMenuCell*> cells_;
};

// Shows the source choice as a bottom sheet; none when cancelled or dismissed.
core::Task<std::optional<ChatAttachmentSourceAction>> pickImageSource(const QWidget* context);

// The sheet's content: camera, gallery, a divider and cancel; `choose` gets the result (none for
// cancel).
QWidget* buildChatAttachmentSourceSheet(
    std::function<void(std::optional<ChatAttachmentSourceAction>)> choose);

} // namespace yorb::chat
