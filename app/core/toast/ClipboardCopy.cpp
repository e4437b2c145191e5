#include "core/toast/ClipboardCopy.h"

#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"

#include <QClipboard>
#include <QGuiApplication>

namespace yorb::core {

core::Task<void> copyTextWithToast(QString text) {
  // The system clipboard is written synchronously here; the toast follows it.
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
  requestToast(i18n::tr(u"chat_copy_success"), false);
  co_return;
}

} // namespace yorb::core
