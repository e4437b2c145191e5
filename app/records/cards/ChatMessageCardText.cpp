// The plain-text forms of a card: its one-line label and the text the message menu copies.
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "records/cards/ChatMessageCard.h"

#include <algorithm>

namespace yorb::cards {

namespace {

// Puts the translated label in brackets before the trimmed text. An empty text still leaves the
// bracket and its trailing space, as in "[Label] ".
QString labelled(QStringView key, const QString& text) {
  return u'[' + i18n::tr(key) + QStringLiteral("] ") + text::trimmed(text);
}

// Takes pointers so that the card's own strings are not copied into the list. The order of the
// list is the order of preference, and the fallback comes back as given, untrimmed.
QString firstNonEmpty(std::initializer_list<const QString*> texts, const QString& fallback) {
  for (const QString* s : texts)
    if (!text::isBlank(*s)) return text::trimmed(*s);
  return fallback;
}

// Blank entries are dropped before joining, so a missing field leaves no empty line: "Done", " "
// and "log" give "Done\nlog". If every entry is blank the result is empty.
QString joinLines(std::initializer_list<const QString*> lines) {
  QStringList kept;
  for (const QString* s : lines)
    if (!text::isBlank(*s)) kept.append(text::trimmed(*s));
  return kept.join(u'\n');
}

// Inherits the call operator of each lambda, so that std::visit picks one by the type of the card
// held.
template <class... F> struct Overloaded : F... { using F::operator()...; };
// Lets the compiler work out the lambda types, which have no name that could be written here.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

QString ChatUserProfileCard::displayName() const {
  return text::isBlank(nickname) ? text::trimmed(userId) : text::trimmed(nickname);
}

QString ChatConversationCard::displayTitle() const {
  return text::isBlank(title) ? text::trimmed(sessionId) : text::trimmed(title);
}

// Only the exact word "group", after trimming, counts as a group. An empty, unknown or differently
// cased value such as "Group" becomes "private".
QString ChatConversationCard::sessionTypeName() const {
  return text::trimmedView(sessionType) == u"group" ? QStringLiteral("group")
                                                    : QStringLiteral("private");
}

// Names every card kind and has no catch-all, so a kind added to the variant does not compile
// until it gets a label here.
QString ChatMessageCard::summaryLabel() const {
  return std::visit(
      Overloaded{
          [](const ChatUserProfileCard& c) {
            return labelled(YORB_TR_KEY("chat_message_card_user_profile_label"), c.displayName());
          },
          [](const ChatConversationCard& c) {
            return labelled(YORB_TR_KEY("chat_message_card_conversation_label"), c.displayTitle());
          },
          [](const ChatExecApprovalCard& c) {
            return labelled(YORB_TR_KEY("chat_message_card_exec_approval_label"), c.command);
          },
          [](const ChatExecStatusCard& c) {
            return labelled(YORB_TR_KEY("chat_message_card_exec_status_label"), c.summary);
          },
          [](const ChatToolExecutionCard& c) {
            return labelled(YORB_TR_KEY("chat_message_card_tool_execution_label"), c.summaryText);
          },
          [](const ChatToolExecutionGroupCard&) { return QStringLiteral("[Tools]"); },
          [](const ChatEggInstallStatusCard& c) {
            return labelled(YORB_TR_KEY("chat_message_card_egg_install_status_label"), c.summary);
          },
          [](const ChatAgentStatusCard& c) {
            return labelled(YORB_TR_KEY("chat_message_card_agent_status_label"), c.summary);
          },
          [](const ChatAgentQuestionCard& c) {
            return labelled(YORB_TR_KEY("chat_message_card_agent_question_label"), c.requestId);
          },
          [](const ChatAgentPairingCard& c) {
            return labelled(YORB_TR_KEY("chat_message_card_agent_pairing_label"), c.pairingCode);
          },
          [](const ChatAgentOpenSessionCard& c) {
            // An open-session card may lack any of these texts, so the first one present is shown,
            // with a fixed word as the last resort.
            return labelled(YORB_TR_KEY("chat_message_card_agent_open_session_label"),
                            firstNonEmpty({&c.summaryText, &c.detailText, &c.initialCwd},
                                          QStringLiteral("workspace")));
          },
          [](const ChatCallOwnerCard& c) {
            // Trimmed before the test, so a name made of spaces takes the nameless phrase too.
            // Both phrases are used whole, without the brackets of the other labels.
            const QString name = text::trimmed(c.agentName);
            if (name.isEmpty()) return i18n::tr(u"chat_message_card_call_owner");
            return i18n::tr(u"chat_message_card_call_owner_named",
                            {{QStringLiteral("name"), name}});
          },
          [](const ChatThinkingCard&) {
            return u'[' + i18n::tr(YORB_TR_KEY("chat_message_card_thinking_label")) + u']';
          },
          [](const ChatProgressCard& c) {
            QString label = labelled(YORB_TR_KEY("chat_message_card_progress_label"), c.label);
            // Tests whether a percent was received, not whether it is non-zero: 0 shows as "(0%)",
            // 140 as "(100%)", and a missing one adds nothing.
            if (c.percent)
              label += QStringLiteral(" (%1%)").arg(std::clamp<qint64>(*c.percent, 0, 100));
            return label;
          },
      },
      data_);
}

// Only kinds with a body of their own are listed; the generic lambda gives the others their label.
// A kind added to the variant falls into that lambda without a compile error. A listed card whose
// texts are all blank gives an empty text, not its label.
QString ChatMessageCard::plainText() const {
  return std::visit(Overloaded{
                        [](const ChatExecStatusCard& c) {
                          return joinLines({&c.summary, &c.command, &c.warningText, &c.detailText});
                        },
                        [](const ChatToolExecutionCard& c) {
                          return joinLines({&c.summaryText, &c.detailText});
                        },
                        [](const ChatEggInstallStatusCard& c) {
                          return joinLines({&c.summary, &c.errorMsg, &c.detailText});
                        },
                        // The raw summary: copied text is what the agent sent, not its translation.
                        [](const ChatAgentStatusCard& c) {
                          return joinLines({&c.summary, &c.detailText});
                        },
                        [](const ChatThinkingCard& c) { return joinLines({&c.content}); },
                        [this](const auto&) { return summaryLabel(); },
                    },
                    data_);
}

// No value means the message is not a card; an empty string means a card that has nothing to copy.
std::optional<QString> cardPlainTextFromMessage(QStringView text) {
  const auto card = ChatMessageCard::fromMessageText(text);
  if (!card) return std::nullopt;
  return card->plainText();
}

} // namespace yorb::cards
