/*
 * Builds the chat header as two sibling forms in one fixed-height bar and shows one of them,
 * depending on the controller's selection mode. refresh() sets the form, the texts, the presence
 * badge and the avatar, while refreshActions() sets the listen and delegation buttons. Notifiers
 * on the controller, the chat service and the call controller run the one that fits, and a theme
 * change runs both. Neither keeps state of its own, so they can run in any order and as often as
 * needed once the widgets exist. Taps on the title and the avatar arrive through an event filter
 * and leave as signals.
 */
#include "chat/ui/ChatAppBar.h"

#include "calls/CallController.h"
#include "chat/ChatController.h"
#include "chat/ChatPageRules.h"
#include "chat/ui/PresenceBadge.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"
#include "im/ImService.h"
#include "im/sessions/AgentPresenceStore.h"
#include "im/sessions/SessionListModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

// Fixed colours for the subtitle, the same in every theme.
const QColor kOnline(0x1F, 0x9D, 0x63);
const QColor kOffline(0xD6, 0x49, 0x49);
// Falls back to 1.0, the unscaled size, when no font size service is registered.
double textScale() {
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (registry.isRegistered<core::ChatFontSizeService>())
    if (auto* service = registry.find<core::ChatFontSizeService>()) return service->scale();
  return 1.0;
}

} // namespace

