#pragma once

// LocalSearchController: the local search page's state. It searches the signed-in user's stored
// sessions and messages for the words of the field (never the service) and keeps the last result;
// the page may be opened with the words given as the route argument `keywords`.

#include "core/async/Task.h"
#include "store/LocalSearchHits.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace yorb::conversations {

struct LocalSearchResult {
  QList<store::LocalSessionHit> sessions; // in the store's order
  QList<store::LocalMessageHit> messages;
  bool isEmpty() const { return sessions.isEmpty() && messages.isEmpty(); }
  bool isNotEmpty() const { return !isEmpty(); }
  bool operator==(const LocalSearchResult&) const = default;
};

// Both stored searches at once over the same terms; a failed one gives no hits.
core::Task<LocalSearchResult> runLocalSearch(QStringList terms);

// The field text that route arguments ask for: a map whose `keywords` is a list, its elements as
// trimmed texts without the empty ones, joined by single blanks; "" for anything else.
QString localSearchKeywordsText(const QVariant& arguments);
// The terms of a field text: its pieces between runs of white space.
QStringList localSearchTerms(const QString& text);

class LocalSearchController : public QObject {
  Q_OBJECT
public:
  using Search = std::function<core::Task<LocalSearchResult>(QStringList terms)>;

  // Unset search: runLocalSearch.
  explicit LocalSearchController(QVariant arguments = {}, Search search = {},
                                 QObject* parent = nullptr);

  // Fills the field from the route arguments and searches when they held words.
  void onInit();
  // Searches the field's words; a blank field clears the result.
  core::Task<void> search();

  // The search field's text.
  QProperty<QString> query;
  // None until something was searched.
  QProperty<std::optional<LocalSearchResult>> result;
  QProperty<bool> loading{false};

private:
  QVariant arguments_;
  Search search_;
};

} // namespace yorb::conversations
