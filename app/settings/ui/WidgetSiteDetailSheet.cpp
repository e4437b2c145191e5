/*
 * Shows one widget site in a bottom sheet and lets the user choose a language for its embed
 * script, copy the script, rotate the secret, or go on to editing or deleting.
 * showWidgetSiteDetailSheet() opens a modal route whose builder creates the sheet, then waits for
 * that route to close. chooseLocale() is the central step for the script: it stores the choice and
 * refreshes the label from snippet(), which copying uses as well. Editing and deleting close the
 * sheet first and then call back to whoever opened it.
 */
#include "settings/ui/WidgetSiteDetailSheet.h"

#include "core/i18n/SupportedLanguages.h"
#include "core/i18n/Translations.h"
#include "core/ui/CustomToast.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/ui/ToastOverlay.h"
#include "im/sessions/SessionService.h"
#include "settings/WidgetSiteApi.h"
#include "settings/ui/MultiLocaleTextEditor.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace yorb::settings {

namespace {

constexpr qreal kDetailMaxHeightFraction = 1.0;

// The snippet's box: radius 8, 10 of inner space, the surface container colour.
class SnippetBox : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& theme = core::themeOf(this);
    // A hairline keeps the box apart from a sheet of the same colour.
    p.setPen(QPen(theme.colors.outlineVariant, 1));
    p.setBrush(theme.colors.surfaceContainer);
    // The half-pixel inset keeps the one-pixel outline inside the widget. In a box 200 wide the
    // outline's centre runs from 0.5 to 199.5, so the stroke covers exactly the first and last
    // pixel columns instead of being cut in half at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

QLabel* sectionLabel(const QString& text, QWidget* parent) {
  return new core::ThemedLabel(
      text,
      [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
      parent);
}

} // namespace

// Delegates so that the body and the scroll area exist before the base class is constructed with
// them; the private constructor then fills these same two objects.
WidgetSiteDetailSheet::WidgetSiteDetailSheet(WidgetSite site, QString embedCode,
                                             std::function<void()> onEdit,
                                             std::function<void()> onDelete,
                                             im::SessionService* sessions, core::ModalRoute* route)
    : WidgetSiteDetailSheet(new QWidget, core::makeVerticalScrollArea(), std::move(site),
                            std::move(embedCode), std::move(onEdit), std::move(onDelete), sessions,
                            route) {}

WidgetSiteDetailSheet::WidgetSiteDetailSheet(QWidget* body, QScrollArea* scroll, WidgetSite site,
                                             QString embedCode, std::function<void()> onEdit,
                                             std::function<void()> onDelete,
                                             im::SessionService* sessions, core::ModalRoute* route)
    : core::BottomSheetPanel(body, scroll), site_(std::move(site)),
      embedCode_(std::move(embedCode)), onEdit_(std::move(onEdit)), onDelete_(std::move(onDelete)),
      sessions_(sessions), route_(route) {
  setObjectName(QStringLiteral("widgetSiteDetailSheet"));
  // Holds the content that scrolls. It has no parent until scroll->setWidget() below takes
  // ownership of it.
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  auto* name = new core::ThemedLabel(
      site_.siteName, [](const theme::Theme& t) { return t.text.titleMedium.withWeight(600); },
      inner);
  name->setObjectName(QStringLiteral("widgetSiteDetailName"));
  name->setWordWrap(true);
  header->addWidget(name, 1);
  auto* closeButton = new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_close"), inner);
  closeButton->setObjectName(QStringLiteral("widgetSiteDetailClose"));
  connect(closeButton, &QAbstractButton::clicked, this, [this] { close(); });
  header->addWidget(closeButton);
  column->addLayout(header);

  auto* key = new core::ThemedLabel(
      QStringLiteral("Site Key: ") + site_.siteKey,
      [](const theme::Theme& t) { return t.text.bodyMedium; }, inner);
  key->setObjectName(QStringLiteral("widgetSiteDetailKey"));
  key->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(key);

  column->addSpacing(4);
  column->addWidget(sectionLabel(i18n::tr(u"settings_widget_sites_locale_label"), inner));
  locale_ = new QComboBox(inner);
  locale_->setObjectName(QStringLiteral("widgetSiteDetailLocale"));
  // The invalid QVariant stands for "no language chosen", and chooseLocale() counts on this entry
  // being at index 0.
  locale_->addItem(i18n::tr(u"settings_widget_sites_locale_follow_browser"), QVariant());
  const QStringList tags = MultiLocaleTextEditor::supportedLocaleTags();
  const QList<i18n::SupportedLanguage>& languages = i18n::supportedLanguages();
  // Names and tags are paired by position, and the loop stops at the shorter list. Because of the
  // entry above, tag i sits at box index i + 1: the first language is at 1, the second at 2.
  for (int i = 0; i < languages.size() && i < tags.size(); ++i)
    locale_->addItem(QStringLiteral("%1 (%2)").arg(languages[i].ownName, tags[i]), tags[i]);
  // activated is emitted when the user picks an entry, not when code calls setCurrentIndex(), so
  // chooseLocale() can move the selection without coming back here.
  connect(locale_, &QComboBox::activated, this, [this](int index) {
    const QVariant tag = locale_->itemData(index);
    chooseLocale(tag.isValid() ? std::optional<QString>(tag.toString()) : std::nullopt);
  });
  column->addWidget(locale_);

  column->addSpacing(4);
  column->addWidget(sectionLabel(i18n::tr(u"settings_widget_sites_embed_script"), inner));
  auto* box = new SnippetBox(inner);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(10, 10, 10, 10);
  snippetLabel_ = new core::ThemedLabel(
      QString(), [](const theme::Theme& t) { return t.text.bodySmall; }, box);
  snippetLabel_->setObjectName(QStringLiteral("widgetSiteDetailSnippet"));
  snippetLabel_->setWordWrap(true);
  // The snippet is script markup. As plain text it is shown literally, where automatic detection
  // could take it for rich text and hide its tags.
  snippetLabel_->setTextFormat(Qt::PlainText);
  snippetLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  boxLayout->addWidget(snippetLabel_);
  column->addWidget(box);

  column->addSpacing(4);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* copy = new QPushButton(i18n::tr(u"settings_widget_sites_copy_script"), inner);
  copy->setObjectName(QStringLiteral("widgetSiteDetailCopy"));
  copy->setProperty("variant", QStringLiteral("filled"));
  copy->setDefault(true);
  copy->setMinimumHeight(40);
  connect(copy, &QPushButton::clicked, this, [this] { copySnippet(); });
  buttons->addWidget(copy);
  auto* rotate = new QPushButton(i18n::tr(u"settings_widget_sites_rotate_secret"), inner);
  rotate->setObjectName(QStringLiteral("widgetSiteDetailRotate"));
  rotate->setMinimumHeight(40);
  connect(rotate, &QPushButton::clicked, this, [this] { rotateSecret(); });
  buttons->addWidget(rotate);
  buttons->addStretch(1);
  auto* edit = new QPushButton(i18n::tr(u"settings_widget_sites_edit"), inner);
  edit->setObjectName(QStringLiteral("widgetSiteDetailEdit"));
  edit->setProperty("variant", QStringLiteral("text"));
  edit->setMinimumHeight(40);
  // The `this->` is needed: the local button variable `edit` hides the method of the same name.
  // The delete button below has the same clash with `remove`.
  connect(edit, &QPushButton::clicked, this, [this] { this->edit(); });
  buttons->addWidget(edit);
  auto* remove = new QPushButton(i18n::tr(u"settings_widget_sites_delete"), inner);
  remove->setObjectName(QStringLiteral("widgetSiteDetailDelete"));
  remove->setProperty("variant", QStringLiteral("text"));
  remove->setProperty("destructive", true);
  remove->setMinimumHeight(40);
  connect(remove, &QPushButton::clicked, this, [this] { this->remove(); });
  buttons->addWidget(remove);
  column->addLayout(buttons);

  scroll->setWidget(inner);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  // The drag handle goes above the scroll area, not into it, so it stays in place while the
  // content scrolls.
  bodyColumn->addWidget(core::buildSheetDragHandle(this));
  bodyColumn->addWidget(scroll, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(core::buildBottomSheetFrame(this, body, kDetailMaxHeightFraction));
  // Fills the snippet label, which was created empty. It has to come after both the language box
  // and the label exist, since chooseLocale() uses both.
  chooseLocale(std::nullopt);
}

// Starts from the unchanged embedCode_ on each call, so choosing one language after another does
// not pile up changes in the script.
QString WidgetSiteDetailSheet::snippet() const {
  return withEmbedLocale(embedCode_, chosenLocale_);
}

// Also usable from code, so it sets the box as well as the label. No value selects index 0. A tag
// the box does not list makes findData() return -1: the box then keeps its selection, while the
// snippet is still built with that tag.
void WidgetSiteDetailSheet::chooseLocale(std::optional<QString> locale) {
  chosenLocale_ = std::move(locale);
  const int index = chosenLocale_ ? locale_->findData(*chosenLocale_) : 0;
  if (index >= 0) locale_->setCurrentIndex(index);
  snippetLabel_->setText(snippet());
}

void WidgetSiteDetailSheet::copySnippet() {
  QGuiApplication::clipboard()->setText(snippet());
  core::showToast(i18n::tr(u"settings_widget_sites_copied"), false);
}

// Code 0 means success. Any other code shows the reply's message, or a general text if that is
// empty, and leaves the clipboard alone. Past the wait the code reads just the result and no
// member of the sheet, so the new secret can be delivered without using the sheet's fields.
core::Task<void> WidgetSiteDetailSheet::rotateSecret() {
  const WidgetSiteApi api(sessions_.data());
  core::Task<WidgetSiteSecretResult> rotating = api.rotateWidgetSiteSecret(site_.id);
  const WidgetSiteSecretResult result = co_await rotating;
  if (result.code != 0) {
    core::showToast(result.message.isEmpty() ? i18n::tr(u"settings_widget_sites_rotate_failed")
                                             : result.message);
    co_return;
  }
  // The clipboard is the secret's only way out: it is never shown, logged or kept.
  QGuiApplication::clipboard()->setText(result.siteSecret);
  core::showToast(i18n::tr(u"settings_widget_sites_secret_copied"), false);
}

// The QPointer becomes null when the route is destroyed, and the isClosed() check prevents popping
// a route that has already been closed.
void WidgetSiteDetailSheet::close() {
  if (route_ && !route_->isClosed()) route_->pop();
}

void WidgetSiteDetailSheet::edit() {
  // The callback is copied to a local before closing, because closing the route may destroy this
  // sheet and onEdit_ with it. After close() nothing here may touch a member. An empty callback
  // makes this a plain close; remove() follows the same order.
  const auto then = onEdit_;
  close();
  if (then) then();
}

void WidgetSiteDetailSheet::remove() {
  const auto then = onDelete_;
  close();
  if (then) then();
}

core::Task<void> showWidgetSiteDetailSheet(const QWidget* context, WidgetSite site,
                                           QString embedCode, std::function<void()> onEdit,
                                           std::function<void()> onDelete,
                                           im::SessionService* sessions) {
  // The builder holds the service through a QPointer, so if the service is gone by the time the
  // sheet is built, it gets null rather than a dangling pointer.
  QPointer<im::SessionService> service(sessions);
  core::DialogBuilder builder = [site, embedCode, onEdit, onDelete,
                                 service](core::DialogContext& ctx) -> QWidget* {
    // The sheet is given its own route, which is what lets its close button and the edit and
    // delete actions dismiss it.
    return new WidgetSiteDetailSheet(site, embedCode, onEdit, onDelete, service.data(),
                                     ctx.route());
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  // If no route could be opened, the task completes at once, as it also does after a sheet has
  // closed; the caller cannot tell the two apart from the task.
  if (!route) co_return;
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  // The route's result is dropped: editing and deleting are reported through the callbacks.
  co_await closing;
}

} // namespace yorb::settings
