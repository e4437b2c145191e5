#include "core/registry/ServiceRegistry.h"

#include "core/log/Log.h"

#include <QHashFunctions>

#include <algorithm>
#include <exception>
#include <iterator>

namespace yorb::core {

size_t ServiceRegistry::KeyHash::operator()(const Key& key) const noexcept {
  return std::hash<std::type_index>()(key.type) ^ (size_t(qHash(key.tag)) * 31u);
}

ServiceRegistry::~ServiceRegistry() {
  // Taken out first, so that a destructor that looks something up finds nothing half-deleted.
  std::vector<Entry> entries;
  entries.reserve(entries_.size());
  for (auto& [key, entry] : entries_)
    entries.push_back(std::move(entry));
  entries_.clear();
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.order > b.order; });
  for (Entry& entry : entries)
    destroyInstance(entry);
}

ServiceRegistry& ServiceRegistry::instance() {
  static auto* registry = new ServiceRegistry;
  return *registry;
}

std::shared_ptr<ServiceRegistry::PendingPut> ServiceRegistry::startPending() {
  auto pending = std::make_shared<PendingPut>();
  pending->route = currentRoute();
  if (!pending->route.isEmpty()) pending_.push_back(pending);
  return pending;
}

void ServiceRegistry::finishPending(const PendingPut& pending) {
  std::erase_if(pending_, [&](const auto& p) { return p.get() == &pending; });
}

void ServiceRegistry::putEntry(const Key& key, void* instance, Destroy destroy, bool permanent,
                               QObject* object, const QString& route) {
  Entry previous;
  if (auto it = entries_.find(key); it != entries_.end()) {
    if (it->second.instance == instance) {
      it->second.permanent = it->second.permanent || permanent;
      return;
    }
    previous = std::move(it->second);
    entries_.erase(it);
  }
  Entry entry;
  entry.instance = instance;
  entry.destroy = destroy;
  entry.permanent = permanent;
  entry.route = permanent ? QString() : route;
  entry.order = nextOrder_++;
  Entry& stored = entries_.emplace(key, std::move(entry)).first->second;
  watch(key, stored, object);
  destroyInstance(previous);
}

bool ServiceRegistry::lazyEntry(const Key& key, Factory factory, Destroy destroy, Start start,
                                bool recreate) {
  if (auto it = entries_.find(key); it != entries_.end()) {
    // Ignored; but a recreated factory without an instance now belongs to the route that
    // registers it again, so that its next instance goes with that route.
    Entry& existing = it->second;
    const QString route = currentRoute();
    if (existing.recreate && !existing.instance && !route.isEmpty()) existing.route = route;
    return false;
  }
  Entry entry;
  entry.destroy = destroy;
  entry.start = start;
  entry.factory = std::move(factory);
  entry.recreate = recreate;
  entry.route = currentRoute();
  entry.order = nextOrder_++;
  entries_.emplace(key, std::move(entry));
  return true;
}

void* ServiceRegistry::findEntry(const Key& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  Entry& entry = it->second;
  if (entry.instance || !entry.factory) return entry.instance;
  if (entry.creating) {
    writeLog(QStringLiteral("⚠️ ServiceRegistry: %1 is needed while it is being created")
                 .arg(QString::fromLatin1(key.type.name())));
    return nullptr;
  }
  entry.creating = true;
  // The factory may remove the entry while it runs: keep what is needed of it.
  const Factory factory = entry.factory;
  const Destroy destroy = entry.destroy;
  Made made{nullptr, nullptr};
  QString failure;
  try {
    made = factory();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("unknown exception");
  }
  it = entries_.find(key);
  if (!failure.isNull()) {
    writeLog(QStringLiteral("⚠️ ServiceRegistry: creating %1 failed: %2")
                 .arg(QString::fromLatin1(key.type.name()), failure));
    if (it != entries_.end()) it->second.creating = false; // the next find tries again
    return nullptr;
  }
  if (it == entries_.end()) {
    // Removed while it was being built: nobody may own the new instance but us.
    if (made.first) {
      Entry orphan;
      orphan.instance = made.first;
      orphan.destroy = destroy;
      destroyInstance(orphan);
    }
    return nullptr;
  }
  Entry& built = it->second;
  built.creating = false;
  if (!made.first) return nullptr;
  built.instance = made.first;
  built.order = nextOrder_++;
  watch(key, built, made.second);
  // Registered first, so that its init hook finds it like everyone else.
  if (const Start start = built.start) start(made.first);
  return made.first;
}

