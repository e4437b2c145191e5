/*
 * Loads an audit manifest, its spans and the texts they refer to, and keeps them for a detail page
 * and a span sheet. load() fetches the manifest and then the first span page, unless the reply
 * asks for a target to be picked first; selectTarget() then sets the agent and loads again. Texts
 * arrive in chunks through nextContentChunk, which lets callers for the same content share one
 * request. Content loads carry the generation they began under, and raising it makes their late
 * replies count as cancelled. The sheet state runs many full loads at once through the page state
 * and merges their results in one step.
 */
#include "agentrun/AuditDetailState.h"

#include "core/async/TaskCombinators.h"
#include "core/i18n/Translations.h"
#include "im/ImService.h"

#include <QClipboard>
#include <QGuiApplication>

#include <vector>

namespace yorb::agentrun {

namespace {

using json::Json;

constexpr int kSnackMs = 4000;

// Stands both for replies that break the chunk rules and for contents over the size or chunk
// limits, so the user sees one text for either.
QString malformedText() {
  return i18n::tr(u"chat_audit_detail_response_malformed");
}

QString withError(QStringView key, const QString& error) {
  return i18n::tr(key, {{QStringLiteral("error"), error}});
}

} // namespace

AuditDetailState::AuditDetailState(im::ImService* service, QString sessionId, QString msgId,
                                   QObject* parent)
    : QObject(parent), service_(service), sessionId_(std::move(sessionId)),
      msgId_(std::move(msgId)) {}

AuditDetailState::~AuditDetailState() {
  detach();
}

AuditContentLoad AuditDetailState::contentLoad(const QString& contentId) const {
  // An id that was never loaded gives a default load, which is how a first chunk starts without a
  // cursor.
  return contentLoads_.value(contentId);
}

void AuditDetailState::setContentLoad(const QString& contentId, AuditContentLoad load) {
  contentLoads_.insert(contentId, std::move(load));
  Q_EMIT changed();
}

// Ends the page's part in running loads: their replies find attached_ off or an outdated
// generation and leave the state alone. Emits nothing, and a second call, such as the one from the
// destructor, does nothing.
void AuditDetailState::detach() {
  if (!attached_) return;
  attached_ = false;
  ++generation_;
  inFlight_.clear();
}

void AuditDetailState::showSnack(const QString& text) {
  if (attached_) Q_EMIT snackRequested(text, kSnackMs);
}

void AuditDetailState::openSpan(const Json& span) {
  if (attached_) Q_EMIT spanOpenRequested(span);
}

// loadMoreSpans appends and stops once the last page is in, so a reload without this reset would
// keep the old spans and fetch no new ones.
void AuditDetailState::clearSpans() {
  spans_.clear();
  nextCursor_.reset();
  spansLoaded_ = false;
  hasMore_ = false;
}

// Drops what was loaded of the contents and makes running loads stale. The maps must go together:
// a fresh walk starts at byte 0 and meets the same cursors again, which leftover seen cursors
// would reject as repeats, and old chunk counts would eat into its budget. Emits no signal, so
// callers do that once their own fields are set.
void AuditDetailState::invalidateContent() {
  ++generation_;
  inFlight_.clear();
  seenCursors_.clear();
  chunkCounts_.clear();
  contentLoads_.clear();
}

// ---- Manifest and spans

core::Task<void> AuditDetailState::load() {
  co_await core::bindTo(this);
  // While this is set, loadContentChunk and loadFullContent refuse to start, so they do not pick
  // up an agent or revision that is about to change.
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  if (!service_) {
    error_ = withError(u"chat_audit_detail_manifest_load_failed",
                       i18n::tr(u"chat_audit_detail_send_request_failed"));
    loading_ = false;
    Q_EMIT changed();
    co_return;
  }
  auto request = service_->auditGetManifest(agent_.value_or(QString()), msgId_, sessionId_);
  const core::Outcome<Json> reply = co_await std::move(request);
  if (!attached_) co_return;
  if (!reply.ok()) {
    error_ = withError(u"chat_audit_detail_manifest_load_failed", reply.error().message);
  } else if (const std::optional<QString> replyError = auditReplyError(reply.value())) {
    error_ = *replyError;
  } else {
    const Json& payload = reply.value();
    const Json result = auditMap(json::field(payload, "result"));
    const QList<Json> targets = auditMapList(json::field(payload, "targets"));
    // With no agent picked, a non-empty target list means the user has to choose one. Once agent_
    // is set the list is ignored and the result is taken as the manifest, so selectTarget does not
    // lead back to the choice.
    if (!agent_ && !targets.isEmpty()) {
      targets_ = targets;
      manifest_.reset();
    } else {
      std::optional<qint64> revision = auditInt(json::field(payload, "revision"));
      if (!revision) revision = auditInt(json::field(result, "revision"));
      // Chunks of two revisions must not be joined into one text. Going from 3 to 4, or from 3 to
      // none, drops the contents; the first revision seen drops nothing.
      if (revision_ && revision != revision_) invalidateContent();
      targets_.clear();
      manifest_ = result;
      revision_ = revision;
      // Lets the manifest show before the spans are in, while loading_ is still on.
      Q_EMIT changed();
      if (json::field(result, "has_spans") == Json(true)) {
        auto more = loadMoreSpans();
        co_await std::move(more);
        if (!attached_) co_return;
      } else {
        spansLoaded_ = true;
      }
    }
  }
  loading_ = false;
  Q_EMIT changed();
}

core::Task<void> AuditDetailState::loadMoreSpans() {
  co_await core::bindTo(this);
  // spansLoaded_ alone does not stop a call: it takes a loaded page that said there are no more.
  // After a failed first page both flags are still off, so the next call asks again from the same
  // cursor.
  if (loadingMore_ || (spansLoaded_ && !hasMore_) || !service_) co_return;
  loadingMore_ = true;
  Q_EMIT changed();
  auto request = service_->auditListSpans(
      agent_.value_or(QString()), nextCursor_.value_or(QString()), msgId_, revision_, sessionId_);
  const core::Outcome<Json> reply = co_await std::move(request);
  if (!attached_) co_return;
  if (!reply.ok()) {
    showSnack(withError(u"chat_audit_detail_spans_load_failed", reply.error().message));
  } else if (const std::optional<QString> replyError = auditReplyError(reply.value())) {
    showSnack(*replyError);
  } else {
    const Json result = auditMap(json::field(reply.value(), "result"));
    spans_ << auditMapList(json::field(result, "items"));
    nextCursor_ = nonEmptyAuditText(json::field(result, "next_cursor"));
    // Only a JSON true counts; a missing key or another type ends the paging.
    hasMore_ = json::field(result, "has_more") == Json(true);
    spansLoaded_ = true;
  }
  loadingMore_ = false;
  Q_EMIT changed();
}

core::Task<void> AuditDetailState::refresh() {
  co_await core::bindTo(this);
  // Spans and contents are cleared before load() runs, but the manifest and revision stay, so the
  // old manifest can be shown until the new one arrives.
  clearSpans();
  invalidateContent();
  Q_EMIT changed();
  auto reload = load();
  co_await std::move(reload);
}

core::Task<void> AuditDetailState::selectTarget(QString agentId) {
  co_await core::bindTo(this);
  const std::optional<QString> id = nonEmptyAuditText(Json(agentId.toStdString()));
  if (!id) co_return;
  agent_ = agentId;
  targets_.clear();
  manifest_.reset();
  // The revision belongs to the former agent, so it must be neither sent with the new agent's
  // requests nor compared with its reply.
  revision_.reset();
  clearSpans();
  invalidateContent();
  Q_EMIT changed();
  auto reload = load();
  co_await std::move(reload);
}

// ---- Contents

std::optional<QString> AuditDetailState::checkContentBudget(const QString& contentId,
                                                            const AuditContentLoad& load) const {
  // Bytes exactly at the limit still pass, while the chunk count is refused on reaching its limit,
  // as this runs before a further chunk is asked for. A total announced by an earlier chunk
  // refuses the content before all of it is fetched.
  if (chunkCounts_.value(contentId) >= kAuditMaxChunksPerContent ||
      load.loadedBytes > kAuditMaxContentBytes ||
      (load.totalBytes && *load.totalBytes > kAuditMaxContentBytes))
    return malformedText();
  return std::nullopt;
}

// Gives the load as it stands after one more chunk, with the whole text so far and not just the
// new piece. A finished content is answered from the store, and a caller who finds a request
// running waits for that one. Such a caller gets a chunk of the size the first one asked for; its
// own maxBytes is not used.
core::Task<AuditChunkResult> AuditDetailState::nextContentChunk(QString agent, QString contentId,
                                                                qint64 generation, qint64 maxBytes,
                                                                std::optional<qint64> revision) {
  co_await core::bindTo(this);
  if (!isCurrent(generation)) co_return AuditChunkResult::cancellation();
  {
    AuditContentLoad current = contentLoad(contentId);
    if (current.eof) co_return AuditChunkResult::success(std::move(current));
  }
  if (const auto it = inFlight_.constFind(contentId); it != inFlight_.cend()) {
    // The completer is copied out because the entry may be erased during the wait, which would
    // leave the iterator dangling.
    const im::ImRequestCompleter<AuditChunkResult> shared = it->completer;
    const core::Outcome<AuditChunkResult> joined = co_await shared;
    co_return joined.ok() ? joined.value() : AuditChunkResult::cancellation();
  }
  const quint64 serial = ++inFlightSerial_;
  im::ImRequestCompleter<AuditChunkResult> completer;
  // No wait lies between the lookup above and this insert, so two callers cannot both start a
  // request for one content.
  inFlight_.insert(contentId, InFlightLoad{completer, serial});
  auto fetch = fetchContentChunk(agent, contentId, generation, maxBytes, revision);
  AuditChunkResult result = co_await std::move(fetch);
  // The entry may no longer be this call's own. If load 1 is dropped by invalidateContent and load
  // 2 starts for the same id, the late end of load 1 finds serial 2 and must leave it in place.
  // Erasing comes before completing, so that a woken waiter asking for the next chunk does not
  // join the finished request.
  if (const auto it = inFlight_.find(contentId); it != inFlight_.end() && it->serial == serial)
    inFlight_.erase(it);
  completer.complete(core::Outcome<AuditChunkResult>::success(result));
  co_return result;
}

core::Task<AuditChunkResult> AuditDetailState::fetchContentChunk(QString agent, QString contentId,
                                                                 qint64 generation, qint64 maxBytes,
                                                                 std::optional<qint64> revision) {
  co_await core::bindTo(this);
  AuditContentLoad current = contentLoad(contentId);
  // The cursor being used counts as seen, so a reply that names it again as the next one is
  // refused.
  if (current.nextCursor) seenCursors_[contentId].insert(*current.nextCursor);
  if (isCurrent(generation)) {
    AuditContentLoad busy = current;
    busy.loading = true;
    setContentLoad(contentId, std::move(busy));
  }
  if (!service_) co_return AuditChunkResult::cancellation();
  auto request =
      service_->auditGetContentChunk(agent, contentId, current.nextCursor.value_or(QString()),
                                     maxBytes, msgId_, revision, sessionId_);
  const core::Outcome<Json> reply = co_await std::move(request);
  // Tested before anything is written: after an invalidation the store may already hold a newer
  // walk of the same content.
  if (!isCurrent(generation)) co_return AuditChunkResult::cancellation();

  // Puts the snapshot from before the request back with loading off, so the text and cursor loaded
  // so far survive a failure.
  const auto fail = [&](const QString& error) {
    if (isCurrent(generation)) {
      AuditContentLoad idle = current;
      idle.loading = false;
      setContentLoad(contentId, std::move(idle));
    }
    return AuditChunkResult::failure(error);
  };
  if (!reply.ok()) co_return fail(reply.error().message);
  if (const std::optional<QString> replyError = auditReplyError(reply.value()))
    co_return fail(*replyError);

  const Json result = auditMap(json::field(reply.value(), "result"));
  const Json& rawValue = json::field(result, "value");
  // The service counts UTF-8 bytes; the wire text is already UTF-8.
  const std::string valueUtf8 =
      rawValue.is_string() ? rawValue.get<std::string>() : json::textForm(rawValue).toStdString();
  const qint64 n = qint64(valueUtf8.size());
  const bool eof = json::field(result, "eof") == Json(true);
  const std::optional<QString> next = nonEmptyAuditText(json::field(result, "next_cursor"));
  const std::optional<qint64> start = auditInt(json::field(result, "byte_start"));
  const std::optional<qint64> end = auditInt(json::field(result, "byte_end"));
  const std::optional<qint64> total = auditInt(json::field(result, "total_bytes"));

  bool rangeOk = false;
  // A reply gives all three byte figures or none; a part of them is refused. With 100 bytes loaded
  // and 50 arriving, start must be 100, end 150 and total at least 150, or exactly 150 at eof.
  // This catches gaps, overlaps and a text cut short.
  if (!start && !end && !total)
    rangeOk = true;
  else if (start && end && total)
    rangeOk = *start == current.loadedBytes && *end == current.loadedBytes + n && *total >= *end &&
              (!eof || *total == *end);
  bool cursorOk = eof;
  if (!eof) {
    QSet<QString>& seen = seenCursors_[contentId];
    // An unfinished content must bring bytes and a cursor not met before, or loadFullContent could
    // go round in circles. If cursor A led to B and B leads back to A, the reply is refused.
    cursorOk = n > 0 && next && !seen.contains(*next);
    if (next) seen.insert(*next);
  }
  if (!rangeOk || !cursorOk) co_return fail(malformedText());
  // Without a total, only the bytes known so far can be held against the limit.
  const qint64 wholeSize = total ? *total : current.loadedBytes + n;
  if (wholeSize > kAuditMaxContentBytes) co_return fail(malformedText());

  // The text grows in place: the stored load lets go of it first, so the append does not copy
  // what came before.
  AuditContentLoad grown;
  // From here on fail() must not be called, as `current` has lost its text and would be stored
  // empty. No signal goes out before setContentLoad below, so listeners do not see the emptied
  // load either.
  grown.text = std::move(current.text);
  contentLoads_[contentId].text = QString();
  grown.text.append(QString::fromUtf8(valueUtf8.data(), qsizetype(valueUtf8.size())));
  grown.nextCursor = next;
  grown.eof = eof;
  grown.loading = false;
  grown.loadedBytes = current.loadedBytes + n;
  // A chunk without byte figures keeps the total that an earlier one gave.
  grown.totalBytes = total ? total : current.totalBytes;
  chunkCounts_[contentId] += 1;
  setContentLoad(contentId, grown);
  co_return AuditChunkResult::success(std::move(grown));
}

core::Task<void> AuditDetailState::loadContentChunk(QString contentId) {
  co_await core::bindTo(this);
  if (loading_) co_return;
  // Generation, agent and revision are copied together before the request, so the whole call
  // speaks of one state even if the page moves on meanwhile.
  const qint64 generation = generation_;
  const QString agent = agent_.value_or(QString());
  const std::optional<qint64> revision = revision_;
  if (const std::optional<QString> refused =
          checkContentBudget(contentId, contentLoad(contentId))) {
    showSnack(withError(u"chat_audit_detail_content_load_failed", *refused));
    co_return;
  }
  auto next = nextContentChunk(agent, contentId, generation, kAuditSectionChunkBytes, revision);
  const AuditChunkResult result = co_await std::move(next);
  // A cancelled load stays silent, since the page has moved on and the user has nothing to act on.
  if (result.cancelled || result.ok()) co_return;
  showSnack(withError(u"chat_audit_detail_content_load_failed", result.error));
}

// Fetches chunk after chunk until eof, going on from what is already stored; a content already
// complete is returned without a request. The loop ends at the latest when the budget refuses a
// further chunk. `cancelled` may be empty, which means the caller does not cancel.
core::Task<AuditTextResult> AuditDetailState::loadFullContent(QString contentId,
                                                              std::function<bool()> cancelled) {
  co_await core::bindTo(this);
  const auto cancel = [&] { return cancelled && cancelled(); };
  if (loading_) co_return AuditTextResult::cancellation();
  const qint64 generation = generation_;
  const QString agent = agent_.value_or(QString());
  const std::optional<qint64> revision = revision_;
  AuditContentLoad load = contentLoad(contentId);
  while (!load.eof) {
    if (cancel() || !isCurrent(generation)) co_return AuditTextResult::cancellation();
    if (const std::optional<QString> refused = checkContentBudget(contentId, load))
      co_return AuditTextResult::failure(*refused);
    // Only the stored load holds the text while the next chunk is appended to it.
    load.text = QString();
    auto next = nextContentChunk(agent, contentId, generation, kAuditSheetChunkBytes, revision);
    AuditChunkResult result = co_await std::move(next);
    if (result.cancelled) co_return AuditTextResult::cancellation();
    if (!result.ok()) co_return AuditTextResult::failure(result.error);
    load = std::move(*result.value);
  }
  // Asked once more after the loop, because the last chunk may have arrived after the sheet closed
  // or the page reloaded.
  if (cancel() || !isCurrent(generation)) co_return AuditTextResult::cancellation();
  co_return AuditTextResult::success(std::move(load.text));
}

QList<AuditReportSection> AuditDetailState::buildReport() const {
  return auditReportSections(manifest_.value_or(Json::object()), spans_);
}

AuditTargetSelector AuditDetailState::buildTargetSelector() const {
  return auditTargetSelector(targets_);
}

// ---- The span content sheet

AuditSpanContentState::AuditSpanContentState(AuditDetailState* detail, QObject* parent)
    : QObject(parent), detail_(detail) {}

// Has to run before loadPending, which works on the ids collected here. loading_ goes on at once
// when there are any, so the sheet does not first show unresolved contents as final.
void AuditSpanContentState::start(const Json& span) {
  span_ = span.is_object() ? span : Json::object();
  pendingIds_ = collectPendingContentIds(span_);
  resolved_ = resolveSpanContents(span_, texts_);
  loading_ = !pendingIds_.isEmpty();
  Q_EMIT changed();
}

core::Task<void> AuditSpanContentState::loadPending() {
  co_await core::bindTo(this);
  // loading_ cannot serve as a guard here as it does in retryFailed, because start() has already
  // set it.
  if (!shown_ || pendingIds_.isEmpty()) co_return;
  auto batch = loadAllContent(pendingIds_);
  co_await std::move(batch);
}

core::Task<void> AuditSpanContentState::retryFailed() {
  co_await core::bindTo(this);
  if (loading_ || errors_.isEmpty()) co_return;
  // Copied before the clear below, which would otherwise leave nothing to retry.
  const QStringList ids = errorOrder_;
  errors_.clear();
  errorOrder_.clear();
  loading_ = true;
  Q_EMIT changed();
  auto batch = loadAllContent(ids);
  co_await std::move(batch);
}

core::Task<void> AuditSpanContentState::loadAllContent(QStringList contentIds) {
  co_await core::bindTo(this);
  if (!detail_) co_return;
  loading_ = true;
  const QPointer<AuditSpanContentState> self(this);
  // The loads run in the detail state and may outlast this object, so the check goes through a
  // QPointer and not through `this`.
  const std::function<bool()> sheetGone = [self] { return !self || !self->shown_; };
  std::vector<core::Task<AuditTextResult>> loads;
  for (const QString& id : contentIds)
    loads.push_back(detail_->loadFullContent(id, sheetGone));
  auto all = core::whenAll(std::move(loads));
  const std::vector<AuditTextResult> results = co_await std::move(all);
  if (!shown_) co_return;
  QHash<QString, QString> texts;
  QHash<QString, QString> errors;
  QStringList errorIds;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const AuditTextResult& r = results[i];
    // Results are matched to ids by index, so `loads` must be filled in the order of contentIds
    // with none left out.
    const QString& id = contentIds[qsizetype(i)];
    if (r.ok()) {
      texts.insert(id, *r.value);
    } else if (!r.cancelled && !r.error.isEmpty() && !errors.contains(id)) {
      // An empty one: the detail page went.
      errors.insert(id, r.error);
      errorIds << id;
    }
  }
  applyResults(texts, errorIds, errors, contentIds);
}

