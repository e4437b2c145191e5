// The draft half of the composer part: the unsent text, the reply target and the staged
// attachments of a chat, saved while typing (debounced) and when the chat is left, restored when
// it opens, and cleared after a send.
#include "chat/ChatComposerDelegate.h"

#include "chat/ChatController.h"
#include "chat/ChatDraftMemory.h"
#include "chat/ChatDraftRegistry.h"
#include "chat/composer/ChatDraftAttachmentFiles.h"
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace yorb::chat {

namespace {

// The pause in typing, in milliseconds, before the text goes to the preference store. Each change
// restarts it: edits at 0, 100 and 150 ms give one write at about 330 ms. The copy in memory does
// not wait.
constexpr qint64 kDraftSaveDebounceMs = 180;

using Json = nlohmann::json;

// A field that is missing or is not a string reads as empty instead of throwing, so a damaged
// stored entry can still be examined.
QString textField(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString();
}

} // namespace

QString ChatComposerDelegate::userId() const {
  return c_.im_ ? c_.im_->auth().currentUserId().value_or(QString()) : QString();
}

// User and session both go into the key, so two accounts on one device do not see each other's
// drafts. User "7" in session "12" gives "chat_draft_7_12", and "_reply" or "_attach" is added for
// the other two drafts. The same keys serve the memory and the preference store.
QString ChatComposerDelegate::draftKey() const {
  return QStringLiteral("chat_draft_") + userId() + u'_' + c_.sessionId_;
}

QString ChatComposerDelegate::attachmentFolder(QString* error) const {
  return ChatDraftAttachmentFiles(c_.env_.draftAttachmentRoot).folderFor(userId(), error);
}

// ---- Saving
// ------------------------------------------------------------------------------------

void ChatComposerDelegate::saveDraft(bool immediate) {
  // Without a session id, all such chats would share one key.
  if (c_.sessionId_.isEmpty()) return;
  const QString key = draftKey();
  const QString text = c_.composerText_->text();
  // An emptied input is saved at once, as a delayed removal could let the old text come back if
  // the chat closed first.
  immediate = immediate || text.isEmpty();
  // Only a debounced save may stop on unchanged text. An immediate one goes on, because the
  // debounced write may still be pending and the attachments and the reply have to be saved too.
  // The latest text is recorded right after this, before any write starts, as persistDraftText
  // compares against it.
  if (!immediate && *c_.lastSavedDraftText_ == text) return;
  *c_.lastSavedDraftText_ = text;
  putDraftText(key, text);
  ChatDraftRegistry::instance().setHasDraft(!text::trimmedView(text).isEmpty(), c_.sessionId_);
  c_.draftSaveTimer_.cancel();
  // These writes are started and not awaited, so a closing chat is not held up by the store.
  if (immediate) {
    persistDraftText(key, text);
    saveAttachmentDraft();
    saveReplyDraft();
    return;
  }
  // The key and the text are those of this change; if a newer text has been saved when the timer
  // fires, persistDraftText gives up.
  c_.draftSaveTimer_.startOnce(kDraftSaveDebounceMs,
                               [this, key, text] { persistDraftText(key, text); });
}

void ChatComposerDelegate::putDraftText(const QString& key, const QString& text) {
  QHash<QString, QString>& texts = ChatDraftMemory::instance().texts;
  // Empty text removes the entry, so an entry in the map means that there is a draft.
  if (text.isEmpty())
    texts.remove(key);
  else
    texts.insert(key, text);
}

void ChatComposerDelegate::saveReplyDraft() {
  const std::optional<im::MessageModel>& target = c_.replyTarget_.value();
  const QString id = target ? target->msgId : QString();
  const QString key = replyDraftKey();
  QHash<QString, QString>& replies = ChatDraftMemory::instance().replyIds;
  if (id.isEmpty())
    replies.remove(key);
  else
    replies.insert(key, id);
  // With no reply target the id is empty, which removes the stored entry.
  writeText(key, id);
}

// Not bound to the controller: the save of a closing chat must still land. It writes only while
// its text is still the latest one saved, before and after the store was obtained.
// An empty text waits while a send of the key's text is not stored; that send clears it.
core::Task<void> ChatComposerDelegate::persistDraftText(QString key, QString text) {
  // Both are copied before the first wait, so nothing is read through the controller afterwards.
  const ChatController::LatestDraft latest = c_.lastSavedDraftText_;
  const ChatController::PreferencesSource preferences = c_.preferences_;
  // Suppose "hel" waits for the store while "hello" is saved: the latest text is now "hello", so
  // the write of "hel" ends without touching the store. An empty text is also refused while the
  // key's count of unstored sends is above zero, because the stored draft is then the only lasting
  // copy of the message.
  const auto mayWrite = [&] {
    return *latest == text &&
           !(text.isEmpty() && ChatDraftMemory::instance().unstoredSends.value(key) > 0);
  };
  if (!mayWrite()) co_return;
  core::Task<std::shared_ptr<core::Preferences>> opening = preferences();
  const std::shared_ptr<core::Preferences> store = co_await opening;
  // Asked again, since the text or the count of sends may have changed during the wait.
  if (!store || !mayWrite()) co_return;
  if (text.isEmpty())
    store->remove(key);
  else
    store->setString(key, text);
}

// An empty value deletes the key, so a later restore finds nothing rather than an empty entry.
core::Task<void> ChatComposerDelegate::writeText(QString key, QString value) {
  const ChatController::PreferencesSource preferences = c_.preferences_;
  core::Task<std::shared_ptr<core::Preferences>> opening = preferences();
  const std::shared_ptr<core::Preferences> store = co_await opening;
  if (!store) co_return;
  if (value.isEmpty())
    store->remove(key);
  else
    store->setString(key, value);
}

core::Task<void> ChatComposerDelegate::saveAttachmentDraft() {
  QList<ChatPendingAttachment> withBytes;
  // Attachments without content could not be rebuilt or sent later and are left out of the draft.
  for (const ChatPendingAttachment& a : c_.stagedAttachments_.value())
    if (a.hasContent()) withBytes.append(a);
  const QString key = attachmentDraftKey();
  if (!withBytes.isEmpty()) {
    // Memory is filled before the files are written, so a chat reopened in the meantime finds its
    // attachments there.
    ChatDraftMemory::instance().attachments.insert(key, withBytes);
    core::Task<void> writing = writeAttachmentDraft(key, withBytes);
    co_await writing;
    co_return;
  }
  ChatDraftMemory::instance().attachments.remove(key);
  core::Task<void> deleting = deleteAttachmentDraft(key);
  co_await deleting;
}

core::Task<void> ChatComposerDelegate::writeAttachmentDraft(QString attachmentKey,
                                                            QList<ChatPendingAttachment> list) {
  const ChatController::PreferencesSource preferences = c_.preferences_;
  QString error;
  // The folder and the files are dealt with before the first wait, while the controller can still
  // be used; after it only local values are needed.
  const QString folder = attachmentFolder(&error);
  Json written = Json::array();
  if (!folder.isEmpty())
    written = ChatDraftAttachmentFiles(c_.env_.draftAttachmentRoot)
                  .write(folder, attachmentKey, list, &error);
  if (!error.isEmpty()) core::writeLog(QStringLiteral("[DraftAttach] write error: ") + error);
  core::Task<std::shared_ptr<core::Preferences>> opening = preferences();
  const std::shared_ptr<core::Preferences> store = co_await opening;
  if (!store) co_return;
  // When no file could be written, the key is removed, so the store does not keep an older list in
  // place of the current attachments.
  if (written.empty())
    store->remove(attachmentKey);
  else
    store->setString(attachmentKey, QString::fromStdString(written.dump()));
}

core::Task<void> ChatComposerDelegate::deleteAttachmentDraft(QString attachmentKey) {
  const ChatController::PreferencesSource preferences = c_.preferences_;
  // Taken before the wait, because finding the folder needs the controller.
  const QString folder = attachmentFolder();
  core::Task<std::shared_ptr<core::Preferences>> opening = preferences();
  const std::shared_ptr<core::Preferences> store = co_await opening;
  if (!store) co_return;
  // The list is read before its key is removed: it is what names the copies to delete.
  const QString stored = store->getString(attachmentKey).value_or(QString());
  store->remove(attachmentKey);
  if (stored.isEmpty()) co_return;
  // Parsing is told not to throw, so broken text yields a discarded value instead of ending the
  // task with an exception.
  const Json list = Json::parse(stored.toStdString(), nullptr, false);
  ChatDraftAttachmentFiles::removeListed(folder, list);
}

core::Task<void> ChatComposerDelegate::clearAttachmentDraft() {
  const QString key = attachmentDraftKey();
  ChatDraftMemory::instance().attachments.remove(key);
  core::Task<void> deleting = deleteAttachmentDraft(key);
  co_await deleting;
}

// ---- Restoring
// ---------------------------------------------------------------------------------

void ChatComposerDelegate::restoreDraftFromMemory() {
  // Restores without waiting, from this process's memory only; restoreDraft is the one that also
  // asks the store.
  if (c_.sessionId_.isEmpty()) return;
  const ChatDraftMemory& memory = ChatDraftMemory::instance();
  const QString text = memory.texts.value(draftKey());
  if (!text.isEmpty()) setComposerText(text);
  const QList<ChatPendingAttachment> staged = memory.attachments.value(attachmentDraftKey());
  if (!staged.isEmpty()) restageAttachments(staged);
  const QString replyId = memory.replyIds.value(replyDraftKey());
  if (!replyId.isEmpty()) {
    pendingReplyId_ = replyId;
    applyPendingReply();
  }
}

core::Task<void> ChatComposerDelegate::restoreDraft() {
  if (c_.sessionId_.isEmpty()) co_return;
  // Unlike the saves, this task goes on using the controller after its waits, so it is bound to
  // it.
  co_await core::bindTo(&c_);
  const ChatDraftMemory& memory = ChatDraftMemory::instance();
  const QList<ChatPendingAttachment> staged = memory.attachments.value(attachmentDraftKey());
  // Attachments in memory are at least as recent as the stored ones, so the store is asked only
  // when there are none.
  if (staged.isEmpty())
    restoreAttachmentDraft();
  else
    restageAttachments(staged);

  const QString key = draftKey();
  const QString text = memory.texts.value(key);
  // Text in memory wins and the stored text is not read; only the reply may still come from the
  // store.
  if (!text.isEmpty()) {
    setComposerText(text);
    restoreReplyFromMemory();
    co_return;
  }
  core::Task<std::shared_ptr<core::Preferences>> opening = c_.preferences_();
  const std::shared_ptr<core::Preferences> store = co_await opening;
  const QString stored = store ? store->getString(key).value_or(QString()) : QString();
  if (!stored.isEmpty()) {
    // The stored text is also put into memory and the registry, so the next opening finds it
    // without the store and the chat is marked as having a draft.
    putDraftText(key, stored);
    ChatDraftRegistry::instance().setHasDraft(!text::trimmedView(stored).isEmpty(), c_.sessionId_);
    setComposerText(stored);
  }
  // Reached with or without stored text, since a reply target may have been saved alone.
  restoreReplyDraft();
}

void ChatComposerDelegate::restoreReplyFromMemory() {
  const QString replyId = ChatDraftMemory::instance().replyIds.value(replyDraftKey());
  if (replyId.isEmpty()) {
    restoreReplyDraft();
    return;
  }
  pendingReplyId_ = replyId;
  applyPendingReply();
}

core::Task<void> ChatComposerDelegate::restoreReplyDraft() {
  const QString key = replyDraftKey();
  // An id in memory is the newer one, so an older stored id must not replace it.
  if (ChatDraftMemory::instance().replyIds.contains(key)) co_return;
  co_await core::bindTo(&c_);
  core::Task<std::shared_ptr<core::Preferences>> opening = c_.preferences_();
  const std::shared_ptr<core::Preferences> store = co_await opening;
  const QString id = store ? store->getString(key).value_or(QString()) : QString();
  if (id.isEmpty()) co_return;
  // Kept in memory too, as the message may not be in the open list yet and the chat may be left
  // before it is.
  ChatDraftMemory::instance().replyIds.insert(key, id);
  pendingReplyId_ = id;
  applyPendingReply();
}

core::Task<void> ChatComposerDelegate::restoreAttachmentDraft() {
  const QString key = attachmentDraftKey();
  // A list already in memory, for example from a save made since, is not replaced by the stored
  // one.
  if (ChatDraftMemory::instance().attachments.contains(key)) co_return;
  co_await core::bindTo(&c_);
  core::Task<std::shared_ptr<core::Preferences>> opening = c_.preferences_();
  const std::shared_ptr<core::Preferences> store = co_await opening;
  const QString stored = store ? store->getString(key).value_or(QString()) : QString();
  if (stored.isEmpty()) co_return;
  const Json list = Json::parse(stored.toStdString(), nullptr, false);
  // This also catches text that is not valid JSON, as a discarded value is not an array.
  if (!list.is_array()) {
    core::writeLog(QStringLiteral("[DraftAttach] restore error: ") +
                   QStringLiteral("the stored draft is not a list"));
    co_return;
  }
  QList<ChatPendingAttachment> rebuilt;
  for (const Json& entry : list) {
    if (!entry.is_object()) continue;
    const QString path = textField(entry, "tempPath");
    // A copy that is no longer on disk is passed over, and the other entries are still restored.
    if (path.isEmpty() || !QFileInfo::exists(path)) continue;
    ChatPendingAttachment a;
    // An unknown or missing type name falls back to a plain file, so the attachment is not lost.
    a.type = core::enumFromName<ChatAttachmentType>(textField(entry, "type"))
                 .value_or(ChatAttachmentType::file);
    a.fileName = textField(entry, "fileName");
    a.contentType = textField(entry, "contentType");
    const auto length = entry.find("contentLength");
    if (length != entry.end() && length->is_number_integer())
      a.contentLength = length->get<qint64>();
    if (a.type == ChatAttachmentType::image) {
      // Images are shown in the strip, so their (at most 5 MiB) bytes are held.
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        core::writeLog(QStringLiteral("[DraftAttach] restore error: ") + file.errorString());
        co_return;
      }
      a.bytes = file.readAll();
    } else {
      // Files and videos stay in their copy until the upload streams them.
      a.sourcePath = path;
      // The size on disk replaces the stored length, so the upload works with what the file holds
      // now.
      a.contentLength = QFileInfo(path).size();
    }
    if (!a.hasContent()) continue;
    rebuilt.append(std::move(a));
  }
  if (rebuilt.isEmpty()) co_return;
  ChatDraftMemory::instance().attachments.insert(key, rebuilt);
  restageAttachments(rebuilt);
}

