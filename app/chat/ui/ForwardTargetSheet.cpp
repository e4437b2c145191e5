/*
 * Lets the user pick one conversation from a list and hands it back as a coroutine result.
 * showForwardTargetSheet opens a modal route whose builder nests the picker in a panel, and the
 * panel in a holder that sizes it to the window. Rows report clicks by index, the picker keeps the
 * selection as a session id, and confirm pops the route with an index into the list passed in. The
 * coroutine turns that index back into a target, so the order of the list must not change in
 * between. chatMessageActionUi wraps the sheet, a menu and a confirmation in callbacks tied to one
 * widget.
 */
#include "chat/ui/ForwardTargetSheet.h"

#include "chat/ui/ChatMessageActionSheet.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include <memory>

namespace yorb::chat {

namespace {

constexpr int kAvatarSize = 42;
constexpr int kRowHeight = 60;

// One target: its avatar, the title over the last message's preview, and the selection mark.
class ForwardTargetRow : public QAbstractButton {
public:
  // The button's own text stays unset; the shown title lives in title_. The child widgets let the
  // mouse through, so a click on the avatar or a label reaches the button.
  ForwardTargetRow(const ChatForwardTarget& target, QWidget* parent)
      : QAbstractButton(parent), avatar_(new core::LetterAvatar({}, this)),
        title_(new core::ElidedLabel(
            text::trimmed(target.title).isEmpty() ? i18n::tr(u"conversations_thread_untitled")
                                                  : text::trimmed(target.title),
            [](const theme::Theme& t) { return t.text.bodyLarge.withWeight(500); }, this)),
        subtitle_(new core::ElidedLabel(
            target.subtitle,
            [](const theme::Theme& t) {
              return t.text.bodySmall.withColor(t.palette.secondaryText);
            },
            this)),
        mark_(new core::IconView(theme::AppIcon::radioButtonUnchecked, 22, this)) {
    setObjectName(QStringLiteral("forwardTarget_") + target.sessionId);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kRowHeight);
    core::LetterAvatarConfig avatar;
    avatar.isGroup = target.isGroup;
    avatar.name = title_->text();
    // Falls back to the session id, so a target without an avatar key still gets a colour tied to
    // its conversation.
    avatar.color =
        core::avatarColorFor(target.avatarKey.isEmpty() ? target.sessionId : target.avatarKey);
    avatar.imageUrl = target.avatarUrl;
    avatar.size = kAvatarSize;
    avatar_->setConfig(avatar);
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_->setVisible(!target.subtitle.isEmpty());
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addWidget(mark_);
    setSelected(false);
  }

  // Hides QAbstractButton::text(), which would be empty here. filter() searches this value, so the
  // untitled placeholder can be found too.
  QString text() const { return title_->text(); }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) {
    selected_ = selected;
    const theme::Theme& t = core::currentDialogTheme();
    mark_->setIcon(selected ? theme::AppIcon::checkCircle : theme::AppIcon::radioButtonUnchecked);
    mark_->setColor(selected ? t.colors.primary : theme::withOpacity(t.palette.secondaryText, 0.6));
    update();
  }

protected:
  // underMouse() is read at paint time, which is why the enter and leave handlers do no more than
  // ask for a repaint. A selected row keeps its tint without the pointer.
  void paintEvent(QPaintEvent*) override {
    if (!selected_ && !underMouse()) return;
    const theme::Theme& t = core::currentDialogTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(selected_ ? theme::withOpacity(t.colors.primary, t.isDark() ? 0.18 : 0.08)
                         : theme::withOpacity(t.colors.onSurface, 0.05));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), t.radii.card, t.radii.card);
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

private:
  core::LetterAvatar* avatar_;
  core::ElidedLabel* title_;
  core::ElidedLabel* subtitle_;
  core::IconView* mark_;
  bool selected_ = false;
};

// The sheet's content: the drag handle, the header, the search field over the targets it filters,
// and the confirm button, which gives the selected target back while the filter shows it.
class ForwardTargetPicker : public QWidget {
public:
  ForwardTargetPicker(QList<ChatForwardTarget> targets, core::ModalRoute* route)
      : targets_(std::move(targets)), route_(route), search_(new QLineEdit(this)),
        scroll_(new QScrollArea(this)),
        empty_(new QLabel(i18n::tr(u"conversations_no_match"), this)),
        confirm_(new QPushButton(i18n::tr(u"common_confirm"), this)) {
    setObjectName(QStringLiteral("forwardTargetPicker"));
    const theme::Theme& t = core::currentDialogTheme();
    auto* column = new QVBoxLayout(this);
    // With the frame's 8 above and below: the handle 10 from the top, confirm 10 from the bottom.
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    column->addWidget(core::buildSheetDragHandle(route));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kSide, 0, kSide, 0);
    header->setSpacing(8);
    auto* icon = new core::IconView(theme::AppIcon::forward, 18, this);
    icon->setColor(t.colors.onSurface);
    header->addWidget(icon);
    auto* title = new core::ElidedLabel(
        i18n::tr(u"chat_forward_pick_target"),
        [](const theme::Theme& th) { return th.text.titleMedium.withSize(15).withWeight(600); },
        this);
    title->setObjectName(QStringLiteral("forwardTargetTitle"));
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addSpacing(t.spacing.m);

