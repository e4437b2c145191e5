/*
 * Draws the account page from AccountInfoController and passes the user's actions back to it. The
 * constructor builds the widgets once; after that, changed and two property notifiers ask for a
 * refresh, which rereads the controller and sets texts, enabled states and visibility in place.
 * The bar title takes its own path: the scroll offset and header height go to the controller, and
 * its headerCollapsed property comes back through updateTitle(). Menu entries, the remark dialog
 * and the delete question run as coroutines that can outlast the page, so they hold QPointers and
 * test them again after each wait.
 */
#include "contacts/ui/AccountInfoPage.h"

#include "contacts/AccountInfoController.h"
#include "contacts/ui/AccountHistoryList.h"
#include "contacts/ui/ContactLabels.h"
#include "contacts/ui/ContactWidgets.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/toast/ClipboardCopy.h"
#include "core/toast/ToastSink.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/views/AvatarColor.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::contacts {

namespace {

using theme::AppIcon;
using theme::Theme;

// Used for both the widget's fixed size and the avatar config in refresh(), so the two stay equal.
constexpr int kAvatarSize = 82;
constexpr int kTitleFadeMs = 200;

// Label and value are escaped because the result goes into a rich text label: a value of "a<b"
// becomes "a&lt;b" and shows as typed rather than as a tag. The three-argument arg() fills the
// placeholders in one pass, so a "%1" inside the value is left alone.
QString rowHtml(const QString& label, const QString& value, const Theme& t) {
  return QStringLiteral("<span style=\"font-weight:400;color:%1\">%2 </span><b>%3</b>")
      .arg(t.palette.secondaryText.name(), label.toHtmlEscaped(), value.toHtmlEscaped());
}

} // namespace

// A muted text of at most two lines, the last ending in an ellipsis where it is cut.
class AccountIntroText : public QWidget {
public:
  // The fixed vertical policy makes the layout give the widget the height it asks for, which
  // heightForWidth() works out from the wrapped text.
  AccountIntroText() { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
  // The wanted height depends on the text, so the layout has to be told through updateGeometry()
  // as well as the widget repainted.
  void setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
  }
  QString text() const { return text_; }
  // The lines as they show at `width`.
  QStringList shownLines(int width) const {
    // Measuring and painting both call this with the widget's font, so the height reserved matches
    // the lines drawn.
    QStringList out;
    const QFont f = font();
    const QFontMetrics fm(f);
    const QStringList paragraphs = text_.split(u'\n');
    // Each newline starts a new paragraph with its own layout, and the limit of two lines is
    // shared among them: one paragraph that wraps once uses it up.
    for (qsizetype pi = 0; pi < paragraphs.size() && out.size() < 2; ++pi) {
      QTextLayout layout(paragraphs[pi], f);
      layout.beginLayout();
      while (out.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // At least one pixel, so that a widget not yet given any width still passes a usable line
        // width.
        line.setLineWidth(qMax(1, width));
        out << paragraphs[pi].mid(line.textStart(), line.textLength());
      }
      layout.endLayout();
    }
    // For "ab\ncd\nef" the first line is "ab", so used is 2 and the rest is "\ncd\nef". Dropping
    // the leading newline and turning the other into a space gives "cd ef", which is elided only
    // if it is too wide. When the first paragraph wraps there is no leading newline, and the rest
    // starts right after the wrapped part.
    if (out.size() == 2) {
      // Cut: the second line takes whatever is left and ends in an ellipsis.
      const qsizetype used = out[0].size();
      QString rest = text_.mid(used);
      if (rest.startsWith(u'\n')) rest.remove(0, 1);
      rest.replace(u'\n', u' ');
      out[1] = fm.elidedText(rest, Qt::ElideRight, qMax(1, width));
    }
    return out;
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    return int(shownLines(width).size()) * QFontMetrics(font()).lineSpacing();
  }
  // 200 is a nominal width; the layout asks heightForWidth() again with the real one.
  QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setFont(font());
    p.setPen(t.palette.secondaryText);
    const QFontMetrics fm(font());
    int y = 0;
    for (const QString& line : shownLines(width())) {
      p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += fm.lineSpacing();
    }
  }

private:
  QString text_;
};