void ChatComposerDelegate::restageAttachments(const QList<ChatPendingAttachment>& list) {
  // Attachments the user has staged in the meantime win over a draft that arrives late.
  if (c_.stagedAttachments_.value().isEmpty()) c_.stagedAttachments_ = list;
}

// A draft that arrives after the user typed leaves the typed text, and the typed text stays the
// one the debounced save writes.
void ChatComposerDelegate::setComposerText(const QString& text) {
  // The restored text counts as already saved, so the change it causes in the composer stops in
  // saveDraft instead of writing the same text again.
  if (c_.composerText_->text().isEmpty()) *c_.lastSavedDraftText_ = text;
  runAfterComposition([text](const TextEditingValue& current) {
    // Looked at again when the edit runs, which may be later if an input method was composing:
    // text typed by then stays.
    return current.text.isEmpty() ? caretAtEnd(text) : current;
  });
}

// A reply whose message is not in the open list yet stays pending; the open list's observer
// tries again whenever the list changes.
void ChatComposerDelegate::applyPendingReply() {
  if (!pendingReplyId_ || pendingReplyId_->isEmpty() || !c_.im_) return;
  const im::MessageListModel& list = c_.im_->openMessages();
  const qsizetype row = list.indexOfMsgId(*pendingReplyId_);
  if (row < 0) return;
  c_.replyTarget_ = list.at(row);
  // The pending id is used up, so a later change of the list does not set a reply the user has
  // cancelled.
  pendingReplyId_.reset();
}

