#pragma once

// The service registry: one instance per type and optional tag.
//
// - put: registers an instance now. lazyPut: registers a factory; the instance is created at its
//   first find. A lazy registration for a type and tag that are registered already is ignored.
// - Registrations made while a route's binding runs (inside a RouteScope) belong to that route:
//   removeRoute deletes their instances, running each one's onClose() first. Scopes may be held
//   across a co_await and close in any order: the route in force is that of the latest scope
//   still open. A putAsync belongs to the route in force when it started. A lazy registration
//   goes with its instance; a "recreated" one keeps its factory, so the next find builds a fresh
//   instance. Permanent entries never go with a route. Entries made outside any route stay until
//   the process ends.
// - The registry owns its instances. A QObject instance deleted by someone else just leaves the
//   registry (a recreated factory stays).
// - A factory that throws is logged and registers nothing for now; the next find tries again.
// - Lifecycle hooks: an instance with onInit() has it run as soon as it is registered (put) or
//   built (lazy); a QObject instance with onReady() has it run on the next turn of the event loop,
//   after the frame that first used it (never after the instance is gone).
// - takeRoute takes a route's instances out at once (their entries are gone, so the next binding
//   registers afresh) and hands them over to be deleted later, for a page that must go first.

#include "core/async/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <concepts>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace yorb::core {

struct PutOptions {
  QString tag = {};
  bool permanent = false;
};

struct LazyOptions {
  QString tag = {};
  bool recreate = false; // the factory stays after its instance is deleted
};

class ServiceRegistry {
public:
  ServiceRegistry() = default;
  ServiceRegistry(const ServiceRegistry&) = delete;
  ServiceRegistry& operator=(const ServiceRegistry&) = delete;
  // Deletes every instance, the latest registered first.
  ~ServiceRegistry();

  // The process-wide registry. It is never destroyed: services live until the process ends.
  static ServiceRegistry& instance();

  // Registers `instance` (taking it over) and returns it. A previous instance under the same type
  // and tag is deleted first.
  template <class T> T* put(std::unique_ptr<T> instance, PutOptions options = {}) {
    T* raw = instance.release();
    putEntry(keyOf<T>(options.tag), raw, &destroyAs<T>, options.permanent, watchOf<T>(raw),
             currentRoute());
    startLifecycle(raw);
    return raw;
  }
  template <class T> T* put(T* instance, PutOptions options = {}) {
    return put(std::unique_ptr<T>(instance), std::move(options));
  }

  // Returns false when the type and tag were registered already (the factory is then dropped).
  template <class T, class F>
  requires std::convertible_to<std::invoke_result_t<F&>, T*> ||
      std::convertible_to<std::invoke_result_t<F&>, std::unique_ptr<T>> bool
      lazyPut(F factory, LazyOptions options = {}) {
    Factory make = [factory = std::move(factory)]() mutable -> Made {
      T* made = nullptr;
      if constexpr (std::convertible_to<std::invoke_result_t<F&>, T*>)
        made = factory();
      else
        made = std::unique_ptr<T>(factory()).release();
      return {made, watchOf<T>(made)};
    };
    return lazyEntry(keyOf<T>(options.tag), std::move(make), &destroyAs<T>, &startAs<T>,
                     options.recreate);
  }

  // Awaits `builder` (a callable giving a Task<T*>) and registers what it gives as a
  // non-permanent entry of the route in force now; a null result registers nothing. When that
  // route is removed before the builder ends, what it gives is deleted instead (null is given).
  template <class T, class F> Task<T*> putAsync(F builder, QString tag = {}) {
    const std::shared_ptr<PendingPut> pending = startPending();
    T* made = co_await builder();
    finishPending(*pending);
    if (!made) co_return nullptr;
    if (pending->routeRemoved) {
      destroyAs<T>(made);
      co_return nullptr;
    }
    putEntry(keyOf<T>(tag), made, &destroyAs<T>, false, watchOf<T>(made), pending->route);
    co_return made;
  }

  // The instance, created now for a lazy registration; null when the type and tag are not
  // registered or its factory gave nothing.
  template <class T> T* find(const QString& tag = {}) {
    return static_cast<T*>(findEntry(keyOf<T>(tag)));
  }

  // True for an instance and for a lazy factory that has not built one yet.
  template <class T> bool isRegistered(const QString& tag = {}) const {
    return entries_.count(keyOf<T>(tag)) != 0;
  }

  // True when an instance exists (a lazy factory that has not run yet gives false).
  template <class T> bool isCreated(const QString& tag = {}) const {
    auto it = entries_.find(keyOf<T>(tag));
    return it != entries_.end() && it->second.instance;
  }