// refresh() uses this list to decide whether the menu button shows and openMenu() uses it to fill
// the sheet, so both follow the same conditions. canManageFriend() is tested twice because its two
// entries stand on either side of the report entry.
std::vector<AccountInfoMenuAction> accountInfoMenuActions(const AccountInfoController& c) {
  std::vector<AccountInfoMenuAction> out;
  if (c.canShareProfileCard()) out.push_back(AccountInfoMenuAction::forward);
  if (c.canManageFriend()) out.push_back(AccountInfoMenuAction::editRemark);
  if (c.canReport()) out.push_back(AccountInfoMenuAction::report);
  if (c.canManageFriend()) out.push_back(AccountInfoMenuAction::deleteFriend);
  return out;
}

// The connections come after the widgets, and the first refresh() after both, because refresh()
// touches nearly every widget built here without a null check.
AccountInfoPage::AccountInfoPage(AccountInfoController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("accountInfoPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  bar_ = new core::PageAppBar(i18n::tr(u"account_info_title"), true);
  menu_ = new core::IconButton(AppIcon::moreVertical, i18n::tr(u"common_more"));
  menu_->setObjectName(QStringLiteral("accountInfoMenu"));
  connect(menu_, &QAbstractButton::clicked, this, &AccountInfoPage::openMenu);
  bar_->setTrailing(menu_);
  // The label takes ownership of the effect. No field keeps it; updateTitle() finds it again
  // through the label.
  auto* fade = new QGraphicsOpacityEffect(bar_->titleLabel());
  fade->setOpacity(1.0);
  bar_->titleLabel()->setGraphicsEffect(fade);
  layout->addWidget(bar_);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("accountInfoScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);

  // ---- Header card
  header_ = new SurfaceCard;
  header_->setObjectName(QStringLiteral("accountInfoHeader"));
  auto* headerColumn = new QVBoxLayout(header_);
  headerColumn->setContentsMargins(16, 16, 16, 16);
  headerColumn->setSpacing(14);
  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  avatar_ = new core::LetterAvatar;
  avatar_->setObjectName(QStringLiteral("accountInfoAvatar"));
  avatar_->setFixedSize(kAvatarSize, kAvatarSize);
  top->addWidget(avatar_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  name_ = contactLabel(QString(), 20, 700);
  name_->setObjectName(QStringLiteral("accountInfoName"));
  // With the Ignored policy a long name cannot widen the column; the label takes the width it is
  // given and refresh() elides the text to fit.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(name_);
  // Both rows get the markup of rowHtml(), so the format is fixed to rich text instead of being
  // guessed from the content.
  for (QLabel** row : {&accountRow_, &idRow_}) {
    *row = contactLabel(QString(), 13, 400);
    (*row)->setTextFormat(Qt::RichText);
    (*row)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(*row);
  }
  accountRow_->setObjectName(QStringLiteral("accountInfoAccountRow"));
  idRow_->setObjectName(QStringLiteral("accountInfoIdRow"));
  // A plain label has no click signal, so eventFilter() watches this row for the mouse release
  // that copies the id.
  idRow_->installEventFilter(this);
  intro_ = new AccountIntroText;
  intro_->setObjectName(QStringLiteral("accountInfoIntroduction"));
  {
    // The font is set on the widget itself because its measuring and its painting both read
    // font().
    const Theme& t = core::themeOf(this);
    intro_->setFont(t.font(t.text.bodyMedium));
  }
  texts->addWidget(intro_);
  loadingRow_ = new QWidget;
  loadingRow_->setObjectName(QStringLiteral("accountInfoLoading"));
  auto* loading = new QHBoxLayout(loadingRow_);
  loading->setContentsMargins(0, 2, 0, 0);
  loading->setSpacing(8);
  loading->addWidget(new core::CircularProgressIndicator(14, 2));
  loading->addWidget(contactLabel(i18n::tr(u"common_loading"), 12, 400, 0.6), 1);
  texts->addWidget(loadingRow_);
  texts->addStretch(1);
  top->addLayout(texts, 1);
  headerColumn->addLayout(top);
  primary_ = new QPushButton;
  primary_->setObjectName(QStringLiteral("accountInfoPrimary"));
  primary_->setProperty("variant", QStringLiteral("filled"));
  primary_->setMinimumHeight(44);
  primary_->setCursor(Qt::PointingHandCursor);
  // One button serves both actions. Which one runs is decided at the click from the controller's
  // present state, not from the label last drawn by refresh().
  connect(primary_, &QPushButton::clicked, this, [this] {
    if (controller_.hasChatAccess())
      controller_.startChat();
    else
      controller_.addFriend();
  });
  headerColumn->addWidget(primary_);
  // The filter reports the card's height on every resize, such as when the introduction or the
  // loading row appears.
  header_->installEventFilter(this);
  column->addWidget(header_);

  // ---- Below the header
  history_ = new AccountHistorySection(controller_);
  column->addWidget(history_);
  hint_ = new SurfaceCard;
  hint_->setObjectName(QStringLiteral("accountNotFriendHint"));
  auto* hintLayout = new QVBoxLayout(hint_);
  hintLayout->setContentsMargins(16, 20, 16, 20);
  auto* hintText = contactLabel(i18n::tr(u"account_info_not_friend_hint"), 14, 400, 0.6);
  hintText->setAlignment(Qt::AlignCenter);
  hintText->setWordWrap(true);
  hintLayout->addWidget(hintText);
  column->addWidget(hint_);
  column->addSpacing(24);
  column->addStretch(1);
  scroll_->setWidget(content);
  layout->addWidget(scroll_, 1);

  // The raw offset is handed over as it is; the page does not work out for itself whether the
  // header has scrolled away.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int value) { controller_.setScrollOffset(value); });
  connect(&controller_, &AccountInfoController::changed, this, &AccountInfoPage::scheduleRefresh);
  // A notifier object stops its callback when it is destroyed, so these are kept in a member for
  // as long as the page needs them.
  notifiers_.push_back(controller_.actionBusy.addNotifier([this] { scheduleRefresh(); }));
  notifiers_.push_back(controller_.profileLoading.addNotifier([this] { scheduleRefresh(); }));
  notifiers_.push_back(controller_.headerCollapsed.addNotifier([this] { updateTitle(true); }));
  // Called directly rather than queued, so the page has its content before it is first shown. The
  // title is then set without a fade.
  refresh();
  updateTitle(false);
}

// The callbacks capture this, so they are ended before the rest of the page is taken down.
AccountInfoPage::~AccountInfoPage() {
  notifiers_.clear();
}

// Joins several changes into one redraw: if the busy and loading flags both change before control
// returns to the event loop, the second call finds the flag set and returns. The timer is bound to
// this, so it does not fire once the page is gone.
void AccountInfoPage::scheduleRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before refresh(), so that a change arriving during the redraw queues another one
    // instead of being lost.
    refreshQueued_ = false;
    refresh();
  });
}

