#pragma once

// The composer area's rules without widgets: the length limits of the text, the insets that hold
// the input area above an on-screen keyboard, the naming of a visible-to selection, the entries of
// the attachment menu and which optional entries a chat offers, and the text insertion at the
// caret.

#include "chat/ComposerEditing.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::im {
struct MessageModel;
}

namespace yorb::chat {

// More code points than this: the send button is disabled.
inline constexpr qsizetype kComposerMaxCodePoints = 100000;
// More code points than this (or two line feeds): the expand button shows.
inline constexpr qsizetype kComposerSingleLineCodePoints = 90;

bool isComposerTextTooLong(const QString& text);
bool isComposerTextMultiLine(const QString& text);

struct ComposerInsets {
  double bottomInset = 0;        // below the input area, logical pixels
  double innerBottomPadding = 8; // inside the input area, below its rows
};

struct ComposerInsetInputs {
  bool active = false; // the input is active (focused, refocusing, or holding its inset)
  double keyboardInset = 0;
  double viewPadding = 0; // the safe area at the bottom
  double gestureInset = 0;
  double composerInset = 0;
  double measuredInset = 0;
};

// Not-a-number in any operand that is compared gives not-a-number.
ComposerInsets computeComposerInsets(const ComposerInsetInputs& in);

// The names of a visible-to selection in the current language: up to three joined by the list
// separator, else the first three and the count of all (in Chinese "A、B、C等5人"). Empty for no
// names.
QString visibleToNames(const QStringList& names);
// The indicator's line, the names in the translated pattern ("仅 " + the names + " 可见").
QString visibleToIndicatorText(const QStringList& names);

// The edit that puts `inserted` in place of the selection (an invalid one appends), with the caret
// right after it and no composing range.
TextEditingValue insertTextEdit(const TextEditingValue& value, const QString& inserted);

// The bytes of a picked file: those the picker already holds, else the file at `path` read whole;
// none when neither gives any.
std::optional<QByteArray> readPickedFileBytes(const QByteArray& heldBytes, const QString& path);

// PNG data starts with the bytes 137, 80, 78, 71.
bool isPngData(const QByteArray& bytes);

// Mention highlight moves over `count` candidates, wrapping at both ends.
int nextMentionHighlight(int index, int count);
int previousMentionHighlight(int index, int count);

// ---- Attachment menu

enum class AttachmentMenuEntryKind {
  visibleTo,
  image,
  video,
  file,
  browseRemote,
  pickOutputDir,
  voiceCall,
  voiceBrain
};

struct AttachmentMenuEntry {
  AttachmentMenuEntryKind kind;
  QString labelKey;
  QString elementId;
};

struct AttachmentMenuOffer {
  bool isGroup = false;
  bool browseRemote = false;
  // Beside browseRemote: an output folder on the agent's host.
  bool pickOutputDir = false;
  bool voiceCall = false;
  bool voiceBrain = false;
};

inline constexpr int kAttachmentMenuColumns = 4;
inline constexpr int kAttachmentMenuCells = 8;

// The entries a menu shows, in their order; never more than the grid's cells.
QList<AttachmentMenuEntry> attachmentMenuEntries(const AttachmentMenuOffer& offer);

struct VoiceEntryOffer {
  bool voiceCall = false;
  bool voiceBrain = false;
};
// The voice entries of a chat: only a private chat with an agent peer offers them; the voice call
// when its flag is on and the agent is unknown or a voice agent (provider type 4), the voice
// assistant when its flag is on and the agent is known and not a voice agent.
VoiceEntryOffer voiceEntriesFor(bool privateAgentChat, std::optional<qint64> agentProviderType,
                                bool voiceCallFlag, bool voiceBrainFlag);
// Remote files: a private chat with an agent, or a group addressed to an agent.
bool offersBrowseRemote(bool privateAgentChat, const QString& groupTargetAgentId);

// ---- Forwarding

// The selected messages that can be forwarded, oldest first.
QList<im::MessageModel>
selectedForwardableMessages(const QList<im::MessageModel>& messages,
                            const QSet<QString>& selectedKeys,
                            const std::function<bool(const im::MessageModel&)>& canForward);

} // namespace yorb::chat
