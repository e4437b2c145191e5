#include "chat/composer/ComposerRules.h"

#include "core/i18n/Translations.h"
#include "core/text/CodePoints.h"
#include "core/text/TextTrim.h"
#include "records/MessageIdentityKey.h"
#include "records/MessageModel.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace yorb::chat {

bool isComposerTextTooLong(const QString& text) {
  return text::codePointCount(text) > kComposerMaxCodePoints;
}

bool isComposerTextMultiLine(const QString& text) {
  return text.count(u'\n') >= 2 || text::codePointCount(text) > kComposerSingleLineCodePoints;
}

namespace {

// std::max drops a not-a-number second operand; the insets must carry it on.
double maxOf(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::nan("");
  return a < b ? b : a;
}

} // namespace

ComposerInsets computeComposerInsets(const ComposerInsetInputs& in) {
  const double k1 = in.active ? in.keyboardInset : 0.0;
  const double k2 = maxOf(k1, in.composerInset);
  ComposerInsets out;
  out.bottomInset = maxOf(k2, in.active ? in.measuredInset : 0.0);
  out.innerBottomPadding =
      out.bottomInset > 0 ? 8.0 : maxOf(maxOf(in.gestureInset, in.viewPadding), 8.0);
  return out;
}

QString visibleToNames(const QStringList& names) {
  if (names.isEmpty()) return {};
  const QString shown = names.mid(0, 3).join(i18n::tr(u"common_names_separator"));
  if (names.size() <= 3) return shown;
  return i18n::tr(
      u"common_names_and_more",
      {{QStringLiteral("names"), shown}, {QStringLiteral("count"), QString::number(names.size())}});
}

QString visibleToIndicatorText(const QStringList& names) {
  return i18n::tr(u"chat_visible_to_indicator", {{QStringLiteral("names"), visibleToNames(names)}});
}

TextEditingValue insertTextEdit(const TextEditingValue& value, const QString& inserted) {
  const TextEditingValue clamped = clampSelection(value, int(value.text.size()));
  const int start = clamped.selectionStart();
  const int end = clamped.selectionEnd();
  TextEditingValue out;
  out.text = value.text.left(start) + inserted + value.text.mid(end);
  out.selectionBase = out.selectionExtent = start + int(inserted.size());
  out.affinity = TextAffinity::downstream;
  out.composingStart = out.composingEnd = -1;
  return out;
}

std::optional<QByteArray> readPickedFileBytes(const QByteArray& heldBytes, const QString& path) {
  if (!heldBytes.isEmpty()) return heldBytes;
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool isPngData(const QByteArray& bytes) {
  return bytes.size() >= 4 && quint8(bytes[0]) == 137 && quint8(bytes[1]) == 80 &&
         quint8(bytes[2]) == 78 && quint8(bytes[3]) == 71;
}

int nextMentionHighlight(int index, int count) {
  if (count <= 0) return 0;
  if (index < 0 || index >= count - 1) return 0;
  return index + 1;
}

int previousMentionHighlight(int index, int count) {
  if (count <= 0) return 0;
  if (index <= 0 || index > count - 1) return count - 1;
  return index - 1;
}

QList<AttachmentMenuEntry> attachmentMenuEntries(const AttachmentMenuOffer& offer) {
  QList<AttachmentMenuEntry> entries;
  if (offer.isGroup)
    entries.append({AttachmentMenuEntryKind::visibleTo, YORB_TR_KEY("chat_attachment_hide_send"),
                    QStringLiteral("chat_attachment_menu_hide_send_button")});
  entries.append({AttachmentMenuEntryKind::image, YORB_TR_KEY("chat_attachment_upload_image"),
                  QStringLiteral("chat_attachment_menu_image_button")});
  entries.append({AttachmentMenuEntryKind::video, YORB_TR_KEY("chat_attachment_upload_video"),
                  QStringLiteral("chat_attachment_menu_video_button")});
  entries.append({AttachmentMenuEntryKind::file, YORB_TR_KEY("chat_attachment_upload_file"),
                  QStringLiteral("chat_attachment_menu_file_button")});
  if (offer.browseRemote)
    entries.append({AttachmentMenuEntryKind::browseRemote,
                    YORB_TR_KEY("chat_attachment_browse_remote"),
                    QStringLiteral("chat_attachment_menu_browse_files_button")});
  // The agent's host also gives the folder an agent task writes to.
  if (offer.browseRemote && offer.pickOutputDir)
    entries.append({AttachmentMenuEntryKind::pickOutputDir,
                    YORB_TR_KEY("chat_attachment_pick_output_dir"),
                    QStringLiteral("chat_attachment_menu_output_dir_button")});
  if (offer.voiceCall)
    entries.append({AttachmentMenuEntryKind::voiceCall, YORB_TR_KEY("chat_attachment_voice_call"),
                    QStringLiteral("chat_attachment_menu_voice_call_button")});
  if (offer.voiceBrain)
    entries.append({AttachmentMenuEntryKind::voiceBrain, YORB_TR_KEY("chat_attachment_voice_brain"),
                    QStringLiteral("chat_attachment_menu_voice_brain_button")});
  return entries;
}

VoiceEntryOffer voiceEntriesFor(bool privateAgentChat, std::optional<qint64> agentProviderType,
                                bool voiceCallFlag, bool voiceBrainFlag) {
  constexpr qint64 kVoiceAgent = 4;
  VoiceEntryOffer offer;
  if (!privateAgentChat) return offer;
  offer.voiceCall = voiceCallFlag && (!agentProviderType || *agentProviderType == kVoiceAgent);
  offer.voiceBrain = voiceBrainFlag && agentProviderType && *agentProviderType != kVoiceAgent;
  return offer;
}

bool offersBrowseRemote(bool privateAgentChat, const QString& groupTargetAgentId) {
  return privateAgentChat || !text::isBlank(groupTargetAgentId);
}

QList<im::MessageModel>
selectedForwardableMessages(const QList<im::MessageModel>& messages,
                            const QSet<QString>& selectedKeys,
                            const std::function<bool(const im::MessageModel&)>& canForward) {
  QList<im::MessageModel> out;
  if (selectedKeys.isEmpty()) return out;
  for (const im::MessageModel& m : messages)
    if (canForward(m) && selectedKeys.contains(im::messageIdentityKey(m))) out.append(m);
  std::stable_sort(out.begin(), out.end(),
                   [](const im::MessageModel& a, const im::MessageModel& b) {
                     return a.createdAt < b.createdAt;
                   });
  return out;
}

} // namespace yorb::chat