  // Deletes the instance (onClose first). A recreated factory stays unless `force`; a permanent
  // entry goes only with `force`. Returns whether anything was removed.
  template <class T> bool remove(const QString& tag = {}, bool force = false) {
    return removeEntry(keyOf<T>(tag), force);
  }

  // Deletes what the route registered (see above).
  void removeRoute(const QString& routeId);

  // What takeRoute took out of the registry: deleted (onClose first, latest first) when the last
  // holder lets go. An instance deleted by someone else meanwhile is left alone.
  class DetachedRoute {
  public:
    DetachedRoute() = default;
    ~DetachedRoute();
    DetachedRoute(const DetachedRoute&) = delete;
    DetachedRoute& operator=(const DetachedRoute&) = delete;
    bool isEmpty() const { return items_.empty(); }

  private:
    friend class ServiceRegistry;
    struct Item {
      void* instance;
      void (*destroy)(void*);
      QPointer<QObject> object; // for a QObject instance
      bool isObject;
    };
    std::vector<Item> items_; // latest first
  };

  // Takes the route's instances out now (see above); removeRoute is takeRoute and an immediate
  // deletion.
  std::shared_ptr<DetachedRoute> takeRoute(const QString& routeId);

  // Registrations made while a scope lives belong to its route (scopes nest).
  class RouteScope {
  public:
    RouteScope(ServiceRegistry& registry, QString routeId);
    ~RouteScope();
    RouteScope(const RouteScope&) = delete;
    RouteScope& operator=(const RouteScope&) = delete;

  private:
    ServiceRegistry& registry_;
  };

private:
  struct Key {
    std::type_index type;
    QString tag;
    bool operator==(const Key& other) const { return type == other.type && tag == other.tag; }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const noexcept;
  };
  // The instance's QObject, when it is one, so its deletion from outside can be noticed.
  using Made = std::pair<void*, QObject*>;
  struct PendingPut {
    QString route;
    bool routeRemoved = false;
  };
  using Factory = std::function<Made()>;
  using Destroy = void (*)(void*);
  using Start = void (*)(void*);

  struct Entry {
    void* instance = nullptr;
    Destroy destroy = nullptr;
    Start start = nullptr; // the lifecycle hooks of a lazily built instance
    Factory factory;       // empty for a put
    bool permanent = false;
    bool recreate = false;
    bool creating = false;
    QString route;
    quint64 order = 0;
    QMetaObject::Connection watch;
    QObject* watched = nullptr;
  };

  template <class T> static Key keyOf(const QString& tag) {
    return Key{std::type_index(typeid(T)), tag};
  }
  template <class T> static void destroyAs(void* instance) {
    T* typed = static_cast<T*>(instance);
    if constexpr (requires { typed->onClose(); }) typed->onClose();
    delete typed;
  }
  template <class T> static void startAs(void* instance) {
    startLifecycle(static_cast<T*>(instance));
  }
  template <class T> static void startLifecycle(T* instance) {
    if constexpr (requires { instance->onInit(); }) instance->onInit();
    if constexpr (std::is_base_of_v<QObject, T> && requires { instance->onReady(); })
      QMetaObject::invokeMethod(
          instance, [instance] { instance->onReady(); }, Qt::QueuedConnection);
  }
  template <class T> static QObject* watchOf(T* instance) {
    if constexpr (std::is_base_of_v<QObject, T>)
      return instance;
    else
      return nullptr;
  }

  QString currentRoute() const { return scopes_.empty() ? QString() : scopes_.back().second; }
  std::shared_ptr<PendingPut> startPending();
  void finishPending(const PendingPut& pending);
  void putEntry(const Key& key, void* instance, Destroy destroy, bool permanent, QObject* watch,
                const QString& route);
  bool lazyEntry(const Key& key, Factory factory, Destroy destroy, Start start, bool recreate);
  void* findEntry(const Key& key);
  bool removeEntry(const Key& key, bool force);
  void watch(const Key& key, Entry& entry, QObject* object);
  // Takes the instance out of its entry and deletes it; the entry itself is left to the caller.
  void destroyInstance(Entry& entry);

  std::unordered_map<Key, Entry, KeyHash> entries_;
  // Open scopes in the order they opened, by identity.
  std::vector<std::pair<const RouteScope*, QString>> scopes_;
  std::vector<std::shared_ptr<PendingPut>> pending_;
  quint64 nextOrder_ = 0;
};

} // namespace yorb::core
