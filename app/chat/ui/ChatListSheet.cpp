/*
 * Opens a list sheet and keeps its panel as tall as its rows need, up to a share of the window.
 * runSheet wraps the content in a panel and a holder; when the content reports a height change
 * through its callback, the holder asks for the wanted height again and resizes the panel.
 * Subclasses of the content supply the rebuild itself and fill the list with the row pieces made
 * here. A subclass must call addSearchableList before its height is asked for, since that creates
 * the scroll area being measured.
 */
#include "chat/ui/ChatListSheet.h"

#include "core/i18n/Translations.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::chat::sheet {

namespace {

// Holds a sheet at the bottom, at most its width wide and its fraction of the window tall, no
// taller than its rows need; a press beside it is a press on the barrier and dismisses the sheet.
class SheetHolder : public QWidget, public core::WindowFitting {
public:
  SheetHolder(core::BottomSheetPanel* panel, FollowingSheet* content, int maxWidth, qreal fraction,
              core::ModalRoute* route)
      : panel_(panel), content_(content), maxWidth_(maxWidth), fraction_(fraction), route_(route) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Equal stretches on both sides keep the panel centred: in a holder 900 wide, a panel of 600
    // has 150 on each side.
    row->addStretch();
    row->addWidget(panel);
    row->addStretch();
    content->onHeightChange = [this] { refit(); };
  }

  void fitWindow(QSize window) override {
    // Kept so that a later change of the rows can refit without a new window size.
    window_ = window;
    refit();
  }
  // The height is fixed by refit, so wrapping text inside must not make the outer layout ask for a
  // height per width.
  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override { return {panel_->width(), panel_->height()}; }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The holder also covers the space beside the panel, so the press is tested against the
    // panel's rectangle; one outside it goes no further.
    if (!panel_->geometry().contains(event->position().toPoint())) {
      if (route_) route_->dismiss();
      return;
    }
    QWidget::mousePressEvent(event);
  }

private:
  // For a window of 900 x 800, a width limit of 600 and a fraction of 0.5, the panel is 600 wide
  // and at most 400 tall; content wanting 250 gets 250.
  void refit() {
    // The content may report a change before the first fitWindow, when the size is still invalid.
    if (!window_.isValid()) return;
    const int width = qMin(window_.width(), maxWidth_);
    const int most = qMax(0, int(window_.height() * fraction_));
    panel_->setFixedSize(width, qMin(most, content_->wantedHeight()));
    // The new fixed size changes the size hint, so cached layout results are dropped before the
    // parent is told.
    core::invalidateLayouts(this);
    updateGeometry();
  }

  core::BottomSheetPanel* panel_;
  FollowingSheet* content_;
  int maxWidth_;
  qreal fraction_;
  QPointer<core::ModalRoute> route_;
  QSize window_;
};

} // namespace

Pill::Pill(QString text, bool warning, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), warning_(warning) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Pill::sizeHint() const {
  const QFontMetrics m(font());
  // Leaves 7 at each side and 2 above and below: text 40 wide in a font 12 high gives 54 x 16.
  return {m.horizontalAdvance(text_) + 14, m.height() + 4};
}

void Pill::paintEvent(QPaintEvent*) {
  // The theme is read on each paint, so a repaint picks up changed colours.
  const theme::Theme& t = core::currentDialogTheme();
  const QColor tint = warning_ ? t.colors.error : t.colors.primary;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::withOpacity(tint, t.isDark() ? 0.24 : 0.12));
  // Half a pixel of inset keeps the smoothed edge inside the widget, and a radius of half the
  // height makes the ends round.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  p.setPen(tint);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text_);
}

