#pragma once

// The state of the audit detail page of one turn (a session id and the id of the user's message
// that started it): the manifest, the target agent when the manifest offers several, the spans
// page by page, and the recorded contents chunk by chunk, each chunk checked against the byte
// range and cursor it must continue. Content loads belong to a generation: throwing the
// contents away (a new revision, a refresh, a target choice, the page going) raises it, and a
// load of an older generation ends silently when its reply comes back. One chunk request runs
// per content at a time; a second caller shares it.

#include "agentrun/AuditReportData.h"
#include "agentrun/AuditViewRules.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/connection/ImRequestCompleter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::im {
class ImService;
}

namespace yorb::agentrun {

inline constexpr int kAuditMaxChunksPerContent = 512;
inline constexpr qint64 kAuditMaxContentBytes = 67108864;
inline constexpr qint64 kAuditSectionChunkBytes = 32768;
inline constexpr qint64 kAuditSheetChunkBytes = 131072;

// What is loaded of one content; replaced as a whole, never changed in place.
struct AuditContentLoad {
  QString text;
  std::optional<QString> nextCursor;
  bool eof = false;
  bool loading = false;
  qint64 loadedBytes = 0;
  std::optional<qint64> totalBytes;
};

// The end of a content load: its value, a failure text, or a cancellation (the page went, the
// contents were thrown away, or the caller gave up), which ends without a message.
template <class T> struct AuditLoadResult {
  std::optional<T> value;
  QString error;
  bool cancelled = false;

  bool ok() const { return value.has_value(); }
  static AuditLoadResult success(T v) { return {std::move(v), {}, false}; }
  static AuditLoadResult failure(QString e) { return {std::nullopt, std::move(e), false}; }
  static AuditLoadResult cancellation() { return {std::nullopt, {}, true}; }
};
using AuditChunkResult = AuditLoadResult<AuditContentLoad>;
using AuditTextResult = AuditLoadResult<QString>;

class AuditDetailState : public QObject {
  Q_OBJECT

public:
  AuditDetailState(im::ImService* service, QString sessionId, QString msgId,
                   QObject* parent = nullptr);
  ~AuditDetailState() override;

  const QString& sessionId() const { return sessionId_; }
  const QString& msgId() const { return msgId_; }
  const std::optional<json::Json>& manifest() const { return manifest_; }
  const std::optional<QString>& error() const { return error_; }
  bool loading() const { return loading_; }
  std::optional<qint64> revision() const { return revision_; }
  const QList<json::Json>& targets() const { return targets_; }
  const std::optional<QString>& agent() const { return agent_; }
  const QList<json::Json>& spans() const { return spans_; }
  const std::optional<QString>& nextCursor() const { return nextCursor_; }
  bool loadingMore() const { return loadingMore_; }
  bool spansLoaded() const { return spansLoaded_; }
  bool hasMore() const { return hasMore_; }
  qint64 generation() const { return generation_; }
  // The content's load; the empty load for a content without one.
  AuditContentLoad contentLoad(const QString& contentId) const;
  const QHash<QString, AuditContentLoad>& contentLoads() const { return contentLoads_; }
  int chunkCount(const QString& contentId) const { return chunkCounts_.value(contentId); }
  bool hasInFlightLoad(const QString& contentId) const { return inFlight_.contains(contentId); }
  bool attached() const { return attached_; }

  // The manifest, then the first span page when it has spans.
  core::Task<void> load();
  // Throws the spans and contents away and loads again; the manifest stays shown meanwhile.
  core::Task<void> refresh();
  core::Task<void> selectTarget(QString agentId);
  // The next span page (50); nothing while one is running or when there is none.
  core::Task<void> loadMoreSpans();
  // One more chunk (32768 bytes) of the content for the content section.
  core::Task<void> loadContentChunk(QString contentId);
  // Every remaining chunk (131072 bytes each) and the whole text, for the span content sheet.
  core::Task<AuditTextResult> loadFullContent(QString contentId, std::function<bool()> cancelled);
  // Asks the page to open the span content sheet.
  void openSpan(const json::Json& span);
  // A snack bar of 4 s, while the page is shown.
  void showSnack(const QString& text);

