// The agent picker of the chat menu's delegate entries.
#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ChatMemberRows.h"
#include "chat/ui/ChatListSheet.h"
#include "chat/ui/ChatMenuSheet.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

using namespace sheet;

constexpr int kPickerMaxWidth = 400;
constexpr qreal kPickerFraction = 0.8;

// One agent of the delegate picker: its icon, its name and where it runs.
class PickerRow : public QAbstractButton {
public:
  PickerRow(const agents::Agent& agent, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("delegateAgent_") + agent.id);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSide, 8, kSide, 8);
    row->setSpacing(12);
    auto* icon = new core::IconView(theme::AppIcon::smartToy, 22, this);
    // The icon and both labels let the mouse through, so the pointer always meets the row itself
    // and the whole row acts as one button.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = titleLabel(text::trimmed(agent.agentName), this);
    auto* subtitle = subtitleLabel(agentProviderLabel(agent), this);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override {
    // Without the pointer over it the row paints no background, and the sheet shows through.
    if (!underMouse()) return;
    const theme::Theme& t = core::currentDialogTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.onSurface, 0.05));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), t.radii.card, t.radii.card);
  }
  // paintEvent() depends on underMouse(), so the highlight appears and goes only if entering and
  // leaving cause a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
};

// The delegate entries' agent picker: every agent (own, then shared), or the voice agents only.
class DelegatePicker : public FollowingSheet {
public:
  // Builds a title over two alternatives, the scrolling list and the empty text, of which
  // rebuildNow() shows one.
  DelegatePicker(ChatController& c, bool voiceOnly, core::ModalRoute* route)
      : FollowingSheet(route), c_(&c), voiceOnly_(voiceOnly) {
    setObjectName(QStringLiteral("delegatePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    column->addWidget(core::buildSheetDragHandle(route));
    auto* title = new core::ElidedLabel(
        i18n::tr(u"ai_delegate_pick_agent"),
        [](const theme::Theme& th) { return th.text.titleMedium.withSize(15).withWeight(600); },
        this);
    title->setObjectName(QStringLiteral("delegatePickerTitle"));
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(kSide, 0, kSide, 0);
    titleRow->addWidget(title);
    column->addLayout(titleRow);
    column->addSpacing(8);
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("delegatePickerList"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll_ = listScroll(list_, QStringLiteral("delegatePickerScroll"), this);
    column->addWidget(scroll_, 1);
    empty_ = emptyText(u"ai_agents_empty", QStringLiteral("delegatePickerEmpty"), this);
    empty_->setContentsMargins(32, 32, 32, 32);
    column->addWidget(empty_);
    // Changes to the agents only schedule a rebuild. The first one is done directly at the end, so
    // the sheet opens with its rows or the empty text in place.
    auto later = [this] { scheduleRebuild(); };
    core::ServiceRegistry& registry = c.registry();
    if (registry.isRegistered<agents::AgentService>())
      if (auto* agents = registry.find<agents::AgentService>()) {
        follow(agents->agents.addNotifier(later));
        follow(agents->sharedAgents.addNotifier(later));
      }
    // Must stay last, since it uses the list, the scroll area and the empty text. A virtual call
    // in a constructor runs this class's own version.
    rebuildNow();
  }

protected:
  void rebuildNow() override {
    // The picker holds the chat weakly. Once the chat is gone, the rows stay as they are.
    if (!c_) return;
    clearRows(rows_);
    // Agents without an id are left out, because the id is what a click returns. With voiceOnly_
    // set, an agent must also have the voice provider type. A missing service leaves the list
    // empty, which shows the empty text.
    QList<agents::Agent> shown;
    core::ServiceRegistry& registry = c_->registry();
    if (registry.isRegistered<agents::AgentService>())
      if (auto* service = registry.find<agents::AgentService>())
        for (const agents::Agent& agent : service->allAgents())
          if (!agent.id.isEmpty() && (!voiceOnly_ || agent.providerType == agents::kVoiceAgent))
            shown << agent;
    for (const agents::Agent& agent : shown) {
      auto* row = new PickerRow(agent, list_);
      // The handler needs its own copy, because agent refers into a local list that is gone by the
      // time of a click.
      const QString id = agent.id;
      connect(row, &QAbstractButton::clicked, this, [this, id] {
        // Closes the sheet with the id as a QString, the type openDelegateAgentPicker() reads the
        // result as.
        if (route_) route_->pop(id);
      });
      sheet::addRow(rows_, row);
    }
    // Comes after the rows, so that spare height collects below them and they stay at the top.
    rows_->addStretch(1);
    // The list and the empty text take turns: one is hidden exactly when the other isn't.
    scroll_->setHidden(shown.isEmpty());
    empty_->setHidden(!shown.isEmpty());
    // Called last, once the rows and the visible part are settled, as both affect the height the
    // sheet needs.
    heightChanged();
  }

private:
  QPointer<ChatController> c_;
  bool voiceOnly_;
  QWidget* list_;
  QVBoxLayout* rows_;
  QLabel* empty_;
};

} // namespace

// Shows the picker over the page and finishes with the chosen agent's id, or with no value when
// the sheet closes without a choice.
core::Task<std::optional<QString>> openDelegateAgentPicker(ChatController& c, QWidget* page,
                                                           bool voiceOnly) {
  // The reload lands in the open picker.
  core::Task<void> agents = c.refreshAgents();
  // The reload isn't awaited, so the sheet opens at once with the agents already known. When the
  // reload changes the lists, the picker's notifiers rebuild the rows.
  QPointer<ChatController> chat(&c);
  auto make = [chat, voiceOnly](core::ModalRoute* route) -> FollowingSheet* {
    return new DelegatePicker(*chat, voiceOnly, route);
  };
  core::Task<std::optional<std::any>> showing =
      runSheet(page, kPickerMaxWidth, kPickerFraction, QStringLiteral("delegatePickerSheet"), make);
  // The coroutine waits here until the sheet has closed.
  const std::optional<std::any> result = co_await showing;
  co_return core::routeResultAs<QString>(result);
}

} // namespace yorb::chat
