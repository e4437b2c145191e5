#include "auth/LegacyAuthMigration.h"

#include "auth/AuthKeys.h"
#include "auth/AuthStorage.h"
#include "auth/ProfileLocalStore.h"
#include "core/prefs/Preferences.h"

#include <QDebug>
#include <QPromise>
#include <QStringList>

namespace yorb::auth {

namespace {

struct MigrationRun {
  std::shared_ptr<ProfileLocalStore> store;
  std::shared_ptr<core::Preferences> legacy;
  std::shared_ptr<AuthStorage> storage;
  QStringList moved;
  QPromise<void> promise;
};

void finish(const std::shared_ptr<MigrationRun>& run) {
  run->store->setValue(QString::fromLatin1(kLegacyPrefsMigratedKey), StoreValue(true));
  for (const QString& key : run->moved)
    run->legacy->remove(key);
  if (!run->moved.isEmpty()) {
    qInfo().noquote() << QStringLiteral("✅ Migrated ") + QString::number(run->moved.size()) +
                             QStringLiteral(" legacy auth keys into profile store");
  }
  run->promise.finish();
}

// Text, integer and boolean values move; anything else stays behind.
bool moveValue(const core::Preferences& legacy, ProfileLocalStore& store, const QString& key) {
  if (const auto s = legacy.getString(key)) {
    store.setValue(key, StoreValue(*s));
  } else if (const auto n = legacy.getInt(key)) {
    store.setValue(key, StoreValue(*n));
  } else if (const auto b = legacy.getBool(key)) {
    store.setValue(key, StoreValue(*b));
  } else {
    return false;
  }
  return true;
}

void step(const std::shared_ptr<MigrationRun>& run, std::size_t index) {
  for (; index < kLegacyAuthKeys.size(); ++index) {
    const QString key = QString::fromLatin1(kLegacyAuthKeys[index]);
    if (run->store->containsKey(key)) continue;
    if (!isTokenKey(kLegacyAuthKeys[index])) {
      if (moveValue(*run->legacy, *run->store, key)) run->moved << key;
      continue;
    }
    const std::optional<QString> token = run->legacy->getString(key); // a token is text
    if (!token) continue;
    const QString secret = *token;
    // A token counts as held when the credential store already has one. Without a credential
    // store the write is refused: the token is then held in memory for this run (the storage
    // says once that sign-in will not be remembered) and leaves the plain-text store all the
    // same, and the keys after it still move, so the migration is done once and for all.
    run->storage->readSecret(key).then([run, index, key, secret](const core::SecretResult& held) {
      if (held.ok && held.value) return step(run, index + 1);
      run->storage->write(key, secret).then([run, index, key](const core::SecretResult&) {
        run->moved << key;
        step(run, index + 1);
      });
    });
    return;
  }
  finish(run);
}

} // namespace

QFuture<void> migrateLegacyAuthPrefs(bool isDefaultProfile,
                                     std::shared_ptr<ProfileLocalStore> store,
                                     std::shared_ptr<core::Preferences> legacy,
                                     std::shared_ptr<AuthStorage> storage) {
  if (!isDefaultProfile) return QtFuture::makeReadyFuture();
  // Once the flag is set the preference store is not needed, nor opened.
  if (store && store->getBool(QString::fromLatin1(kLegacyPrefsMigratedKey)).value_or(false)) {
    return QtFuture::makeReadyFuture();
  }
  if (!store || !legacy || !storage) {
    qWarning().noquote() << QStringLiteral(
        "⚠️ Legacy prefs migration failed (will re-login): store unavailable");
    return QtFuture::makeReadyFuture();
  }
  auto run = std::make_shared<MigrationRun>();
  run->store = std::move(store);
  run->legacy = std::move(legacy);
  run->storage = std::move(storage);
  QFuture<void> done = run->promise.future();
  run->promise.start();
  step(run, 0);
  return done;
}

} // namespace yorb::auth