    search_->setObjectName(QStringLiteral("forwardTargetSearch"));
    search_->setPlaceholderText(i18n::tr(u"conversations_search"));
    search_->addAction(core::glyphIcon(theme::AppIcon::search, 20, t.palette.secondaryText),
                       QLineEdit::LeadingPosition);
    search_->setMinimumHeight(40);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& q) { filter(q); });
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(kSide, 0, kSide, 0);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);
    column->addSpacing(t.spacing.s);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("forwardTargetList"));
    auto* rows = new QVBoxLayout(list);
    // Lines the row content up with the header and the search field: 4 here plus the row's own 12
    // makes kSide, 16. The highlight, drawn 4 inside the row, then sits 8 from the edge.
    rows->setContentsMargins(kSide - 12, 0, kSide - 12, 0);
    rows->setSpacing(0);
    // rows_ and targets_ run in parallel: rows_[i] shows targets_[i], and neither list changes
    // after this constructor. The methods below rely on that when they use one index for both.
    for (int i = 0; i < targets_.size(); ++i) {
      auto* row = new ForwardTargetRow(targets_.at(i), list);
      connect(row, &QAbstractButton::clicked, this, [this, i] { select(i); });
      rows->addWidget(row);
      rows_ << row;
    }
    rows->addStretch(1);
    scroll_->setObjectName(QStringLiteral("forwardTargetScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(list);
    scroll_->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns on the background fill of the list, so this has to come after
    // it; set earlier, it would be undone.
    list->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    empty_->setObjectName(QStringLiteral("forwardTargetEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    core::applyTextStyle(empty_,
                         t.text.bodyMedium.withColor(theme::withOpacity(t.colors.onSurface, 0.7)));
    // The label and the scroll area have the same stretch and filter() shows one of them at a
    // time, so the confirm button stays at the bottom.
    column->addWidget(empty_, 1);

    confirm_->setObjectName(QStringLiteral("forwardTargetConfirm"));
    confirm_->setProperty("variant", QStringLiteral("filled"));
    confirm_->setCursor(Qt::PointingHandCursor);
    confirm_->setMinimumHeight(44);
    confirm_->setEnabled(false);
    // The index is worked out again at the click rather than stored. It is popped as an int, the
    // type showForwardTargetSheet asks routeResultAs for; the two have to agree. route_ is null
    // once the route is destroyed, and the click then does nothing.
    connect(confirm_, &QPushButton::clicked, this, [this] {
      const int index = chosen();
      if (index >= 0 && route_) route_->pop(index);
    });
    auto* confirmRow = new QHBoxLayout;
    confirmRow->setContentsMargins(kSide, t.spacing.s, kSide, 0);
    confirmRow->addWidget(confirm_);
    column->addLayout(confirmRow);
    // Runs last because it touches the rows, both areas and the button. It sets their first state,
    // so an empty list opens with the no-match label.
    filter(QString());
  }

  QLineEdit* search() const { return search_; }
  // The first shown target whose id is the selected one, as its index in the list given; -1.
  int chosen() const {
    // isHidden() reads the row's own flag, which filter() sets; isVisible() would be false for a
    // row until the sheet is on screen. An empty id never counts as a selection.
    for (int i = 0; i < rows_.size(); ++i)
      if (!rows_[i]->isHidden() && !selectedId_.isEmpty() && targets_[i].sessionId == selectedId_)
        return i;
    return -1;
  }

private:
  static constexpr int kSide = 16;

  // A target shows when its title or its last message's preview holds the query; a selection
  // the filter hides is dropped.
  void filter(const QString& query) {
    // Both sides are lowercased and the query is trimmed: " Ann " becomes "ann" and matches
    // "Joanna". A query of spaces becomes empty and shows each row.
    const QString q = text::trimmed(query).toLower();
    bool any = false;
    bool selectedShown = false;
    for (int i = 0; i < rows_.size(); ++i) {
      const ChatForwardTarget& target = targets_.at(i);
      const bool shown = q.isEmpty() || rows_[i]->text().toLower().contains(q) ||
                         target.subtitle.toLower().contains(q);
      rows_[i]->setHidden(!shown);
      any = any || shown;
      if (shown && target.sessionId == selectedId_) selectedShown = true;
    }
    // When the selected row is still shown, the marks and the confirm button are already right.
    // Otherwise clearing the id also disables confirm, so a target out of sight cannot be
    // confirmed.
    if (!selectedShown) setSelectedId(QString());
    empty_->setHidden(any);
    scroll_->setHidden(!any);
  }

  void select(int index) { setSelectedId(targets_.at(index).sessionId); }

  // The one place where selectedId_ changes, which keeps the marks and the confirm button in step
  // with it. An empty id clears the marks, even on a target whose own id is empty. Rows that share
  // an id are marked together.
  void setSelectedId(const QString& id) {
    selectedId_ = id;
    for (int i = 0; i < rows_.size(); ++i)
      rows_[i]->setSelected(!id.isEmpty() && targets_[i].sessionId == id);
    confirm_->setEnabled(chosen() >= 0);
  }

  QList<ChatForwardTarget> targets_;
  QPointer<core::ModalRoute> route_;
  QLineEdit* search_;
  QScrollArea* scroll_;
  QLabel* empty_;
  QPushButton* confirm_;
  QList<ForwardTargetRow*> rows_;
  QString selectedId_;
};

// Holds the sheet at the bottom, at most 420 wide and 78 % of the window tall; a press beside it
// is a press on the barrier and dismisses the sheet.
class ForwardTargetSheetHolder : public QWidget, public core::WindowFitting {
public:
  ForwardTargetSheetHolder(core::BottomSheetPanel* panel, core::ModalRoute* route)
      : panel_(panel), route_(route) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(panel);
    row->addStretch();
  }

  void fitWindow(QSize window) override {
    // A window of 1000 by 800 gives 420 by 624; one of 360 by 640 gives 360 by 499, the 499.2
    // being cut to a whole number.
    panel_->setFixedSize(qMin(window.width(), kForwardTargetSheetMaxWidth),
                         qMax(0, int(window.height() * kForwardTargetSheetHeightFraction)));
    core::invalidateLayouts(this);
  }
  // The height follows the window and not the width, so layouts are sent to sizeHint(), which
  // repeats the size fitWindow() gave the panel.
  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override { return {panel_->width(), panel_->height()}; }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The strips left and right of the panel belong to this widget, so a press there lands here
    // and the dismissal has to be asked for here.
    if (!panel_->geometry().contains(event->position().toPoint())) {
      if (route_) route_->dismiss();
      return;
    }
    QWidget::mousePressEvent(event);
  }

