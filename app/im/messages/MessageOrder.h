#pragma once

#include "records/MessageModel.h"

#include <QString>

namespace yorb::im {

// The tie-break of two messages created in the same millisecond: "c:" + client message id when
// there is one, else "m:" + message id, else "s:" + sender type, sender id and a hash of the text.
// It only orders; it never decides that two messages are the same.
QString messageOrderKey(const MessageModel& message);

// Ascending creation time, then the order keys as text (code-unit order): < 0, 0 or > 0.
int compareMessages(const MessageModel& a, const MessageModel& b);

} // namespace yorb::im
