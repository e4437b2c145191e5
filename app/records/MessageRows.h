#pragma once

#include "core/json/JsonReaders.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace yorb::im {

// The row form of a message for the `messages` table: only the fourteen column keys; booleans as
// 1/0; `extra` (an object) and `visible_to` (a list) as JSON text; the four integer columns null or
// checked integers (failing with "messages.<column> expects integer number, got <type>"), with
// `created_at` scaled from seconds. Other values are kept as given.
json::ReadResult<nlohmann::json> toMessageRow(const nlohmann::json& map);
json::ReadResult<nlohmann::json> toMessageRow(const nlohmann::ordered_json& map);

// Copies of stored rows with `created_at` checked and scaled from seconds (and a non-null
// `msg_type` checked), ordered by `created_at`, then by `msg_id` as text.
json::ReadResult<std::vector<nlohmann::json>>
sortMessageRows(const std::vector<nlohmann::json>& rows);
// The same, taking the rows over instead of copying them (the first-window and paging reads hand
// over rows they no longer need).
json::ReadResult<std::vector<nlohmann::json>> sortMessageRows(std::vector<nlohmann::json>&& rows);

} // namespace yorb::im