// Safe to repeat at any time: it rereads the controller, creates no widgets of its own and keeps
// no result between calls.
void AccountInfoPage::refresh() {
  const Theme& t = core::themeOf(this);
  const QString title = controller_.displayTitle();
  core::LetterAvatarConfig avatar;
  avatar.name = title;
  avatar.color = core::avatarColorFor(controller_.avatarKey());
  avatar.imageUrl = text::trimmed(controller_.avatarUrl.value());
  avatar.size = kAvatarSize;
  avatar_->setConfig(avatar);
  // Elided to the label's present width, but never to less than 40 pixels. The tooltip carries the
  // full title, since the label may show just part of it.
  name_->setText(
      QFontMetrics(name_->font()).elidedText(title, Qt::ElideRight, qMax(40, name_->width())));
  name_->setToolTip(title);
  // Any other peer type hides the account row and the not-friend hint; the id row is shown either
  // way.
  const bool person = controller_.peerType == 1;
  accountRow_->setVisible(person);
  accountRow_->setText(rowHtml(i18n::tr(u"account_info_account"), controller_.accountText(), t));
  const QString id = controller_.userIdText();
  idRow_->setText(rowHtml(i18n::tr(u"account_info_user_id"), id, t));
  // "-" stands for a missing id here. The arrow cursor matches eventFilter(), which does not copy
  // that value.
  idRow_->setCursor(id == u"-" ? Qt::ArrowCursor : Qt::PointingHandCursor);
  const QString preview = introductionPreview(controller_.introduction.value());
  intro_->setText(preview);
  intro_->setVisible(!preview.isEmpty());
  loadingRow_->setVisible(controller_.profileLoading.value());

  // Chat access wins over the friend states. Without it, a sent request keeps the button visible
  // but disabled, so the user sees that the request went out; if a friend can neither be added nor
  // has been asked, the button is hidden. A running action disables it in both visible cases.
  const bool busy = controller_.actionBusy.value();
  if (controller_.hasChatAccess()) {
    primary_->setText(i18n::tr(u"account_info_start_chat"));
    primary_->setEnabled(!busy);
    primary_->setVisible(true);
  } else if (controller_.canAddFriend() || controller_.friendRequestSent.value()) {
    const bool sent = controller_.friendRequestSent.value();
    primary_->setText(
        i18n::tr(sent ? u"account_info_friend_request_sent" : u"account_info_add_friend"));
    primary_->setEnabled(!busy && !sent);
    primary_->setVisible(true);
  } else {
    primary_->setVisible(false);
  }

  // The history is refreshed only while it is visible. It and the hint never show together, and
  // both can be hidden, as on the user's own account without chat access.
  const bool access = controller_.hasChatAccess();
  history_->setVisible(access);
  if (access) history_->refresh();
  // The signed-in user is no friend of their own: no hint to befriend them.
  hint_->setVisible(!access && person && !controller_.isSelf());
  menu_->setVisible(!accountInfoMenuActions(controller_).empty());
  // Follows a changed name, for example after a new remark, while the bar is showing it. The
  // expanded title does not depend on the peer, so it needs nothing here.
  if (controller_.headerCollapsed.value()) bar_->titleLabel()->setText(title);
}

