#pragma once

// The small views of the audit report: chips, the status chip, the legend dot, section titles,
// the error view, the tinted boxes, and the report blocks that read only the manifest (header,
// statistics grid, capture notice, quality section). Each is built from values and keeps none.

#include "agentrun/AuditReportData.h"
#include "agentrun/AuditViewRules.h"
#include "core/theme/AppIcons.h"

#include <QAbstractButton>
#include <QColor>
#include <QLayout>
#include <QWidget>

#include <functional>

class QLabel;

namespace yorb::core {
class IconButton;
}

namespace yorb::agentrun {

// The icon of a code point the audit views are given.
theme::AppIcon auditIcon(char32_t codePoint);
QColor auditToneColor(const QWidget* widget, AuditStatusTone tone);

// Lays its items out left to right and wraps them onto further lines when they do not fit.
class AuditWrapLayout : public QLayout {
public:
  AuditWrapLayout(int spacing, int runSpacing, QWidget* parent = nullptr);
  ~AuditWrapLayout() override;
  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  void setRightAligned(bool right) { rightAligned_ = right; }

private:
  int place(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int spacing_;
  int runSpacing_;
  bool rightAligned_ = false;
};

// A rounded box filled and bordered with a colour at given opacities.
class AuditTintBox : public QWidget {
  Q_OBJECT
public:
  enum class Tint { primary, neutral, inverse };
  AuditTintBox(Tint tint, qreal fill, qreal border, qreal radius, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  Tint tint_;
  qreal fill_;
  qreal border_;
  qreal radius_;
};

class AuditChip : public QWidget {
  Q_OBJECT
public:
  AuditChip(const QString& text, std::optional<char32_t> icon = std::nullopt,
            QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString text_;
  std::optional<theme::AppIcon> icon_;
};

class AuditStatusChip : public QWidget {
  Q_OBJECT
public:
  AuditStatusChip(const json::Json& status, bool compact, QWidget* parent = nullptr);
  QString text() const { return text_; }
  AuditStatusTone tone() const { return look_.tone; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  AuditStatusLook look_;
  QString text_;
  bool compact_;
};

class AuditLegendDot : public QWidget {
  Q_OBJECT
public:
  explicit AuditLegendDot(const QColor& color, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {10, 10}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor color_;
};

// A tappable row or card that holds labels: a widget rather than a button, so its labels keep
// their own text colours (a button hands its button-text role down to them).
class AuditTapArea : public QWidget {
  Q_OBJECT
public:
  explicit AuditTapArea(QWidget* parent = nullptr);
  bool isDown() const { return down_; }
  bool isHovered() const { return hovered_; }

Q_SIGNALS:
  void clicked();

protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  bool down_ = false;
  bool hovered_ = false;
};

// A flat text button with a leading icon (or a small spinner while busy).
class AuditTextButton : public QAbstractButton {
  Q_OBJECT
public:
  AuditTextButton(std::optional<char32_t> icon, const QString& text, QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  void setGlyph(char32_t icon, const QString& text);
  // Drawn filled in the primary colour (the sheet's copy button).
  void setFilled(bool filled) { filled_ = filled; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return filled_ ? QSize(0, 36) : sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  std::optional<theme::AppIcon> icon_;
  bool busy_ = false;
  bool hovered_ = false;
  bool filled_ = false;
  QWidget* spinner_ = nullptr;
};

QLabel* auditSectionTitle(const QString& text, QWidget* parent = nullptr);
// Small muted text.
QLabel* auditMutedLabel(const QString& text, QWidget* parent = nullptr);

class AuditErrorView : public QWidget {
  Q_OBJECT
public:
  AuditErrorView(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);
  QAbstractButton* retryButton() const { return retry_; }

private:
  QAbstractButton* retry_;
};

// Copies the whole audit id; the confirmation shows only while the header is still shown.
class AuditReportHeader : public AuditTintBox {
  Q_OBJECT
public:
  explicit AuditReportHeader(const AuditReportHeaderData& data, QWidget* parent = nullptr);
  QAbstractButton* copyButton() const { return copy_; }
  QString footerText() const;
  QList<AuditChip*> chips() const;
  void copyAuditId();

private:
  QString auditId_;
  QLabel* footer_ = nullptr;
  QAbstractButton* copy_ = nullptr;
};

class AuditStatisticsGrid : public QWidget {
  Q_OBJECT
public:
  explicit AuditStatisticsGrid(const QList<AuditStatItem>& items, QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void place(int width);
  QList<QWidget*> tiles_;
};

QWidget* auditCaptureNotice(QWidget* parent = nullptr);

class AuditQualitySection : public QWidget {
  Q_OBJECT
public:
  explicit AuditQualitySection(const json::Json& quality, QWidget* parent = nullptr);
  AuditStatusChip* chip() const { return chip_; }

private:
  AuditStatusChip* chip_;
};

} // namespace yorb::agentrun
