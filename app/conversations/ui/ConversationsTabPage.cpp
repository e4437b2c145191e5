/*
 * Lays out the conversations tab as a top bar over one scroll area that holds the search field,
 * the animated list, the quick agent entry and the empty state. Data flows one way: the
 * controller's itemsChanged signal hands the list its items, and property notifiers ask for a tile
 * refresh or a new look at the empty state. Scrolling, tab changes, app activation, the first show
 * and closed routes are passed to ConversationsTabTriggers, which holds the refresh and load-more
 * hooks. The notifiers capture the page, so they are dropped first when it is destroyed.
 */
#include "conversations/ui/ConversationsTabPage.h"

#include "conversations/ui/ConversationSheets.h"

#include "chat/ChatDraftRegistry.h"
#include "connector/local/ConnectorController.h"
#include "contacts/FriendService.h"
#include "conversations/ConversationListController.h"
#include "conversations/ConversationTileSlide.h"
#include "conversations/ConversationTileTexts.h"
#include "conversations/ui/AnimatedConversationList.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/Theme.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace yorb::conversations {

namespace {

QIcon glyphIcon(theme::AppIcon icon, qreal size, const QColor& color) {
  return conversationGlyphIcon(icon, size, color);
}

// A strip painted in the top-bar colour.
class SurfaceStrip : public QWidget {
public:
  explicit SurfaceStrip(bool divider, QWidget* parent) : QWidget(parent), divider_(divider) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const theme::Theme& t = core::themeOf(this);
    p.fillRect(rect(), t.palette.surface);
    // The divider lies inside the strip's own height, along its bottom edge, and takes no room in
    // the layout.
    if (divider_)
      p.fillRect(
          QRectF(0, height() - t.metrics.dividerThickness, width(), t.metrics.dividerThickness),
          t.palette.divider);
  }

private:
  bool divider_;
};

// The add menu's button: the accent glyph on an accent square at 10 % (radius 10).
class AddMenuButton : public QToolButton {
public:
  explicit AddMenuButton(QWidget* parent) : QToolButton(parent) {
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString());
    // Auto-raise makes the button repaint as the pointer enters and leaves, which lets the tint in
    // paintEvent() follow underMouse().
    setAutoRaise(true);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = core::themeOf(this).colors.primary;
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(accent, underMouse() ? 0.18 : 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    core::paintIcon(p, rect(), theme::AppIcon::add, 22, accent);
  }
};

// The round mark of the empty state: an 80×80 circle with a 32-point icon.
class EmptyMark : public QWidget {
public:
  explicit EmptyMark(QWidget* parent) : QWidget(parent) { setFixedSize(80, 80); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.primary, 0.10));
    p.drawEllipse(rect());
    core::paintIcon(p, rect(), theme::AppIcon::chatBubbleOutline, 32, t.colors.primary);
  }
};

// The list's member and profile caches answer what the tiles ask of people.
ConversationTileTexts::Lookups lookupsFor(ConversationListController& list) {
  const QPointer<ConversationListController> controller = &list;
  ConversationTileTexts::Lookups lookups;
  lookups.peerUserIdOf = [controller](const im::SessionModel& s) -> std::optional<QString> {
    const QString id = controller ? controller->peerUserIdOf(s) : QString();
    // An empty id becomes nullopt, so the tile texts see one form of "not known".
    if (id.isEmpty()) return std::nullopt;
    return id;
  };
  lookups.enqueueMemberLoad = [controller](const im::SessionModel& s) {
    if (!controller) return;
    // Groups and other sessions take different loading calls on the controller, and the choice
    // rests on the session's type alone.
    if (s.type == u"group")
      controller->loadSessionMembers(s);
    else
      controller->ensureSessionMembers(s);
  };
  lookups.avatarRevisionFor = [controller](const QString& userId) {
    return controller ? controller->avatarRevisionFor(userId) : qint64(0);
  };
  return lookups;
}

} // namespace

// Serves both quick entries, the one below the list and the one in the empty state. An entry that
// is not a button is left unconnected. The hook is looked up at the click, so it may be unset.
void ConversationsTabPage::runsQuickAgentSetup(QWidget* entry) {
  if (auto* button = qobject_cast<QAbstractButton*>(entry))
    connect(button, &QAbstractButton::clicked, this, [this] {
      if (hooks_.openQuickAgentSetup) hooks_.openQuickAgentSetup();
    });
}

