#pragma once

// The schema of a user's database (version 16): the four tables, the eight indexes and the steps
// that bring an older file up to date. Everything here runs on the database thread and throws
// DbError on failure.

#include <array>
#include <string_view>

namespace yorb::store {

class SqliteDatabase;

namespace schema {

inline constexpr int kCurrentVersion = 16;

inline constexpr const char* kCreateMarkdownRenderCacheIfMissing =
    "CREATE TABLE IF NOT EXISTS markdown_render_cache ("
    "cache_key CHAR(64) PRIMARY KEY, "
    "normalized_text TEXT NOT NULL, "
    "payload TEXT NOT NULL, "
    "updated_at INTEGER NOT NULL)";
inline constexpr const char* kCreateMarkdownRenderCacheIndex =
    "CREATE INDEX IF NOT EXISTS idx_markdown_render_cache_updated_at "
    "ON markdown_render_cache(updated_at)";

// The columns of `messages`, in table order.
inline constexpr std::array<std::string_view, 14> kMessageColumns = {
    "msg_id",    "session_id", "sender_id",         "sender_type", "msg_type",
    "content",   "extra",      "quoted_message_id", "status",      "agent_delivery_status",
    "local_seq", "inbox_seq",  "created_at",        "visible_to"};

// The columns of `sessions`, in table order.
inline constexpr std::array<std::string_view, 16> kSessionColumns = {
    "session_id",       "title",         "type",          "peer_id",
    "peer_type",        "peer_nickname", "peer_username", "updated_at",
    "is_pinned",        "is_muted",      "pinned_at",     "friend_is_pinned",
    "friend_pinned_at", "unread_count",  "last_message",  "last_message_time"};

inline constexpr std::array<std::string_view, 4> kTables = {"users", "sessions", "messages",
                                                            "markdown_render_cache"};

inline constexpr std::array<std::string_view, 8> kIndexNames = {
    "idx_msg_local_seq",
    "idx_msg_session_created_msg",
    "idx_msg_session_inbox_seq",
    "idx_msg_pending_outbound",
    "idx_sessions_updated_at",
    "idx_sessions_pin_order",
    "idx_markdown_render_cache_updated_at",
    "idx_msg_session_server_id"};

// The rows that carry a server id (received or acknowledged, with a numeric id) and the key that
// orders those ids as numbers. The index over them and the read of a session's newest server id
// share these texts: SQLite uses a partial index on an expression only for a query that repeats
// its condition and its expression exactly.
#define YORB_SERVER_ID_ROWS "local_seq IS NULL AND msg_id GLOB '[0-9]*'"
#define YORB_SERVER_ID_ORDER "CAST(msg_id AS INTEGER)"

} // namespace schema

void createSchema(SqliteDatabase& db);
void createIndexes(SqliteDatabase& db);
// In one transaction: drops the four tables, then creates the schema and the indexes again.
void recreateSchema(SqliteDatabase& db);

// Whether `table` has a column named exactly `column` (names trimmed). Table and column must be
// plain names from the store's constants; anything else is refused.
bool hasColumn(SqliteDatabase& db, std::string_view table, std::string_view column);
// Adds the column only when it is missing; the definition must be one of the schema's own.
void addColumnIfMissing(SqliteDatabase& db, std::string_view definition, std::string_view column,
                        std::string_view table);

// The upgrade from `oldVersion` (1..15) to the current version.
void migrate(SqliteDatabase& db, int oldVersion);

// Brings a freshly opened file to the current version in one transaction (create, upgrade, or
// nothing for a newer file; the version is stamped whenever it differs), then ensures the
// render-cache table. A failure leaves the file as it was.
void prepareOpenedDatabase(SqliteDatabase& db);

} // namespace yorb::store
