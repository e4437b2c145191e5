#include "core/views/CachedFramePainting.h"

#include <QPaintDevice>
#include <QPainter>

#include <cstring>
#include <list>

namespace yorb::core {

namespace {

// Bounded by count and bytes: a few dozen looks and sizes cover what one screen of a list
// shows, and a tall box's picture is large.
constexpr int kSharedEntries = 48;
constexpr qsizetype kSharedBytes = 24 * 1024 * 1024;
// A picture larger than this is not shared: it would push out many common ones.
constexpr qsizetype kLargestShared = 4 * 1024 * 1024;

struct Entry {
  const char* kind;
  QSize pixels;
  qreal dpr;
  int hints;
  size_t key;
  QImage image;
};

bool sameKind(const char* a, const char* b) {
  return a == b || std::strcmp(a, b) == 0;
}

// Most recently used first; lists this short are searched faster than hashed.
struct SharedFrames {
  std::list<Entry> entries;
  qsizetype bytes = 0;

  const QImage* find(const char* kind, QSize pixels, qreal dpr, int hints, size_t key) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->key == key && sameKind(it->kind, kind) && it->pixels == pixels && it->dpr == dpr &&
          it->hints == hints) {
        entries.splice(entries.begin(), entries, it);
        return &entries.front().image;
      }
    }
    return nullptr;
  }

  void insert(Entry entry) {
    const qsizetype size = entry.image.sizeInBytes();
    if (size > kLargestShared) return;
    entries.push_front(std::move(entry));
    bytes += size;
    while (int(entries.size()) > kSharedEntries || bytes > kSharedBytes) {
      bytes -= entries.back().image.sizeInBytes();
      entries.pop_back();
    }
  }
};

// Frames are painted on the GUI thread only.
SharedFrames& shared() {
  static SharedFrames frames;
  return frames;
}

} // namespace

void CachedFramePainting::draw(QPainter& painter, QSize size, size_t key,
                               const std::function<void(QPainter&)>& paint) {
  if (size.isEmpty()) return;
  // Only a picture laid pixel for pixel on the device looks the same as painting directly; a
  // rotated or scaled painter paints directly.
  const QTransform& world = painter.worldTransform();
  if (world.type() > QTransform::TxTranslate || !painter.device()) {
    paint(painter);
    return;
  }
  const qreal dpr = painter.device()->devicePixelRatio();
  const QSize pixels = (QSizeF(size) * dpr).toSize();
  const int hints = int(painter.renderHints());
  if (image_.isNull() || image_.size() != pixels || image_.devicePixelRatio() != dpr ||
      key_ != key || hints_ != hints) {
    if (const QImage* found = shared().find(kind_, pixels, dpr, hints, key)) {
      image_ = *found;
    } else {
      image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      image_.setDevicePixelRatio(dpr);
      image_.fill(Qt::transparent);
      {
        QPainter into(&image_);
        into.setRenderHints(painter.renderHints());
        paint(into);
      }
      shared().insert({kind_, pixels, dpr, hints, key, image_});
    }
    key_ = key;
    hints_ = hints;
  }
  painter.drawImage(QPointF(0, 0), image_);
}

int CachedFramePainting::sharedCount() {
  return int(shared().entries.size());
}

qsizetype CachedFramePainting::sharedBytes() {
  return shared().bytes;
}

void CachedFramePainting::clearShared() {
  shared().entries.clear();
  shared().bytes = 0;
}

} // namespace yorb::core
