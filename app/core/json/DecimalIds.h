#pragma once

#include <QStringView>

// Server ids are decimal texts of any length; they are ordered as integers, never as text, so that
// "100" comes after "99" and ids beyond 64 bits still compare exactly.
namespace yorb::json {

// Both ids trimmed and read as integers of any size (optional sign, ASCII digits); a text that is
// not such a number counts as 0. Negative, 0 or positive, like a - b.
int compareMessageIds(QStringView a, QStringView b);

// The trimmed text is an integer above 0 ("temp_1", "0", "abc" and "" are not).
bool isServerMessageId(QStringView id);

} // namespace yorb::json
