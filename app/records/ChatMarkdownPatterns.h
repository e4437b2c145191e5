#pragma once

#include "core/text/EcmaRegex.h"

namespace yorb::richtext {

// The start of a fence line; group 1 is the marker.
const text::EcmaRegex& fenceOpenPattern();
// A text that may be JSON.
const text::EcmaRegex& jsonLookingPattern();
// A whole text that is one Markdown link to a card (the label may span lines).
const text::EcmaRegex& cardLinkOnlyPattern();

} // namespace yorb::richtext
