// The messages that carry a decision on an exec approval back into the chat.
#include "core/text/TextTrim.h"
#include "records/cards/CardUriEncoding.h"
#include "records/cards/ChatMessageCards.h"

namespace yorb::cards {

namespace {

// Shared by both message builders, so a refused decision gives the same error from either.
CardBuildResult notAllowed() {
  return CardBuildResult::argumentError(
      QStringLiteral("decision"), QStringLiteral("is not allowed for this exec approval card"));
}

} // namespace

// Compares exactly, so callers trim the word first; an empty list allows nothing.
bool ChatExecApprovalCard::allowsDecision(QStringView word) const {
  for (const QString& allowed : allowedDecisions)
    if (allowed == word) return true;
  return false;
}

// Takes the first identifier that is not blank, from the most specific to the approval ID itself.
// With a blank command ID, slug "ab" and ID "ab-12" the result is "ab"; with all three blank it is
// empty.
QString ChatExecApprovalCard::commandId() const {
  for (const QString* id : {&approvalCommandId, &approvalSlug, &approvalId})
    if (!text::isBlank(*id)) return text::trimmed(*id);
  return {};
}

CardBuildResult ChatExecApprovalCard::decisionMessage(QStringView word) const {
  const QStringView decision = text::trimmedView(word);
  if (!allowsDecision(decision)) return notAllowed();
  // A command the card carries for this decision is sent as it is, apart from trimming. A missing
  // or blank one falls back to the marker.
  const auto command = decisionCommands.constFind(decision.toString());
  if (command != decisionCommands.cend() && !text::isBlank(*command))
    return CardBuildResult::success(text::trimmed(*command));
  return resolutionMarker(decision);
}

CardBuildResult ChatExecApprovalCard::resolutionMarker(QStringView word) const {
  const QString decision = text::trimmed(word);
  if (!allowsDecision(decision)) return notAllowed();
  const QString id = text::trimmed(approvalId);
  const QString command = commandId();
  // commandId() falls back to the approval ID, so a filled approval ID is enough to pass; a slug
  // or command ID alone is not.
  if (id.isEmpty() || command.isEmpty())
    return CardBuildResult::stateError(QStringLiteral("approval identifiers are empty"));
  // Values are encoded because "|" separates the fields and "]]" closes the marker. ID "ap1" with
  // no other identifier and decision "deny" gives approval_id=ap1, approval_command_id=ap1 and
  // decision=deny.
  return CardBuildResult::success(QStringLiteral("[[exec-approval-resolution|approval_id=") +
                                  encodeUriComponent(id) + QStringLiteral("|approval_command_id=") +
                                  encodeUriComponent(command) + QStringLiteral("|decision=") +
                                  encodeUriComponent(decision) + QStringLiteral("]]"));
}

} // namespace yorb::cards
