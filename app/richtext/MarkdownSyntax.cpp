#include "richtext/MarkdownSyntax.h"

namespace yorb::richtext {

qsizetype MarkdownInlineSearches::find(QStringView key, qsizetype from,
                                       const std::function<qsizetype(qsizetype)>& search) {
  for (Answer& a : answers_) {
    if (a.key != key) continue;
    // Nothing before the answer was accepted, so it is the answer from any point up to it.
    if (from >= a.from && (a.at < 0 || from <= a.at)) return a.at;
    a.from = from;
    a.at = search(from);
    return a.at;
  }
  answers_.push_back({key.toString(), from, search(from)});
  return answers_.back().at;
}

} // namespace yorb::richtext
