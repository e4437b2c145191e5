/*
 * Builds the relay page's buttons and chips and three dialogs: picking a model, adding a mapping
 * and topping up. Each dialog is a coroutine that gives a content builder and an actions builder
 * to the dialog layer and awaits the result. Inside the dialog, route->pop() closes it with a
 * value wrapped in std::any, whose type must match the template argument of the show call, and
 * route->dismiss() closes it without one. Where the actions need the form, both builders share a
 * QPointer that the content builder fills, so the content has to be built first for the buttons to
 * be wired to it.
 */
#include "connector/ui/RelayGatewayDialogs.h"

#include "connector/relay/RelayGatewayFormat.h"
#include "connector/relay/RelayGatewayPageState.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/FocusOnceShown.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace yorb::connector {

namespace {

using theme::Theme;

QString priceOption(const GatewayModel& model) {
  return i18n::tr(u"gateway_relay_price_option",
                  {{QStringLiteral("model"), model.model},
                   {QStringLiteral("input"), formatRelayPrice(model.inputPricePerM)},
                   {QStringLiteral("output"), formatRelayPrice(model.outputPricePerM)}});
}

core::ThemedLabel* fieldLabel(const QString& text, QWidget* parent) {
  return new core::ThemedLabel(
      text, [](const Theme& t) { return t.text.labelLarge.withColor(t.palette.text); }, parent);
}

void styleFilled(QPushButton* button, const Theme& t) {
  button->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px;"
                     " padding: 0px 16px; font-weight: 600; }"
                     "QPushButton:disabled { background: %3; color: %4; }")
          .arg(t.colors.onPrimary.name(), t.colors.primary.name(), t.colors.outlineVariant.name(),
               t.colors.onSurfaceVariant.name()));
}

// The last action of a dialog: the actions row sits 12 px closer to the edge than the content,
// which a text button's own padding hides and a filled one would show.
void styleFilledLastAction(QPushButton* button, const Theme& t) {
  styleFilled(button, t);
  // styleFilled() has just replaced the whole sheet, so the margin is appended to a fresh one and
  // doesn't pile up when the theme changes. The margin is part of the button's width, which
  // TopupForm::showSubmitting() allows for.
  button->setStyleSheet(button->styleSheet() +
                        QStringLiteral("QPushButton { margin-right: 12px; }"));
}

// The hover colour is written with its alpha (HexArgb), because a plain name() gives just the RGB
// part and would paint a translucent selection colour as opaque.
void styleText(QPushButton* button, const Theme& t) {
  button->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                     " padding: 0px 8px; font-weight: 600; }"
                     "QPushButton:hover { background: %2; border-radius: 8px; }"
                     "QPushButton:disabled { color: %3; }")
          .arg(t.colors.primary.name(), t.selection().name(QColor::HexArgb),
               t.colors.onSurfaceVariant.name()));
}

// Restyles a button with the theme it is shown in, now and on each theme change.
void keepStyled(QPushButton* button, void (*style)(QPushButton*, const Theme&)) {
  // The button is the context of the connection below, so the connection ends with the button. The
  // theme is looked up anew on each change, as the button may have been given another parent since
  // it was made.
  style(button, core::themeOf(button));
  QObject::connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, button,
                   [button, style] { style(button, core::themeOf(button)); });
}

