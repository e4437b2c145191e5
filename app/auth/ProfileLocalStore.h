#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <variant>

namespace yorb::auth {

// A value of the profile store: text, integer or boolean.
using StoreValue = std::variant<QString, qint64, bool>;

inline constexpr const char* kAuthSessionFileName = "auth_session.json";

// The profile's sign-in state: one JSON object in "auth_session.json", held whole in memory and
// rewritten after every change through "auth_session.json.tmp" and a rename, so the file on disk
// is always one complete version. A failed write is logged; memory keeps the values and the next
// write puts the whole map on disk. Values of other JSON types found in the file are kept.
class ProfileLocalStore {
public:
  struct Opened {
    std::shared_ptr<ProfileLocalStore> store; // null on failure (or in a test run, see below)
    QString error;
  };

  // The store of the current profile, opened on first use. A failed open is tried again next time.
  static Opened instance();
  // As `instance`, but no store (and no error) in a test run.
  static Opened instanceUnlessTest();
  // Tests: forget the current profile's store.
  static void resetInstanceForTesting();

  // A store over any file. A missing file gives an empty store; an unreadable or malformed one
  // an empty store and a log line. Never fails.
  static std::shared_ptr<ProfileLocalStore> load(const QString& filePath);

  const QString& filePath() const { return filePath_; }

  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  // An integer, or a text that spells one once trimmed.
  std::optional<qint64> getAccessExpiresAtMs() const;
  bool containsKey(const QString& key) const;

  // Sets or removes the key and writes the whole map.
  void setValue(const QString& key, const StoreValue& value);
  void remove(const QString& key);
  // Writes the whole map as it stands now.
  void flush();

private:
  ProfileLocalStore(QString filePath, nlohmann::json map);
  const nlohmann::json* find(const QString& key) const;

  QString filePath_;
  nlohmann::json map_;
};

} // namespace yorb::auth
