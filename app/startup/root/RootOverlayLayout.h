#pragma once

// Where the root overlay puts what lies over the pages: the call panel (over everything, alone),
// else the minimised call bar, the connection banner and the in-app notification, stacked down
// from the window's top inset; the page starts below the bar and the banner. Logical pixels; a
// pure function of what is to be shown.

#include <QRect>
#include <QSize>

#include <optional>

namespace yorb::startup {

struct RootOverlayInput {
  QSize window;
  int topInset = 0;
  bool callOverlay = false; // a call is under way
  bool callMinimized = false;
  bool callCard = false;     // the call is shown as the agent call card over the dimmed window
  bool banner = false;       // the connection banner is due for a signed-in user
  bool notification = false; // an in-app notification is current for a signed-in user
};

struct RootOverlayLayout {
  // The page is shown as it is: nothing lies over it.
  bool pageOnly = true;
  // The call panel's box; it fills the window when that is narrow.
  std::optional<QRect> callPanel;
  bool callPanelFills = false;
  // The panel is the agent call card's backdrop: it dims the window and draws no surface.
  bool callPanelDims = false;
  int callPanelContentHeight = 0; // the scrolled height inside the centred panel
  // The minimised call bar's box.
  std::optional<QRect> callBar;
  // Left, right and top of the banner and the notification (their height is their own).
  std::optional<int> bannerTop;
  std::optional<int> notificationTop;
  int sideInset = 12;
  // Where the page starts: below a shown call bar and banner, so that they cover none of the
  // page's controls.
  int pageTop = 0;
};

inline constexpr int kCallPanelMinWindowWidth = 720;
inline constexpr int kCallPanelWidth = 420;
inline constexpr int kCallPanelMaxHeight = 640;
inline constexpr int kCallPanelMinContentHeight = 560;
inline constexpr int kCallPanelRadius = 20;
inline constexpr int kCallBarHeight = 56;
inline constexpr int kOverlayGap = 8;
inline constexpr int kBannerSlot = 52; // the notification's drop below a shown banner

RootOverlayLayout layoutRootOverlay(const RootOverlayInput& input);

} // namespace yorb::startup
