#pragma once

#include "records/cards/CardBuildResult.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::cards {

struct ChatAgentOpenSessionCard;

// "yorb://open/session?cwd=<dir>[&card_instance_id=<id>]": the message that binds a chat to a
// working directory, optionally naming the open-session card it answers.
struct OpenSessionLink {
  QString cwd;            // trimmed, never empty
  QString cardInstanceId; // trimmed, may be empty

  // The link a message text carries (scheme, host and path checked; no prefix test), or none.
  static std::optional<OpenSessionLink> parse(QStringView messageText);

  bool operator==(const OpenSessionLink&) const = default;
};

// The control-message test: the "yorb://open/" prefix in this case, and scheme, host and path of
// an open-session link; the query is not examined.
bool isOpenSessionLink(QStringView text);

// Fails with an argument error on an empty directory.
CardBuildResult buildOpenSessionUri(QStringView cwd, QStringView cardInstanceId = {});
CardBuildResult openSessionUriForCard(const ChatAgentOpenSessionCard& card, QStringView cwd);

} // namespace yorb::cards