  // The page is shown and the generation has not changed.
  bool isCurrent(qint64 generation) const { return attached_ && generation == generation_; }
  void invalidateContent();
  // The refusal text when one more chunk would pass the budgets; none when it may be requested.
  std::optional<QString> checkContentBudget(const QString& contentId,
                                            const AuditContentLoad& load) const;
  core::Task<AuditChunkResult> nextContentChunk(QString agent, QString contentId, qint64 generation,
                                                qint64 maxBytes, std::optional<qint64> revision);
  core::Task<AuditChunkResult> fetchContentChunk(QString agent, QString contentId,
                                                 qint64 generation, qint64 maxBytes,
                                                 std::optional<qint64> revision);

  // The page went: every running content load ends silently at its next check.
  void detach();

  QList<AuditReportSection> buildReport() const;
  AuditTargetSelector buildTargetSelector() const;

Q_SIGNALS:
  // After every state update.
  void changed();
  void snackRequested(const QString& text, int durationMs);
  void spanOpenRequested(const json::Json& span);

private:
  struct InFlightLoad {
    im::ImRequestCompleter<AuditChunkResult> completer;
    quint64 serial = 0;
  };

  void setContentLoad(const QString& contentId, AuditContentLoad load);
  void clearSpans();

  QPointer<im::ImService> service_;
  QString sessionId_;
  QString msgId_;
  std::optional<json::Json> manifest_;
  std::optional<QString> error_;
  bool loading_ = true;
  std::optional<qint64> revision_;
  QList<json::Json> targets_;
  std::optional<QString> agent_;
  QList<json::Json> spans_;
  std::optional<QString> nextCursor_;
  bool loadingMore_ = false;
  bool spansLoaded_ = false;
  bool hasMore_ = false;
  QHash<QString, AuditContentLoad> contentLoads_;
  QHash<QString, InFlightLoad> inFlight_;
  QHash<QString, QSet<QString>> seenCursors_;
  QHash<QString, int> chunkCounts_;
  qint64 generation_ = 0;
  quint64 inFlightSerial_ = 0;
  bool attached_ = true;
};

// The state of the span content sheet: the span with its contents resolved in place, the texts
// and errors of those contents, and the copy of its JSON. One load batch runs at a time; its
// results are applied together when its last load ends, and only while the sheet is shown.
class AuditSpanContentState : public QObject {
  Q_OBJECT

public:
  explicit AuditSpanContentState(AuditDetailState* detail, QObject* parent = nullptr);

  // Takes the span: the pending ids and the first resolved span; loading when any id is pending.
  void start(const json::Json& span);
  // The batch over the pending ids (after the sheet's first frame).
  core::Task<void> loadPending();
  // Loads every content at once; the maps are taken when all have ended, while the sheet is
  // shown. A cancelled load adds nothing.
  core::Task<void> loadAllContent(QStringList contentIds);
  // Loads the failed contents again; nothing while loading or without errors.
  core::Task<void> retryFailed();
  // Puts the text on the clipboard and confirms it for 4 s while the sheet is shown.
  void copyJson(const QString& text);
  // The sheet went.
  void close() { shown_ = false; }
  bool shown() const { return shown_; }

  const QHash<QString, QString>& texts() const { return texts_; }
  const QHash<QString, QString>& errors() const { return errors_; }
  const QStringList& pendingIds() const { return pendingIds_; }
  const AuditOrderedJson& resolvedSpan() const { return resolved_; }
  bool loading() const { return loading_; }
  bool canCopy() const { return !loading_ && errors_.isEmpty(); }
  // "id: error; id: error" in the order the errors came.
  QString errorSummary() const;

Q_SIGNALS:
  // After every change of what the sheet shows.
  void changed();
  void contentsLoaded();
  void snackRequested(const QString& text, int durationMs);

private:
  void applyResults(const QHash<QString, QString>& texts, const QStringList& errorIds,
                    const QHash<QString, QString>& errors, const QStringList& batch);

  QPointer<AuditDetailState> detail_;
  bool shown_ = true;
  bool loading_ = false;
  json::Json span_ = json::Json::object();
  AuditOrderedJson resolved_ = AuditOrderedJson::object();
  QStringList pendingIds_;
  QHash<QString, QString> texts_;
  QHash<QString, QString> errors_;
  QStringList errorOrder_;
};

} // namespace yorb::agentrun
