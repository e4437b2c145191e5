#pragma once

#include "agents/AgentsTabController.h"

#include <QPushButton>

#include <functional>

namespace yorb::agents {

// The filled "quick add agent" button (at most 66 % of the window wide) that starts the quick
// agent setup; under the conversation list and in the agents tab's empty state.
class AgentQuickEntryButton : public QPushButton {
  Q_OBJECT
public:
  // `controller` is asked at each press: the tab's controller may come after the button.
  AgentQuickEntryButton(std::function<AgentsTabController*()> controller,
                        QWidget* parent = nullptr);
  QSize sizeHint() const override;

private:
  std::function<AgentsTabController*()> controller_;
};

} // namespace yorb::agents
