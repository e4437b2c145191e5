#pragma once

#include <QChar>

namespace yorb::text {

// The characters that may follow a mentioned name, and that decide the spacing around an inserted
// mention: tab, line feed, carriage return, space, ! " ' ) , . : ; ? and the ideographic comma and
// the full-width ! , : ? (U+3001, U+FF01, U+FF0C, U+FF1A, U+FF1F); nothing else.
constexpr bool isMentionBoundary(QChar c) noexcept {
  switch (c.unicode()) {
  case u'\t':
  case u'\n':
  case u'\r':
  case u' ':
  case u'!':
  case u'"':
  case u'\'':
  case u')':
  case u',':
  case u'.':
  case u':':
  case u';':
  case u'?':
  case u'\u3001':
  case u'\uFF01':
  case u'\uFF0C':
  case u'\uFF1A':
  case u'\uFF1F':
    return true;
  default:
    return false;
  }
}

} // namespace yorb::text
