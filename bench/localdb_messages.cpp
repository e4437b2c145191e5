// Wall-clock times (the store's work runs on its own thread).
//
// LocalDb message writes and the first-window read against raw sqlite3 prepared statements doing
// the same work in the same run (same schema, same journal mode, one transaction per batch).
//
//   BM_BatchInsert: 10 000 message rows in one transaction, through LocalDb and through raw
//   sqlite3, the two sides taken in turns within every iteration (which side goes first
//   alternates), so that a busy machine slows both alike.
//   BM_BatchInsertFromMaps: the same, but raw sqlite3 starts from the store's input too, the
//   message maps (each value looked up by key, `extra` written as its JSON text), so that its
//   ratio compares the same task; the plain one above binds values already in place.
//   BM_FirstWindow: the 121 newest messages of one session in a 100 000-message file (the window
//   load's read), returned oldest first: as message records from the store, as plain structs from
//   raw sqlite3; in turns like the inserts. Raw sqlite3 runs the store's statement (the same
//   columns), prepared once and kept as the store keeps it, and turns the rows around as the store
//   does: a statement prepared anew, a sort or columns the records do not need would be work the
//   store does not do, and would hide the store's own cost in the ratio.
//   The raw file is opened as the store opens its own, without SQLite's locks (one thread uses
//   each connection), so that no side pays for locking the other does not.
//   Each prints the median of its two sides' iteration times (LocalDb_ms / raw_ms, LocalDb_us /
//   raw_us) and the median of the iterations' ratios of the two, in wall-clock time and in the
//   process's CPU time; after the table
//   come the ratios the store is held to, the medians of the repetitions
//   (--benchmark_repetitions=5):
//     insert speed LocalDb / raw sqlite3 (raw time / LocalDb time)
//     insert speed LocalDb / raw sqlite3 reading the same maps
//     first window time LocalDb / raw sqlite3
//   BM_DeliveryStatusBatch_LocalDb / BM_DeliveryStatusBatch_RawSqlite: the agent delivery status
//   of 500 stored messages set in one transaction, in the same 100 000-message file.
//   BM_ToMessageRow, BM_PrepareRows and BM_EmptyJob_LocalDb split the store's extra cost into the
//   map-to-row conversion, the batch's maps read into bound values (on the caller's thread, while
//   the database thread already stores the first rows) and the round trip of one job through the
//   database thread; BM_WindowRecords is the first window's records built on the caller's thread
//   from the rows the database thread copied out (while it steps the next ones), turned around and
//   freed.
//   After the ratios comes a hash of the rows the insert stored (every column's type and value),
//   which a change to the store's writes must leave as it is.
//   Both files are in /dev/shm where the machine has it: a commit's sync on a disk that other
//   work shares takes as long for both sides but varies from run to run, which would decide the
//   ratio; in memory only the work of the two sides is compared.

#include "core/async/Task.h"
#include "core/async/TaskCombinators.h"
#include "core/log/Log.h"
#include "records/MessageModel.h"
#include "records/MessageRows.h"
#include "store/LocalDb.h"
#include "store/LocalDbSchema.h"
#include "store/MessageRecordReader.h"
#include "store/MessageRowBinder.h"
#include "store/SqliteDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace yorb::store;
using Json = nlohmann::json;