// The order matters in several places. The hooks are stored before the widgets that read them are
// built, the empty state exists before any notifier can update it, and the first fill of the list
// comes last.
ConversationsTabPage::ConversationsTabPage(core::ServiceRegistry& registry, im::ImService& im,
                                           ConversationListController& list,
                                           ConversationsShell* home, Hooks hooks, QWidget* parent)
    : QWidget(parent), controller_(list), home_(home),
      homeAlive_(home ? home->shellObject() : nullptr), hooks_(std::move(hooks)),
      texts_(std::make_unique<ConversationTileTexts>(registry, im, list, lookupsFor(list))) {
  setObjectName(QStringLiteral("conversationsTabPage"));
  ConversationsTabTriggers::Actions actions;
  // Without a shell currentTab stays unset. With one, the callback reports tab 0 after the shell
  // has gone instead of reading through a dead pointer.
  if (home_) {
    const QPointer<QObject> alive = homeAlive_;
    ConversationsShell* shell = home_;
    actions.currentTab = [alive, shell] {
      return alive ? shell->bindableCurrentTabIndex().value() : 0;
    };
  }
  actions.refreshAll = hooks_.refreshAll;
  actions.refreshAndReload = hooks_.refreshAndReload;
  actions.loadMoreAtEnd = hooks_.loadMoreAtEnd;
  triggers_ = new ConversationsTabTriggers(std::move(actions), this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTopBar());

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("conversationsScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll_);
  content->setObjectName(QStringLiteral("conversationsContent"));
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(0);
  // The header is part of the scrolled content, so it moves away with the list, and the list's top
  // lies below zero by the header's height. correctScrollTo() adds that offset.
  inner->addWidget(buildSearchHeader());
  // Each tile keeps a reference to hooks_.tileActions itself, not a copy, so the defaults filled
  // in further down reach tiles whenever they were built.
  list_ = new AnimatedConversationList(
      [this](QWidget* parent) { return new ConversationTile(*texts_, hooks_.tileActions, parent); },
      content);
  inner->addWidget(list_);
  if (hooks_.buildQuickEntry) {
    quickEntry_ = hooks_.buildQuickEntry(content);
    runsQuickAgentSetup(quickEntry_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 16, 0, 16);
    row->addStretch(1);
    row->addWidget(quickEntry_);
    row->addStretch(1);
    inner->addLayout(row);
  }
  empty_ = buildEmptyState();
  inner->addWidget(empty_, 1);
  inner->addStretch(0);
  scroll_->setWidget(content);
  // Set after the content is inside the scroll area, so the list can work from the view it is
  // really shown in.
  list_->setScrollArea(scroll_);
  column->addWidget(scroll_, 1);

  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // The first argument is true when there is something to scroll or the area is on screen; a
    // page that is hidden and has no range reports false.
    triggers_->onScrolled(bar->maximum() > 0 || scroll_->isVisible(), bar->maximum(), value);
  });
  connect(&controller_, &ConversationListController::itemsChanged, this,
          &ConversationsTabPage::onItemsChanged);
  // These two values can change while the item list stays the same, for example when the first
  // answer is an empty list. itemsChanged alone would then leave the area blank.
  notifiers_.push_back(
      controller_.bindableHasConversations().addNotifier([this] { updateEmptyState(); }));
  notifiers_.push_back(
      controller_.bindableHasAnswered().addNotifier([this] { updateEmptyState(); }));

  // Names, previews and markers the built tiles show, read again once per turn of the loop.
  auto* refresh = new QTimer(this);
  refresh->setSingleShot(true);
  refresh->setInterval(0);
  connect(refresh, &QTimer::timeout, list_, &AnimatedConversationList::refreshTiles);
  // Starting a running timer restarts it, so a burst of changes, say a name, a stream preview and
  // a draft in one turn, ends in one refreshTiles().
  const auto later = [refresh] { refresh->start(); };
  notifiers_.push_back(controller_.bindableProfileRevision().addNotifier(later));
  notifiers_.push_back(controller_.bindablePeerRevision().addNotifier(later));
  notifiers_.push_back(im.bindableStreamPreviewRevision().addNotifier(later));
  notifiers_.push_back(im.bindableAgentOutputStates().addNotifier(later));
  notifiers_.push_back(im.bindableSessionActivities().addNotifier(later));
  notifiers_.push_back(chat::ChatDraftRegistry::instance().bindableRevision().addNotifier(later));
  if (auto* friends = registry.find<contacts::FriendService>())
    notifiers_.push_back(friends->profileRevision.addNotifier(later));
  // The defaults must be in place before onItemsChanged() below hands over the first items, as a
  // tile asks for its markers while it takes an item. A callback supplied by the builder is left
  // alone.
  if (!hooks_.tileActions.isSessionBusy)
    hooks_.tileActions.isSessionBusy = [service = QPointer<im::ImService>(&im)](const QString& id) {
      return service && service->isSessionBusy(id);
    };
  if (!hooks_.tileActions.hasDraft)
    hooks_.tileActions.hasDraft = [](const QString& id) {
      return chat::ChatDraftRegistry::instance().hasDraft(id);
    };

  if (home_) {
    notifiers_.push_back(
        home_->bindableScrollToUnreadRequests().addNotifier([this] { scrollToFirstUnread(); }));
    // The notifier belongs to a property of the shell, so the shell's QObject is tested before the
    // index is read.
    notifiers_.push_back(home_->bindableCurrentTabIndex().addNotifier([this] {
      if (homeAlive_) triggers_->onCurrentTabChanged(home_->bindableCurrentTabIndex().value());
    }));
  }
  // The application outlives the page. Passing the page as context ends the connection with it.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) triggers_->onApplicationResumed();
          });

  // Notifiers and signals tell of later changes, so the items the controller already has are taken
  // over here by hand.
  onItemsChanged();
}

