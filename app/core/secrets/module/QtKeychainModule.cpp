// The keychain module: the system keychain through QtKeychain, behind the face of
// core/secrets/SecretStore.h.

#include "core/secrets/KeychainSecretStore.h"

#include <QPromise>

#include <qt6keychain/keychain.h>

namespace yorb::core {

namespace {

// Starts a job and completes the future from its `finished` signal; the job deletes itself.
template <typename Job, typename OnSuccess>
QFuture<SecretResult> run(Job* job, OnSuccess onSuccess) {
  // QPromise can only be moved, so it sits behind a shared pointer; the copy held by the handler
  // keeps it alive until the job has finished.
  auto promise = std::make_shared<QPromise<SecretResult>>();
  QFuture<SecretResult> future = promise->future();
  promise->start();
  job->setAutoDelete(true);
  // With no usable keychain the job then ends in an error instead of storing the secret as plain
  // text.
  job->setInsecureFallback(false);
  QObject::connect(job, &QKeychain::Job::finished, [promise, onSuccess](QKeychain::Job* done) {
    const QKeychain::Error error = done->error();
    if (error == QKeychain::NoError) {
      promise->addResult(onSuccess(static_cast<Job*>(done)));
    } else if (error == QKeychain::EntryNotFound) {
      // A missing entry is no failure: reading an unknown account, or removing one twice,
      // completes with success() and no text.
      promise->addResult(SecretResult::success());
    } else {
      promise->addResult(SecretResult::failure(done->errorString()));
    }
    promise->finish();
  });
  // Started only once the handler is connected, so the signal cannot be missed.
  job->start();
  return future;
}

class QtKeychainSecretStore final : public SecretStore {
public:
  explicit QtKeychainSecretStore(QString service) : service_(std::move(service)) {}

  QFuture<SecretResult> read(const QString& account) override;
  QFuture<SecretResult> write(const QString& account, const QString& secret) override;
  QFuture<SecretResult> remove(const QString& account) override;

private:
  QString service_;
};

QFuture<SecretResult> QtKeychainSecretStore::read(const QString& account) {
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setKey(account);
  // The text is taken inside the handler, while the job still exists; the job deletes itself
  // afterwards.
  return run(job,
             [](QKeychain::ReadPasswordJob* j) { return SecretResult::success(j->textData()); });
}

QFuture<SecretResult> QtKeychainSecretStore::write(const QString& account, const QString& secret) {
  auto* job = new QKeychain::WritePasswordJob(service_);
  job->setKey(account);
  job->setTextData(secret);
  return run(job, [](QKeychain::WritePasswordJob*) { return SecretResult::success(); });
}

QFuture<SecretResult> QtKeychainSecretStore::remove(const QString& account) {
  auto* job = new QKeychain::DeletePasswordJob(service_);
  job->setKey(account);
  return run(job, [](QKeychain::DeletePasswordJob*) { return SecretResult::success(); });
}

} // namespace

} // namespace yorb::core

// The C name and default visibility let this function be looked up by name in the built library.
// The new store belongs to the caller.
extern "C" __attribute__((visibility("default"))) yorb::core::SecretStore*
yorb_keychain_store_v1(const QString& service) {
  return new yorb::core::QtKeychainSecretStore(service);
}
