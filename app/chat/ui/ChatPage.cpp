#include "chat/ui/ChatPage.h"

#include "chat/ui/RemoteFilePickerDialog.h"

#include "chat/ChatActionHandler.h"
#include "chat/ChatAttachmentDelegate.h"
#include "chat/ChatCardActions.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatMarkdownWarmup.h"
#include "chat/ChatMentionDelegate.h"
#include "chat/ChatPageRules.h"
#include "chat/ChatViewportDelegate.h"
#include "chat/ComposerEditing.h"
#include "chat/MessageRowLabels.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/ui/ChatComposerArea.h"
#include "chat/composer/ui/ComposerSectionViews.h"
#include "chat/composer/ui/ComposerTextField.h"
#include "chat/composer/ui/ExpandedComposer.h"
#include "chat/composer/ui/StagedAttachmentStrip.h"
#include "chat/ui/AiDelegateBanner.h"
#include "chat/ui/ChatAppBar.h"
#include "chat/ui/ChatListScrollSurface.h"
#include "chat/ui/ChatMenuSheet.h"
#include "chat/ui/ChatMessageActionSheet.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ForwardTargetSheet.h"
#include "chat/ui/MessageBubbleBody.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/i18n/Translations.h"
#include "core/images/NetworkImageLoader.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/views/ImagePainting.h"
#include "im/ImService.h"

#include <QClipboard>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

// Swallows every press while the composer's attachment menu is open, and closes it.
class TapCatcher : public QWidget {
public:
  TapCatcher(ChatController& controller, QWidget* parent) : QWidget(parent), c_(controller) {
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    c_.dismissComposerFocus();
  }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
  ChatController& c_;
};

core::ChatBackgroundStyle backgroundStyle() {
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (registry.isRegistered<core::ChatBackgroundService>())
    if (auto* service = registry.find<core::ChatBackgroundService>()) return service->style();
  return {};
}

} // namespace

ChatPage::ChatPage(ChatController& controller, QWidget* parent) : QWidget(parent), c_(controller) {
  // The controller measures the keyboard inset on the view that shows the page.
  c_.attachView(this);
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  appBar_ = new ChatAppBar(c_, this);
  column->addWidget(appBar_);
  // Above the list, and only while the chat has a delegate and the toggle opened it.
  column->addWidget(new AiDelegateBanner(c_, this));

  visitor_ = core::plainLabel({}, this);
  visitor_->setWordWrap(true);
  visitor_->setContentsMargins(12, 6, 12, 6);
  column->addWidget(visitor_);

  list_ = new ChatMessageListView(c_, this);
  column->addWidget(list_, 1);
  new ChatListScrollSurface(c_, list_);
  connect(appBar_, &ChatAppBar::titleTapped, this, [this] { c_.viewport().scrollToLoadedTop(); });
  connect(list_, &ChatMessageListView::menuRequested, this,
          [this](int index, QPoint) { showMessageMenu(index); });
  connect(list_, &ChatMessageListView::retryRequested, this,
          [this](const QString& clientMsgId, const QString& msgId) {
            // The outbox's resend; a retry without either id does nothing.
            retryMessage(c_, clientMsgId, msgId);
          });
  connect(list_, &ChatMessageListView::senderTapped, this, [this](int index) {
    const ChatMessageView& view = c_.messageView();
    if (openSenderProfile_ && index >= 0 && index < view.size())
      openSenderProfile_(view.messages.at(index));
  });
  connect(list_, &ChatMessageListView::senderMentioned, this, [this](int index) {
    const ChatMessageView& view = c_.messageView();
    if (index < 0 || index >= view.size()) return;
    const im::MessageModel& m = view.messages.at(index);
    const bool self = c_.bubbleFlagsAt(index).self;
    const QString speaker = messageSpeakerId(m);
    const QString before = c_.composerText().text();
    c_.mentionMember(self, speaker, c_.senderDisplayName(c_.isGroup(), self, speaker, m.senderType),
                     m.senderType);
    // The caret stays after the mention, so that what is typed next follows it.
    if (c_.composerText().text() != before) c_.composerFocus().requestFocus();
  });
  connect(list_, &ChatMessageListView::auditTapped, this, [this](int index) {
    const ChatMessageView& view = c_.messageView();
    if (openTurnAuditDetail_ && index >= 0 && index < view.size())
      openTurnAuditDetail_(view.messages.at(index));
  });
  connect(appBar_, &ChatAppBar::avatarTapped, this, [this] {
    if (openChatInfo_) openChatInfo_();
  });
  // The header's menu button opens the chat menu, one at a time.
  appBar_->setChatMenuOpener([this] { return openChatMenu(c_, this, menuHooks_); });

  composer_ = new ChatComposerArea(
      c_, [this] { c_.dismissComposerFocus(); }, this);
  column->addWidget(composer_);
  composer_->installEventFilter(this);
  connectComposer();

  tapCatcher_ = new TapCatcher(c_, this);
  tapCatcher_->hide();
  // The catcher covers the list only: the opening menu shrinks the list, and a catcher left at
  // its old height would lie over the menu and swallow the presses meant for its entries.
  list_->installEventFilter(this);
  // Files dropped anywhere on the page become staged attachments.
  setAcceptDrops(true);
  // Over the whole page while files are dragged over it.
  dropOverlay_ = new ChatComposerDropHint(c_, this);
  notifiers_.push_back(c_.bindableAttachmentMenuOpen().addNotifier([this] { placeTapCatcher(); }));
  notifiers_.push_back(c_.bindableIsVisitor().addNotifier([this] { refreshVisitorBanner(); }));
  notifiers_.push_back(c_.bindableVisitorInfo().addNotifier([this] { refreshVisitorBanner(); }));
  if (core::ServiceRegistry::instance().isRegistered<core::ChatBackgroundService>())
    if (auto* service = core::ServiceRegistry::instance().find<core::ChatBackgroundService>())
      notifiers_.push_back(service->bindableStyle().addNotifier([this] {
        followBackgroundImage();
        refreshBackground();
      }));
  followBackgroundImage();
  refreshBackground();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] {
    refreshVisitorBanner();
    refreshBackground();
  });
  refreshVisitorBanner();
  placeTapCatcher();
}

