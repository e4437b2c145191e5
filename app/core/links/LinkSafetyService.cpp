/*
 * Asks the service for a verdict on a link and remembers the answers in a cache of limited size.
 * order_ holds the entries from least to most recently used, and index_ maps each link to its
 * place in that list, so the two must change together.
 */
#include "core/links/LinkSafetyService.h"

#include "core/http/HttpClient.h"
#include "core/text/TextTrim.h"

namespace yorb::core {

namespace {

http::HttpClientOptions defaultOptions() {
  http::HttpClientOptions o = http::HttpClientOptions::serviceDefaults();
  // openLinkWithSafetyCheck waits for this reply before it opens a web link, so both timeouts are
  // set here.
  o.connectTimeoutMs = LinkSafetyService::kTimeoutMs;
  o.receiveTimeoutMs = LinkSafetyService::kTimeoutMs;
  return o;
}

} // namespace

LinkSafetyService::LinkSafetyService(QObject* parent)
    : LinkSafetyService(defaultOptions(), parent) {}

LinkSafetyService::LinkSafetyService(const http::HttpClientOptions& options, QObject* parent)
    : QObject(parent), client_(new http::HttpClient(options, this)) {}

LinkSafetyService::~LinkSafetyService() = default;

LinkSafetyService*
LinkSafetyService::bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  if (bindHttpClient) bindHttpClient(client_);
  return this;
}

Task<LinkSafetyVerdict> LinkSafetyService::check(QString link) {
  co_await bindTo(this);
  const QString t = text::trimmed(link);
  if (t.isEmpty()) co_return LinkSafetyVerdict::cleanVerdict();
  if (const auto it = index_.constFind(t); it != index_.constEnd()) {
    // Moves the entry to the recently used end. Splicing keeps list iterators valid, so index_
    // needs no update.
    order_.splice(order_.end(), order_, *it);
    co_return order_.back().second;
  }

  http::JsonBody body = {{"urls", http::JsonBody::array({t.toStdString()})}};
  const http::HttpResult result = co_await client_->post(QStringLiteral("/link/check"), body);
  if (!result.ok()) {
    // A 401 counts as clean, other failures as a network failure. Neither is cached, so the next
    // check of the link asks again.
    if (result.error().statusCode() == 401) co_return LinkSafetyVerdict::cleanVerdict();
    co_return LinkSafetyVerdict::networkFailure();
  }
  const http::Json& reply = result.response().data;
  // Not JSON at all (kept as text) or no body: the reply is broken, not of another shape.
  if (reply.is_string() || reply.is_null()) co_return LinkSafetyVerdict::networkFailure();
  const auto data = reply.is_object() ? reply.find("data") : reply.end();
  if (data == reply.end() || !data->is_object()) co_return LinkSafetyVerdict::cleanVerdict();
  const auto results = data->find("results");
  if (results == data->end() || !results->is_array() || results->empty())
    co_return LinkSafetyVerdict::cleanVerdict();
  // One link was sent, so only the first result is read.
  const std::optional<LinkSafetyVerdict> verdict = LinkSafetyVerdict::fromJson(results->front());
  if (!verdict) co_return LinkSafetyVerdict::networkFailure();
  rememberVerdict(t, *verdict);
  co_return *verdict;
}

void LinkSafetyService::rememberVerdict(const QString& link, const LinkSafetyVerdict& verdict) {
  // Two checks of one link can both miss the cache and both get here. Without this removal the
  // list would hold the link twice, and evicting the older entry would drop the newer one's index.
  if (const auto it = index_.find(link); it != index_.end()) {
    order_.erase(*it);
    index_.erase(it);
  }
  // Makes room before adding, so a full cache loses one entry, gains one and stays at
  // kMaxCachedVerdicts. The index entry goes first because its key is read from the list node.
  if (int(order_.size()) > kMaxCachedVerdicts - 1) {
    index_.remove(order_.front().first);
    order_.pop_front();
  }
  order_.emplace_back(link, verdict);
  index_.insert(link, std::prev(order_.end()));
}

// Leaves the order of use alone. Keys are trimmed links, so an untrimmed one is not found.
std::optional<LinkSafetyVerdict> LinkSafetyService::cachedVerdict(const QString& link) const {
  const auto it = index_.constFind(link);
  if (it == index_.constEnd()) return std::nullopt;
  return (*it)->second;
}

QStringList LinkSafetyService::cachedLinks() const {
  QStringList out;
  out.reserve(qsizetype(order_.size()));
  for (const Entry& e : order_)
    out.append(e.first);
  return out;
}

} // namespace yorb::core
