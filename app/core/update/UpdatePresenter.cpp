/*
 * Keeps one process-wide presenter and routes update results to it, with a log entry or a toast as
 * the fallback while none is set.
 */
#include "core/update/UpdatePresenter.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/toast/ToastSink.h"

namespace yorb::core {

namespace {

UpdatePresenter& presenter() {
  // Starts as an empty function, which tests false in presentUpdateResult; setting an empty one
  // brings the fallback back.
  static UpdatePresenter installed;
  return installed;
}

} // namespace

void setUpdatePresenter(UpdatePresenter p) {
  presenter() = std::move(p);
}

void presentUpdateResult(const std::optional<UpdateOffer>& offer, bool interactive) {
  if (presenter()) {
    presenter()(offer, interactive);
    return;
  }
  if (offer) {
    writeLog(QStringLiteral("🆕 Update available: ") + offer->version + u' ' +
             offer->link.toString());
  } else if (interactive) {
    requestToast(i18n::tr(u"update_up_to_date"), false);
  }
}

} // namespace yorb::core
