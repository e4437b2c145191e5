/*
 * Fetches the appcast feed, picks the newest release above the running one and passes it to
 * presentUpdateResult. A check needs a feed accepted by setFeedUrl first.
 * setScheduledCheckInterval arms a single-shot timer that starts a background check and arms
 * itself again. Failures come back as an Outcome and are not presented.
 */
#include "core/update/AppcastUpdater.h"

#include "core/appcast/AppcastReader.h"
#include "core/log/Log.h"
#include "core/update/UpdatePresenter.h"

#include <QUrl>

#include <limits>

namespace yorb::core {

namespace {

http::HttpClientOptions feedClientOptions() {
  http::HttpClientOptions options;
  options.connectTimeoutMs = 10000;
  options.receiveTimeoutMs = 10000;
  options.responseType = http::ResponseType::bytes;
  options.maxBodyBytes = kAppcastMaxBytes;
  return options;
}

std::optional<QUrl> webUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  return url;
}

// The release's page, else its notes, else the download itself: only a web address is opened.
QUrl linkOf(const AppcastItem& item) {
  for (const QString& candidate : {item.link, item.releaseNotesLink, item.downloadUrl})
    if (const std::optional<QUrl> url = webUrl(candidate)) return *url;
  return QUrl();
}

} // namespace

AppcastUpdater::AppcastUpdater(Environment environment, QObject* parent)
    : QObject(parent), client_(feedClientOptions()),
      timers_(environment.timers ? environment.timers : &TimerSource::system()),
      packageInfo_(environment.packageInfo ? std::move(environment.packageInfo)
                                           : std::function<AppPackageInfo()>(appPackageInfo)) {}

Outcome<void> AppcastUpdater::setFeedUrl(const QString& url) {
  if (!webUrl(url)) return Outcome<void>::failure(QStringLiteral("invalid feed URL: ") + url);
  feedUrl_ = url;
  return Outcome<void>::success();
}

Outcome<void> AppcastUpdater::setScheduledCheckInterval(int seconds) {
  // The timer is given an int of milliseconds: 2147483 s is the longest interval that still fits
  // after the multiplication by 1000.
  if (seconds <= 0 || seconds > std::numeric_limits<int>::max() / 1000)
    return Outcome<void>::failure(QStringLiteral("invalid check interval: %1 s").arg(seconds));
  intervalSeconds_ = seconds;
  armSchedule();
  return Outcome<void>::success();
}

void AppcastUpdater::armSchedule() {
  // Arming outdates the timer before it. After a second setScheduledCheckInterval the first timer
  // fires with generation 1 while the member is 2, and ends without checking or arming again.
  const quint64 generation = ++scheduleGeneration_;
  timers_->singleShot(intervalSeconds_ * 1000, this, [this, generation] {
    if (generation != scheduleGeneration_) return;
    checkForUpdates(true);
    armSchedule();
  });
}

Task<Outcome<void>> AppcastUpdater::checkForUpdates(bool inBackground) {
  co_await bindTo(this);
  if (feedUrl_.isEmpty()) co_return Outcome<void>::failure(QStringLiteral("no feed URL set"));
  Task<http::HttpResult> request = client_.get(feedUrl_);
  const http::HttpResult result = co_await request;
  Outcome<void> outcome = Outcome<void>::success();
  if (!result.ok()) {
    outcome =
        Outcome<void>::failure(QStringLiteral("appcast request failed: ") + result.error().message);
  } else if (const Outcome<QList<AppcastItem>> read = readAppcast(result.response().bytes);
             !read.ok()) {
    outcome = Outcome<void>::fromError(read.error());
  } else {
    const AppPackageInfo running = packageInfo_();
    // `read` is declared in the condition above and lives to the end of this branch, so references
    // into its list stay valid here.
    const QList<AppcastItem>& items = read.value();
    const qsizetype newest = newestReleaseIndex(items, running.version, running.buildNumber);
    if (newest < 0) {
      if (!inBackground) presentUpdateResult(std::nullopt, true);
    } else {
      const AppcastItem& item = items[newest];
      const UpdateOffer offer{item.displayVersion(), item.title, linkOf(item)};
      // Once a background check has announced 1.4, the next one finding 1.4 stays silent and one
      // finding 1.5 speaks again. An interactive check records its version too, which keeps later
      // background checks quiet about it.
      if (!inBackground || announcedVersion_ != offer.version) {
        announcedVersion_ = offer.version;
        presentUpdateResult(offer, !inBackground);
      }
    }
  }
  // A background check has no caller waiting for its outcome, so the log is where its failure
  // shows.
  if (!outcome.ok() && inBackground)
    writeLog(QStringLiteral("⚠️ Background update check failed: ") + outcome.error().message);
  co_return outcome;
}

} // namespace yorb::core