ConversationsTabPage::~ConversationsTabPage() {
  // Members would otherwise go one by one while a property change could still call back into the
  // page. Ending the subscriptions first rules that out for these notifiers.
  notifiers_.clear();
}

QWidget* ConversationsTabPage::buildTopBar() {
  auto* bar = new SurfaceStrip(true, this);
  bar->setObjectName(QStringLiteral("conversationsTopBar"));
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 12, 0);
  row->setSpacing(4);
  auto* title = new core::ElidedLabel(
      i18n::tr(u"conversations_title"),
      [](const theme::Theme& t) { return t.text.titleLarge.withSize(18).withWeight(600); }, bar);
  title->setObjectName(QStringLiteral("conversationsTitle"));
  row->addWidget(title, 1);

  // The toggle needs a living shell and both hooks, one to read the state and one to set it. With
  // any of them missing the button is not made, so the lambdas below may call the hooks unchecked.
  if (homeAlive_ && hooks_.agentToolbarVisible && hooks_.setAgentToolbarVisible) {
    auto* toggle = new core::IconButton(theme::AppIcon::smartToy, QString(), bar);
    toggle->setObjectName(QStringLiteral("conversationsAgentToolbarToggle"));
    const auto show = [this, toggle] {
      const bool on = hooks_.agentToolbarVisible();
      toggle->setIcon(
          on ? theme::AppIcon::smartToy : theme::AppIcon::smartToyOutline,
          i18n::tr(on ? u"conversations_agent_toolbar_hide" : u"conversations_agent_toolbar_show"));
    };
    // Sets the first icon and label. The click handler runs the same function after the switch, so
    // the button shows the state the shell really took and not the one asked for.
    show();
    connect(toggle, &core::IconButton::clicked, this, [this, show] {
      hooks_.setAgentToolbarVisible(!hooks_.agentToolbarVisible());
      show();
    });
    row->addWidget(toggle);
  }
  auto* favorites =
      new core::IconButton(theme::AppIcon::starBorder, i18n::tr(u"favorites_title"), bar);
  favorites->setObjectName(QStringLiteral("conversationsFavorites"));
  connect(favorites, &core::IconButton::clicked, this, [this] {
    if (hooks_.openFavorites) hooks_.openFavorites();
  });
  row->addWidget(favorites);

  auto* add = new AddMenuButton(bar);
  add->setObjectName(QStringLiteral("conversationsAddMenu"));
  connect(add, &QToolButton::clicked, this, [this, add] {
    // The menu lives on the stack: exec() blocks until it closes, and the actions fire while it is
    // still alive. Its right edge is lined up with the button's, so a menu 180 wide at a button of
    // 36 starts 144 to the left of the button.
    QMenu menu(this);
    const QColor ink = core::themeOf(this).colors.onSurface;
    struct Entry {
      ConversationsMenuAction action;
      theme::AppIcon icon;
      QString label;
    };
    const Entry entries[] = {
        {ConversationsMenuAction::scanUserQr, theme::AppIcon::qrCodeScanner,
         i18n::tr(u"conversations_scan_user_qr")},
        {ConversationsMenuAction::addFriend, theme::AppIcon::personAdd,
         i18n::tr(u"contacts_add_friend")},
        {ConversationsMenuAction::newGroup, theme::AppIcon::groupAdd,
         i18n::tr(u"contacts_new_group")},
    };
    for (const Entry& e : entries) {
      QAction* a = menu.addAction(glyphIcon(e.icon, 20, ink), e.label);
      // Copied because the connection outlives this round of the loop, while the loop variable
      // does not.
      const ConversationsMenuAction action = e.action;
      connect(a, &QAction::triggered, this, [this, action] {
        if (hooks_.onMenuAction) hooks_.onMenuAction(action);
      });
    }
    // The menu opens 44 points below the button.
    menu.exec(add->mapToGlobal(QPoint(add->width() - menu.sizeHint().width(), 44)));
  });
  row->addWidget(add);
  return bar;
}