// The segmented choice of the top-up dialog: one segment per channel, one selected.
class ChannelSegment : public QAbstractButton {
public:
  // Checkable but not exclusive: a click flips this segment alone, and a click on the selected one
  // would clear it. TopupForm::showChannel() runs after each click and sets the checks of the
  // whole row again.
  ChannelSegment(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // The 48 px are the padding of both sides together. They also take up the slightly wider text of
  // the selected segment, which is drawn at weight 600 and not measured here.
  QSize sizeHint() const override {
    const QFontMetrics fm(core::themeOf(this).font(core::themeOf(this).text.labelLarge));
    return {fm.horizontalAdvance(text()) + 48, 40};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the path is moved in by half a pixel. In a segment 100
    // px wide it runs from 0.5 to 99.5 and the border covers 0 to 100 without being cut off.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.setPen(QPen(isChecked() ? t.colors.primary : t.colors.outline, 1));
    p.setBrush(isChecked() ? t.colors.primaryContainer : QColor(Qt::transparent));
    p.drawPath(path);
    QColor fg = isChecked() ? t.colors.onPrimaryContainer : t.colors.onSurface;
    if (!isEnabled()) fg.setAlphaF(0.4);
    p.setPen(fg);
    p.setFont(t.font(t.text.labelLarge.withWeight(isChecked() ? 600 : 500)));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

} // namespace

QPushButton* relayFilledButton(const QString& label, QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  button->setCursor(Qt::PointingHandCursor);
  // The style gives no vertical padding, so this minimum is what sets the button's height.
  button->setMinimumHeight(40);
  keepStyled(button, styleFilled);
  return button;
}

QPushButton* relayDialogFilledButton(const QString& label, QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(40);
  keepStyled(button, styleFilledLastAction);
  return button;
}

QPushButton* relayTextButton(const QString& label, QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(32);
  keepStyled(button, styleText);
  return button;
}

// --- chips and their row ---

RelayChip::RelayChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  // Focus by Tab only: pressing a chip with the mouse doesn't pull the focus out of the text field
  // it fills.
  setFocusPolicy(Qt::TabFocus);
}

QSize RelayChip::sizeHint() const {
  const Theme& t = core::themeOf(this);
  const QFontMetrics fm(t.font(t.text.labelMedium));
  // The height of 28 goes with the corner radius of 14 in paintEvent(), which makes the ends half
  // circles; change the two together.
  return {fm.horizontalAdvance(text()) + 20, 28};
}

void RelayChip::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.setPen(QPen(t.colors.outlineVariant, 1));
  p.setBrush(hovered_ || hasFocus() ? t.selection() : t.colors.surface);
  p.drawPath(path);
  p.setPen(t.colors.onSurface);
  p.setFont(t.font(t.text.labelMedium));
  p.drawText(rect(), Qt::AlignCenter, text());
}

void RelayChip::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void RelayChip::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// The row has no layout and places its children itself. Height for width tells the parent's layout
// that a narrower row needs more lines.
RelayWrapRow::RelayWrapRow(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// An item gets its position in the next resizeEvent(), and a child added to a row already on
// screen needs a show() of its own, so add the items before the row is shown.
void RelayWrapRow::addItem(QWidget* item) {
  item->setParent(this);
  items_.append(item);
  updateGeometry();
}

// Walks the items from left to right and returns the height they need; with apply false it just
// measures, so the measured height and the real placement can't drift apart. At a width of 200,
// items 90, 80 and 60 wide and 28 high give x = 0 and 98 on the first line; 186 + 60 exceeds 200,
// so the third goes to y = 36 and the result is 64. Without items it returns 0.
int RelayWrapRow::place(int width, bool apply) const {
  constexpr int kGap = 8;
  int x = 0;
  int y = 0;
  int lineHeight = 0;
  for (QWidget* item : items_) {
    const QSize size = item->sizeHint();
    // The x > 0 test keeps an item wider than the whole row on the line it starts, where a wrap
    // would just leave an empty line above it. Its width is then cut to the row's.
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += lineHeight + kGap;
      lineHeight = 0;
    }
    if (apply) item->setGeometry(x, y, qMin(size.width(), width), size.height());
    x += size.width() + kGap;
    lineHeight = qMax(lineHeight, size.height());
  }
  return y + lineHeight;
}

int RelayWrapRow::heightForWidth(int width) const {
  return place(width, false);
}

QSize RelayWrapRow::sizeHint() const {
  // The hint has no real width to go by, so it assumes 360 and gives the height that belongs to
  // it.
  return {360, heightForWidth(360)};
}

QSize RelayWrapRow::minimumSizeHint() const {
  return {120, 28};
}

