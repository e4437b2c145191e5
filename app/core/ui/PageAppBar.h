#pragma once

#include <QString>
#include <QWidget>

namespace yorb::core {

class ElidedLabel;
class IconButton;

// The bar at the top of a page: a back arrow that leaves the page (the root router's pop), the
// title in the middle; the surface colour, the toolbar height and a hairline below.
class PageAppBar : public QWidget {
  Q_OBJECT
public:
  PageAppBar(const QString& title, bool showBack, QWidget* parent = nullptr);

  IconButton* backButton() const { return back_; }
  // Puts `widget` (an action of the page) at the bar's end, where the room that balances the back
  // button was.
  void setTrailing(QWidget* widget);
  ElidedLabel* titleLabel() const { return title_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  IconButton* back_;
  ElidedLabel* title_;
  QWidget* balance_;
};

} // namespace yorb::core
