#pragma once

// Two blocks of the audit report: the span timeline (one row per recorded step of the turn, a
// load-more button while further pages exist, a tap opening the span's content sheet) and the
// content references section (collapsed at first; each tile loads its content chunk by chunk).

#include "agentrun/AuditDetailState.h"
#include "agentrun/ui/AuditReportViews.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace yorb::agentrun {

class AuditTextButton;

class AuditSpanRow : public AuditTapArea {
  Q_OBJECT
public:
  AuditSpanRow(const json::Json& span, bool first, bool last, QWidget* parent = nullptr);
  void setEnds(bool first, bool last);
  QString title() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  bool first_;
  bool last_;
  QLabel* title_;
};

class AuditSpanTimeline : public QWidget {
  Q_OBJECT
public:
  explicit AuditSpanTimeline(AuditDetailState* state, QWidget* parent = nullptr);

  // Follows the state: new span pages append rows; the spinner, the button and the empty text.
  void sync();
  const QList<AuditSpanRow*>& rows() const { return rows_; }
  AuditTextButton* loadMoreButton() const { return loadMore_; }
  QWidget* spinner() const { return spinner_; }
  QLabel* emptyText() const { return empty_; }

private:
  QPointer<AuditDetailState> state_;
  QWidget* spinner_;
  QWidget* box_;
  QVBoxLayout* rowsColumn_;
  AuditTextButton* loadMore_;
  QWidget* emptyBox_;
  QLabel* empty_;
  QList<AuditSpanRow*> rows_;
};

class AuditContentRefTile : public QWidget {
  Q_OBJECT
public:
  AuditContentRefTile(const json::Json& item, AuditDetailState* state, QWidget* parent = nullptr);
  void follow(const AuditContentLoad& load);
  const QString& contentId() const { return contentId_; }
  QLabel* textLabel() const { return text_; }
  AuditTextButton* loadButton() const { return load_; }
  QLabel* loadedNote() const { return loaded_; }
  QProgressBar* progress() const { return progress_; }

private:
  QString contentId_;
  QLabel* text_ = nullptr;
  AuditTextButton* load_ = nullptr;
  QLabel* loaded_ = nullptr;
  QProgressBar* progress_ = nullptr;
  qint64 shownBytes_ = -1;
};

class AuditContentSection : public QWidget {
  Q_OBJECT
public:
  AuditContentSection(const QList<json::Json>& refs, AuditDetailState* state,
                      QWidget* parent = nullptr);
  void sync();
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  AuditTapArea* headerButton() const { return header_; }
  const QList<AuditContentRefTile*>& tiles() const { return tiles_; }

private:
  QPointer<AuditDetailState> state_;
  QList<json::Json> refs_;
  AuditTapArea* header_;
  QWidget* body_;
  QList<AuditContentRefTile*> tiles_;
  bool expanded_ = false;
};

} // namespace yorb::agentrun
