/*
 * Computes the overlay's boxes from the window size and the flags of what is shown. A call that is
 * not minimised takes the overlay alone and returns early; otherwise a running top edge places the
 * call bar, banner and notification. With nothing to show, the default result stands.
 */
#include "startup/root/RootOverlayLayout.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace yorb::startup {

RootOverlayLayout layoutRootOverlay(const RootOverlayInput& in) {
  RootOverlayLayout out;
  const int w = in.window.width();
  const int h = in.window.height();
  if (in.callOverlay && !in.callMinimized) {
    out.pageOnly = false;
    if (in.callCard) {
      out.callPanel = QRect(0, 0, w, h);
      out.callPanelFills = true;
      out.callPanelDims = true;
    } else if (w >= kCallPanelMinWindowWidth) {
      // At h = 600 the box is 540 high but its content 560, so it scrolls; at h = 800 both are
      // 640.
      const int height = std::min(int(std::floor(0.9 * h)), kCallPanelMaxHeight);
      out.callPanel = QRect((w - kCallPanelWidth) / 2, (h - height) / 2, kCallPanelWidth, height);
      out.callPanelContentHeight =
          std::clamp(int(std::floor(0.9 * h)), kCallPanelMinContentHeight, kCallPanelMaxHeight);
    } else {
      out.callPanel = QRect(0, 0, w, h);
      out.callPanelFills = true;
    }
    return out;
  }
  const bool callBar = in.callOverlay && in.callMinimized;
  if (!callBar && !in.banner && !in.notification) return out;
  out.pageOnly = false;
  int top = in.topInset;
  if (callBar) {
    out.callBar = QRect(out.sideInset, top + kOverlayGap, w - 2 * out.sideInset, kCallBarHeight);
    top += kOverlayGap + kCallBarHeight;
    out.pageTop = top + kOverlayGap;
  } else {
    top += kOverlayGap;
  }
  if (in.banner) {
    out.bannerTop = top;
    out.pageTop = top + kBannerSlot;
  }
  // The notification does not move pageTop, so it lies over the page.
  if (in.notification) out.notificationTop = in.banner ? top + kBannerSlot : top;
  return out;
}

} // namespace yorb::startup
