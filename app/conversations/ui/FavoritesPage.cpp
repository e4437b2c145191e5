/*
 * Shows the user's favorite sessions, filtered by a search text, and keeps the rows in step with a
 * controller. The refresh button and the search field call the controller; its entries, loading
 * and searchQuery properties notify back. Those notifications, and changes of the live session
 * list, start one zero-delay timer whose timeout runs rebuild(), which picks the visible page and
 * makes the rows anew. A long press starts a coroutine that waits for a bottom sheet and then asks
 * the controller for the removal. The controller is held by reference and has to outlive the page.
 */
#include "conversations/ui/FavoritesPage.h"

#include "chat/ChatNavigation.h"
#include "conversations/ConversationTileTexts.h"
#include "conversations/SessionFavoritesController.h"
#include "conversations/ui/ConversationSheets.h"
#include "conversations/ui/SessionListRow.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconButton.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"
#include "im/ImService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::conversations {

namespace {

// The thin line between rows, indented 72 from the leading edge.
class RowDivider : public QWidget {
public:
  RowDivider() { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(72, 0, width() - 72, 1),
               theme::withOpacity(core::themeOf(this).colors.outline, 0.25));
  }
};

// The one-row sheet of a long press: remove the favorite.
core::Task<void> unfavoriteSheet(QPointer<QWidget> context, SessionFavoritesController* controller,
                                 QString sessionId) {
  core::DialogBuilder builder = [](core::DialogContext& ctx) -> QWidget* {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new ConversationSheetRow(theme::AppIcon::starBorder,
                                         i18n::tr(u"conversations_unfavorite"), kUnfavoriteColor);
    row->setObjectName(QStringLiteral("sheetRow0"));
    core::ModalRoute* route = ctx.route();
    // Pressing the row closes the sheet with the result 0, the one value that leads to the removal
    // below. The route is the connection's context, so the connection ends together with it.
    QObject::connect(row, &QAbstractButton::clicked, route, [route] { route->pop(0); });
    column->addWidget(row);
    return buildConversationSheet(ctx, nullptr, panel, 0.5);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  if (!route) co_return;
  auto closing = core::awaitRouteResult(route);
  const std::optional<std::any> result = co_await std::move(closing);
  // The page may have been destroyed while the sheet was open, so the context is tested again
  // after the wait; the controller pointer is not used once the page is gone.
  if (core::routeResultAs<int>(result) != 0 || !context) co_return;
  auto removal = controller->unfavorite(sessionId);
  Q_UNUSED(removal);
}

} // namespace

FavoritesPage::FavoritesPage(SessionFavoritesController& controller, im::ImService* im,
                             OpenChat openChat, QWidget* parent)
    : QWidget(parent), controller_(controller), im_(im), openChat_(std::move(openChat)) {
  // After this default openChat_ is callable in either case, which is why the row handlers in
  // rebuild() call it without a test.
  if (!openChat_)
    openChat_ = [](QString id, QString title, QString type) {
      auto open = chat::openChatPage(std::move(id), std::move(title), std::move(type));
      Q_UNUSED(open);
    };
  setObjectName(QStringLiteral("favoritesPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new core::PageAppBar(i18n::tr(u"favorites_title"), true, this);
  auto* refresh = new core::IconButton(theme::AppIcon::refresh, i18n::tr(u"common_refresh"), bar);
  refresh->setObjectName(QStringLiteral("favoritesRefresh"));
  // The refresh action takes the place that balances the back arrow.
  if (auto* row = qobject_cast<QHBoxLayout*>(bar->layout()))
    if (QLayoutItem* balance = row->itemAt(2); balance && balance->widget()) {
      QWidget* old = balance->widget();
      // replaceWidget() hands back the layout item of the old widget, and the caller has to delete
      // it. That frees the item, not the widget.
      delete row->replaceWidget(old, refresh);
      // The replaced widget is still a child of the bar without a place in its layout, so it must
      // be hidden or it would stay painted there.
      old->hide();
    }
  connect(refresh, &QAbstractButton::clicked, this, [this] {
    auto load = controller_.loadFavorites();
    Q_UNUSED(load);
  });
  column->addWidget(bar);

  auto* searchRow = new QWidget(this);
  auto* searchLayout = new QHBoxLayout(searchRow);
  searchLayout->setContentsMargins(16, 8, 16, 8);
  search_ = new QLineEdit(searchRow);
  search_->setObjectName(QStringLiteral("favoritesSearch"));
  search_->setPlaceholderText(i18n::tr(u"favorites_search_hint"));
  search_->addAction(
      conversationGlyphIcon(theme::AppIcon::search, 20, core::themeOf(this).palette.secondaryText),
      QLineEdit::LeadingPosition);
  search_->setClearButtonEnabled(true);
  connect(search_, &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_.setSearchQuery(text); });
  searchLayout->addWidget(search_);
  column->addWidget(searchRow);

  // The order of the addWidget() calls below fixes the page numbers that rebuild() sets and
  // shownState() returns; a new page belongs at the end.
  body_ = new QStackedWidget(this);
  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new core::CircularProgressIndicator(32, 2.5), 0, Qt::AlignCenter);
  body_->addWidget(loading);
  auto* scroll = core::makeVerticalScrollArea();
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("favoritesList"));
  rows_ = new QVBoxLayout(content_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  scroll->setWidget(content_);
  body_->addWidget(scroll);
  auto* empty = new QLabel(i18n::tr(u"favorites_empty"));
  empty->setObjectName(QStringLiteral("favoritesEmpty"));
  empty->setAlignment(Qt::AlignCenter);
  theme::TextStyle emptyStyle;
  emptyStyle.size = 14;
  emptyStyle.color = theme::withOpacity(core::themeOf(this).colors.onSurface, 0.5);
  core::applyTextStyle(empty, emptyStyle);
  body_->addWidget(empty);
  column->addWidget(body_, 1);

  // One rebuild per turn of the loop, whatever changed.
  auto* later = new QTimer(this);
  // Starting a running timer only rearms it: if a load changes both loading and entries before
  // control returns to the event loop, start() is called twice and rebuild() runs once.
  later->setSingleShot(true);
  later->setInterval(0);
  connect(later, &QTimer::timeout, this, &FavoritesPage::rebuild);
  const auto schedule = [later] { later->start(); };
  // A notifier stays registered as long as its object lives, hence the vector. As a member it is
  // destroyed before the base class deletes the child timer, so schedule never sees a dangling
  // pointer.
  notifiers_.push_back(controller_.entries.addNotifier(schedule));
  notifiers_.push_back(controller_.loading.addNotifier(schedule));
  notifiers_.push_back(controller_.searchQuery.addNotifier(schedule));
  // Group flag and avatar colour of a row can come from the live session, so a change there needs
  // new rows too.
  if (im_) connect(&im_->sessionList(), &im::SessionListModel::changed, later, schedule);
  // addNotifier() reports later changes but not the present value, so the first state is set by
  // hand.
  rebuild();
}