void RelayWrapRow::resizeEvent(QResizeEvent*) {
  place(width(), true);
  // The new width may need another number of lines than the height allows for, so the layout is
  // asked again; when the height already fits, no new request goes out.
  if (height() != heightForWidth(width())) updateGeometry();
}

// --- model picker ---

RelayModelOption::RelayModelOption(const GatewayModel& model, QWidget* parent)
    : QAbstractButton(parent), model_(model.model),
      detail_(i18n::tr(u"gateway_relay_price_with_provider",
                       {{QStringLiteral("provider"), model.provider},
                        {QStringLiteral("input"), formatRelayPrice(model.inputPricePerM)},
                        {QStringLiteral("output"), formatRelayPrice(model.outputPricePerM)}})) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The name is painted from model_ and the button's own text stays empty, so assistive tools
  // would have no name to read without this.
  setAccessibleName(model_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RelayModelOption::sizeHint() const {
  return {320, 56};
}

void RelayModelOption::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (hovered_ || hasFocus()) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, t.selection());
  }
  const QRect inner = rect().adjusted(12, 8, -12, -8);
  const QFont nameFont = t.font(t.text.bodyLarge);
  const QFont detailFont = t.font(t.text.bodySmall);
  p.setFont(nameFont);
  p.setPen(t.colors.onSurface);
  const QFontMetrics nm(nameFont);
  p.drawText(QRect(inner.left(), inner.top(), inner.width(), nm.height()), Qt::AlignLeft,
             nm.elidedText(model_, Qt::ElideRight, inner.width()));
  p.setFont(detailFont);
  p.setPen(t.colors.onSurfaceVariant);
  const QFontMetrics dm(detailFont);
  p.drawText(QRect(inner.left(), inner.bottom() - dm.height() + 1, inner.width(), dm.height()),
             Qt::AlignLeft, dm.elidedText(detail_, Qt::ElideRight, inner.width()));
}

void RelayModelOption::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void RelayModelOption::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// Gives the name of the chosen model, or nullopt when the dialog is dismissed. Title and models
// are taken by value because a coroutine keeps its parameters across the suspension, while a
// reference could outlive the caller's object. An empty list shows a dialog with nothing but
// Cancel.
core::Task<std::optional<QString>> pickRelayModel(const QWidget* context, QString title,
                                                  QList<GatewayModel> models) {
  core::DialogContentBuilder content = [models](core::DialogContext& ctx) -> QWidget* {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("relayModelPicker"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    core::ModalRoute* route = ctx.route();
    for (const GatewayModel& model : models) {
      auto* option = new RelayModelOption(model, list);
      // Copied for the click handler, which runs long after the loop's reference to the model is
      // gone.
      const QString name = model.model;
      QObject::connect(option, &QAbstractButton::clicked, option,
                       [route, name] { route->pop(std::any(name)); });
      column->addWidget(option);
    }
    return list;
  };
  core::DialogActionsBuilder actions = [](core::DialogContext& ctx) {
    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), ctx.isCompact());
    cancel->setObjectName(QStringLiteral("relayModelPickerCancel"));
    core::ModalRoute* route = ctx.route();
    QObject::connect(cancel, &QPushButton::clicked, cancel, [route] { route->dismiss(); });
    return QList<QPushButton*>{cancel};
  };
  core::Task<std::optional<QString>> shown = core::showAppDialog<QString>(
      std::move(actions), std::move(content), context, title, core::AppDialogSize::standard);
  co_return co_await shown;
}

// --- add mapping ---

