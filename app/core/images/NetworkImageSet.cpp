/*
 * Lets a caller ask for images repeatedly without waiting: the first image() call for an address
 * and size makes a slot and starts its request, and later calls find that slot and give the
 * picture once it has loaded.
 */
#include "core/images/NetworkImageSet.h"

#include "core/text/TextTrim.h"

namespace yorb::core {

NetworkImageSet::NetworkImageSet(QObject* context, std::function<void()> onChange)
    : context_(context), onChange_(std::move(onChange)) {}

void NetworkImageSet::setLoader(NetworkImageLoader* loader) {
  loader_ = loader;
  clear();
}

const QImage* NetworkImageSet::image(const QString& url, ImageDecodeSize size) {
  const QString trimmed = text::trimmed(url);
  if (trimmed.isEmpty()) return nullptr;
  const QString key = QStringLiteral("%1@%2x%3")
                          .arg(trimmed)
                          .arg(size.width.value_or(0))
                          .arg(size.height.value_or(0));
  auto found = slots_.find(key);
  if (found == slots_.end()) {
    found = slots_.emplace(key, std::make_unique<NetworkImageSlot>()).first;
    NetworkImageLoader* loader = loader_ ? loader_.data() : NetworkImageLoader::current();
    found->second->request(loader, QUrl(trimmed), size, context_, onChange_);
  }
  const NetworkImageSlot& slot = *found->second;
  // The pointer leads into the slot, so it must not be used after clear() or setLoader().
  return slot.state() == NetworkImageSlot::State::loaded ? &slot.image() : nullptr;
}

bool NetworkImageSet::complete() const {
  // An empty set counts as complete; a slot that failed keeps the answer false.
  for (const auto& [key, slot] : slots_)
    if (slot->state() != NetworkImageSlot::State::loaded) return false;
  return true;
}

void NetworkImageSet::clear() {
  slots_.clear();
}

} // namespace yorb::core