// ---- Reply and clearing
// ------------------------------------------------------------------------

void ChatComposerDelegate::startReply(const im::MessageModel& message) {
  c_.replyTarget_ = message;
  // The reply is typed next: the caret goes to the composer.
  c_.composerFocus_->requestFocus();
}

void ChatComposerDelegate::cancelReply() {
  c_.replyTarget_ = std::nullopt;
}

void ChatComposerDelegate::markSent() {
  c_.lastTextSendAtMs_ = c_.scheduler_->nowMs();
  c_.lastTextSendAtMicros_ = c_.scheduler_->nowMicros();
}

void ChatComposerDelegate::clearDraft() {
  if (c_.sessionId_.isEmpty()) return;
  const QString key = draftKey();
  *c_.lastSavedDraftText_ = QString();
  // By now the latest saved text is empty, so a debounced save that already left the timer and
  // waits for the store no longer matches and cannot bring the old text back.
  c_.draftSaveTimer_.cancel();
  putDraftText(key, QString());
  ChatDraftRegistry::instance().setHasDraft(false, c_.sessionId_);
  // While a send is held this removal does nothing, and releaseStoredDraft removes the stored text
  // once the message is stored.
  persistDraftText(key, QString());
  clearAttachmentDraft();
  clearReplyDraft();
}

