#pragma once

// The page of one text document: a title bar with the file name, its encoding and whether it can
// be written, and the buttons of its modes; below it the rendered Markdown, the source text or
// the editor, or only the decode error. Unsaved changes are asked about before it closes.

#include "core/async/Task.h"
#include "core/textdoc/TextDocumentController.h"
#include "core/textdoc/TextDocumentLineBreaks.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QMenu;
class QTextEdit;
class QStackedWidget;
class QTimer;
class QVariantAnimation;

namespace yorb::core {

class IconButton;
class TextDocumentChannel;
class TextLineListModel;

class TextDocumentPage : public QWidget {
  Q_OBJECT
public:
  // `channel` writes the document back and hears that it closed (the process-wide one by
  // default).
  TextDocumentPage(const QByteArray& bytes, TextDocumentDescriptor descriptor,
                   TextDocumentChannel* channel = nullptr, QWidget* parent = nullptr);
  ~TextDocumentPage() override;

  TextDocumentController* controller() const { return controller_; }

  // Closes the page; while there are unsaved changes it first asks whether to save them, and
  // stays open on "Cancel" or when saving did not succeed. True when it closed.
  Task<bool> requestClose();
  bool isClosed() const { return closed_; }
  // The entrance: the page slides in from the right.
  void slideIn();

  // What the body shows now, and the notice at the bottom ("" when none).
  QWidget* bodyView() const;
  QString noticeText() const;
  QMenu* menu() const { return menu_; }

Q_SIGNALS:
  void closed();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildTitleBar(QWidget* bar);
  void restyle();
  void showMode();
  void showBody();
  void updateButtons();
  void showNotice(const QString& text);
  void placeNotice();
  void copyAll();
  void fillEditor();
  QString editorText();
  QWidget* sourceView();
  void closeNow();

  TextDocumentController* controller_;
  TextDocumentChannel* channel_;
  // How the file spells the line breaks the editor holds as blocks; made when the editor is.
  std::optional<TextDocumentLineBreaks> breaks_;
  // Where the edits since the last read of the editor began.
  qsizetype editedFrom_ = TextDocumentLineBreaks::kUnknownPosition;
  bool closed_ = false;
  bool filling_ = false;
  int textRevision_ = 0;
  int previewRevision_ = -1;
  int sourceRevision_ = -1;

  QWidget* frame_;
  QLabel* title_;
  QLabel* subtitle_;
  IconButton* toggle_;
  IconButton* edit_;
  IconButton* save_;
  IconButton* menuButton_;
  QMenu* menu_;
  QStackedWidget* stack_;
  QLabel* error_ = nullptr;
  QTextEdit* editor_ = nullptr;
  QWidget* preview_ = nullptr;
  QTextEdit* source_ = nullptr;
  QListView* lines_ = nullptr;
  TextLineListModel* lineModel_ = nullptr;
  QLabel* notice_;
  QTimer* noticeTimer_;
  QVariantAnimation* slide_ = nullptr;
  qreal slideOffset_ = 0;
};

} // namespace yorb::core
