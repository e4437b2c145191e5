#pragma once

// The state and actions of one open text document: the decoded text or the decode error, the
// mode (rendered Markdown, source, editor), the text being edited against the last saved one,
// and saving in place or as a copy. Its page draws it.

#include "core/async/Task.h"
#include "core/textdoc/TextDocumentCodec.h"
#include "core/textdoc/TextDocumentDescriptor.h"

#include <QObject>

#include <functional>
#include <optional>

namespace yorb::core {

class TextDocumentChannel;

YORB_ENUM_NAMED(TextDocumentMode, "_DocumentMode", preview, source, edit)

// What the save dialog did: the path it wrote, none when cancelled, or why writing failed.
struct SaveCopyResult {
  std::optional<QString> path;
  QString error;
};

class TextDocumentController : public QObject {
  Q_OBJECT
public:
  // Asks where to save a copy (title, suggested file name) and writes the bytes there.
  using SaveCopyDialog =
      std::function<Task<SaveCopyResult>(QString title, QString suggestedName, QByteArray bytes)>;

  // Notices show this long at the bottom of the page.
  static constexpr int kNoticeMs = 4000;

  TextDocumentController(const QByteArray& bytes, TextDocumentDescriptor descriptor,
                         TextDocumentChannel* channel, QObject* parent = nullptr);

  const TextDocumentDescriptor& descriptor() const { return descriptor_; }
  qsizetype byteSize() const { return byteSize_; }
  bool isDecoded() const { return decoded_; }
  // The decode error and the text the page shows for it.
  const QString& decodeError() const { return decodeError_; }
  QString errorMessage() const;
  TextDocumentEncoding encoding() const { return encoding_; }
  // The encoding's name and "Read only" or "Writable", joined by " · ".
  QString subtitle() const;

  bool isMarkdown() const { return markdown_; }
  // At most 2 MiB: editable, and previewable when it is Markdown.
  bool isSmall() const { return byteSize_ <= kEditableTextDocumentBytes; }

  TextDocumentMode mode() const { return mode_; }
  // Ignored for a mode the document does not offer (no preview for plain text or a large file,
  // no editor for a large file, nothing after a decode error).
  void setMode(TextDocumentMode mode);

  // The title bar: the preview toggle, "Edit", the save button (when dirty) and the menu.
  bool showsPreviewToggle() const { return decoded_ && markdown_ && isSmall(); }
  bool showsEdit() const { return decoded_ && isSmall() && mode_ != TextDocumentMode::edit; }
  bool showsSave() const { return decoded_ && dirty_; }
  bool showsMenu() const { return decoded_; }
  QString saveLabel() const;

  const QString& text() const { return text_; }
  // Replaces the text being edited; dirty is whether it differs from the last saved text.
  void setText(const QString& text);
  bool isDirty() const { return dirty_; }
  bool isSaving() const { return saving_; }

  void setSaveCopyDialog(SaveCopyDialog dialog) { saveCopyDialog_ = std::move(dialog); }
  // Saves in place (a copy when the document cannot be written) and then leaves the editor.
  Task<void> save();
  // Saves a copy where the user chooses; the mode stays.
  Task<void> saveCopy();

Q_SIGNALS:
  void modeChanged();
  void dirtyChanged();
  void savingChanged();
  void notice(const QString& text);

private:
  void setDirty(bool dirty);
  void setSaving(bool saving);
  void markSaved(const QString& text);

  TextDocumentDescriptor descriptor_;
  TextDocumentChannel* channel_;
  qsizetype byteSize_;
  bool decoded_ = false;
  QString decodeError_;
  TextDocumentEncoding encoding_ = TextDocumentEncoding::utf8;
  bool markdown_ = false;
  TextDocumentMode mode_ = TextDocumentMode::preview;
  QString text_;
  QString saved_;
  bool dirty_ = false;
  bool saving_ = false;
  SaveCopyDialog saveCopyDialog_;
};

} // namespace yorb::core
