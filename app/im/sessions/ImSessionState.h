#pragma once

namespace yorb::im {

// The session fields of the chat service that other parts read: the session list and its
// indexes, unread counts and receipts, presence, deleted and revoked sessions, the sync cursor.
struct ImSessionState {};

} // namespace yorb::im
