#pragma once

#include "records/cards/CardBuildResult.h"

#include <QStringView>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::cards {

// The link that answers a question card: "yorb://card/agent_question_reply?d=" and the query
// encoding of the compact JSON {"request_id", "action" (when given), "response" (when given)}.
// Needs a request id, and an action or a response.
CardBuildResult
buildAgentQuestionReplyUri(QStringView requestId, QStringView action = {},
                           const std::optional<nlohmann::ordered_json>& response = std::nullopt);

} // namespace yorb::cards