ChatPage::~ChatPage() {
  c_.attachView(nullptr);
  // A warm-up still pending for this chat is not wanted any more; one of another chat stays.
  ChatMarkdownWarmup::instance().cancelFor(c_.sessionId());
}

void ChatPage::refreshVisitorBanner() {
  const QString text =
      visitorBannerText(c_.bindableIsVisitor().value(), c_.visitorSiteName(), c_.visitorName(),
                        c_.visitorEmail(), c_.visitorLastPageUrl());
  const theme::Theme& t = core::themeOf(this);
  QColor tint = t.colors.primary;
  tint.setAlphaF(0.08);
  visitor_->setText(text);
  visitor_->setVisible(!text.isEmpty());
  QFont font = t.font(theme::TextStyle{}.withSize(12).withWeight(500));
  visitor_->setFont(font);
  visitor_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; }")
                              .arg(tint.name(QColor::HexArgb), t.colors.onSurface.name()));
  // At most two lines.
  visitor_->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2 + 12);
}

// What the composer area asks of the chat's other parts.
void ChatPage::connectComposer() {
  ChatComposerHooks& hooks = c_.composerState().hooks;
  ChatController* c = &c_;
  hooks.send = [c] { return c->submitComposer(); };
  hooks.pickAndSendImage = [c](bool camera) { c->attachments().pickAndSendImage(camera); };
  hooks.pickAndSendVideo = [c](bool camera) { c->attachments().pickAndSendVideo(camera); };
  hooks.pickAndSendFile = [c] { c->pickAndSendFile(); };
  c_.setRemoteFilePickerOpener(chatRemoteFilePickerOpener(c_, this));
  hooks.attachRemoteFiles = [c] {
    auto attaching = c->attachRemoteFiles();
    Q_UNUSED(attaching);
  };
  hooks.pasteFromClipboard = [c] { c->attachments().pasteFromClipboard(); };
  hooks.startVoiceCall = [c] { c->cardActions().startVoiceCall(); };
  hooks.requestAgentVoiceCall = [c] { c->cardActions().requestAgentVoiceCall(); };
  hooks.applyMentionCandidate = [c](const nlohmann::json& candidate) {
    c->pickMentionSuggestion(candidate);
  };
  QPointer<ComposerTextField> inlineField = composer_->textField();
  hooks.openExpandedEditor = [c, inlineField] {
    if (!inlineField) return;
    auto opening = openExpandedComposer(*c, inlineField, composerFontScale());
    Q_UNUSED(opening);
  };
  QPointer<ChatPage> self = this;
  hooks.forwardSelectedMessages = [self, c](const QList<im::MessageModel>& messages, bool merged) {
    if (!self) return;
    auto forward = ChatActionHandler::forwardMessages(true, chatMessageActionUi(self), *c, messages,
                                                      merged ? ChatForwardMode::merged
                                                             : ChatForwardMode::separate);
    Q_UNUSED(forward);
  };
  // The staged attachments sit at the top of the input area while there are any.
  QWidget* slot = composer_->stagedStripSlot();
  auto* strip = new StagedAttachmentStrip([c](int i) { c->removeStagedAttachment(i); },
                                          [c](int i) { c->editStagedImage(i); }, slot);
  slot->layout()->addWidget(strip);
  const auto refreshStrip = [c, strip, slot] {
    strip->setAttachments(c->stagedAttachments());
    slot->setVisible(!c->stagedAttachments().isEmpty());
  };
  notifiers_.push_back(c_.bindableStagedAttachments().addNotifier(refreshStrip));
  refreshStrip();
}