int FavoritesPage::shownState() const {
  return body_->currentIndex();
}

// Makes the whole list again instead of patching it. While loading is set it returns early and
// leaves the former rows in place on the hidden page; they are replaced when the load ends.
void FavoritesPage::rebuild() {
  const QList<FavoriteSessionEntry> visible = controller_.visibleFavorites();
  if (controller_.loading.value()) {
    body_->setCurrentIndex(0);
    return;
  }
  body_->setCurrentIndex(visible.isEmpty() ? 2 : 1);
  // takeAt() passes the item to the caller, and deleting it does not delete its widget. The widget
  // goes through deleteLater() because one of its signal handlers could still be running. The
  // closing stretch is an item without a widget.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (int i = 0; i < visible.size(); ++i) {
    const FavoriteSessionEntry& e = visible[i];
    // A divider goes before every row but the first, so three favorites get two lines.
    if (i > 0) rows_->addWidget(new RowDivider);
    SessionListRow::Content c;
    // A private chat comes without a title but with its peer's name; the id is the last resort.
    const QString nickname = text::trimmed(e.peerNickname.value_or(QString()));
    c.name = !e.title.isEmpty() ? e.title : !nickname.isEmpty() ? nickname : e.sessionId;
    c.avatar.isGroup = e.isGroup();
    c.avatar.name = c.name;
    c.avatar.color = core::avatarColorFor(e.sessionId);
    c.avatar.size = 50;
    // A session the chat service lists shows its own avatar picture, in its tile's colour.
    if (im_)
      if (const std::optional<im::SessionModel> live = im_->findSession(e.sessionId)) {
        // Either source is enough to make it a group avatar.
        c.avatar.isGroup = live->type == u"group" || e.isGroup();
        c.avatar.color = core::avatarColorFor(sessionAvatarColorKey(*live));
      }
    c.groupMark = e.isGroup();
    c.subtitle = e.lastMessage;
    c.chevron = true;
    auto* row = new SessionListRow(c);
    row->setObjectName(QStringLiteral("favoriteRow_") + e.sessionId);
    // e refers into the local list, which is gone when a tap arrives, so the handlers capture
    // copies.
    const QString id = e.sessionId, title = e.title;
    const QString type = e.isGroup() ? QStringLiteral("group") : QStringLiteral("private");
    connect(row, &SessionListRow::tapped, this,
            [this, id, title, type] { openChat_(id, title, type); });
    connect(row, &SessionListRow::avatarTapped, this,
            [this, id, title, type] { openChat_(id, title, type); });
    QPointer<QWidget> guard = this;
    connect(row, &SessionListRow::longPressed, this, [this, guard, id] {
      // The sheet can outlast both this handler and the page: the id is passed by value and the
      // page as a guarded pointer.
      auto sheet = unfavoriteSheet(guard, &controller_, id);
      Q_UNUSED(sheet);
    });
    rows_->addWidget(row);
  }
  // The stretch takes the spare height, so a short list stays at the top.
  rows_->addStretch(1);
}

} // namespace yorb::conversations