namespace {

constexpr int kBatch = 10'000;
constexpr int kFileMessages = 100'000;
constexpr int kSessions = 50;
constexpr int kWindow = 121;
// The store's window statement: the columns a record is read from, newest first.
constexpr const char* kWindowSql =
    "SELECT " YORB_MESSAGE_RECORD_COLUMNS " FROM messages WHERE session_id = ? AND "
    "(msg_type IS NULL OR msg_type != 4) ORDER BY created_at DESC, msg_id DESC LIMIT ?";

QString benchFolder;

// Spins the event loop until the task has ended and moves its value out, as an awaiting
// coroutine would.
template <class T> T runUntilDone(yorb::core::Task<T> task) {
  std::optional<T> out;
  auto consume = [&]() -> yorb::core::Task<void> { out = co_await std::move(task); };
  auto consumer = yorb::core::invokeHeld(consume);
  while (!consumer.isFinished())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::move(*out);
}

// Seconds that `work` takes on the wall clock and in CPU time of the whole process (the store's
// thread included, which a busy machine's waits for a core do not stretch).
struct Took {
  double wall = 0, cpu = 0;
};
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
template <class F> Took took(F& work) {
  const double cpu = processCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {wall, processCpuSeconds() - cpu};
}

// Waits until the database thread is idle: the last job's data (a batch of maps) is freed there
// after its result is handed back, which must not overlap the other side's turn.
void settleDatabaseThread() {
  runUntilDone(LocalDb::withDatabase("settle(bench)", [](SqliteDatabase&) { return 1; }));
}

// The two sides' times of an interleaved benchmark, one entry per iteration.
struct Sides {
  std::vector<double> ours, raw, oursCpu, rawCpu;
  // Runs both, `oursFirst` deciding the order; gives the iteration's wall time of both together.
  template <class Ours, class Raw> double run(bool oursFirst, Ours&& store, Raw&& baseline) {
    Took a, b;
    settleDatabaseThread();
    if (oursFirst) {
      a = took(store);
      settleDatabaseThread();
      b = took(baseline);
    } else {
      b = took(baseline);
      a = took(store);
    }
    ours.push_back(a.wall);
    raw.push_back(b.wall);
    oursCpu.push_back(a.cpu);
    rawCpu.push_back(b.cpu);
    return a.wall + b.wall;
  }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The medians of both sides' iterations as counters, and the figures the store is held to: the
// median over the iterations of the ratio of the two sides' times in that iteration. The two
// turns of one iteration run back to back and meet the same load, which a busy machine changes
// from one iteration to the next; a median also leaves out the few iterations that a waiting
// thread, woken late, stretches. `ratio` compares wall-clock times, `cpu_ratio` the CPU time both
// threads spent.
void reportSides(benchmark::State& state, const Sides& sides, double unit, const char* oursName,
                 const char* rawName, bool speedRatio) {
  const auto ratioOf = [speedRatio](double ours, double raw) {
    if (ours <= 0 || raw <= 0) return 0.0;
    return speedRatio ? raw / ours : ours / raw;
  };
  const auto pairRatios = [&ratioOf](const std::vector<double>& ours,
                                     const std::vector<double>& raw) {
    std::vector<double> out;
    for (std::size_t i = 0; i < ours.size() && i < raw.size(); ++i)
      out.push_back(ratioOf(ours[i], raw[i]));
    return median(std::move(out));
  };
  state.counters[oursName] = median(sides.ours) * unit;
  state.counters[rawName] = median(sides.raw) * unit;
  state.counters["ratio"] = pairRatios(sides.ours, sides.raw);
  state.counters["cpu_ratio"] = pairRatios(sides.oursCpu, sides.rawCpu);
}

void check(int rc, sqlite3* db, int want = SQLITE_OK) {
  if (rc != want) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

struct Message {
  std::string msgId, sessionId, senderId, content, extra, status;
  long long senderType, msgType, inboxSeq, createdAt;
};

Message makeMessage(int i, int offset) {
  const int n = i + offset;
  return {std::to_string(100000 + n),
          "session_" + std::to_string(n % kSessions),
          "user_" + std::to_string(n % 7),
          "message text number " + std::to_string(n) + " with a few more words in it",
          "{\"mentions\":[]}",
          "success",
          1 + n % 2,
          n % 97 == 0 ? 4 : 1,
          n,
          1'700'000'000'000LL + n * 1000LL};
}

Json toMap(const Message& m) {
  return {{"msg_id", m.msgId},
          {"session_id", m.sessionId},
          {"sender_id", m.senderId},
          {"sender_type", m.senderType},
          {"msg_type", m.msgType},
          {"content", m.content},
          {"extra", Json::parse(m.extra)},
          {"status", m.status},
          {"inbox_seq", m.inboxSeq},
          {"created_at", m.createdAt},
          {"is_deleted", false},
          {"is_revoked", false}};
}

std::vector<Message> messages(int count, int offset) {
  std::vector<Message> out;
  out.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i)
    out.push_back(makeMessage(i, offset));
  return out;
}

// FNV-1a over every stored row in `msg_id` order, each column's type and value, so that a change
// to the store's writes can be checked to store the very same rows.
std::uint64_t storedRowsHash(sqlite3* db) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
      h = (h ^ p[i]) * 1099511628211ull;
  };
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT * FROM messages ORDER BY msg_id", -1, &st, nullptr), db);
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const int type = sqlite3_column_type(st, c);
      mix(&type, sizeof type);
      if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(st, c);
        mix(&v, sizeof v);
      } else if (type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(st, c);
        mix(&v, sizeof v);
      } else if (type != SQLITE_NULL) {
        const void* bytes = type == SQLITE_BLOB
                                ? sqlite3_column_blob(st, c)
                                : static_cast<const void*>(sqlite3_column_text(st, c));
        mix(bytes, std::size_t(sqlite3_column_bytes(st, c)));
      }
    }
  }
  sqlite3_finalize(st);
  return h;
}