void ChatPage::placeTapCatcher() {
  const bool open = c_.attachmentMenuOpen();
  tapCatcher_->setGeometry(list_->geometry());
  tapCatcher_->setVisible(open);
  if (open) tapCatcher_->raise();
}

bool ChatPage::eventFilter(QObject* watched, QEvent* event) {
  // A composer area that grows or shrinks moves the list's end.
  if (event->type() == QEvent::Resize && watched == composer_) c_.scheduleViewportIntent();
  if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched == list_)
    placeTapCatcher();
  return QWidget::eventFilter(watched, event);
}

void ChatPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeTapCatcher();
  dropOverlay_->setGeometry(rect());
  dropOverlay_->raise();
}

void ChatPage::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  c_.setFilesDraggedOver(true);
}

void ChatPage::dragLeaveEvent(QDragLeaveEvent* event) {
  c_.setFilesDraggedOver(false);
  QWidget::dragLeaveEvent(event);
}

void ChatPage::dropEvent(QDropEvent* event) {
  c_.setFilesDraggedOver(false);
  const QMimeData* data = event->mimeData();
  QList<DroppedItem> items;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) items.append({url.toLocalFile(), QString(), false});
  if (!items.isEmpty()) {
    event->acceptProposedAction();
    c_.attachments().handleDroppedFile(items);
    return;
  }
  // A picture dragged out of another application comes as data, without a file.
  const QByteArray png = data->data(QStringLiteral("image/png"));
  if (png.isEmpty()) return;
  event->acceptProposedAction();
  c_.stageFile(png, QStringLiteral("image/png"),
               QStringLiteral("dropped_%1.png").arg(QDateTime::currentMSecsSinceEpoch()));
}

QColor ChatPage::backgroundColor() const {
  const core::ChatBackgroundStyle style = backgroundStyle();
  // The stored colour is the light one; a dark look keeps its own page colour.
  if (core::themeOf(this).isDark() && style.color == core::ChatBackgroundStyle{}.color)
    return core::themeOf(this).colors.background;
  return QColor::fromRgba(style.color);
}

bool ChatPage::showsBackgroundImage() const {
  return !backgroundImageUrl_.isEmpty() &&
         backgroundImage_.state() == core::NetworkImageSlot::State::loaded;
}

void ChatPage::refreshBackground() {
  // Over a plain colour the list paints it itself; a picture shows through a transparent list.
  list_->setBackdrop(showsBackgroundImage() ? std::nullopt
                                            : std::optional<QColor>(backgroundColor()));
  update();
}

void ChatPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), backgroundColor());
  if (showsBackgroundImage())
    core::paintFittedImage(p, backgroundImage_.image(), QRectF(rect()), core::ImageFit::cover,
                           core::ImageFilterQuality::medium);
}

void ChatPage::followBackgroundImage() {
  const QString url = backgroundStyle().imageUrl;
  if (url == backgroundImageUrl_) return;
  backgroundImageUrl_ = url;
  if (url.isEmpty()) {
    backgroundImage_.clear();
    return;
  }
  // Decoded at full size: the picture covers the whole page, which the user may resize.
  backgroundImage_.request(core::NetworkImageLoader::current(), QUrl(url), {}, this,
                           [this] { refreshBackground(); });
}

bool ChatPage::handleBack() {
  if (c_.selectionMode()) {
    c_.exitSelectionMode();
    return false;
  }
  c_.saveDraftNow();
  if (core::Router* router = core::Router::root(); router && router->canPop()) router->pop();
  return true;
}

void ChatPage::keyPressEvent(QKeyEvent* event) {
  // Escape closes an open mention list first, as it closes any other popup; the page stays.
  if (event->key() == Qt::Key_Escape && c_.composerState().mentionsVisible()) {
    c_.mentions().closeMentionPicker();
    return;
  }
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    handleBack();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ChatPage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    handleBack();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void ChatPage::showMessageMenu(int messageIndex) {
  const ChatMessageView& view = c_.messageView();
  if (messageIndex < 0 || messageIndex >= view.size()) return;
  ChatMessageMenuFlags flags = messageMenuFlags(c_, messageIndex);
  // Taken now: the sheet takes the focus, which clears the selection.
  if (const MessageBubbleBody* body = list_->bodyAt(messageIndex))
    flags.selectedText = body->selectedText();
  if (!anyMenuEntry(flags)) return;
  // One menu at a time: the message actions hold the menu's key while it is open.
  auto menu = ChatActionHandler::showMessageMenu(chatMessageActionUi(this), flags, c_,
                                                 view.messages.at(messageIndex));
  Q_UNUSED(menu);
}

} // namespace yorb::chat
