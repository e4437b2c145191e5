#pragma once

#include "core/images/NetworkImageLoader.h"

#include <functional>
#include <memory>

namespace yorb::core {

// One picture a view shows from an image cache: the image once it is there and whether its load
// failed. A new request replaces the running one, and the answer to a replaced request, or to a
// slot that is gone, is dropped.
class NetworkImageSlot {
public:
  enum class State { empty, loading, loaded, failed };

  NetworkImageSlot() = default;
  // A running request answers to this address: the slot stays where it was made.
  NetworkImageSlot(const NetworkImageSlot&) = delete;
  NetworkImageSlot& operator=(const NetworkImageSlot&) = delete;

  // Takes the image from memory when it is there (no callback then); otherwise loads it and calls
  // `onSettled` on `context` when the load ends. The previous image stays until then.
  void request(NetworkImageLoader* loader, const QUrl& url, ImageDecodeSize size, QObject* context,
               std::function<void()> onSettled);
  // Forgets the image and any running request.
  void clear();

  State state() const { return state_; }
  bool settled() const { return state_ == State::loaded || state_ == State::failed; }
  const QImage& image() const { return image_; }

private:
  State state_ = State::empty;
  QImage image_;
  std::shared_ptr<char> token_; // the running request's; dropping it cancels the answer
};

} // namespace yorb::core
