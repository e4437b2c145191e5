#pragma once

// The span content sheet: one span's recorded object as indented JSON, with the contents it names
// by id fetched in one batch after the first frame and put in place, an error row with a retry for
// contents that failed, and a copy of the whole JSON (indent 2) once nothing is loading or failed.

#include "agentrun/AuditDetailState.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QScrollArea;

namespace yorb::agentrun {

class AuditJsonView;
class AuditTextButton;

class AuditSpanContentView : public QWidget {
  Q_OBJECT
public:
  AuditSpanContentView(AuditDetailState* detail, const json::Json& span, QWidget* parent = nullptr);
  ~AuditSpanContentView() override;

  AuditSpanContentState* state() const { return state_; }
  AuditJsonView* jsonView() const { return json_; }
  QProgressBar* loadingBar() const { return loading_; }
  QWidget* errorRow() const { return errorRow_; }
  QLabel* errorText() const { return errorText_; }
  QAbstractButton* retryButton() const { return retry_; }
  AuditTextButton* copyButton() const { return copy_; }
  QAbstractButton* closeButton() const { return close_; }
  QScrollArea* scrollArea() const { return scroll_; }
  void setCloser(std::function<void()> close) { closer_ = std::move(close); }
  void copyFullJson();

protected:
  void showEvent(QShowEvent*) override;

private:
  void follow();
  void restyle();

  AuditSpanContentState* state_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* note_;
  AuditJsonView* json_;
  QProgressBar* loading_;
  QWidget* errorRow_;
  QLabel* errorText_;
  QAbstractButton* retry_;
  AuditTextButton* copy_;
  QAbstractButton* close_;
  QScrollArea* scroll_;
  std::function<void()> closer_;
  bool started_ = false;
  QString shownJson_;
};

// Opens the sheet over `context`'s window; the view, or none without a window to open on.
AuditSpanContentView* showAuditSpanContentSheet(const QWidget* context, AuditDetailState* detail,
                                                const json::Json& span);

} // namespace yorb::agentrun
