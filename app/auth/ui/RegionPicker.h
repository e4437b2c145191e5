#pragma once

// The region control of the sign-in screens: a chip with the current region's flag, name and a
// drop-down mark; tapping it opens a bottom sheet listing both regions (cn first) with the current
// one checked. Choosing an entry closes the sheet, then calls back with that region, also when it
// is the current one.

#include "core/http/AppRegion.h"

#include <QAbstractButton>
#include <QBindable>
#include <QPropertyNotifier>

#include <functional>

namespace yorb::auth {

class RegionPicker : public QAbstractButton {
  Q_OBJECT
public:
  RegionPicker(QBindable<http::AppRegion> region, std::function<void(http::AppRegion)> onChosen,
               QWidget* parent = nullptr);

  QSize sizeHint() const override;
  // Opens the sheet (what a tap does).
  void openSheet();

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  QString label() const;

  QBindable<http::AppRegion> region_;
  std::function<void(http::AppRegion)> onChosen_;
  QPropertyNotifier follow_;
  bool hovered_ = false;
};

// The sheet's content on its own, for the sheet and its tests: a title and one row per region;
// `onRow` gets the row's region.
QWidget* buildRegionSheetContent(http::AppRegion current,
                                 std::function<void(http::AppRegion)> onRow);

} // namespace yorb::auth
