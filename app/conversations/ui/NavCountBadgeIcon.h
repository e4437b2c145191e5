#pragma once

// A navigation icon with its count badge: a red pill over the icon's top-right corner holding the
// count ("99+" from 100), shown only while the count is 1 or more. The count comes from a
// function that reads bindable values; the icon follows them without the navigation rebuilding.

#include <QProperty>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace yorb::conversations {

inline const QColor kNavBadgeColor{0xF4, 0x43, 0x36};

// Where the badge of `count` lies for an icon at `icon`: its top 4 points above the icon's, its
// right edge 8 points beyond; empty when the count is below 1.
QRectF navCountBadgeRect(const QRectF& icon, qint64 count);
void paintNavCountBadge(QPainter& painter, const QRectF& icon, qint64 count);

class NavCountBadgeIcon : public QWidget {
  Q_OBJECT
public:
  static constexpr int kIconSize = 24;

  // `paintIcon` draws the 24-point icon into the rectangle it is given.
  NavCountBadgeIcon(std::function<void(QPainter&, const QRectF&)> paintIcon,
                    std::function<qint64()> count, QWidget* parent = nullptr);

  qint64 count() const { return count_.value(); }
  // Reads the count again (for counts that are not bindable values).
  void refresh();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QRectF iconRect() const;

  std::function<void(QPainter&, const QRectF&)> paintIcon_;
  std::function<qint64()> countOf_;
  QProperty<qint64> count_;
  QPropertyNotifier notifier_;
};

} // namespace yorb::conversations