QWidget* ConversationsTabPage::buildSearchHeader() {
  auto* header = new SurfaceStrip(false, this);
  header->setObjectName(QStringLiteral("conversationsSearchHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 8, 16, 12);
  search_ = new QLineEdit(header);
  search_->setObjectName(QStringLiteral("conversationsSearch"));
  search_->setPlaceholderText(i18n::tr(u"conversations_search"));
  const QColor hint = core::themeOf(this).palette.secondaryText;
  search_->addAction(glyphIcon(theme::AppIcon::search, 20, hint), QLineEdit::LeadingPosition);
  QAction* clear =
      search_->addAction(glyphIcon(theme::AppIcon::close, 18, hint), QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("conversationsSearchClear"));
  clear->setVisible(!controller_.searchText().isEmpty());
  connect(clear, &QAction::triggered, this, [this] {
    // clear() does not emit textEdited, so the controller has to be told on its own.
    search_->clear();
    controller_.setSearchText(QString());
  });
  // textEdited comes from typing and not from setText(). That is what keeps the notifier below
  // from feeding the controller's text back to it.
  connect(search_, &QLineEdit::textEdited, this,
          [this](const QString& text) { controller_.setSearchText(text); });
  notifiers_.push_back(controller_.bindableSearchText().addNotifier([this, clear] {
    clear->setVisible(!controller_.searchText().isEmpty());
    // The field is left alone when it already holds the same text, as it does while the user
    // types. Setting it again would throw the cursor to the end.
    if (search_->text() != controller_.searchText()) search_->setText(controller_.searchText());
  }));
  // Takes over a search that was already set on the controller before the page was built; the
  // clear button's first state above follows the same text.
  search_->setText(controller_.searchText());
  row->addWidget(search_);
  return header;
}

QWidget* ConversationsTabPage::buildEmptyState() {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("conversationsEmpty"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(24, 64, 24, 24);
  col->setSpacing(16);
  // One part of the spare height goes above the block and two parts below it, so 300 spare points
  // put 100 on top and the message sits above the middle.
  col->addStretch(1);
  emptyIcon_ = new EmptyMark(box);
  col->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  emptyText_ = new QLabel(box);
  emptyText_->setObjectName(QStringLiteral("conversationsEmptyText"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  core::applyTextStyle(emptyText_, core::themeOf(this).text.bodyMedium.withColor(
                                       core::themeOf(this).palette.secondaryText));
  col->addWidget(emptyText_);
  // A second entry of its own, as a widget can sit in one layout and the other one stands below
  // the list. updateEmptyState() shows at most one of the two.
  if (hooks_.buildQuickEntry) {
    emptyQuickEntry_ = hooks_.buildQuickEntry(box);
    runsQuickAgentSetup(emptyQuickEntry_);
    col->addWidget(emptyQuickEntry_, 0, Qt::AlignHCenter);
  }
  col->addStretch(2);
  return box;
}

bool ConversationsTabPage::showsEmptyState() const {
  // isHidden() reports the box's own setting, so the answer is right even while the whole page is
  // off screen.
  return !empty_->isHidden();
}

// Picks between three looks: the list, a blank area while no answer has come, and the message. It
// works from the controller's present values alone, so it may be called at any time and any number
// of times once the widgets exist.
void ConversationsTabPage::updateEmptyState() {
  const bool none = controller_.items().isEmpty();
  const bool noAgents = hooks_.hasNoAgents && hooks_.hasNoAgents();
  // Until the list is known the area stays blank: "no conversations" would be a guess.
  empty_->setVisible(none && controller_.hasAnswered());
  list_->setVisible(!none);
  // With conversations and no agents the entry stands below the list; with neither, the one inside
  // the empty state takes over.
  if (quickEntry_) quickEntry_->setVisible(!none && noAgents);
  if (!none) return;
  // No items although conversations exist means that the search hides them all. Searching a list
  // of 12 for a name nobody has shows "no match", without the mark or the quick entry.
  const bool filtered = controller_.hasConversations();
  emptyText_->setText(filtered ? i18n::tr(u"conversations_no_match")
                               : i18n::tr(u"conversations_empty"));
  emptyIcon_->setVisible(!filtered);
  if (emptyQuickEntry_) emptyQuickEntry_->setVisible(!filtered && noAgents);
}

void ConversationsTabPage::onItemsChanged() {
  // The list goes first, so its tiles are up to date before it is shown or hidden.
  list_->setItems(controller_.items());
  updateEmptyState();
}

void ConversationsTabPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Tabs are hidden and shown again, but the first-frame trigger is wanted once in the page's
  // life.
  if (firstFrameDone_) return;
  firstFrameDone_ = true;
  // After the first frame, while still shown.
  QTimer::singleShot(0, this, [this] { triggers_->onFirstFrame(isVisible()); });
}

void ConversationsTabPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), core::themeOf(this).palette.background);
}

// The page does not watch the router itself; whoever builds it connects the route signal and calls
// this.
void ConversationsTabPage::onRoutePoppedAbove() {
  triggers_->onRoutePoppedAbove();
}

// One animation runs at a time, starting from the bar's present value. stop() does not emit
// finished(), so a scroll that is replaced halfway never runs its follow-up, and two requests in a
// row end with the later one.
void ConversationsTabPage::animateScrollTo(qreal target, std::function<void()> then) {
  if (scrollAnimation_) {
    scrollAnimation_->stop();
    scrollAnimation_->deleteLater();
  }
  scrollAnimation_ = new QVariantAnimation(this);
  scrollAnimation_->setDuration(kTileSlideMs);
  scrollAnimation_->setEasingCurve(easeOutCubicCurve());
  scrollAnimation_->setStartValue(qreal(scroll_->verticalScrollBar()->value()));
  scrollAnimation_->setEndValue(target);
  connect(scrollAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // The bar takes whole numbers and keeps them within its range, so 120.6 becomes 121 and a
    // target past the end stops at the end.
    scroll_->verticalScrollBar()->setValue(int(std::round(v.toReal())));
  });
  if (then) connect(scrollAnimation_, &QVariantAnimation::finished, this, std::move(then));
  scrollAnimation_->start();
}