ChatAppBar::ChatAppBar(ChatController& controller, QWidget* parent)
    : QWidget(parent), c_(controller) {
  const theme::Theme& t = core::themeOf(this);
  // A theme that gives no toolbar height gets 44. The height is read once, so a later theme change
  // doesn't alter it.
  setFixedHeight(t.metrics.toolbarHeight > 0 ? t.metrics.toolbarHeight : 44);
  const double scale = textScale();
  auto* stack = new QHBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);

  normal_ = new QWidget(this);
  auto* row = new QHBoxLayout(normal_);
  row->setContentsMargins(4, 0, 6, 0);
  row->setSpacing(0);
  back_ = new core::IconButton(theme::AppIcon::arrowBack, i18n::tr(u"common_back"), normal_);
  connect(back_, &core::IconButton::clicked, this, [this] { c_.leaveChat(); });
  row->addWidget(back_);

  titleArea_ = new QWidget(normal_);
  // The title area is a plain widget without a clicked signal, so eventFilter() turns mouse
  // releases on it into titleTapped().
  titleArea_->installEventFilter(this);
  auto* titleRow = new QHBoxLayout(titleArea_);
  titleRow->setContentsMargins(4, 0, 0, 0);
  titleRow->setSpacing(10);
  core::LetterAvatarConfig avatarConfig;
  avatarConfig.size = 36;
  avatar_ = new core::LetterAvatar(avatarConfig, titleArea_);
  // The avatar lies inside the title area but has a tap of its own, so it needs its own filter.
  avatar_->installEventFilter(this);
  titleRow->addWidget(avatar_);
  auto* texts = new QVBoxLayout();
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  texts->addStretch();
  // The style is a function of the theme, so the text colour comes from whichever theme is passed
  // in and isn't fixed at build time.
  title_ = new core::ElidedLabel(
      {},
      [scale](const theme::Theme& th) {
        return th.text.titleMedium.withSize(15 * scale)
            .withWeight(600)
            .withColor(th.colors.onSurface);
      },
      titleArea_);
  // Starts without text or style. refresh() supplies both, because the colour depends on the
  // connection.
  subtitle_ = new core::ElidedLabel({}, {}, titleArea_);
  // An agent chat's title carries the agent mark, green while the agent is online.
  auto* titleLine = new QHBoxLayout;
  titleLine->setContentsMargins(0, 0, 0, 0);
  titleLine->setSpacing(0);
  presence_ = new PresenceBadge(false, false, 16, std::nullopt, titleArea_);
  presence_->setObjectName(QStringLiteral("chat_title_presence"));
  titleLine->addWidget(presence_, 0, Qt::AlignVCenter);
  titleLine->addWidget(title_, 1);
  texts->addLayout(titleLine);
  texts->addWidget(subtitle_);
  texts->addStretch();
  titleRow->addLayout(texts, 1);
  row->addWidget(titleArea_, 1);

  // The listen entry's slot exists only with a call controller and the feature on at build time.
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  calls::CallController* calls = registry.isRegistered<calls::CallController>()
                                     ? registry.find<calls::CallController>()
                                     : nullptr;
  core::FeatureFlagService* flags = registry.isRegistered<core::FeatureFlagService>()
                                        ? registry.find<core::FeatureFlagService>()
                                        : nullptr;
  // If one of the three is missing, listen_ stays null, and refreshActions() checks for that
  // before using it.
  if (calls && flags && flags->isEnabled(u"voice_call")) {
    listen_ =
        new core::IconButton(theme::AppIcon::playArrow, i18n::tr(u"call_listen_entry"), normal_);
    listen_->setObjectName(QStringLiteral("chat_call_listen_entry"));
    // Held weakly, since the button may be clicked after the call controller is gone.
    QPointer<calls::CallController> call(calls);
    connect(listen_, &core::IconButton::clicked, this, [this, call] {
      if (!call) return;
      // Looked up on each click and held weakly, because the sender below is handed to the call
      // controller and may run after this handler has returned.
      QPointer<im::ImService> im(c_.chatService());
      // A call frame goes out only on a connected, authenticated socket.
      call->enterStandby(c_.sessionId(), [im](const json::Json& frame) {
        if (im) im->send(frame, true);
      });
    });
    notifiers_.push_back(calls->activeVoiceCalls.addNotifier([this] { refreshActions(); }));
    row->addWidget(listen_);
  }
  // Unlike the listen button this one is always built, and refreshActions() hides it while the
  // session has no delegate.
  delegation_ =
      new core::IconButton(theme::AppIcon::person, i18n::tr(u"chat_delegation_toggle"), normal_);
  delegation_->setObjectName(QStringLiteral("chat_delegation_toggle"));
  // Only flips the controller's flag. The icon's colour follows through the notifier on that flag.
  connect(delegation_, &core::IconButton::clicked, this,
          [this] { c_.setDelegationPanelOpen(!c_.delegationPanelOpen()); });
  row->addWidget(delegation_);
  menu_ = new core::IconButton(theme::AppIcon::moreVertical, i18n::tr(u"chat_menu"), normal_);
  connect(menu_, &core::IconButton::clicked, this, &ChatAppBar::pressMenu);
  row->addWidget(menu_);
  stack->addWidget(normal_);

  selection_ = new QWidget(this);
  auto* sel = new QHBoxLayout(selection_);
  sel->setContentsMargins(4, 0, 8, 0);
  auto* close = new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_cancel"), selection_);
  connect(close, &core::IconButton::clicked, this, [this] { c_.exitSelectionMode(); });
  selectedTitle_ = new core::ElidedLabel(
      {},
      [scale](const theme::Theme& th) {
        return th.text.titleMedium.withSize(15 * scale)
            .withWeight(600)
            .withColor(th.colors.onSurface);
      },
      selection_);
  // The forward bar under the list carries the one cancel button; the close button leaves too.
  sel->addWidget(close);
  sel->addWidget(selectedTitle_, 1);
  stack->addWidget(selection_);

  auto update = [this] { refresh(); };
  // These share the full refresh(). A change of several properties may run it several times in a
  // row, and each run reads the current state afresh.
  notifiers_.push_back(c_.bindableSelectionMode().addNotifier(update));
  notifiers_.push_back(c_.bindableSelectedCount().addNotifier(update));
  notifiers_.push_back(c_.bindableSessionType().addNotifier(update));
  notifiers_.push_back(c_.bindableMemberCount().addNotifier(update));
  notifiers_.push_back(c_.bindableMembers().addNotifier(update));
  notifiers_.push_back(c_.bindablePeerName().addNotifier(update));
  notifiers_.push_back(c_.bindablePeerAvatar().addNotifier(update));
  notifiers_.push_back(c_.bindableDelegationPanelOpen().addNotifier([this] { refreshActions(); }));
  // Without a chat service nothing here is followed, and the subtitle stays in the offline colour.
  if (im::ImService* im = c_.chatService()) {
    notifiers_.push_back(im->bindableDelegateStates().addNotifier([this] { refreshActions(); }));
    notifiers_.push_back(im->bindableIsConnected().addNotifier(update));
    notifiers_.push_back(im->agentPresence().agentPresenceRevision.addNotifier(update));
    connect(&im->sessionList(), &im::SessionListModel::changed, this, update);
  }
  // refreshActions() has to run too, because it gives the delegation icon a colour already
  // resolved from the old theme.
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] {
    refresh();
    refreshActions();
  });
  refresh();
  refreshActions();
}

