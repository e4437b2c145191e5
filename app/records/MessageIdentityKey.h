#pragma once

#include "records/MessageModel.h"

#include <QString>

namespace yorb::im {

// A message's key in the chat list, its selection and its caches: "c:" + client message id, else
// "m:" + message id (both trimmed, when not empty), else "f:" + sender type, sender id, creation
// time and the first 24 characters of the text, joined by ":".
QString messageIdentityKey(const MessageModel& message);

} // namespace yorb::im
