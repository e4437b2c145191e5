/*
 * A push button that looks up its controller at the moment of the press, does nothing when there
 * is none yet, and limits its preferred width by the window it sits in.
 */
#include "agents/ui/AgentQuickEntryButton.h"

#include "core/i18n/Translations.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <algorithm>

namespace yorb::agents {

AgentQuickEntryButton::AgentQuickEntryButton(std::function<AgentsTabController*()> controller,
                                             QWidget* parent)
    : QPushButton(i18n::tr(u"ai_agent_quick_entry"), parent), controller_(std::move(controller)) {
  setObjectName(QStringLiteral("agent-quick-access-button"));
  setProperty("variant", QStringLiteral("filled"));
  setMinimumHeight(40);
  setCursor(Qt::PointingHandCursor);
  setIcon(core::glyphIcon(theme::AppIcon::smartToy, 20, core::themeOf(this).colors.onPrimary));
  connect(this, &QPushButton::clicked, this, [this] {
    AgentsTabController* tab = controller_ ? controller_() : nullptr;
    if (!tab) return;
    auto opening = tab->openQuickSetup();
    Q_UNUSED(opening);
  });
}

QSize AgentQuickEntryButton::sizeHint() const {
  QSize hint = QPushButton::sizeHint();
  hint.setWidth(hint.width() + 24);
  // A button without a parent is its own window, and its own width must not limit its hint. In a
  // window 400 wide the hint stops at 264.
  if (const QWidget* w = window(); w && w != this)
    hint.setWidth(std::min(hint.width(), int(w->width() * 0.66)));
  return hint;
}

} // namespace yorb::agents
