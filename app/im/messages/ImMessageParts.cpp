#include "im/messages/ImMessageParts.h"

#include "im/ImService.h"
#include "im/messages/ImHistoryPaging.h"
#include "im/messages/ImMessageChangeFeed.h"
#include "im/messages/ImMessageRemoval.h"
#include "im/messages/ImOpenMessageList.h"
#include "im/messages/ImOutbox.h"
#include "im/messages/ImPushedMessages.h"
#include "im/messages/ImSessionWindow.h"
#include "im/messages/ImStreamChunkTracker.h"
#include "im/messages/ImStreamReplies.h"

namespace yorb::im {

// Parts of the messages area:
//   ImOpenMessageList     the open list: upsert and merge, order, window cap, bounds, id indexes,
//                         stream placeholders, dropping a suppressed message
//   ImMessageChangeFeed   the change bus applied to the open list while a session is open
//   ImStreamChunkTracker  chunk gaps of streamed replies, deferred delivery time-outs
//   ImMessageRemoval      local removal of one message (every revoke)
//   ImPushedMessages      pushed messages, edits and revokes
//   ImStreamReplies       streamed agent replies and their session-list previews
//   ImSessionWindow       entering and leaving a session: window cache, first window, history
//   ImHistoryPaging       older and newer pages from the store, server backfill
//   ImOutbox              local stubs, send_msg, acknowledgements, time-outs and resends
void addMessageParts(ImService& im, ImState& state) {
  im.addPart(std::make_unique<ImOpenMessageList>(im, state));
  im.addPart(std::make_unique<ImMessageChangeFeed>(im, state));
  im.addPart(std::make_unique<ImStreamChunkTracker>(im, state));
  im.addPart(std::make_unique<ImMessageRemoval>(im, state));
  im.addPart(std::make_unique<ImPushedMessages>(im, state));
  im.addPart(std::make_unique<ImStreamReplies>(im, state));
  im.addPart(std::make_unique<ImSessionWindow>(im, state));
  im.addPart(std::make_unique<ImHistoryPaging>(im, state));
  im.addPart(std::make_unique<ImOutbox>(im, state));
}

} // namespace yorb::im
