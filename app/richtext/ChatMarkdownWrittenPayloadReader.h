#pragma once

#include "richtext/ChatMarkdownPrepared.h"

#include <optional>
#include <string_view>

namespace yorb::richtext {

// Reads a payload in the very form ChatMarkdownPrepared::toPayloadJson writes it (its keys all
// there and in their order, no white space, the writer's escapes, integers of up to 18 digits)
// straight into the prepared value, with the readings of readPreparedPayload: every stored row
// has that form, and a reader that knows it ahead skips the work of a general one. Nothing for
// any other text, valid JSON or not; the general reader reads that. Safe on any thread.
std::optional<ChatMarkdownPreparedPtr> readWrittenPayload(std::string_view utf8);

} // namespace yorb::richtext