// The text is swapped in every case, but the fade runs just when the collapsed state differs from
// the one last shown. A repeated notification with the same state therefore does not make the
// title flicker.
void AccountInfoPage::updateTitle(bool animate) {
  const bool collapsed = controller_.headerCollapsed.value();
  const QString text = collapsed ? controller_.displayTitle() : i18n::tr(u"account_info_title");
  bar_->titleLabel()->setText(text);
  if (!animate || collapsed == collapsedShown_) {
    collapsedShown_ = collapsed;
    return;
  }
  collapsedShown_ = collapsed;
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar_->titleLabel()->graphicsEffect());
  if (!effect) return;
  // Only the new title fades in, as the old text has already been replaced. The animation belongs
  // to the effect, so it goes with the label if the page closes midway, and otherwise deletes
  // itself at the end.
  auto* animation = new QPropertyAnimation(effect, "opacity", effect);
  animation->setDuration(kTitleFadeMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Resizes are observed and passed on; a left release on the id row that copies is consumed by
// returning true. Other buttons, and a row without an id, fall through to the default handling.
bool AccountInfoPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_ && event->type() == QEvent::Resize) {
    // After the frame that changed the size, as the header's measurement asks.
    QPointer<QWidget> header = header_;
    QTimer::singleShot(0, this, [this, header] {
      if (header) controller_.setHeaderHeight(header->height());
    });
  }
  if (watched == idRow_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QString id = controller_.userIdText();
    if (mouse->button() == Qt::LeftButton && id != u"-") {
      core::Task<void> copying = core::copyTextWithToast(id);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AccountInfoPage::openMenu() {
  // menuOpen_ stays set until the sheet has closed, so a second click meanwhile does not stack
  // another sheet.
  if (menuOpen_) return;
  const std::vector<AccountInfoMenuAction> actions = accountInfoMenuActions(controller_);
  if (actions.empty()) return;
  // The enabled states are those of the moment the menu opened.
  const bool enabled = !controller_.actionBusy.value();
  // The callbacks live in the sheet's items and may run after the page is gone, so they go through
  // a guarded pointer.
  QPointer<AccountInfoPage> self = this;
  QList<core::ActionSheetItem> items;
  for (const AccountInfoMenuAction action : actions) {
    core::ActionSheetItem item;
    item.enabled = enabled;
    item.callback = [self, action] {
      if (self) self->onMenuSelected(action);
    };
    switch (action) {
    case AccountInfoMenuAction::forward:
      item.label = i18n::tr(u"chat_forward");
      item.icon = AppIcon::forward;
      break;
    case AccountInfoMenuAction::editRemark:
      item.label = i18n::tr(u"account_info_edit_remark");
      item.icon = AppIcon::edit;
      break;
    case AccountInfoMenuAction::report:
      item.label = i18n::tr(u"account_info_report_user");
      item.icon = AppIcon::warningAmber;
      item.color = kContactsBadgeRed;
      break;
    case AccountInfoMenuAction::deleteFriend:
      item.label = i18n::tr(u"account_info_delete_friend");
      item.icon = AppIcon::deleteForever;
      item.color = kContactsBadgeRed;
      break;
    }
    items << item;
  }
  menuOpen_ = true;
  // The lambda is a temporary that ends with this statement while its coroutine may still be
  // waiting. Its data is therefore passed as parameters, which are copied or moved into the
  // coroutine's frame; captures would be left dangling.
  [](QPointer<AccountInfoPage> self, QList<core::ActionSheetItem> items) -> core::Task<void> {
    if (!self) co_return;
    core::Task<void> showing = core::showActionSheet(self->menu_, std::move(items));
    co_await showing;
    // Tested again because the page may have been destroyed while the sheet was open.
    if (self) self->menuOpen_ = false;
  }(self, std::move(items));
}

// Forwarding and reporting go straight to the controller; the other two open a dialog first and
// change something only once the user confirms there.
void AccountInfoPage::onMenuSelected(AccountInfoMenuAction action) {
  switch (action) {
  case AccountInfoMenuAction::forward:
    controller_.shareProfileCard();
    return;
  case AccountInfoMenuAction::editRemark:
    showEditRemarkDialog();
    return;
  case AccountInfoMenuAction::report:
    controller_.reportUser();
    return;
  case AccountInfoMenuAction::deleteFriend:
    confirmDeleteFriend();
    return;
  }
}

// The dialog is tied to the controller rather than to this page: the builder and the save hold
// guarded pointers to it and do not use this.
void AccountInfoPage::showEditRemarkDialog() {
  QPointer<AccountInfoController> controller = &controller_;
  const QString initial = controller_.currentRemark();
  core::DialogBuilder builder = [controller, initial](core::DialogContext& ctx) -> QWidget* {
    const bool compact = ctx.isCompact();
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("accountRemarkDialog"));
    panel->setTitle(i18n::tr(u"account_info_edit_remark"));
    // The field holds the text for exactly as long as the dialog is open.
    auto* field = new QLineEdit(initial);
    field->setObjectName(QStringLiteral("accountRemarkField"));
    field->setPlaceholderText(i18n::tr(u"account_info_remark_hint"));
    field->setMaxLength(kRemarkMaxLength);
    field->setMinimumHeight(40);
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, field), false);
    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), compact);
    QPushButton* confirm = core::makeDialogButton(i18n::tr(u"common_confirm"), compact);
    cancel->setObjectName(QStringLiteral("accountRemarkCancel"));
    confirm->setObjectName(QStringLiteral("accountRemarkConfirm"));
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QPointer<core::ModalRoute> open = route;
    // Shared by the confirm button and Enter. The button's enabled state doubles as the "saving"
    // flag: it is switched off before the save starts, so pressing Enter again during the save
    // returns at the first check.
    const auto submit = [controller, open, field, confirm] {
      if (!controller || !open || !confirm->isEnabled()) return;
      confirm->setEnabled(false);
      // No captures, as the coroutine outlives this call. The remark is read from the field now,
      // so typing during the save does not alter what is stored.
      [](QPointer<AccountInfoController> controller, QPointer<core::ModalRoute> open,
         QString remark, QPointer<QPushButton> confirm) -> core::Task<void> {
        if (!controller) co_return;
        core::Task<bool> saving = controller->saveRemark(remark);
        const bool saved = co_await saving;
        // Enabled again before the result is looked at, so that a failed save can be retried in
        // the same dialog.
        if (confirm) confirm->setEnabled(true);
        // A failed save keeps the dialog open; the service has said why.
        if (!saved || !open) co_return;
        open->dismiss();
        core::requestToast(i18n::tr(u"account_info_remark_updated"), false);
      }(controller, open, field->text(), confirm);
    };
    QObject::connect(confirm, &QPushButton::clicked, route, submit);
    QObject::connect(field, &QLineEdit::returnPressed, route, submit);
    panel->addAction(cancel);
    panel->addAction(confirm);
    route->setInitialFocus(field);
    return core::dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, false);
  };
  // The dialog's own result is not read, because the submit handler above does the saving.
  core::Task<std::optional<bool>> shown = core::showRootDialog<bool>(this, std::move(builder));
  Q_UNUSED(shown);
}

// Asks first, and deletes only on a yes. The page is checked after each wait: if it goes away
// during the question nothing is deleted, and if it goes away during the deletion there is no
// success toast.
void AccountInfoPage::confirmDeleteFriend() {
  [](QPointer<AccountInfoPage> self) -> core::Task<void> {
    if (!self) co_return;
    core::ConfirmDialogOptions options;
    options.destructive = true;
    options.confirmText = i18n::tr(u"common_delete");
    const QString name = self->controller_.displayTitle();
    core::Task<bool> asking = core::showConfirmDialog(
        self, i18n::tr(u"account_info_delete_friend_confirm", {{QStringLiteral("name"), name}}),
        i18n::tr(u"account_info_delete_friend"), options);
    const bool confirmed = co_await asking;
    if (!confirmed || !self) co_return;
    QPointer<AccountInfoController> controller = &self->controller_;
    core::Task<bool> deleting = controller->deleteFriend();
    const bool deleted = co_await deleting;
    if (deleted && self) core::requestToast(i18n::tr(u"account_info_delete_friend_success"), false);
  }(this);
}

} // namespace yorb::contacts
