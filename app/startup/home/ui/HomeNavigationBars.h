#pragma once

// The home shell's navigation: the side rail of a wide window (six items, one per tab) and the
// bottom bar of a narrow one (five items: the system tab has none, so the settings item stands for
// it). Both are painted: the tab icons tinted with the theme's navigation colours, the labels, and
// the red badges over the conversations and contacts icons.

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>

namespace yorb::startup {

struct HomeNavState {
  int selected = 0; // the item shown as selected
  qint64 unread = 0;
  int friendRequests = 0;
};

class HomeNavigationBar : public QWidget {
  Q_OBJECT
public:
  enum class Kind { rail, bottom };

  HomeNavigationBar(Kind kind, std::function<void(int index)> onTap, QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  void setState(const HomeNavState& state);
  const HomeNavState& state() const { return state_; }
  int itemCount() const { return kind_ == Kind::rail ? 6 : 5; }
  // The item's box, its icon's box and its badge's box (empty without a badge).
  QRectF itemRect(int index) const;
  QRectF iconRect(int index) const;
  QRectF badgeRect(int index) const;
  // The item's label as painted: cut with an ellipsis where it is wider than the item.
  QString shownLabel(int index, bool selected) const;
  // The badge's text ("" without a badge).
  QString badgeText(int index) const;
  qint64 badgeCount(int index) const;

  static constexpr int kRailWidth = 64;
  static constexpr int kBottomHeight = 60;

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QImage tintedIcon(int index, const QColor& color) const;
  QFont labelFont(bool selected) const;

  Kind kind_;
  std::function<void(int)> onTap_;
  HomeNavState state_;
};

} // namespace yorb::startup
