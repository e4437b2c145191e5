#pragma once

// The pieces of the agents tab's sections: the flow of tiles that wraps at the width, and the
// bordered box of a category or host section with its header on the border. A box takes dropped
// agents when it has no child categories; a category's box is dragged by its header and takes
// dropped categories where the rules allow.

#include "agents/AgentsTabSections.h"

#include <QLayout>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QMimeData;
class QVBoxLayout;

namespace yorb::agents {

// Lays its items out in rows that wrap at the available width.
class AgentFlowLayout : public QLayout {
public:
  AgentFlowLayout(int gap, QWidget* parent);
  ~AgentFlowLayout() override;
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int i) const override { return items_.value(i); }
  QLayoutItem* takeAt(int i) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;

private:
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int gap_;
};

// A bordered box whose header sits on the middle of its top border; a drop target for agents
// when it has no child categories.
class AgentSectionBox : public QWidget {
public:
  AgentSectionBox(QString title, bool hostIcon, bool nested, QWidget* parent);
  QVBoxLayout* column() const { return column_; }

  // The category id a dropped agent moves to; none: the box takes no agents.
  std::optional<QString> agentTarget;
  std::function<void(const QString& agentId)> onAgentDrop;
  std::function<bool(const QString& agentId)> acceptsAgent;
  // A category section: its header is dragged after a held press and renamed by a double click;
  // the box takes the categories that `acceptsCategory` allows.
  std::optional<CategoryDragData> category;
  std::function<void()> onRename;
  std::function<bool(const QString& id, const QString& parentId)> acceptsCategory;
  std::function<void(const QString& id, const QString& parentId)> onCategoryDrop;
  bool showsInsertionLine() const { return categoryHover_; }
  void setCategoryHover(bool on);

  void enableCategoryDrag();

protected:
  int headerHeight() const { return nested_ ? 18 : 22; }
  bool onHeader(const QPointF& at) const { return at.y() >= 0 && at.y() < headerHeight() + 2; }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  void startCategoryDrag();

  void paintEvent(QPaintEvent*) override;

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent* event) override;

private:
  static std::optional<std::pair<QString, QString>> draggedCategory(const QMimeData* data);

  QString title_;
  bool hostIcon_;
  bool nested_;
  bool hover_ = false;
  bool categoryHover_ = false;
  bool dragging_ = false;
  QTimer hold_;
  QVBoxLayout* column_;
};

} // namespace yorb::agents
