/*
 * Gives the composer area one object to read and act on. Most getters and setters forward to the
 * ChatController, which keeps that state, while the mention suggestions, the group target and the
 * preedit flag live here. The ComposerKeyTarget overrides let key handling query and drive the
 * same state. Actions provided elsewhere go through hooks, which are checked before each call, so
 * they may be filled in after construction.
 */
#include "chat/composer/ChatComposerState.h"

#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/composer/ComposerRules.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "records/MessageIdentityKey.h"
#include "records/MessageModel.h"

#include <QClipboard>
#include <QGuiApplication>

namespace yorb::chat {

ChatComposerState::ChatComposerState(ChatController& controller, QObject* parent)
    : QObject(parent), c_(controller) {}

QBindable<bool> ChatComposerState::visibleToFlagFor(const QString& memberId) {
  const QString id = text::trimmed(memberId);
  // Empty ids share this one scratch property. It is reset on each request, so a value written
  // through an earlier binding does not show up in the next.
  if (id.isEmpty()) {
    scratchFlag_ = false;
    return &scratchFlag_;
  }
  return &c_.visibleToChosen(id);
}

void ChatComposerState::toggleVisibleToMember(const QString& memberId) {
  const QString id = text::trimmed(memberId);
  if (id.isEmpty()) return;
  QStringList selection = c_.visibleToSelection();
  // The selection list decides the direction, and the flag is then set to match it. From [a, b],
  // toggling a leaves [b]; toggling it again gives [b, a], since a member chosen anew goes to the
  // end.
  const qsizetype at = selection.indexOf(id);
  const bool select = at < 0;
  if (select)
    selection.append(id);
  else
    selection.removeAt(at);
  c_.visibleToChosen(id) = select;
  c_.setVisibleToSelection(selection);
}

void ChatComposerState::clearVisibleToSelection() {
  c_.clearVisibleToSelection();
}

const QStringList& ChatComposerState::visibleToSelection() const {
  return c_.visibleToSelection();
}
QBindable<QStringList> ChatComposerState::bindableVisibleToSelection() {
  return c_.bindableVisibleToSelection();
}
bool ChatComposerState::visibleToPickerOpen() const {
  return c_.bindableVisibleToPickerOpen().value();
}
QBindable<bool> ChatComposerState::bindableVisibleToPickerOpen() {
  return c_.bindableVisibleToPickerOpen();
}
void ChatComposerState::setVisibleToPickerOpen(bool open) {
  c_.setVisibleToPickerOpen(open);
}

QString ChatComposerState::revokedText() const {
  return c_.revokedText();
}
QBindable<QString> ChatComposerState::bindableRevokedText() {
  return c_.bindableRevokedText();
}
void ChatComposerState::setRevokedText(const QString& text) {
  c_.bindableRevokedText().setValue(text);
}
void ChatComposerState::dismissRevokedReedit() {
  c_.clearRevokedText();
}

QString ChatComposerState::editingQueuedEventId() const {
  return c_.editingQueueEventId();
}
QBindable<QString> ChatComposerState::bindableEditingQueuedEventId() {
  return c_.bindableEditingQueueEventId();
}
void ChatComposerState::setEditingQueuedEventId(const QString& id) {
  c_.bindableEditingQueueEventId().setValue(id);
}

bool ChatComposerState::dragHover() const {
  return c_.filesDraggedOver();
}
QBindable<bool> ChatComposerState::bindableDragHover() {
  return c_.bindableFilesDraggedOver();
}
void ChatComposerState::setDragHover(bool hover) {
  c_.setFilesDraggedOver(hover);
}

bool ChatComposerState::isUploadingAttachments() const {
  return c_.isUploadingAttachments();
}
QBindable<bool> ChatComposerState::bindableUploadingAttachments() {
  return c_.bindableUploadingAttachments();
}
void ChatComposerState::setUploadingAttachments(bool uploading) {
  c_.setUploadingAttachments(uploading);
}

QString ChatComposerState::visibleToNames() const {
  // An empty selection yields an empty string without looking up member names.
  if (c_.visibleToSelection().isEmpty()) return {};
  return chat::visibleToNames(c_.memberNamesFor(c_.visibleToSelection()));
}

// The text is copied before the controller's is cleared, and the callback captures that copy, so
// it does not depend on when the edit runs. The callback ignores the current value: whatever was
// in the composer is replaced.
void ChatComposerState::reeditRevokedMessage() {
  const QString text = c_.revokedText();
  if (text.isEmpty()) return;
  c_.clearRevokedText();
  c_.runAfterComposition([text](const TextEditingValue&) { return caretAtEnd(text); }, true);
}

void ChatComposerState::setMentionSuggestions(bool visible, QList<nlohmann::json> candidates,
                                              int highlighted) {
  mentionCandidates_ = std::move(candidates);
  highlightedMention_ = highlighted;
  // Written last, so whoever reacts to the suggestions becoming visible already finds the new
  // candidates and highlight.
  mentionsVisible_ = visible;
}

void ChatComposerState::toggleAttachmentMenu() {
  if (c_.isUploadingAttachments()) return;
  const bool open = !c_.attachmentMenuOpen();
  c_.setAttachmentMenuOpen(open);
  if (!open) return;
  // The focus loss that follows must not close the menu that has just opened.
  c_.setKeepAttachmentMenuOnBlur(c_.composerFocus().hasFocus());
  c_.composerFocus().unfocus();
}

bool ChatComposerState::send() {
  // Without a hook nothing is sent, and callers are told so by false.
  return hooks.send ? hooks.send() : false;
}

void ChatComposerState::forwardSelected(bool merged) {
  // A selected message may have stopped being forwardable (it is streaming again, say).
  QList<im::MessageModel> messages = selectedMessages();
  if (messages.isEmpty()) {
    core::requestToast(i18n::tr(u"chat_forward_select_hint"), false);
    return;
  }
  if (hooks.forwardSelectedMessages) hooks.forwardSelectedMessages(messages, merged);
}

QList<im::MessageModel> ChatComposerState::selectedMessages() const {
  return c_.selectedMessages();
}

bool ChatComposerState::hasOpenComposition() const {
  // Two sources are combined because a preedit reported by the text field is not part of the
  // composer's value; checking the value alone would miss it.
  return preeditOpen_ || isComposingRangeOpen(c_.composerText().value());
}

bool ChatComposerState::mentionSuggestionsShown() const {
  // Visible with an empty candidate list counts as not shown, so there is always an entry to move
  // through when this is true.
  return mentionsVisible_.value() && !mentionCandidates_.value().isEmpty();
}

void ChatComposerState::highlightPreviousMention() {
  highlightedMention_ =
      previousMentionHighlight(highlightedMention_.value(), int(mentionCandidates_.value().size()));
}

void ChatComposerState::highlightNextMention() {
  highlightedMention_ =
      nextMentionHighlight(highlightedMention_.value(), int(mentionCandidates_.value().size()));
}

bool ChatComposerState::selectHighlightedMention() {
  const int index = highlightedMention_.value();
  const QList<nlohmann::json>& candidates = mentionCandidates_.value();
  // The highlight is set separately from the list and may lie outside it, for instance 0 with no
  // candidates. False then tells the caller that nothing was chosen.
  if (index < 0 || index >= candidates.size()) return false;
  if (hooks.applyMentionCandidate) hooks.applyMentionCandidate(candidates.at(index));
  return true;
}

void ChatComposerState::pasteFromClipboard() {
  // The hook replaces the text paste entirely; the code below runs only when none is installed.
  if (hooks.pasteFromClipboard) {
    hooks.pasteFromClipboard();
    return;
  }
  const QString text = QGuiApplication::clipboard()->text();
  if (!text.isEmpty()) c_.composer().insertText(text);
}

void ChatComposerState::sendFromKeyboard() {
  // Passes the send as a callback, so the composer decides whether and when it runs, and the hook
  // is looked up at that moment.
  c_.composer().sendFromKeyboard([this] { return send(); });
}

void ChatComposerState::insertNewline() {
  c_.composer().insertNewline();
}

} // namespace yorb::chat