std::optional<std::uint64_t> insertedRowsHash;

void clearLocalDb() {
  runUntilDone(LocalDb::withDatabase("clear(bench)",
                                     [](SqliteDatabase& db) { db.exec("DELETE FROM messages"); }));
}

// ---- raw baseline ----

struct RawDb {
  sqlite3* db = nullptr;
  // Prepared on first use and kept, as the store keeps its window statement.
  sqlite3_stmt* window = nullptr;
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  explicit RawDb(const std::string& path) {
    // Opened as the store opens its file: one thread uses it, so without SQLite's own locks.
    check(sqlite3_open_v2(path.c_str(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr),
          db);
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), db);
  }
  ~RawDb() {
    sqlite3_finalize(window);
    sqlite3_close_v2(db);
  }
  void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
};

// The baseline file gets the store's schema; only the measured work is raw sqlite3.
std::string rawPath() {
  const std::string path = (benchFolder + "/raw_baseline.db").toStdString();
  SqliteDatabase setup(QString::fromStdString(path));
  createSchema(setup);
  createIndexes(setup);
  return path;
}

RawDb& rawDb() {
  static RawDb raw(rawPath());
  return raw;
}

// One batch through the plain insert statement in one transaction; `bind` binds one row's values.
template <class Row, class Bind>
void rawInsertRows(sqlite3* db, const std::vector<Row>& batch, Bind bind) {
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO messages (msg_id, session_id, sender_id, "
                           "sender_type, msg_type, content, extra, status, inbox_seq, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &st, nullptr),
        db);
  check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
  for (const Row& m : batch) {
    bind(st, m);
    check(sqlite3_step(st), db, SQLITE_DONE);
    sqlite3_reset(st);
  }
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_finalize(st);
}