AddMappingForm::AddMappingForm(const QList<GatewayModel>& models, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("addMappingForm"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(fieldLabel(i18n::tr(u"gateway_relay_client_model_label"), this));
  client_ = new QLineEdit(this);
  client_->setObjectName(QStringLiteral("addMappingClient"));
  client_->setPlaceholderText(i18n::tr(u"gateway_relay_client_model_hint"));
  client_->setMinimumHeight(40);
  column->addWidget(client_);

  auto* chips = new RelayWrapRow(this);
  chips->setObjectName(QStringLiteral("addMappingChips"));
  for (const RelaySuggestionGroup& group : relaySuggestions()) {
    for (const char* name : group.models) {
      auto* chip = new RelayChip(QString::fromLatin1(name));
      // A chip replaces the whole text of the field and doesn't submit: the user can still edit
      // the name before adding it.
      connect(chip, &QAbstractButton::clicked, this, [this, chip] {
        client_->setText(chip->text());
        client_->setFocus();
      });
      chips->addItem(chip);
      chips_.append(chip);
    }
  }
  column->addWidget(chips);
  column->addSpacing(8);

  column->addWidget(fieldLabel(i18n::tr(u"gateway_relay_target_model_label"), this));
  target_ = new QComboBox(this);
  target_->setObjectName(QStringLiteral("addMappingTarget"));
  target_->setMinimumHeight(40);
  // Keeps the box from growing to its longest entry, since a model name with two prices would
  // widen the dialog. It asks for room for about 12 characters instead.
  target_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  target_->setMinimumContentsLength(12);
  // The visible text carries the prices, the item data the bare model name; result() reads the
  // data, so the wording can change freely.
  for (const GatewayModel& model : models)
    target_->addItem(priceOption(model), model.model);
  column->addWidget(target_);
}

// The field takes the focus once the dialog's keyboard layer has taken it, so typing goes there.
void AddMappingForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  core::focusOnceShown(client_, core::enclosingRoute(this));
}

// Returns the pair when both sides are filled, with spaces around the client name removed: "  abc
// " becomes "abc". A name of spaces alone, or a box without entries, whose currentData() is
// invalid and reads as an empty string, shows a toast and gives nullopt. As it can show a toast,
// call it on submit and not to test the input.
std::optional<QPair<QString, QString>> AddMappingForm::result() const {
  const QString client = text::trimmed(client_->text());
  const QString target = target_->currentData().toString();
  if (client.isEmpty() || target.isEmpty()) {
    core::requestToast(i18n::tr(u"gateway_relay_add_mapping_incomplete"), true);
    return std::nullopt;
  }
  return QPair<QString, QString>{client, target};
}

core::Task<std::optional<QPair<QString, QString>>>
showAddMappingDialog(const QWidget* context, QList<GatewayModel> models) {
  // Both builders hold the same QPointer through the shared_ptr: the content builder stores the
  // form in it and the actions builder reads it. It turns null when the form is deleted, so the
  // click handler can test it.
  auto form = std::make_shared<QPointer<AddMappingForm>>();
  core::DialogContentBuilder content = [models, form](core::DialogContext&) -> QWidget* {
    auto* body = new AddMappingForm(models);
    *form = body;
    return body;
  };
  core::DialogActionsBuilder actions = [form](core::DialogContext& ctx) {
    const bool compact = ctx.isCompact();
    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), compact);
    cancel->setObjectName(QStringLiteral("addMappingCancel"));
    core::ModalRoute* route = ctx.route();
    QObject::connect(cancel, &QPushButton::clicked, cancel, [route] { route->dismiss(); });
    QPushButton* add = relayDialogFilledButton(i18n::tr(u"gateway_relay_add"));
    add->setObjectName(QStringLiteral("addMappingAdd"));
    QObject::connect(add, &QPushButton::clicked, add, [route, form] {
      if (!*form) return;
      // An incomplete form gives nullopt, so the dialog stays open with the input kept.
      if (auto pair = (*form)->result()) route->pop(std::any(*pair));
    });
    // Enter in the field clicks the button, so both ways go through the same check.
    if (*form)
      QObject::connect((*form)->clientField(), &QLineEdit::returnPressed, add, &QPushButton::click);
    return QList<QPushButton*>{cancel, add};
  };
  core::Task<std::optional<QPair<QString, QString>>> shown =
      core::showAppDialog<QPair<QString, QString>>(std::move(actions), std::move(content), context,
                                                   i18n::tr(u"gateway_relay_add_mapping_title"),
                                                   core::AppDialogSize::standard);
  co_return co_await shown;
}

// --- top-up ---