private:
  core::BottomSheetPanel* panel_;
  QPointer<core::ModalRoute> route_;
};

} // namespace

core::Task<std::optional<ChatForwardTarget>>
showForwardTargetSheet(const QWidget* context, QList<ChatForwardTarget> targets) {
  // The builder takes its own copy of the list, while the coroutine keeps the parameter for the
  // lookup after the wait.
  core::DialogBuilder builder = [targets](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* picker = new ForwardTargetPicker(targets, route);
    auto* panel = new core::BottomSheetPanel(picker, nullptr);
    panel->setObjectName(QStringLiteral("forwardTargetSheet"));
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(core::buildBottomSheetFrame(route, picker, 1.0));
    route->setInitialFocus(picker->search());
    return new ForwardTargetSheetHolder(panel, route);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  if (!route) co_return std::nullopt;
  auto closing = core::awaitRouteResult(route);
  const std::optional<std::any> result = co_await std::move(closing);
  const std::optional<int> chosen = core::routeResultAs<int>(result);
  // A dismissed sheet leaves no index. The range check guards targets.at(), which requires a valid
  // one.
  if (!chosen || *chosen < 0 || *chosen >= targets.size()) co_return std::nullopt;
  co_return targets.at(*chosen);
}

ChatMessageActionUi chatMessageActionUi(QWidget* context) {
  // Each callback keeps a copy of this QPointer, which turns null if the widget is destroyed
  // before the callback runs; showMenu then ends with no action.
  QPointer<QWidget> host(context);
  ChatMessageActionUi ui;
  ui.showMenu = [host](ChatMessageMenuFlags flags, std::function<void()> onForwardLongPress)
      -> core::Task<std::optional<ChatMessageMenuAction>> {
    if (!host) co_return std::nullopt;
    auto sheet = showMessageActionMenu(host, flags, std::move(onForwardLongPress));
    co_return co_await std::move(sheet);
  };
  ui.confirm = [host](QString message, QString title, QString confirmText, bool destructive) {
    core::ConfirmDialogOptions options;
    options.destructive = destructive;
    options.confirmText = std::move(confirmText);
    return core::showConfirmDialog(host.data(), message, title, std::move(options));
  };
  ui.pickTarget = [host](QList<ChatForwardTarget> targets) {
    return showForwardTargetSheet(host.data(), std::move(targets));
  };
  return ui;
}

} // namespace yorb::chat
