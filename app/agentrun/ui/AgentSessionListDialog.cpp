#include "agentrun/ui/AgentSessionListDialog.h"

#include "core/i18n/Translations.h"
#include "core/ui/DialogParts.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace yorb::agentrun {

namespace {

constexpr int kContentMax = 560;

QString entryText(const AgentSessionBinding& b) {
  const QString title = b.title.value_or(b.agentSessionId.isEmpty() ? b.cwd : b.agentSessionId);
  QString line = title;
  if (!b.cwd.isEmpty() && b.cwd != title) line += QStringLiteral("\n") + b.cwd;
  return line + QStringLiteral("  ·  ") + b.workerStatus;
}

} // namespace

AgentSessionListStandIn::AgentSessionListStandIn(QString agentId, QString clientType,
                                                 AgentSessionListLoader loader,
                                                 AgentSessionBinder binder, OpenBoundChat openChat,
                                                 std::function<void()> close, QWidget* parent)
    : QWidget(parent), agentId_(std::move(agentId)), clientType_(std::move(clientType)),
      loader_(std::move(loader)), binder_(std::move(binder)), openChat_(std::move(openChat)),
      close_(std::move(close)), list_(new QListWidget(this)), status_(new QLabel(this)) {
  const theme::Theme& t = core::currentDialogTheme();
  setObjectName(QStringLiteral("agent_session_list"));
  list_->setObjectName(QStringLiteral("agent_session_list_entries"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWordWrap(true);
  list_->setSpacing(t.spacing.xs);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFont(t.font(t.text.bodyMedium));
  status_->setObjectName(QStringLiteral("agent_session_list_status"));
  status_->setWordWrap(true);
  status_->setFont(t.font(t.text.bodySmall));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(t.spacing.s);
  layout->addWidget(status_);
  layout->addWidget(list_, 1);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    auto running = activate(list_->row(item));
    Q_UNUSED(running);
  });
  reload();
}

void AgentSessionListStandIn::reload() {
  auto loading = load();
  Q_UNUSED(loading);
}

void AgentSessionListStandIn::showStatus(const QString& text) {
  status_->setText(text);
  status_->setVisible(!text.isEmpty());
}

core::Task<void> AgentSessionListStandIn::load() {
  co_await core::bindTo(this);
  if (!loader_) co_return;
  showStatus(i18n::tr(u"common_loading"));
  auto fetching = loader_(agentId_);
  const core::Outcome<QList<AgentSessionBinding>> got = co_await std::move(fetching);
  list_->clear();
  bindings_.clear();
  if (!got.ok()) {
    showStatus(got.error().message);
    co_return;
  }
  bindings_ = got.value();
  for (const AgentSessionBinding& b : std::as_const(bindings_)) {
    auto* item = new QListWidgetItem(entryText(b), list_);
    if (b.workerStatus == u"deleted") item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
  }
  showStatus(bindings_.isEmpty() ? i18n::tr(u"chat_agent_sessions_empty") : QString());
}

core::Task<void> AgentSessionListStandIn::activate(int row) {
  co_await core::bindTo(this);
  if (busy_ || row < 0 || row >= bindings_.size()) co_return;
  const AgentSessionBinding b = bindings_.at(row);
  if (b.workerStatus == u"deleted") co_return;
  if (!b.yorbSessionId.isEmpty()) {
    if (openChat_) openChat_(b.yorbSessionId);
    if (close_) close_();
    co_return;
  }
  if (b.cwd.isEmpty() || b.agentSessionId.isEmpty() || !binder_) co_return;
  busy_ = true;
  showStatus(i18n::tr(u"common_loading"));
  auto binding = binder_(b.cwd, b.agentSessionId, b.title.value_or(QString()));
  const core::Outcome<AgentSessionBindResult> bound = co_await std::move(binding);
  busy_ = false;
  if (!bound.ok()) {
    showStatus(bound.error().message);
    co_return;
  }
  // An empty chat id is a failed bind.
  if (bound.value().sessionId.isEmpty()) {
    showStatus(i18n::tr(u"chat_agent_sessions_bind_failed"));
    co_return;
  }
  showStatus({});
  if (openChat_) openChat_(bound.value().sessionId);
  if (close_) close_();
}

void showAgentSessionListDialog(const QWidget* context, const QString& clientType,
                                const QString& agentId, AgentSessionBinder binder,
                                AgentSessionListLoader loader, OpenBoundChat openChat) {
  const QSize window = core::windowSizeOf(context);
  const QSize box(std::min(window.width(), kContentMax), std::min(window.height(), kContentMax));
  core::DialogBuilder builder = [=](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    const auto close = [route] { route->dismiss(); };
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("agent_session_list_dialog"));
    panel->setTitle(i18n::tr(u"chat_agent_sessions_title"));
    auto* content =
        new AgentSessionListStandIn(agentId, clientType, loader, binder, openChat, close);
    // The panel's title and actions take their share of the box.
    content->setFixedSize(box.width(), std::max(box.height() - 140, 160));
    panel->setContent(content, false);
    QPushButton* closeButton = core::makeDialogButton(i18n::tr(u"common_close"), false);
    closeButton->setObjectName(QStringLiteral("agent_session_list_close"));
    QObject::connect(closeButton, &QPushButton::clicked, closeButton, close);
    panel->addAction(closeButton);
    return core::dialogKeyboardShortcuts(panel, close);
  };
  core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::center);
}

} // namespace yorb::agentrun