TopupForm::TopupForm(GatewayRelayService* service, QWidget* parent)
    : QWidget(parent), state_(new TopupFormState(service, this)) {
  setObjectName(QStringLiteral("topupForm"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* segmentRow = new QHBoxLayout;
  segmentRow->setSpacing(8);
  // The segments are added in the order of paymentChannels(), so an index means the same channel
  // in segments_, in the state and in showChannel().
  for (int i = 0; i < int(paymentChannels().size()); ++i) {
    auto* segment = new ChannelSegment(i18n::tr(paymentChannels()[size_t(i)].labelKey), this);
    segment->setObjectName(QStringLiteral("topupChannel_") +
                           QString::fromLatin1(paymentChannels()[size_t(i)].id));
    // The channel is read back from the state instead of using i, so the segments show what the
    // state holds. This also restores the check that the click itself has flipped.
    connect(segment, &QAbstractButton::clicked, this, [this, i] {
      state_->selectChannel(i);
      showChannel(state_->channelIndex());
      // The amount comes next: typing goes on there.
      amount_->setFocus(Qt::OtherFocusReason);
    });
    segmentRow->addWidget(segment, 1);
    segments_.append(segment);
  }
  column->addLayout(segmentRow);
  column->addSpacing(8);

  label_ = fieldLabel(QString(), this);
  label_->setObjectName(QStringLiteral("topupAmountLabel"));
  column->addWidget(label_);
  auto* field = new QWidget(this);
  field->setObjectName(QStringLiteral("topupAmountBox"));
  auto* fieldRow = new QHBoxLayout(field);
  fieldRow->setContentsMargins(0, 0, 0, 0);
  fieldRow->setSpacing(8);
  symbol_ = new core::ThemedLabel(
      QString(), [](const Theme& t) { return t.text.titleMedium.withColor(t.palette.text); },
      field);
  symbol_->setObjectName(QStringLiteral("topupSymbol"));
  symbol_->setMinimumWidth(16);
  fieldRow->addWidget(symbol_);
  amount_ = new QLineEdit(field);
  amount_->setObjectName(QStringLiteral("topupAmount"));
  amount_->setMinimumHeight(40);
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  fieldRow->addWidget(amount_, 1);
  column->addWidget(field);
  hint_ = new core::ThemedLabel(
      QString(), [](const Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      this);
  hint_->setObjectName(QStringLiteral("topupHint"));
  hint_->setWordWrap(true);
  column->addWidget(hint_);

  connect(amount_, &QLineEdit::returnPressed, this, &TopupForm::submit);
  connect(state_, &TopupFormState::submittingChanged, this, &TopupForm::showSubmitting);
  // Fills the label, symbol, hint and checks for the first time, so it has to come after those
  // widgets are created.
  showChannel(state_->channelIndex());
}

// The index is used unchecked and must lie within paymentChannels(). The amount already typed
// stays as it is when the channel changes.
void TopupForm::showChannel(int index) {
  const PaymentChannel& channel = paymentChannels()[size_t(index)];
  const QString currency = QString::fromLatin1(channel.currency);
  for (int i = 0; i < segments_.size(); ++i)
    segments_[i]->setChecked(i == index);
  label_->setText(
      i18n::tr(u"gateway_relay_amount_label", {{QStringLiteral("currency"), currency}}));
  symbol_->setText(QString::fromUtf16(channel.symbol));
  hint_->setText(currency == u"USD" ? i18n::tr(u"gateway_relay_amount_usd_hint")
                                    : i18n::tr(u"gateway_relay_amount_fx_hint",
                                               {{QStringLiteral("currency"), currency}}));
}

void TopupForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  core::focusOnceShown(amount_, core::enclosingRoute(this));
}

// The buttons belong to the dialog and not to the form, so they are handed in after both exist.
// Call it once per form, because each call adds another spinner to the pay button.
void TopupForm::setActions(QPushButton* cancel, QPushButton* pay) {
  cancel_ = cancel;
  pay_ = pay;
  spinner_ = new core::CircularProgressIndicator(18, 2, pay_);
  spinner_->hide();
}

// Locks the inputs and both buttons while the state is submitting, and unlocks them when it ends,
// so a failed attempt can be repeated with the same amount. The pay button's label is emptied to
// make room for the spinner.
void TopupForm::showSubmitting(bool submitting) {
  for (QAbstractButton* segment : segments_)
    segment->setEnabled(!submitting);
  amount_->setEnabled(!submitting);
  if (cancel_) cancel_->setEnabled(!submitting);
  if (!pay_) return;
  pay_->setEnabled(!submitting);
  pay_->setText(submitting ? QString() : i18n::tr(u"gateway_relay_go_pay"));
  if (spinner_) {
    // Placed here and not in setActions(), as the button has its real size only once it is laid
    // out. The 12 is the right margin from styleFilledLastAction(), which is part of width() but
    // not of the painted face: with a button of 124 by 40 and a spinner of 18 by 18, it sits at
    // (124 - 12 - 18) / 2 = 47 and 11.
    spinner_->move((pay_->width() - 12 - spinner_->width()) / 2,
                   (pay_->height() - spinner_->height()) / 2);
    spinner_->setVisible(submitting);
  }
}

// Reached from Enter in the amount field and from the pay button, so the test at the top keeps a
// second request from starting while one runs. The amount goes to the state as typed. An order is
// passed on through ordered(), which closes the dialog; without one nothing is emitted and the
// dialog stays open.
void TopupForm::submit() {
  if (state_->submitting()) return;
  // The answer comes later, when the dialog may be gone, so the handler tests this pointer before
  // it emits.
  QPointer<TopupForm> self = this;
  state_->submit(amount_->text()).then(this, [self](std::optional<GatewayTopupOrder> order) {
    if (self && order) Q_EMIT self->ordered(*order);
  });
}

// Gives the order made in the dialog, or nullopt when it is cancelled. The service is used by the
// form for as long as the dialog is open, so it has to outlive it.
core::Task<std::optional<GatewayTopupOrder>> showTopupDialog(const QWidget* context,
                                                             GatewayRelayService* service) {
  auto form = std::make_shared<QPointer<TopupForm>>();
  core::DialogContentBuilder content = [service, form](core::DialogContext& ctx) -> QWidget* {
    auto* body = new TopupForm(service);
    *form = body;
    core::ModalRoute* route = ctx.route();
    // The form doesn't know the route; this connection turns its finished order into the dialog's
    // result.
    QObject::connect(body, &TopupForm::ordered, body,
                     [route](const GatewayTopupOrder& order) { route->pop(std::any(order)); });
    return body;
  };
  core::DialogActionsBuilder actions = [form](core::DialogContext& ctx) {
    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), ctx.isCompact());
    cancel->setObjectName(QStringLiteral("topupCancel"));
    core::ModalRoute* route = ctx.route();
    QObject::connect(cancel, &QPushButton::clicked, cancel, [route] { route->dismiss(); });
    QPushButton* pay = relayDialogFilledButton(i18n::tr(u"gateway_relay_go_pay"));
    pay->setObjectName(QStringLiteral("topupPay"));
    // Keeps the button from shrinking when showSubmitting() empties its label.
    pay->setMinimumWidth(112);
    if (*form) {
      (*form)->setActions(cancel, pay);
      QPointer<TopupForm> target = *form;
      QObject::connect(pay, &QPushButton::clicked, pay, [target] {
        if (target) target->submit();
      });
    }
    return QList<QPushButton*>{cancel, pay};
  };
  core::DialogBuilder builder =
      core::appDialogBuilder(std::move(actions), std::move(content),
                             i18n::tr(u"gateway_relay_topup"), core::AppDialogSize::standard);
  core::RootDialogOptions options;
  // A click beside the dialog doesn't close it. While an order is being made Cancel is disabled,
  // and such a click would otherwise still drop the dialog before the order arrives.
  options.barrierDismissible = false;
  core::Task<std::optional<GatewayTopupOrder>> shown =
      core::showRootDialog<GatewayTopupOrder>(context, std::move(builder), options);
  co_return co_await shown;
}

} // namespace yorb::connector