QString ChatComposerDelegate::holdDraftForSend() {
  const QString text = c_.composerText_->text();
  if (c_.sessionId_.isEmpty()) return text;
  const QString key = draftKey();
  // Counts sends, since a second may start before the first is stored. Each increment needs one
  // keepStoredDraftUntil for the same key; otherwise the count stays above zero and the empty
  // draft is never written. Both methods do nothing to the count without a session id.
  ++ChatDraftMemory::instance().unstoredSends[key];
  // A new send from the composer: a text given back earlier is no longer in it.
  ChatDraftMemory::instance().restoredSends.remove(key);
  persistSentText(key, text);
  return text;
}

// Not bound to the controller either: it lands when the chat has closed meanwhile. It writes while
// the send is held and nothing else was typed since.
core::Task<void> ChatComposerDelegate::persistSentText(QString key, QString text) {
  // Blank text is not worth bringing back and would only leave an empty-looking draft.
  if (text::trimmedView(text).isEmpty()) co_return;
  const ChatController::PreferencesSource preferences = c_.preferences_;
  const auto mayWrite = [&] {
    const ChatDraftMemory& memory = ChatDraftMemory::instance();
    const QString typed = memory.texts.value(key);
    // Empty means the composer was cleared for the send, and the same text means it was not
    // cleared yet. If "hi" was sent and "yo" typed since, "yo" is the draft and "hi" is not
    // written over it.
    return memory.unstoredSends.value(key) > 0 && (typed.isEmpty() || typed == text);
  };
  core::Task<std::shared_ptr<core::Preferences>> opening = preferences();
  const std::shared_ptr<core::Preferences> store = co_await opening;
  if (store && mayWrite()) store->setString(key, text);
}

