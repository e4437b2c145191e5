#pragma once

// The system page's record of the connector install started there: its output while it runs,
// and after a failure the reason (in the error colour) above the output, so that an install that
// stops is never silent. Hidden when there is nothing to show. Everything in it is plain text:
// the output is what npm and the shell printed.

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace yorb::connector {

class ConnectorInstallReport : public QWidget {
  Q_OBJECT
public:
  explicit ConnectorInstallReport(QWidget* parent = nullptr);

  // Shows `log` and, when set, `failure`; hides itself when both are empty.
  void present(const QString& log, const std::optional<QString>& failure);

  QLabel* failureText() const { return reason_; }
  QPlainTextEdit* logView() const { return log_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void restyle();

  QLabel* title_;
  QLabel* reason_;
  QLabel* logCaption_;
  QPlainTextEdit* log_;
  bool failed_ = false;
};

} // namespace yorb::connector
