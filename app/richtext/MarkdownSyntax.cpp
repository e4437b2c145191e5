/*
 * Finds the remembered answer for a search key or adds one; adding may invalidate references
 * returned earlier.
 */
#include "richtext/MarkdownSyntax.h"

namespace yorb::richtext {

MarkdownInlineSearches::Answer& MarkdownInlineSearches::answerFor(QStringView key) {
  for (Answer& a : answers_)
    if (a.key.size() == key.size() && a.key == key) return a;
  answers_.push_back({key.toString(), 0, -1, false});
  return answers_.back();
}

} // namespace yorb::richtext
