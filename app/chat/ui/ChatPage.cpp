#include "chat/ui/ChatPage.h"

#include "chat/ChatController.h"
#include "chat/ChatMarkdownWarmup.h"
#include "chat/ChatPageRules.h"
#include "chat/ComposerEditing.h"
#include "chat/composer/ui/ChatComposerArea.h"
#include "chat/composer/ui/ComposerSectionViews.h"
#include "chat/ui/ChatAppBar.h"
#include "chat/ui/ChatMessageListView.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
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

bool canForward(const im::MessageModel& m, bool streaming) {
  if (m.msgType == 3 || streaming) return false;
  if (text::trimmed(m.status.value_or(QString())).startsWith(u"sending")) return false;
  return !text::isBlank(m.content);
}

} // namespace

ChatPage::ChatPage(ChatController& controller, QWidget* parent) : QWidget(parent), c_(controller) {
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  appBar_ = new ChatAppBar(c_, this);
  column->addWidget(appBar_);

  visitor_ = new QLabel(this);
  visitor_->setWordWrap(true);
  visitor_->setContentsMargins(12, 6, 12, 6);
  column->addWidget(visitor_);

  list_ = new ChatMessageListView(c_, this);
  column->addWidget(list_, 1);
  connect(appBar_, &ChatAppBar::titleTapped, list_, &ChatMessageListView::scrollToTop);
  connect(list_, &ChatMessageListView::menuRequested, this,
          [this](int index, QPoint) { showMessageMenu(index); });
  connect(list_, &ChatMessageListView::retryRequested, this,
          [this](const QString& clientMsgId, const QString& msgId) {
            // The outbox's resend; a retry without either id does nothing.
            if (text::isBlank(clientMsgId) && text::isBlank(msgId)) return;
            core::writeLog(QStringLiteral("📤 [ChatPage] retry requested: ") + msgId);
          });

  composer_ = new ChatComposerArea(
      c_, [this] { c_.dismissComposerFocus(); }, this);
  column->addWidget(composer_);
  // Over the whole body while files are dragged over the window.
  new ChatComposerDropHint(c_, this);

  tapCatcher_ = new TapCatcher(c_, this);
  tapCatcher_->hide();
  notifiers_.push_back(c_.bindableAttachmentMenuOpen().addNotifier([this] { placeTapCatcher(); }));
  notifiers_.push_back(c_.bindableIsVisitor().addNotifier([this] { refreshVisitorBanner(); }));
  notifiers_.push_back(c_.bindableVisitorInfo().addNotifier([this] { refreshVisitorBanner(); }));
  if (core::ServiceRegistry::instance().isRegistered<core::ChatBackgroundService>())
    if (auto* service = core::ServiceRegistry::instance().find<core::ChatBackgroundService>())
      notifiers_.push_back(service->bindableStyle().addNotifier([this] { update(); }));
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] {
    refreshVisitorBanner();
    update();
  });
  refreshVisitorBanner();
  placeTapCatcher();
}

ChatPage::~ChatPage() {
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

void ChatPage::placeTapCatcher() {
  const bool open = c_.attachmentMenuOpen();
  tapCatcher_->setGeometry(list_->geometry());
  tapCatcher_->setVisible(open);
  if (open) tapCatcher_->raise();
}

void ChatPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeTapCatcher();
}

void ChatPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const core::ChatBackgroundStyle style = backgroundStyle();
  QColor color = QColor::fromRgba(style.color);
  // The stored colour is the light one; a dark look keeps its own page colour.
  if (core::themeOf(this).isDark() && style.color == core::ChatBackgroundStyle{}.color)
    color = core::themeOf(this).colors.background;
  p.fillRect(rect(), color);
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
  const im::MessageModel message = view.messages.at(messageIndex);
  const ChatController::BubbleFlags flags = c_.bubbleFlagsAt(messageIndex);
  const bool canCopy = !message.content.isEmpty();
  const bool forward = canForward(message, flags.streaming);
  const bool canReply = !flags.sending && !flags.failed;
  QList<core::ActionSheetItem> items;
  QPointer<ChatPage> self = this;
  if (forward)
    items << core::ActionSheetItem{i18n::tr(u"chat_forward_select_multiple"), theme::AppIcon::check,
                                   [self] {
                                     if (self) self->c_.enterSelectionMode();
                                   }};
  if (canCopy)
    items << core::ActionSheetItem{i18n::tr(u"chat_copy"), theme::AppIcon::copy, [self, message] {
                                     if (!self) return;
                                     QGuiApplication::clipboard()->setText(message.content);
                                     core::requestToast(i18n::tr(u"chat_copy_success"), false);
                                   }};
  if (canReply)
    items << core::ActionSheetItem{i18n::tr(u"chat_reply"), theme::AppIcon::edit, [self, message] {
                                     if (self) self->c_.startReply(message);
                                   }};
  if (items.isEmpty()) return;
  std::function<core::Task<void>()> open = [self, items]() -> core::Task<void> {
    if (!self) co_return;
    core::Task<void> sheet = core::showActionSheet(self, items);
    co_await sheet;
  };
  runOncePerKey(QStringLiteral("chat_message_menu"), std::move(open));
}

} // namespace yorb::chat
