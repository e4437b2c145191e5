#pragma once

// How the updater shows what it found without knowing the widgets that show it: the user interface
// installs the presenter at start; until then (and in logic tests) an offer is only logged and an
// interactive "no update" becomes a toast.

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace yorb::core {

// A release newer than the running one. Installing it is left to the user: the link leads to it.
struct UpdateOffer {
  QString version; // as people see it
  QString title;
  QUrl link; // http or https only
};

// `offer` none: an interactive check found nothing newer.
using UpdatePresenter =
    std::function<void(const std::optional<UpdateOffer>& offer, bool interactive)>;

void setUpdatePresenter(UpdatePresenter presenter);
void presentUpdateResult(const std::optional<UpdateOffer>& offer, bool interactive);

} // namespace yorb::core
