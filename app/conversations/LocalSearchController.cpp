/*
 * Runs a search of the stored sessions and messages and publishes it through observable
 * properties. Control starts either in `onInit`, which turns the route arguments into field text,
 * or in a direct call of `search`. Both go through `query`, whose text is split into terms for the
 * search function given to the constructor.
 */
#include "conversations/LocalSearchController.h"

#include "core/text/TextTrim.h"
#include "store/LocalDb.h"

#include <QRegularExpression>

namespace yorb::conversations {

core::Task<LocalSearchResult> runLocalSearch(QStringList terms) {
  auto sessions = store::LocalDb::searchSessions(terms);
  auto messages = store::LocalDb::searchMessages(terms);
  // Both tasks are created before either is awaited, which lets the two lookups overlap.
  const auto sessionHits = co_await std::move(sessions);
  const auto messageHits = co_await std::move(messages);
  LocalSearchResult result;
  if (sessionHits.ok())
    for (const store::LocalSessionHit& hit : sessionHits.value())
      result.sessions << hit;
  if (messageHits.ok())
    for (const store::LocalMessageHit& hit : messageHits.value())
      result.messages << hit;
  co_return result;
}

QString localSearchKeywordsText(const QVariant& arguments) {
  if (arguments.typeId() != QMetaType::QVariantMap) return {};
  const QVariant keywords = arguments.toMap().value(QStringLiteral("keywords"));
  if (keywords.typeId() != QMetaType::QVariantList && keywords.typeId() != QMetaType::QStringList)
    return {};
  QStringList words;
  // Elements are converted to text first, so a list of " a ", "" and 7 gives "a 7".
  for (const QVariant& word : keywords.toList()) {
    const QString text = text::trimmed(word.toString());
    if (!text.isEmpty()) words << text;
  }
  return words.join(u' ');
}

QStringList localSearchTerms(const QString& text) {
  // Skipping empty parts makes a blank text give an empty list instead of one empty term.
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  return text::trimmed(text).split(blanks, Qt::SkipEmptyParts);
}

LocalSearchController::LocalSearchController(QVariant arguments, Search search, QObject* parent)
    : QObject(parent), arguments_(std::move(arguments)),
      search_(search ? std::move(search) : Search(runLocalSearch)) {}

void LocalSearchController::onInit() {
  const QString words = localSearchKeywordsText(arguments_);
  if (words.isEmpty()) return;
  // `search` reads its words from `query`, so the field must be set first.
  query = words;
  auto started = search();
  Q_UNUSED(started);
}

core::Task<void> LocalSearchController::search() {
  co_await core::bindTo(this);
  const QString text = text::trimmed(query.value());
  if (text.isEmpty()) {
    result = std::nullopt;
    co_return;
  }
  loading = true;
  // The guard resets `loading` on every way out of the scope, also when the awaited search throws.
  struct ClearLoading {
    LocalSearchController* self;
    ~ClearLoading() { self->loading = false; }
  } clearLoading{this};
  auto running = search_(localSearchTerms(text));
  LocalSearchResult found = co_await std::move(running);
  result = std::move(found);
}

} // namespace yorb::conversations
