/*
 * Holds one document from decoding to saving. The constructor decodes once and fixes the first
 * mode; after a failure the setters and save actions return at once. Edits go through setText(),
 * which compares them with saved_, the text last written, to derive the dirty flag. Both ways of
 * saving encode a snapshot in the document's encoding and hand that same snapshot to markSaved().
 */
#include "core/textdoc/TextDocumentController.h"

#include "core/async/Awaiters.h"
#include "core/log/Log.h"
#include "core/textdoc/TextDocumentChannel.h"

namespace yorb::core {

// markdown_ reads descriptor_, not the parameter, which has been moved from by then. This relies
// on descriptor_ being declared before markdown_ in the class.
TextDocumentController::TextDocumentController(const QByteArray& bytes,
                                               TextDocumentDescriptor descriptor,
                                               TextDocumentChannel* channel, QObject* parent)
    : QObject(parent), descriptor_(std::move(descriptor)), channel_(channel),
      byteSize_(bytes.size()), markdown_(isMarkdownFile(descriptor_.displayName)) {
  Outcome<DecodedTextDocument> decoded = decodeTextDocument(bytes);
  if (!decoded.ok()) {
    decodeError_ = decoded.error().message;
    return;
  }
  decoded_ = true;
  encoding_ = decoded.value().encoding;
  text_ = std::move(decoded).value().text;
  saved_ = text_;
  mode_ = markdown_ && isSmall() ? TextDocumentMode::preview : TextDocumentMode::source;
}

QString TextDocumentController::errorMessage() const {
  return decoded_ ? QString() : textDocumentErrorMessage(decodeError_);
}

QString TextDocumentController::subtitle() const {
  const QString access =
      descriptor_.canWrite ? QStringLiteral("Writable") : QStringLiteral("Read only");
  if (!decoded_) return access;
  return enumName(encoding_) + QStringLiteral(" · ") + access;
}

QString TextDocumentController::saveLabel() const {
  return descriptor_.canWrite ? QStringLiteral("Save") : QStringLiteral("Save as");
}

void TextDocumentController::setMode(TextDocumentMode mode) {
  if (!decoded_ || mode == mode_) return;
  // The same condition as showsPreviewToggle(), so the two must change together.
  if (mode == TextDocumentMode::preview && !(markdown_ && isSmall())) return;
  if (mode == TextDocumentMode::edit && !isSmall()) return;
  mode_ = mode;
  Q_EMIT modeChanged();
}

void TextDocumentController::setText(const QString& text) {
  if (!decoded_) return;
  text_ = text;
  setDirty(text_ != saved_);
}

void TextDocumentController::setDirty(bool dirty) {
  if (dirty == dirty_) return;
  dirty_ = dirty;
  Q_EMIT dirtyChanged();
}

void TextDocumentController::setSaving(bool saving) {
  if (saving == saving_) return;
  saving_ = saving;
  Q_EMIT savingChanged();
}

// Compares with the current text, not the one written: if "a" was saved while the editor moved on
// to "ab", the document stays dirty.
void TextDocumentController::markSaved(const QString& text) {
  saved_ = text;
  setDirty(text_ != saved_);
}

Task<void> TextDocumentController::save() {
  if (!decoded_ || saving_) co_return;
  if (!descriptor_.canWrite) {
    Task<void> copy = saveCopy();
    co_await copy;
    co_return;
  }
  co_await bindTo(this);
  setSaving(true);
  const QString text = text_;
  const MethodResult written =
      channel_->writeDocument(descriptor_.handle, encodeTextDocument(text, encoding_));
  if (written.ok()) {
    markSaved(text);
    // For Markdown over 2 MiB, setMode() ignores the preview request and the source stays shown.
    setMode(markdown_ ? TextDocumentMode::preview : TextDocumentMode::source);
    Q_EMIT notice(QStringLiteral("Saved"));
  } else {
    // Without a native side nothing can write the document: say so rather than stay silent.
    if (written.kind != MethodResult::Kind::error)
      writeLog(QStringLiteral("❌ [TextDocumentPage] writeDocument failed: ") +
               written.errorMessage);
    // Only a platform error with a message is shown in its own words; other failures get the
    // general sentence.
    Q_EMIT notice(written.kind == MethodResult::Kind::error && !written.errorMessage.isEmpty()
                      ? written.errorMessage
                      : QStringLiteral("Unable to save file"));
  }
  setSaving(false);
}

Task<void> TextDocumentController::saveCopy() {
  if (!decoded_ || !saveCopyDialog_) co_return;
  co_await bindTo(this);
  // Taken before the dialog opens, because setText() may run while the user chooses a place.
  const QString text = text_;
  Task<SaveCopyResult> asking =
      saveCopyDialog_(QStringLiteral("Save text document"), descriptor_.displayName,
                      encodeTextDocument(text, encoding_));
  const SaveCopyResult result = co_await asking;
  if (!result.error.isEmpty()) {
    Q_EMIT notice(result.error);
    co_return;
  }
  // Neither error nor path means cancelled: no notice appears and the dirty flag keeps its value.
  if (!result.path) co_return;
  markSaved(text);
  Q_EMIT notice(QStringLiteral("File saved"));
}

} // namespace yorb::core
