#pragma once

// ReportPage: the screen of "/report". It shows who is reported, the eight reasons as chips, the
// description, the screenshots with their add tile and the status banner, then the submit button.
// The page keeps no state: it shows its controller and calls it; the image source sheet is its
// own (the camera is offered only where there is one).

#include <QProperty>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace yorb::core {
class PageAppBar;
}

namespace yorb::contacts {

class ReportController;
class ReportChipFlow;
class ReportScreenshotGrid;
class ReportStatusBanner;

class ReportPage : public QWidget {
  Q_OBJECT
public:
  ReportPage(ReportController& controller, bool cameraAvailable, QWidget* parent = nullptr);
  ~ReportPage() override;

  ReportController& controller() const { return controller_; }
  core::PageAppBar* appBar() const { return bar_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  QPushButton* submitButton() const { return submit_; }
  // The reason chip of a code; null for an unknown code.
  QAbstractButton* reasonChip(const QString& code) const;
  QAbstractButton* addTile() const;
  // The remove button of the screenshot at `index`; null past the list.
  QAbstractButton* removeButton(int index) const;
  ReportStatusBanner* statusBanner() const { return banner_; }

private:
  void refresh();
  void syncDescription();

  ReportController& controller_;
  core::PageAppBar* bar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  ReportChipFlow* reasons_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  ReportScreenshotGrid* grid_ = nullptr;
  ReportStatusBanner* banner_ = nullptr;
  QPushButton* submit_ = nullptr;
  QWidget* submitBusy_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
  bool syncing_ = false;
};

// The status line under the form: nothing without a text, else an icon and the text in the
// error colour or in green.
class ReportStatusBanner : public QWidget {
  Q_OBJECT
public:
  explicit ReportStatusBanner(QWidget* parent = nullptr);
  void setStatus(const QString& text, bool isError);
  QString text() const;
  bool isError() const { return error_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  class QLabel* label_;
  class QWidget* icon_;
  bool error_ = true;
};

} // namespace yorb::contacts