// Sets which action buttons are visible, and the delegation icon's colour.
void ChatAppBar::refreshActions() {
  if (listen_) {
    core::ServiceRegistry& registry = core::ServiceRegistry::instance();
    const auto* calls = registry.isRegistered<calls::CallController>()
                            ? registry.find<calls::CallController>()
                            : nullptr;
    // Asks about this session only, so a voice call in another chat doesn't show the button. With
    // the call controller gone the button hides.
    listen_->setVisible(calls && calls->hasActiveVoiceCall(c_.sessionId()));
  }
  im::ImService* im = c_.chatService();
  const bool delegated = im && im->delegateStates().contains(c_.sessionId());
  delegation_->setVisible(delegated);
  const QColor primary = core::themeOf(this).colors.primary;
  // Full primary colour while the panel is open, 55% of it while closed. It is set on a hidden
  // button as well, so the colour is right when the button appears.
  delegation_->setIconColor(c_.delegationPanelOpen() ? primary : theme::withOpacity(primary, 0.55));
}

void ChatAppBar::dismissComposerFocus() {
  c_.dismissComposerFocus();
}

void ChatAppBar::pressMenu() {
  // The signal goes out on every press, before the opener and also when none is set.
  Q_EMIT menuRequested();
  if (!openMenu_) return;
  // A press while the menu is open does nothing.
  runOncePerKey(QStringLiteral("chat_menu"), openMenu_);
}

bool ChatAppBar::isSelectionForm() const {
  return c_.selectionMode();
}

QString ChatAppBar::titleText() const {
  return title_->text();
}

QString ChatAppBar::subtitleText() const {
  return subtitle_->text();
}

QColor ChatAppBar::subtitleColor() const {
  im::ImService* im = c_.chatService();
  // No chat service counts as not connected.
  return im && im->isConnected() ? kOnline : kOffline;
}

// Sets both forms, including the hidden one, so a switch of the selection mode never shows old
// text.
void ChatAppBar::refresh() {
  const bool selecting = c_.selectionMode();
  normal_->setVisible(!selecting);
  selection_->setVisible(selecting);
  selectedTitle_->setText(
      i18n::tr(u"chat_forward_selected_count",
               {{QStringLiteral("count"), QString::number(c_.selectedCount())}}));
  title_->setText(c_.chatTitle());
  im::ImService* im = c_.chatService();
  const bool agent = c_.isPrivateAgentChat();
  // Only a private agent chat looks up its session. For a group, agent is false and session stays
  // empty, so the badge gets false for both values.
  const std::optional<im::SessionModel> session =
      agent && im ? im->findSession(c_.sessionId()) : std::nullopt;
  presence_->setPresence(agent, session && im->isAgentOnline(session->peerId.trimmed()));
  const QString subtitle = c_.headerSubtitle();
  subtitle_->setText(subtitle);
  // Shown for groups only, even if the controller has a subtitle for another chat. While it is
  // hidden, the stretches above and below centre the title line.
  subtitle_->setVisible(c_.isGroup() && !subtitle.isEmpty());
  const QColor color = subtitleColor();
  const double scale = textScale();
  // Captures by value, because the label keeps the picker and may run it after these locals are
  // gone. At scale 1.5 the size is 16.5.
  subtitle_->setStylePicker([color, scale](const theme::Theme& th) {
    return th.text.bodySmall.withSize(11 * scale).withWeight(400).withColor(color);
  });
  core::LetterAvatarConfig config;
  // setConfig() gets a fresh config, so the size given in the constructor has to be repeated here.
  config.size = 36;
  config.isGroup = c_.isGroup();
  config.name = c_.avatarTitleKey();
  config.color = core::avatarColorFor(c_.avatarColorKey());
  config.members = c_.headerAvatarMembers();
  // A group passes no image and relies on its members, name and colour.
  config.imageUrl = c_.isGroup() ? QString() : c_.peerAvatar();
  avatar_->setConfig(config);
}

// Watches the avatar and the title area and acts on the release of the mouse button.
bool ChatAppBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == avatar_) {
      Q_EMIT avatarTapped();
      // Ends the event here, so a tap on the avatar doesn't go on to its parent, the title area,
      // and count as a title tap too.
      return true;
    }
    if (watched == titleArea_) {
      // The focus is dropped before the signal, so whatever handles the tap finds the composer
      // already without it. A tap on the avatar leaves the focus alone.
      dismissComposerFocus();
      Q_EMIT titleTapped();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ChatAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const theme::Theme& t = core::themeOf(this);
  p.fillRect(rect(), t.palette.surface);
  // The divider is painted inside the bar along its bottom edge: with a height of 44 and a
  // thickness of 1 it covers 43 to 44. QRectF also allows fractions of a pixel.
  p.fillRect(QRectF(0, height() - t.metrics.dividerThickness, width(), t.metrics.dividerThickness),
             t.palette.divider);
}

} // namespace yorb::chat
