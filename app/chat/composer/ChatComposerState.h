#pragma once

// ChatComposerState: what the composer area of one chat reads: the visible-to selection and its
// picker, the revoked text that can be edited again, the queued event being edited, the upload
// flag and the drag hover (all kept by the controller and its parts, read here through one face),
// the group's target agent, the mention suggestions and the key handler's flags. It also holds the
// actions the area calls that other parts of the chat provide (ChatComposerHooks); an action left
// empty does nothing.

#include "chat/composer/ComposerKeyHandler.h"
#include "core/state/Observable.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace yorb::im {
struct MessageModel;
}

namespace yorb::chat {

class ChatController;

struct ChatComposerHooks {
  // The send of the composer; true when something was sent.
  std::function<bool()> send;
  std::function<void(bool camera)> pickAndSendImage;
  std::function<void(bool camera)> pickAndSendVideo;
  std::function<void()> pickAndSendFile;
  std::function<void()> attachRemoteFiles;
  // Voice call with the chat's voice agent; voice assistant with an ordinary agent.
  std::function<void()> startVoiceCall;
  std::function<void()> requestAgentVoiceCall;
  std::function<void()> openExpandedEditor;
  // Stages clipboard pictures or files; empty: the clipboard's text is inserted at the caret.
  std::function<void()> pasteFromClipboard;
  // Forwards the messages (selectedMessages) merged (true) or one by one.
  std::function<void(const QList<im::MessageModel>& messages, bool merged)> forwardSelectedMessages;
  std::function<void(const nlohmann::json& candidate)> applyMentionCandidate;
};

class ChatComposerState : public QObject, public ComposerKeyTarget {
  Q_OBJECT
public:
  explicit ChatComposerState(ChatController& controller, QObject* parent = nullptr);

  ChatComposerHooks hooks;

  // Visible-to selection: member ids in the order they were chosen.
  const QStringList& visibleToSelection() const;
  QBindable<QStringList> bindableVisibleToSelection();
  bool visibleToPickerOpen() const;
  QBindable<bool> bindableVisibleToPickerOpen();
  void setVisibleToPickerOpen(bool open);
  // The flag of a member (trimmed id); an empty id gets a fresh false value that is not kept.
  QBindable<bool> visibleToFlagFor(const QString& memberId);
  void toggleVisibleToMember(const QString& memberId);
  // Clears every flag and the selection and closes the picker.
  void clearVisibleToSelection();
  // The names the indicator shows.
  QString visibleToNames() const;

  // Revoked own text that can be edited again.
  QString revokedText() const;
  QBindable<QString> bindableRevokedText();
  void setRevokedText(const QString& text);
  // Replaces the composer's text with the revoked text (caret at its end) and clears it.
  void reeditRevokedMessage();
  void dismissRevokedReedit();

  QString editingQueuedEventId() const;
  QBindable<QString> bindableEditingQueuedEventId();
  void setEditingQueuedEventId(const QString& id);

  // Files dragged over the chat page (the controller's flag).
  bool dragHover() const;
  QBindable<bool> bindableDragHover();
  void setDragHover(bool hover);

  bool isUploadingAttachments() const;
  QBindable<bool> bindableUploadingAttachments();
  void setUploadingAttachments(bool uploading);

  const QString& groupTargetAgentId() const { return groupTargetAgentId_.value(); }
  QBindable<QString> bindableGroupTargetAgentId() { return &groupTargetAgentId_; }
  void setGroupTargetAgentId(const QString& id) { groupTargetAgentId_ = id; }

  // Mention suggestions.
  bool mentionsVisible() const { return mentionsVisible_.value(); }
  QBindable<bool> bindableMentionsVisible() { return &mentionsVisible_; }
  const QList<nlohmann::json>& mentionCandidates() const { return mentionCandidates_.value(); }
  QBindable<QList<nlohmann::json>> bindableMentionCandidates() { return &mentionCandidates_; }
  int highlightedMention() const { return highlightedMention_.value(); }
  QBindable<int> bindableHighlightedMention() { return &highlightedMention_; }
  void setMentionSuggestions(bool visible, QList<nlohmann::json> candidates, int highlighted = 0);

  // Flips the attachment menu (nothing while an upload runs); opening takes the focus from the
  // composer without letting that close the menu again.
  void toggleAttachmentMenu();
  // The composer's send; true when something was sent.
  bool send();
  // The forward bar's actions: with nothing selected only the hint toast shows.
  void forwardSelected(bool merged);
  // The selected messages that can be forwarded, oldest first.
  QList<im::MessageModel> selectedMessages() const;

  // The key handler's flags.
  ComposerKeyState& keyState() { return keyState_; }
  // The text field reports whether its input method shows a composition (it is not in the value).
  void setPreeditOpen(bool open) { preeditOpen_ = open; }

  // ComposerKeyTarget
  bool hasOpenComposition() const override;
  bool mentionSuggestionsShown() const override;
  void highlightPreviousMention() override;
  void highlightNextMention() override;
  bool selectHighlightedMention() override;
  void pasteFromClipboard() override;
  void sendFromKeyboard() override;
  void insertNewline() override;

private:
  ChatController& c_;
  QProperty<bool> scratchFlag_{false};
  core::Observable<QString> groupTargetAgentId_;
  core::Observable<bool> mentionsVisible_{false};
  core::Observable<QList<nlohmann::json>> mentionCandidates_;
  core::Observable<int> highlightedMention_{0};
  ComposerKeyState keyState_;
  bool preeditOpen_ = false;
};

} // namespace yorb::chat
