#include "conversations/ui/QrLoginConfirmDialog.h"

#include "core/i18n/Translations.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedDialog.h"

#include <QLabel>
#include <QPushButton>

namespace yorb::conversations {

core::DialogBuilder qrLoginConfirmDialogBuilder() {
  return [](core::DialogContext& ctx) -> QWidget* {
    const theme::Theme& t = core::currentDialogTheme();
    const bool compact = ctx.isCompact();
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("qrLoginConfirmDialog"));
    panel->setTitle(i18n::tr(u"login_qr_confirm_title"));
    auto* body = new QLabel(i18n::tr(u"login_qr_confirm_body"));
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    core::applyTextStyle(body, t.text.bodyLarge.withColor(t.colors.onSurfaceVariant));
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, body), false);
    QPushButton* reject = core::makeDialogButton(i18n::tr(u"login_qr_reject_btn"), compact);
    QPushButton* confirm = core::makeDialogButton(i18n::tr(u"login_qr_confirm_btn"), compact);
    reject->setObjectName(QStringLiteral("qrLoginRejectButton"));
    confirm->setObjectName(QStringLiteral("qrLoginConfirmButton"));
    QObject::connect(reject, &QPushButton::clicked, route, [route] { route->pop(false); });
    QObject::connect(confirm, &QPushButton::clicked, route, [route] { route->pop(true); });
    panel->addAction(reject);
    panel->addAction(confirm);
    // Letting another device in takes a click: Enter does not answer, Escape leaves unanswered.
    return core::dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, true);
  };
}

core::Task<std::optional<bool>> askQrLoginConfirmation(const QWidget* context) {
  core::Task<std::optional<bool>> shown =
      core::showThemedDialog<bool>(context, qrLoginConfirmDialogBuilder());
  co_return co_await shown;
}

} // namespace yorb::conversations
