#pragma once

// The composer part of the chat: its drafts (text, reply and staged attachments, kept in the
// process's memory and in the preference store), its input (text listener, focus, the inset kept
// free for a keyboard) and the edits that wait while an input method composes.

#include "chat/ComposerEditing.h"
#include "chat/composer/ChatPendingAttachment.h"
#include "core/async/Task.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::core {
class Preferences;
}
namespace yorb::im {
struct MessageModel;
}

namespace yorb::chat {

class ChatController;

class ChatComposerDelegate {
public:
  explicit ChatComposerDelegate(ChatController& controller) : c_(controller) {}

  // Keys.
  QString draftKey() const;
  QString replyDraftKey() const { return draftKey() + QStringLiteral("_reply"); }
  QString attachmentDraftKey() const { return draftKey() + QStringLiteral("_attach"); }

  // Drafts.
  void saveDraft(bool immediate = false);
  void saveReplyDraft();
  void putDraftText(const QString& key, const QString& text);
  void restoreDraftFromMemory();
  core::Task<void> restoreDraft();
  core::Task<void> restoreReplyDraft();
  void restoreReplyFromMemory();
  core::Task<void> restoreAttachmentDraft();
  void setComposerText(const QString& text);
  void applyPendingReply();
  const std::optional<QString>& pendingReplyId() const { return pendingReplyId_; }
  void clearDraft();
  // Before a send of the composer's text is handed on: the text is stored as the draft at once
  // (a quick send is still within the typing debounce) and held while the message is stored.
  // Gives the held text.
  QString holdDraftForSend();
  // The held draft after the send: it goes once `stored` (the storing of its message) has ended
  // with true, unless text was typed since; a message that could not be stored keeps it, and its
  // text comes back into the composer of the chat when nothing was typed there since.
  // `stored` may have ended already: the composer and the draft are cleared before the send.
  // `content` is the message's text as sent.
  void keepStoredDraftUntil(core::Task<bool> stored, const QString& text, const QString& content);
  // The text of a send that was not stored, back in the empty composer and the draft.
  void restoreUnsentText(const QString& text);
  // The message of `content` that was not stored is stored now (a retry): the text it gave back
  // leaves the composer and the draft, unless the composer holds anything else by now, so the
  // user does not send it twice.
  void dropRestoredText(const QString& content);
  void clearReplyDraft();
  void markSent();
  void restageAttachments(const QList<ChatPendingAttachment>& list);
  void startReply(const im::MessageModel& message);
  void cancelReply();

  // The stored drafts (written without waiting; each write checks what it may write).
  core::Task<void> persistDraftText(QString key, QString text);
  // Not bound to the controller, which may close before the send's stub is stored.
  static core::Task<void>
  releaseStoredDraft(core::Task<bool> stored, QString key, QString text, QString content,
                     std::function<core::Task<std::shared_ptr<core::Preferences>>()> preferences,
                     QPointer<ChatController> chat);
  core::Task<void> persistSentText(QString key, QString text);
  core::Task<void> writeText(QString key, QString value);
  core::Task<void> saveAttachmentDraft();
  core::Task<void> clearAttachmentDraft();
  core::Task<void> deleteAttachmentDraft(QString attachmentKey);
  core::Task<void> writeAttachmentDraft(QString attachmentKey, QList<ChatPendingAttachment> list);

  // The send of a message with staged attachments: every attachment is uploaded at once; when
  // any fails the batch is rolled back and nothing is sent (the staged list and the text stay).
  struct AttachmentSend {
    QList<ChatPendingAttachment> staged;
    QString text;
    nlohmann::json mentionExtra; // the mention entries of a group message, or null
    std::optional<QString> quotedMessageId;
    std::optional<QStringList> visibleTo;
    bool audit = false;
    // Resets what the send rules own (mentions, the visible-to selection) after the send.
    std::function<void()> afterSend;
  };
  core::Task<void> uploadAndSendAttachments(AttachmentSend send);
  // Sending (ChatComposerSend.cpp): true when a send was started; it never waits for the network.
  bool send();
  // True when I may speak here; otherwise the reason is shown and false.
  bool checkCanSpeak();
  std::optional<QString> sendRateLimitText(const QString& text) const;
  // Around a send from the inline composer: the keyboard inset stays while the send takes the
  // focus away, and the focus comes back now, after the next frame and after 300 ms.
  void holdInsetForSend();
  void refocusAfterSend();

  // Input.
  void attachComposerListeners();
  void onInputChanged();
  void onFocusChange();
  void updateKeyboardInset(std::optional<double> explicitInset = std::nullopt);
  void dismissComposerFocus();
  void cancelPendingFocusRestore();
  void runAfterComposition(std::function<TextEditingValue(const TextEditingValue&)> edit,
                           bool refocus = false);
  void flushDeferredEdits();
  void scheduleDeferredFlush();
  void onClose();
  void releaseComposer();

  // Keyboard (ChatComposerKeys.cpp).
  // Puts `text` in place of the selection once no input method composes, then focuses the input.
  void insertText(const QString& text);
  void insertNewline() { insertText(QStringLiteral("\n")); }
  // The Control/Meta+Enter send: holds the inset, sends through `send` (true when something was
  // sent) and then brings the focus back.
  void sendFromKeyboard(const std::function<bool()>& send);

private:
  void applyEdit(const std::function<TextEditingValue(const TextEditingValue&)>& edit,
                 bool refocus);
  void refocusTarget();
  QString userId() const;
  QString attachmentFolder(QString* error = nullptr) const;

  ChatController& c_;
  std::optional<QString> pendingReplyId_;
};

} // namespace yorb::chat