void Pill::changeEvent(QEvent* event) {
  // With a fixed size policy the hint is the size, so a new font must trigger a new layout.
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

Pill* smallPill(const QString& text, bool warning, QWidget* parent) {
  auto* pill = new Pill(text, warning, parent);
  QFont font = core::currentDialogTheme().font(core::currentDialogTheme().text.labelSmall);
  pill->setFont(font);
  return pill;
}

core::LetterAvatar* avatarFor(const QString& name, const QString& colorKey, const QString& url,
                              QWidget* parent) {
  core::LetterAvatarConfig config;
  config.name = name;
  // The colour comes from the key and not the name, so a new name under the same key keeps its
  // colour.
  config.color = core::avatarColorFor(colorKey);
  config.imageUrl = url;
  config.size = kAvatar;
  auto* avatar = new core::LetterAvatar(config, parent);
  avatar->setFixedSize(kAvatar, kAvatar);
  return avatar;
}

core::ElidedLabel* titleLabel(const QString& text, QWidget* parent) {
  return new core::ElidedLabel(
      text, [](const theme::Theme& t) { return t.text.bodyLarge.withWeight(500); }, parent);
}

core::ElidedLabel* subtitleLabel(const QString& text, QWidget* parent) {
  return new core::ElidedLabel(
      text,
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      parent);
}

// The search field of both sheets: filled, rounded, no border line, a search icon at the start.
QLineEdit* searchField(const QString& name, QWidget* parent) {
  const theme::Theme& t = core::currentDialogTheme();
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setPlaceholderText(i18n::tr(u"chat_members_search"));
  field->addAction(core::glyphIcon(theme::AppIcon::search, 20, t.palette.secondaryText),
                   QLineEdit::LeadingPosition);
  field->setMinimumHeight(40);
  // The rule is tied to the object name, so it must match the name set above and styles this field
  // alone.
  field->setStyleSheet(
      QStringLiteral("QLineEdit#%1 { border: none; border-radius: 10px; }").arg(name));
  return field;
}

QLabel* emptyText(QStringView key, const QString& name, QWidget* parent) {
  const theme::Theme& t = core::currentDialogTheme();
  auto* label = new QLabel(i18n::tr(key), parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setContentsMargins(kSide, 24, kSide, 24);
  core::applyTextStyle(label,
                       t.text.bodyMedium.withColor(theme::withOpacity(t.colors.onSurface, 0.7)));
  return label;
}

QScrollArea* listScroll(QWidget* list, const QString& name, QWidget* parent) {
  auto* scroll = core::makeVerticalScrollArea(list, parent);
  scroll->setObjectName(name);
  scroll->viewport()->setAutoFillBackground(false);
  // QScrollArea switches background filling on for the widget it is given, so this has to come
  // after the area is made.
  list->setAutoFillBackground(false);
  return scroll;
}

FollowingSheet::FollowingSheet(core::ModalRoute* route) : route_(route) {
  // Starting a running timer restarts it, so five changes in one turn lead to a single rebuild
  // once control returns to the event loop.
  rebuild_.setSingleShot(true);
  rebuild_.setInterval(0);
  connect(&rebuild_, &QTimer::timeout, this, [this] { rebuildNow(); });
}

void FollowingSheet::addSearchableList(QVBoxLayout* column, const QString& prefix,
                                       QStringView emptyKey) {
  const theme::Theme& t = core::themeOf(this);
  search_ = searchField(prefix + QStringLiteral("Search"), this);
  connect(search_, &QLineEdit::textChanged, this, [this] { scheduleRebuild(); });
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    rebuildNow();
    // Focus is given up in a later turn, after the field has finished handling the key; by then
    // the field may be gone.
    QTimer::singleShot(0, search_, [field = QPointer<QLineEdit>(search_)] {
      if (field) field->clearFocus();
    });
  });
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(kSide, 0, kSide, 0);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);
  column->addSpacing(t.spacing.s);

  list_ = new QWidget;
  list_->setObjectName(prefix + QStringLiteral("List"));
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  scroll_ = listScroll(list_, prefix + QStringLiteral("Scroll"), this);
  // The stretch hands spare height to the list, so the search row keeps its own.
  column->addWidget(scroll_, 1);
  empty_ = emptyText(emptyKey, prefix + QStringLiteral("Empty"), this);
  column->addWidget(empty_);
}

// Takes everything around the scroll area as chrome and adds the full height of the rows, not the
// scrolled part. With a layout hint of 300, a visible scroll area hinting 200 and rows of 560, the
// result is 100 + 560 + 16 = 676; the holder does the capping.
int FollowingSheet::wantedHeight() {
  // The layouts keep their children's last size hints: take fresh ones.
  if (QWidget* list = scroll_->widget()) {
    if (list->layout()) list->layout()->invalidate();
    list->updateGeometry();
  }
  scroll_->updateGeometry();
  layout()->invalidate();
  const int chrome = layout()->sizeHint().height() - scroll_->sizeHint().height();
  const int rows = scroll_->isHidden() ? 0 : scroll_->widget()->sizeHint().height();
  return chrome + rows + 16; // the frame's padding
}

void addRow(QBoxLayout* rows, QWidget* row) {
  rows->addWidget(row);
  row->show();
}

// A taken item belongs to the caller, and deleting it does not delete its widget, so both are
// deleted; for a spacer the widget is null, which delete ignores. Widgets go at once, so a row
// must not call this from its own event handler. Widgets inside a nested layout are not reached,
// so each row has to be a single widget.
void clearRows(QLayout* rows) {
  while (QLayoutItem* item = rows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// Opens `make`'s content as a bottom sheet; completes with its result when it has closed.
core::Task<std::optional<std::any>>
runSheet(const QWidget* context, int maxWidth, qreal fraction, QString name,
         std::function<FollowingSheet*(core::ModalRoute*)> make) {
  // Captures copies, so the builder does not depend on this function's parameters when the route
  // calls it.
  core::DialogBuilder builder = [maxWidth, fraction, name,
                                 make](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    FollowingSheet* content = make(route);
    auto* panel = new core::BottomSheetPanel(content, nullptr);
    panel->setObjectName(name);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(core::buildBottomSheetFrame(route, content, 1.0));
    return new SheetHolder(panel, content, maxWidth, fraction, route);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  // No route means nothing was opened, so there is no closing to wait for.
  if (!route) co_return std::nullopt;
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  co_return co_await closing;
}

} // namespace yorb::chat::sheet