// Second half of a scroll to a tile. A tile's true top is taken once the tile is built, so without
// one, or on a hidden page, the scroll stays where the estimate left it.
void ConversationsTabPage::correctScrollTo(const QString& key) {
  if (!isVisible() || !list_->builtTile(key)) return;
  QScrollBar* bar = scroll_->verticalScrollBar();
  // Tile tops are counted from the list, the bar from the content, hence the list's y. A list at
  // 60 with a tile at 820 asks for 880, and a bar that ends at 700 gives 700.
  const qreal exact =
      std::clamp<qreal>(list_->y() + list_->tileTop(key), bar->minimum(), bar->maximum());
  if (std::isnan(exact) || std::abs(bar->value() - exact) > 1) animateScrollTo(exact, {});
}

// Goes straight to a tile that is built. For one further off it scrolls to an estimated offset
// first, which makes the list build the tiles there, and then corrects to the exact place.
void ConversationsTabPage::scrollToFirstUnread() {
  QScrollBar* bar = scroll_->verticalScrollBar();
  if (!scroll_->isVisible() && bar->maximum() == 0) return;
  // A snapshot: the list may change while the scroll runs.
  const ConversationItems items = controller_.items();
  const std::optional<int> index = firstUnreadIndex(items);
  if (!index) return;
  // The key, not the index, is carried through the scroll, because a new message may move the
  // conversation to another row before the correction runs.
  const QString key = items.at(*index)->key;
  if (list_->builtTile(key)) {
    correctScrollTo(key);
    return;
  }
  const qreal estimate = estimatedTileOffset(*index, bar->maximum());
  // Already at the estimate, an animation would not move the bar, and no scrolling would bring the
  // tile into being. The tiles are built at once instead, and the correction follows directly.
  if (std::abs(bar->value() - estimate) <= 1) {
    list_->updateBuiltTiles();
    correctScrollTo(key);
    return;
  }
  animateScrollTo(estimate, [this, key] {
    // After the next frame the tiles around the new offset exist.
    QTimer::singleShot(0, this, [this, key] { correctScrollTo(key); });
  });
}

} // namespace yorb::conversations
