#pragma once

class QWidget;

namespace yorb::core {

// Shows what the updater found on the root overlay of `window`: a newer release as a dialog
// whose confirm button opens its link in the browser, nothing newer (interactive checks only)
// as a toast.
void installUpdateOfferPresenter(QWidget* window);

} // namespace yorb::core