void ChatComposerDelegate::keepStoredDraftUntil(core::Task<bool> stored, const QString& text,
                                                const QString& content) {
  if (c_.sessionId_.isEmpty()) return;
  // The key, the source of the store and the texts are passed as values and the chat as a weak
  // pointer, so the task can finish after the chat has closed.
  releaseStoredDraft(std::move(stored), draftKey(), text, content, c_.preferences_,
                     QPointer<ChatController>(&c_));
}

core::Task<void> ChatComposerDelegate::releaseStoredDraft(
    core::Task<bool> stored, QString key, QString text, QString content,
    std::function<core::Task<std::shared_ptr<core::Preferences>>()> preferences,
    QPointer<ChatController> chat) {
  const bool done = co_await stored;
  QHash<QString, int>& unstored = ChatDraftMemory::instance().unstoredSends;
  // With two sends held, the first to end takes the count from 2 to 1 and the draft stays held;
  // the second takes it to 0 and removes the entry, which is what `mayRemove` looks for.
  if (--unstored[key] <= 0) unstored.remove(key);
  // The chat service went first: the message may not be stored, so the draft keeps the text.
  if (stored.isCancelled()) co_return;
  if (!done) {
    // Not stored, so not sent: the stored draft keeps the text, and so does the composer.
    if (!text::trimmedView(text).isEmpty())
      ChatDraftMemory::instance().restoredSends.insert(key, RestoredSendText{text, content});
    // The text returns only to a chat that is still open under the same key, and only when neither
    // its composer nor the draft in memory holds anything newer. The key is compared because it
    // contains the user id, which may have changed.
    if (chat && !chat->isClosed() && chat->composer().draftKey() == key &&
        chat->composerText().text().isEmpty() &&
        ChatDraftMemory::instance().texts.value(key).isEmpty())
      chat->composer().restoreUnsentText(text);
    co_return;
  }
  // Text typed since is the draft now, with a save of its own.
  const auto mayRemove = [&] {
    const ChatDraftMemory& memory = ChatDraftMemory::instance();
    // Another send still held needs the stored text, and a newer draft has taken over the key;
    // either one forbids the removal.
    return !memory.unstoredSends.contains(key) && memory.texts.value(key).isEmpty();
  };
  if (!mayRemove()) co_return;
  core::Task<std::shared_ptr<core::Preferences>> opening = preferences();
  const std::shared_ptr<core::Preferences> store = co_await opening;
  // Checked again after the wait, during which a new send or new typing may have claimed the key.
  if (store && mayRemove()) store->remove(key);
}

