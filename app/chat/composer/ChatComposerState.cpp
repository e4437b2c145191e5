#include "chat/composer/ChatComposerState.h"

#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/composer/ComposerRules.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/messages/MessageIdentityKey.h"
#include "im/messages/MessageModel.h"

#include <QClipboard>
#include <QGuiApplication>

namespace yorb::chat {

ChatComposerState::ChatComposerState(ChatController& controller, QObject* parent)
    : QObject(parent), c_(controller) {}

QBindable<bool> ChatComposerState::visibleToFlagFor(const QString& memberId) {
  const QString id = text::trimmed(memberId);
  if (id.isEmpty()) {
    scratchFlag_ = false;
    return &scratchFlag_;
  }
  std::shared_ptr<QProperty<bool>>& flag = visibleToFlags_[id];
  if (!flag) flag = std::make_shared<QProperty<bool>>(false);
  return flag.get();
}

void ChatComposerState::toggleVisibleToMember(const QString& memberId) {
  const QString id = text::trimmed(memberId);
  if (id.isEmpty()) return;
  QStringList selection = visibleToSelection_.value();
  const qsizetype at = selection.indexOf(id);
  const bool select = at < 0;
  if (select)
    selection.append(id);
  else
    selection.removeAt(at);
  visibleToFlagFor(id).setValue(select);
  visibleToSelection_ = selection;
}

void ChatComposerState::clearVisibleToSelection() {
  for (const QString& id : visibleToSelection_.value())
    visibleToFlagFor(id).setValue(false);
  visibleToSelection_ = QStringList();
  visibleToPickerOpen_ = false;
}

QString ChatComposerState::visibleToNames() const {
  if (visibleToSelection_.value().isEmpty()) return {};
  return chat::visibleToNames(c_.memberNamesFor(visibleToSelection_.value()));
}

void ChatComposerState::reeditRevokedMessage() {
  const QString text = revokedText_.value();
  if (text.isEmpty()) return;
  revokedText_ = QString();
  c_.runAfterComposition([text](const TextEditingValue&) { return caretAtEnd(text); }, true);
}

void ChatComposerState::setMentionSuggestions(bool visible, QList<nlohmann::json> candidates,
                                              int highlighted) {
  mentionCandidates_ = std::move(candidates);
  highlightedMention_ = highlighted;
  mentionsVisible_ = visible;
}

void ChatComposerState::toggleAttachmentMenu() {
  if (uploading_.value()) return;
  const bool open = !c_.attachmentMenuOpen();
  c_.setAttachmentMenuOpen(open);
  if (!open) return;
  // The focus loss that follows must not close the menu that has just opened.
  c_.setKeepAttachmentMenuOnBlur(c_.composerFocus().hasFocus());
  c_.composerFocus().unfocus();
}

bool ChatComposerState::send() {
  return hooks.send ? hooks.send() : false;
}

void ChatComposerState::forwardSelected(bool merged) {
  if (c_.selectedCount() < 1) {
    core::requestToast(i18n::tr(u"chat_forward_select_hint"), false);
    return;
  }
  if (hooks.forwardSelectedMessages) hooks.forwardSelectedMessages(selectedMessages(), merged);
}

QList<im::MessageModel> ChatComposerState::selectedMessages() const {
  const ChatMessageView& view = c_.messageView();
  QSet<QString> keys;
  QSet<QString> streaming;
  for (qsizetype i = 0; i < view.messages.size(); ++i) {
    const QString key = im::messageIdentityKey(view.messages.at(i));
    if (c_.isSelected(key)) keys.insert(key);
    if (c_.bubbleFlagsAt(i).streaming) streaming.insert(key);
  }
  return selectedForwardableMessages(view.messages, keys, [&](const im::MessageModel& m) {
    return canForwardMessage(m, streaming.contains(im::messageIdentityKey(m)));
  });
}

bool ChatComposerState::hasOpenComposition() const {
  return preeditOpen_ || isComposingRangeOpen(c_.composerText().value());
}

bool ChatComposerState::mentionSuggestionsShown() const {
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
  if (index < 0 || index >= candidates.size()) return false;
  if (hooks.applyMentionCandidate) hooks.applyMentionCandidate(candidates.at(index));
  return true;
}

void ChatComposerState::pasteFromClipboard() {
  if (hooks.pasteFromClipboard) {
    hooks.pasteFromClipboard();
    return;
  }
  const QString text = QGuiApplication::clipboard()->text();
  if (!text.isEmpty()) c_.composer().insertText(text);
}

void ChatComposerState::sendFromKeyboard() {
  c_.composer().sendFromKeyboard([this] { return send(); });
}

void ChatComposerState::insertNewline() {
  c_.composer().insertNewline();
}

} // namespace yorb::chat
