/*
 * Takes a picture at once from the loader's memory or later through a continuation, with token_
 * deciding whether a late answer still counts.
 */
#include "core/images/NetworkImageSlot.h"

namespace yorb::core {

void NetworkImageSlot::request(NetworkImageLoader* loader, const QUrl& url, ImageDecodeSize size,
                               QObject* context, std::function<void()> onSettled) {
  token_.reset();
  if (std::optional<QImage> cached = loader->cachedImage(url, size)) {
    image_ = *cached;
    state_ = State::loaded;
    return;
  }
  state_ = State::loading;
  // The continuation holds only a weak reference, so a replaced or reset token, or a destroyed
  // slot, makes lock() fail before any member is touched.
  token_ = std::make_shared<char>();
  std::weak_ptr<char> token = token_;
  loader->load(url, size).then(context, [this, token, onSettled](const ImageLoadResult& result) {
    if (!token.lock()) return;
    token_.reset();
    image_ = result.image;
    state_ = result.ok() ? State::loaded : State::failed;
    if (onSettled) onSettled();
  });
}

void NetworkImageSlot::clear() {
  token_.reset();
  image_ = QImage();
  state_ = State::empty;
}

} // namespace yorb::core