void ChatComposerDelegate::restoreUnsentText(const QString& text) {
  if (text::trimmedView(text).isEmpty()) return;
  // Memory is set directly, because the composer's change is taken as already saved and does not
  // do it.
  putDraftText(draftKey(), text);
  ChatDraftRegistry::instance().setHasDraft(true, c_.sessionId_);
  setComposerText(text);
}

void ChatComposerDelegate::dropRestoredText(const QString& content) {
  if (c_.sessionId_.isEmpty()) return;
  QHash<QString, RestoredSendText>& restored = ChatDraftMemory::instance().restoredSends;
  const auto it = restored.constFind(draftKey());
  // Matched on the content as sent, which may differ from the typed text; storing some other
  // message must not clear the composer.
  if (it == restored.constEnd() || it->content != content) return;
  // Copied before the erase, which invalidates the iterator.
  const QString text = it->text;
  restored.erase(it);
  // The emptied composer saves the empty draft, as after a send.
  runAfterComposition([text](const TextEditingValue& current) {
    // Only an exact match is cleared: with "hi" given back, "hi" becomes empty while "hi there"
    // stays as the user's own text.
    return current.text == text ? TextEditingValue() : current;
  });
}

void ChatComposerDelegate::clearReplyDraft() {
  // Dropped together with the stored id, so a reply still waiting for its message cannot appear
  // after the send.
  pendingReplyId_.reset();
  const QString key = replyDraftKey();
  ChatDraftMemory::instance().replyIds.remove(key);
  writeText(key, QString());
}

} // namespace yorb::chat
