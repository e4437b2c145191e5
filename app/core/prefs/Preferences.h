#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <variant>

class QSettings;
class QTimer;

namespace yorb::core {

// A value as the preference store keeps it: the store remembers which of these it was.
using PreferenceValue = std::variant<QString, qint64, bool, double, QStringList>;

// A small typed key-value store in an INI file (QSettings). The INI format keeps text only, so
// each value is written with its type in front ("s:", "i:", "b:", "d:", "l:") and read back as
// that type; the typed getters give none for a value of another type.
//
// Two stores exist: the profile's own (in the profile folder) and one shared by every profile
// of the application (in the application-support folder). A write is synced at once, unless it is
// batched or the file's lock is held: the value is then kept in memory (every read sees it) and
// written shortly after. Writing never waits for the lock (see flush).
class Preferences {
public:
  enum class Scope { profile, application };

  struct Opened {
    std::shared_ptr<Preferences> store; // null when unavailable
    QString error;
  };

  // Later opens of the same file give the same store.
  static Opened open(Scope scope);
  static Opened openFile(const QString& filePath);

  // Tests: make every open report the store as unavailable, and forget the open stores.
  static void setUnavailableForTesting(bool unavailable);
  static void resetForTesting();

  explicit Preferences(const QString& filePath);
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  const QString& filePath() const { return filePath_; }

  bool contains(const QString& key) const;
  QStringList keys() const;
  std::optional<PreferenceValue> value(const QString& key) const;
  std::optional<QString> getString(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;

  // Each gives false when the file could not be written; a write held back by another writer's
  // lock is kept, retried and counts as done.
  bool setValue(const QString& key, const PreferenceValue& value);
  bool setString(const QString& key, const QString& value) { return setValue(key, value); }
  bool setInt(const QString& key, qint64 value) { return setValue(key, value); }
  bool setBool(const QString& key, bool value) { return setValue(key, value); }
  bool setDouble(const QString& key, double value) { return setValue(key, value); }
  bool setStringList(const QString& key, const QStringList& value) { return setValue(key, value); }
  bool remove(const QString& key);

  // For a value that changes all the time (the inbox cursor moves with every message): kept at
  // once and written with the next batch, kBatchDelayMs later, instead of a file write each time.
  void setValueBatched(const QString& key, const PreferenceValue& value);
  void setIntBatched(const QString& key, qint64 value) { setValueBatched(key, value); }

  // Writes the values kept in memory when the lock can be had at once, else arms a retry. False
  // when the file could not be written.
  bool flush();

  static constexpr int kBatchDelayMs = 1000;
  static constexpr int kLockRetryMs = 500;

private:
  bool writePending(bool retryLater);
  bool lockIsFree();
  void scheduleFlush(int delayMs);

  QString filePath_;
  bool ownerOnly_ = false; // the file exists and is its owner's alone
  std::unique_ptr<QSettings> settings_;
  // Values not yet handed to QSettings, by key, encoded; none marks a removal. They stay here
  // while the lock is busy: a change given to QSettings would be synced by its own update event,
  // and that sync waits for the lock.
  std::map<QString, std::optional<QString>> pending_;
  std::unique_ptr<QTimer> flushTimer_;
};

} // namespace yorb::core
