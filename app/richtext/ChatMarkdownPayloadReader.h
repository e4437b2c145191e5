#pragma once

#include "richtext/ChatMarkdownPrepared.h"

#include <optional>
#include <string_view>

namespace yorb::richtext {

// Reads a stored payload (its UTF-8 JSON text) straight into the prepared value, with the
// readings of ChatMarkdownPrepared::fromPayloadJsonTree (a repeated key: the last one counts):
// the form the writer writes by readWrittenPayload, any other text with simdjson. A null pointer
// for a payload that gives no value, text nested deeper than json::kMaxJsonTextDepth among them;
// nothing when simdjson refuses the text, which the tree reader then reads. Safe on any thread.
// `padded`: at least kPayloadReadPadding readable bytes follow the text, so that it is read in
// place.
std::optional<ChatMarkdownPreparedPtr> readPreparedPayload(std::string_view utf8,
                                                           bool padded = false);

inline constexpr std::size_t kPayloadReadPadding = 64;

} // namespace yorb::richtext