void rawInsert(sqlite3* db, const std::vector<Message>& batch) {
  rawInsertRows(db, batch, [](sqlite3_stmt* st, const Message& m) {
    sqlite3_bind_text(st, 1, m.msgId.data(), int(m.msgId.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, m.sessionId.data(), int(m.sessionId.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, m.senderId.data(), int(m.senderId.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 4, m.senderType);
    sqlite3_bind_int64(st, 5, m.msgType);
    sqlite3_bind_text(st, 6, m.content.data(), int(m.content.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, m.extra.data(), int(m.extra.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, m.status.data(), int(m.status.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 9, m.inboxSeq);
    sqlite3_bind_int64(st, 10, m.createdAt);
  });
}

// ---- benchmarks ----

void BM_BatchInsert(benchmark::State& state) {
  std::vector<Json> maps;
  for (const Message& m : messages(kBatch, 0))
    maps.push_back(toMap(m));
  const std::vector<Message> rows = messages(kBatch, 0);
  sqlite3* db = rawDb().db;
  Sides sides;
  bool oursFirst = true;
  for (auto _ : state) {
    clearLocalDb();
    rawDb().exec("DELETE FROM messages");
    std::vector<Json> batch = maps;
    const auto store = [&] {
      const auto stored = runUntilDone(LocalDb::batchInsertMessages(std::move(batch)));
      if (!stored.ok() || stored.value() != kBatch) state.SkipWithError("batch failed");
    };
    const auto baseline = [&] { rawInsert(db, rows); };
    state.SetIterationTime(sides.run(oursFirst, store, baseline));
    oursFirst = !oursFirst;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  reportSides(state, sides, 1e3, "LocalDb_ms", "raw_ms", true);
  const auto hashed = runUntilDone(LocalDb::withDatabase(
      "hash(bench)", [](SqliteDatabase& stored) { return storedRowsHash(stored.handle()); }));
  if (hashed.ok() && hashed.value()) insertedRowsHash = *hashed.value();
}

// The same rows from the same maps as the store gets them: each map's values looked up by key and
// `extra` written as its JSON text before the same statement binds them. The store's task starts
// from maps; the plain insert above starts from values already in place.
void rawInsertMaps(sqlite3* db, const std::vector<Json>& batch) {
  rawInsertRows(db, batch, [](sqlite3_stmt* st, const Json& m) {
    const auto text = [&](int index, const char* key) {
      const std::string& s = m.at(key).get_ref<const std::string&>();
      sqlite3_bind_text(st, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
    };
    text(1, "msg_id");
    text(2, "session_id");
    text(3, "sender_id");
    sqlite3_bind_int64(st, 4, m.at("sender_type").get<long long>());
    sqlite3_bind_int64(st, 5, m.at("msg_type").get<long long>());
    text(6, "content");
    const std::string extra = m.at("extra").dump();
    sqlite3_bind_text(st, 7, extra.data(), int(extra.size()), SQLITE_TRANSIENT);
    text(8, "status");
    sqlite3_bind_int64(st, 9, m.at("inbox_seq").get<long long>());
    sqlite3_bind_int64(st, 10, m.at("created_at").get<long long>());
  });
}

// The store against raw sqlite3 doing the same task: both start from fresh copies of the maps.
void BM_BatchInsertFromMaps(benchmark::State& state) {
  std::vector<Json> maps;
  for (const Message& m : messages(kBatch, 0))
    maps.push_back(toMap(m));
  sqlite3* db = rawDb().db;
  Sides sides;
  bool oursFirst = true;
  for (auto _ : state) {
    clearLocalDb();
    rawDb().exec("DELETE FROM messages");
    std::vector<Json> batch = maps;
    const std::vector<Json> rawBatch = maps;
    const auto store = [&] {
      const auto stored = runUntilDone(LocalDb::batchInsertMessages(std::move(batch)));
      if (!stored.ok() || stored.value() != kBatch) state.SkipWithError("batch failed");
    };
    const auto baseline = [&] { rawInsertMaps(db, rawBatch); };
    state.SetIterationTime(sides.run(oursFirst, store, baseline));
    oursFirst = !oursFirst;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  reportSides(state, sides, 1e3, "LocalDb_ms", "raw_ms", true);
}

// The two parts of the store's extra cost: turning maps into rows, and one job's round trip.
void BM_ToMessageRow(benchmark::State& state) {
  std::vector<Json> maps;
  for (const Message& m : messages(kBatch, 0))
    maps.push_back(toMap(m));
  for (auto _ : state) {
    for (const Json& map : maps)
      benchmark::DoNotOptimize(yorb::im::toMessageRow(map));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// The maps read into the values their rows bind, as the caller's thread does it for a batch.
void BM_PrepareRows(benchmark::State& state) {
  std::vector<Json> maps;
  for (const Message& m : messages(kBatch, 0))
    maps.push_back(toMap(m));
  for (auto _ : state) {
    MessageRowBatch rows(maps.size());
    rows.add(maps.data(), maps.size());
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_EmptyJob_LocalDb(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        runUntilDone(LocalDb::withDatabase("empty(bench)", [](SqliteDatabase&) { return 1; })));
}

// Both files get the same 100 000 messages once, before the first window benchmark runs (the
// insert benchmark, registered first, clears their tables per run).
void fillBoth() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  clearLocalDb();
  rawDb().exec("DELETE FROM messages");
  for (int offset = 0; offset < kFileMessages; offset += kBatch) {
    const std::vector<Message> chunk = messages(kBatch, offset);
    std::vector<Json> maps;
    for (const Message& m : chunk)
      maps.push_back(toMap(m));
    runUntilDone(LocalDb::batchInsertMessages(std::move(maps)));
    rawInsert(rawDb().db, chunk);
  }
}

struct RawRow {
  std::string msgId, sessionId, senderId, content, extra, quoted, status, delivery, visibleTo;
  long long senderType, msgType, createdAt;
};

std::string text(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? std::string(p, std::size_t(sqlite3_column_bytes(st, col))) : std::string();
}

// Every column the store's records are read from, turned around to oldest first as the store does
// (created_at and msg_id order the rows completely).
std::vector<RawRow> rawWindow(RawDb& raw) {
  if (!raw.window) check(sqlite3_prepare_v2(raw.db, kWindowSql, -1, &raw.window, nullptr), raw.db);
  sqlite3_stmt* st = raw.window;
  sqlite3_bind_text(st, 1, "session_7", -1, SQLITE_STATIC);
  sqlite3_bind_int(st, 2, kWindow);
  std::vector<RawRow> rows;
  rows.reserve(kWindow);
  while (sqlite3_step(st) == SQLITE_ROW) {
    rows.push_back({text(st, 0), text(st, 1), text(st, 2), text(st, 5), text(st, 6), text(st, 7),
                    text(st, 8), text(st, 9), text(st, 11), sqlite3_column_int64(st, 3),
                    sqlite3_column_int64(st, 4), sqlite3_column_int64(st, 10)});
  }
  sqlite3_reset(st);
  std::reverse(rows.begin(), rows.end());
  return rows;
}

// The store's first-window read as the window load calls it (records straight from the rows,
// oldest first, on the database thread and back) next to raw sqlite3 into plain structs.
void BM_FirstWindow(benchmark::State& state) {
  fillBoth();
  RawDb& raw = rawDb();
  Sides sides;
  bool oursFirst = true;
  for (auto _ : state) {
    const auto store = [&] {
      auto records = runUntilDone(LocalDb::getLatestMessageRecords("session_7", kWindow));
      if (!records.ok() || records.value().size() != std::size_t(kWindow))
        state.SkipWithError("bad window");
      benchmark::DoNotOptimize(records);
    };
    const auto baseline = [&] {
      std::vector<RawRow> rows = rawWindow(raw);
      if (rows.size() != std::size_t(kWindow)) state.SkipWithError("bad window");
      benchmark::DoNotOptimize(rows);
    };
    state.SetIterationTime(sides.run(oursFirst, store, baseline));
    oursFirst = !oursFirst;
  }
  reportSides(state, sides, 1e6, "LocalDb_us", "raw_us", false);
}

// The caller's share of the first window: the records built from the window's rows as the
// database thread copies them out, turned around to oldest first, and freed.
void BM_WindowRecords(benchmark::State& state) {
  fillBoth();
  auto copied = runUntilDone(LocalDb::withDatabase("rows(bench)", [](SqliteDatabase& db) {
    SqliteStatement st = db.prepare(kWindowSql);
    st.bind(1, "session_7").bind(2, kWindow);
    auto rows = std::make_shared<MessageRowChunk>(kWindow);
    while (st.step())
      rows->add(st);
    return rows;
  }));
  if (!copied.ok() || !copied.value() || (*copied.value())->size() != std::size_t(kWindow)) {
    state.SkipWithError("bad window");
    return;
  }
  MessageRowChunk& rows = **copied.value();
  for (auto _ : state) {
    LocalDb::Records records;
    records.reserve(kWindow);
    MessageRecordTexts texts;
    for (std::size_t i = 0; i < rows.size(); ++i)
      records.push_back(rows.record(i, texts, records.empty() ? nullptr : &records.back()));
    std::reverse(records.begin(), records.end());
    benchmark::DoNotOptimize(records);
  }
  state.SetItemsProcessed(state.iterations() * kWindow);
}

constexpr int kStatusBatch = 500;

// Every 200th message of the file, each with the next status of the cycle.
QList<QPair<QString, QString>> statusUpdates(int round) {
  static const char* kStatuses[] = {"queued", "received", "streaming", "responded"};
  QList<QPair<QString, QString>> out;
  for (int i = 0; i < kStatusBatch; ++i)
    out.append({QString::number(100000 + i * (kFileMessages / kStatusBatch)),
                QString::fromLatin1(kStatuses[(i + round) % 4])});
  return out;
}

void BM_DeliveryStatusBatch_LocalDb(benchmark::State& state) {
  fillBoth();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QList<QPair<QString, QString>> updates = statusUpdates(round++);
    state.ResumeTiming();
    const auto written = runUntilDone(LocalDb::updateAgentDeliveryStatusBatch(std::move(updates)));
    if (!written.ok() || !written.value()) state.SkipWithError("batch failed");
  }
  state.SetItemsProcessed(state.iterations() * kStatusBatch);
}

void BM_DeliveryStatusBatch_RawSqlite(benchmark::State& state) {
  fillBoth();
  sqlite3* db = rawDb().db;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::pair<std::string, std::string>> updates;
    for (const auto& [id, status] : statusUpdates(round++))
      updates.emplace_back(id.toStdString(), status.toStdString());
    state.ResumeTiming();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "UPDATE messages SET agent_delivery_status = ? WHERE msg_id = ?",
                             -1, &st, nullptr),
          db);
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    for (const auto& [id, status] : updates) {
      sqlite3_bind_text(st, 1, status.data(), int(status.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, id.data(), int(id.size()), SQLITE_TRANSIENT);
      check(sqlite3_step(st), db, SQLITE_DONE);
      sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(st);
  }
  state.SetItemsProcessed(state.iterations() * kStatusBatch);
}

} // namespace

BENCHMARK(BM_BatchInsert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(16);
BENCHMARK(BM_BatchInsertFromMaps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(16);
BENCHMARK(BM_ToMessageRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyJob_LocalDb)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FirstWindow)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_WindowRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeliveryStatusBatch_LocalDb)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DeliveryStatusBatch_RawSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();

namespace {

// Keeps the ratio counter of each interleaved benchmark (the median of the repetitions when
// there are several, else the single run) and prints the figures after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      for (const char* counter : {"ratio", "cpu_ratio"}) {
        const auto value = r.counters.find(counter);
        if (value == r.counters.end()) continue;
        const std::string name = r.run_name.function_name + "/" + counter;
        if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
          ratios_[name] = value->second.value;
          medians_.insert(name);
        } else if (r.run_type == Run::RT_Iteration) {
          perRun_[name].push_back(value->second.value);
          if (!medians_.count(name)) ratios_[name] = value->second.value;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatios() const {
    std::fflush(stdout);
    std::printf("\n");
    printOne("BM_BatchInsert/ratio",
             "insert speed LocalDb / raw sqlite3 (raw time / LocalDb time)");
    printOne("BM_BatchInsert/cpu_ratio", "insert speed LocalDb / raw sqlite3 in CPU time");
    printOne("BM_BatchInsertFromMaps/ratio",
             "insert speed LocalDb / raw sqlite3 reading the same maps");
    printOne("BM_BatchInsertFromMaps/cpu_ratio",
             "insert speed LocalDb / raw sqlite3 reading the same maps in CPU time");
    printOne("BM_FirstWindow/ratio", "first window time LocalDb / raw sqlite3");
    printOne("BM_FirstWindow/cpu_ratio", "first window time LocalDb / raw sqlite3 in CPU time");
    if (insertedRowsHash)
      std::printf("stored rows of the insert (values and types): %016llx\n",
                  static_cast<unsigned long long>(*insertedRowsHash));
  }

private:
  void printOne(const std::string& name, const char* label) const {
    const auto it = ratios_.find(name);
    if (it == ratios_.end()) return;
    std::string runs;
    const auto each = perRun_.find(name);
    if (each != perRun_.end() && each->second.size() > 1)
      for (const double r : each->second) {
        char one[16];
        std::snprintf(one, sizeof one, " %.2f", r);
        runs += (runs.empty() ? " (repetitions:" : "") + std::string(one);
      }
    std::printf("ratio %s: %.2f%s%s\n", label, it->second, runs.c_str(), runs.empty() ? "" : ")");
  }

  std::map<std::string, double> ratios_;
  std::map<std::string, std::vector<double>> perRun_;
  std::set<std::string> medians_;
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QFileInfo memory(QStringLiteral("/dev/shm"));
  const QString folder =
      memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
  QTemporaryDir dir(folder + QStringLiteral("/yorb_bench_XXXXXX"));
  if (!dir.isValid()) return 1;
  std::printf("database files in %s\n", qPrintable(folder));
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  yorb::core::setLogHook([](const QString&) {});
  if (!runUntilDone(LocalDb::initDatabaseFactory()).ok()) return 1;
  benchFolder = LocalDb::databaseFactory().value();
  if (!runUntilDone(LocalDb::switchUser(QStringLiteral("bench"))).ok()) return 1;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  runUntilDone(LocalDb::switchUser(std::nullopt));
  return 0;
}
