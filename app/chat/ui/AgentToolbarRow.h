#pragma once

// AgentToolbarRow: the row of agent controls above the composer, rebuilt from the session's
// toolbar snapshot whenever it, its pending action, the queue, the agent's run or the audit switch
// changes, and when the window crosses the narrow width. Groups side by side in a horizontally
// scrolling strip: buttons and selects as ToolbarItemButton, progress items as usage rings. The
// row hides its host while there is nothing to show.

#include "chat/AgentToolbarItems.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace yorb::chat {

class ChatController;

// A button or a select of the row: glyph or spinner, label, secondary pill and, for a select, the
// drop-down chevron, on the variant's background.
class ToolbarItemButton : public QAbstractButton {
  Q_OBJECT
public:
  ToolbarItemButton(agentrun::AgentToolbarItem item, const ToolbarLayoutMetrics& metrics,
                    bool codex, QWidget* parent = nullptr);

  const agentrun::AgentToolbarItem& item() const { return item_; }
  bool isSelect() const { return select_; }
  bool isInactive() const { return inactive_; }
  QString labelText() const { return label_; }
  QString secondaryText() const { return secondary_; }
  const ToolbarLayoutMetrics& metrics() const { return metrics_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QFont labelFont() const;
  QFont badgeFont() const;
  qreal badgeWidth() const;

  agentrun::AgentToolbarItem item_;
  ToolbarLayoutMetrics metrics_;
  bool select_;
  bool inactive_;
  QString label_;
  QString secondary_;
  QVariantAnimation* spin_ = nullptr;
};

class AgentToolbarRow : public QWidget {
  Q_OBJECT
public:
  explicit AgentToolbarRow(ChatController& controller, QWidget* parent = nullptr);
  ~AgentToolbarRow() override;

  // What the row shows now (none: hidden).
  const std::optional<agentrun::AgentToolbarSnapshot>& snapshot() const { return snapshot_; }
  const ToolbarLayoutMetrics& metrics() const { return metrics_; }
  bool isCodex() const { return codex_; }
  // The group views in order (keys "chat_agent_toolbar_group_" + group id where given).
  QList<QWidget*> groups() const { return groups_; }
  // The item's view by item id (key "chat_agent_toolbar_item_" + id), or null.
  QWidget* itemView(const QString& itemId) const;
  // The select popup menu while it is open, else null.
  QMenu* openMenu() const { return menu_; }
  // Rebuilds now instead of at the next turn of the event loop.
  void rebuildNow();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent*) override;

private:
  void scheduleRebuild();
  void rebuild();
  void watchAuditSwitch();
  QWidget* buildItem(const agentrun::AgentToolbarItem& item, QWidget* parent);
  QWidget* buildProgress(const agentrun::AgentToolbarItem& item, QWidget* parent);
  void openSelect(ToolbarItemButton* button);
  qreal windowWidth() const;

  ChatController& c_;
  QScrollArea* scroll_;
  QWidget* strip_;
  QHBoxLayout* stripRow_;
  QList<QWidget*> groups_;
  std::optional<agentrun::AgentToolbarSnapshot> snapshot_;
  ToolbarLayoutMetrics metrics_;
  bool codex_ = false;
  bool rebuildQueued_ = false;
  // A rebuild waits for the held button's release.
  bool rebuildHeld_ = false;
  // What the shown views were built from: the prepared items, the metrics and the busy flag.
  std::optional<agentrun::AgentToolbarSnapshot> built_;
  ToolbarLayoutMetrics builtMetrics_;
  bool builtBusy_ = false;
  QString auditKey_;
  QPointer<QMenu> menu_;
  QWidget* watchedWindow_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
  std::optional<QPropertyNotifier> auditNotifier_;
};

} // namespace yorb::chat