// Merges one batch into the state. Texts add up over batches, so a retry keeps what loaded before.
// The batch's old errors are removed before its new ones are added, which keeps each id in
// errorOrder_ just once; one that fails again moves to the end. Signals go out last, when texts,
// errors and resolved_ agree.
void AuditSpanContentState::applyResults(const QHash<QString, QString>& texts,
                                         const QStringList& errorIds,
                                         const QHash<QString, QString>& errors,
                                         const QStringList& batch) {
  for (auto it = texts.cbegin(); it != texts.cend(); ++it)
    texts_.insert(it.key(), it.value());
  for (const QString& id : batch)
    if (errors_.remove(id)) errorOrder_.removeAll(id);
  for (const QString& id : errorIds) {
    errors_.insert(id, errors.value(id));
    errorOrder_ << id;
  }
  resolved_ = resolveSpanContents(span_, texts_);
  loading_ = false;
  Q_EMIT contentsLoaded();
  Q_EMIT changed();
}

// Follows errorOrder_ because a QHash has no stable order; two failures read like "a: timeout; b:
// closed".
QString AuditSpanContentState::errorSummary() const {
  QStringList parts;
  for (const QString& id : errorOrder_)
    parts << id + QStringLiteral(": ") + errors_.value(id);
  return parts.join(QStringLiteral("; "));
}

void AuditSpanContentState::copyJson(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  // The text is copied even when the sheet has closed; only the notice depends on its being shown.
  if (shown_) Q_EMIT snackRequested(i18n::tr(u"chat_audit_detail_json_copied"), kSnackMs);
}

} // namespace yorb::agentrun
