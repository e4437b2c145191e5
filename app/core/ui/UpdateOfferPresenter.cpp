/*
 * Connects the updater's findings to the user interface. The installed presenter starts
 * offerUpdate for a newer release without waiting for it, and answers an interactive check that
 * found none with a toast. A background check that found nothing shows nothing.
 */
#include "core/ui/UpdateOfferPresenter.h"

#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"
#include "core/ui/StandardDialogs.h"
#include "core/update/UpdatePresenter.h"

#include <QDesktopServices>
#include <QPointer>
#include <QWidget>

namespace yorb::core {

namespace {

// Both parameters are taken by value, because the coroutine outlives the presenter call while the
// dialog is open.
Task<void> offerUpdate(QPointer<QWidget> window, UpdateOffer offer) {
  const QString message =
      i18n::tr(u"update_available_message", {{QStringLiteral("version"), offer.version}});
  // Without a window the dialog has no place, and without a valid link its button has nothing to
  // open.
  if (!window || !offer.link.isValid()) {
    requestToast(message, false);
    co_return;
  }
  ConfirmDialogOptions options;
  options.confirmText = i18n::tr(u"update_open_download");
  Task<bool> asked =
      showConfirmDialog(window, message, i18n::tr(u"update_available_title"), options);
  if (co_await asked) QDesktopServices::openUrl(offer.link);
}

} // namespace

void installUpdateOfferPresenter(QWidget* window) {
  QPointer<QWidget> target(window);
  setUpdatePresenter([target](const std::optional<UpdateOffer>& offer, bool interactive) {
    if (offer) {
      offerUpdate(target, *offer);
    } else if (interactive) {
      requestToast(i18n::tr(u"update_up_to_date"), false);
    }
  });
}

} // namespace yorb::core
