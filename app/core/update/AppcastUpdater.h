#pragma once

// The automatic updater of this platform: it reads the appcast feed itself, compares the newest
// release with the running one and announces a newer one through the update presenter, with a
// link to it. Installing is left to the user. Scheduled checks run in the background; a background
// check announces a version once per process, an interactive one every time (and says when there
// is nothing newer).

#include "core/async/TimerSource.h"
#include "core/http/HttpClient.h"
#include "core/update/AppUpdater.h"
#include "core/views/VersionText.h"

#include <QObject>
#include <QString>

#include <functional>

namespace yorb::core {

// The most a feed may weigh; a bigger reply is refused.
inline constexpr qint64 kAppcastMaxBytes = qint64(1) << 20;

class AppcastUpdater : public QObject, public AppUpdater {
  Q_OBJECT
public:
  struct Environment {
    TimerSource* timers = nullptr;               // none: the system's
    std::function<AppPackageInfo()> packageInfo; // none: the running application's
  };

  explicit AppcastUpdater(QObject* parent = nullptr) : AppcastUpdater(Environment{}, parent) {}
  explicit AppcastUpdater(Environment environment, QObject* parent = nullptr);

  // An absolute http or https URL with a host.
  Outcome<void> setFeedUrl(const QString& url) override;
  // Positive seconds; checks in the background every interval from now on.
  Outcome<void> setScheduledCheckInterval(int seconds) override;
  Task<Outcome<void>> checkForUpdates(bool inBackground) override;

  const QString& feedUrl() const { return feedUrl_; }
  int scheduledIntervalSeconds() const { return intervalSeconds_; }

private:
  void armSchedule();

  http::HttpClient client_;
  TimerSource* timers_;
  std::function<AppPackageInfo()> packageInfo_;
  QString feedUrl_;
  int intervalSeconds_ = 0;
  quint64 scheduleGeneration_ = 0;
  QString announcedVersion_;
};

} // namespace yorb::core