bool ServiceRegistry::removeEntry(const Key& key, bool force) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  if (it->second.permanent && !force) return false;
  Entry taken;
  if (it->second.recreate && !force) {
    Entry& entry = it->second;
    if (!entry.instance) return false;
    taken.instance = std::exchange(entry.instance, nullptr);
    taken.destroy = entry.destroy;
    taken.watch = std::exchange(entry.watch, {});
    entry.watched = nullptr;
  } else {
    taken = std::move(it->second);
    entries_.erase(it);
  }
  destroyInstance(taken);
  return true;
}

void ServiceRegistry::removeRoute(const QString& routeId) {
  takeRoute(routeId).reset();
}

std::shared_ptr<ServiceRegistry::DetachedRoute> ServiceRegistry::takeRoute(const QString& routeId) {
  auto detached = std::make_shared<DetachedRoute>();
  if (routeId.isEmpty()) return detached;
  // What is still being built for the route goes as soon as it is there.
  for (const auto& pending : pending_)
    if (pending->route == routeId) pending->routeRemoved = true;
  std::erase_if(pending_, [](const auto& p) { return p->routeRemoved; });
  std::vector<std::pair<Key, quint64>> owned;
  for (const auto& [key, entry] : entries_)
    if (!entry.permanent && entry.route == routeId) owned.emplace_back(key, entry.order);
  // Latest first, as a controller may use one registered before it while it closes.
  std::sort(owned.begin(), owned.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [key, order] : owned) {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.route != routeId) continue; // gone or re-registered
    Entry& entry = it->second;
    QObject* object = entry.watched;
    QObject::disconnect(entry.watch);
    entry.watch = {};
    entry.watched = nullptr;
    void* instance = std::exchange(entry.instance, nullptr);
    const Destroy destroy = entry.destroy;
    // A recreated factory stays for the next lookup; anything else leaves with its route.
    if (!entry.recreate) entries_.erase(it);
    if (instance)
      detached->items_.push_back({instance, destroy, QPointer<QObject>(object), object != nullptr});
  }
  return detached;
}

ServiceRegistry::DetachedRoute::~DetachedRoute() {
  for (Item& item : items_) {
    if (item.isObject && !item.object) continue; // deleted by someone else meanwhile
    item.destroy(item.instance);
  }
}

void ServiceRegistry::watch(const Key& key, Entry& entry, QObject* object) {
  if (!object) return;
  entry.watched = object;
  entry.watch = QObject::connect(object, &QObject::destroyed, [this, key, object] {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.watched != object) return;
    // Deleted by someone else: forget it; a recreated factory builds the next one.
    if (it->second.recreate) {
      it->second.instance = nullptr;
      it->second.watched = nullptr;
      it->second.watch = {};
    } else {
      entries_.erase(it);
    }
  });
}

void ServiceRegistry::destroyInstance(Entry& entry) {
  QObject::disconnect(entry.watch);
  entry.watch = {};
  entry.watched = nullptr;
  if (void* instance = std::exchange(entry.instance, nullptr)) entry.destroy(instance);
}

ServiceRegistry::RouteScope::RouteScope(ServiceRegistry& registry, QString routeId)
    : registry_(registry) {
  registry_.scopes_.emplace_back(this, std::move(routeId));
}

ServiceRegistry::RouteScope::~RouteScope() {
  // Not necessarily the latest: bindings that wait inside their scope close them in any order.
  auto& scopes = registry_.scopes_;
  const auto it = std::find_if(scopes.rbegin(), scopes.rend(),
                               [this](const auto& scope) { return scope.first == this; });
  if (it != scopes.rend()) scopes.erase(std::next(it).base());
}

} // namespace yorb::core
