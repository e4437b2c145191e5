#pragma once

// The square avatar of a person, an agent or a group: the picture at its URL, else the initial of
// its name on its colour, or for a group with members the member mosaic. The picture is painted
// once per content and device pixel ratio into a process-wide cache, so list rows that show an
// unchanged avatar again only copy pixels.

#include "core/images/NetworkImageSet.h"
#include "core/views/SessionMember.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace yorb::core {

struct LetterAvatarConfig {
  bool isGroup = false;
  QString name; // its initial shows when there is no picture
  QColor color; // usually avatarColorFor of a stable key; invalid: the theme's primary colour
  QList<SessionMember> members; // the group's, for the mosaic; only the first nine show
  QString imageUrl;
  qreal size = 40; // the side, logical pixels
};

// The letter tile of side `size`: a gradient from `color` to `color` at 80 % from the top-left to
// the bottom-right corner over its soft shadow, and the initial of `name` in white.
void paintLetterAvatarTile(QPainter& painter, qreal size, const QColor& color, const QString& name);

class LetterAvatar : public QWidget {
  Q_OBJECT
public:
  explicit LetterAvatar(LetterAvatarConfig config = {}, QWidget* parent = nullptr);

  // Rebuilds the content only when the content key changes.
  void setConfig(LetterAvatarConfig config);
  const LetterAvatarConfig& config() const { return config_; }
  const QString& contentKey() const { return key_; }
  // How many times the content was built: once, and again at every change of the content key.
  int contentBuilds() const { return builds_; }
  void setLoader(NetworkImageLoader* loader);

  QSize sizeHint() const override;

  // The process-wide picture cache.
  static void clearPixmapCache();
  static int cachedPixmapCount();

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor effectiveColor() const;
  void rebuildIfChanged();
  QImage paintPicture(qreal devicePixelRatio);

  LetterAvatarConfig config_;
  QString key_;
  int builds_ = 0;
  bool needsRender_ = true;
  NetworkImageSet pictures_;
};

} // namespace yorb::core
