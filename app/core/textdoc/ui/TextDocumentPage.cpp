/*
 * Shows one text document as a page with a title bar, a body and a short-lived notice. The
 * controller holds the text, the mode and the dirty and saving states; the page passes clicks and
 * edits to it and redraws when its signals arrive. Body views are made when their mode is first
 * shown, and textRevision_, raised by each edit, tells whether a preview or source view is out of
 * date. Closing goes through requestClose(), which may ask about unsaved changes, and ends in
 * closeNow().
 */
#include "core/textdoc/ui/TextDocumentPage.h"

#include "core/i18n/Translations.h"
#include "core/textdoc/TextDocumentChannel.h"
#include "core/textdoc/TextLineListModel.h"
#include "core/textdoc/ui/TextDocumentMarkdownPreview.h"
#include "core/theme/AppStyleSheet.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconButton.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace yorb::core {

namespace {

constexpr int kBodyPadding = 16;
constexpr int kSlideMs = 280;

// One line, cut with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
  using QLabel::QLabel;
  // A minimum width of 0 lets the layout squeeze the label below the width of its text, which is
  // what makes the ellipsis possible.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
  // Draws the text itself, since QLabel would clip a long line; text() still returns it uncut.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }
};

theme::TextStyle codeStyle() {
  theme::TextStyle style;
  style.size = 14;
  style.lineHeight = 1.5;
  return style;
}

// Fills `edit` with plain text, every line 1.5 times the font size high.
void fillPlainText(QTextEdit* edit, const QString& text) {
  // setPlainText() rebuilds the blocks, so the line height has to be applied after it.
  edit->setPlainText(text);
  QTextBlockFormat format;
  format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  QTextCursor cursor(edit->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
  cursor.endEditBlock();
  // Otherwise the first undo would take back the line height instead of something the user typed.
  edit->document()->clearUndoRedoStacks();
}

// The lines of a large document, inside the page's padding.
class LineList : public QListView {
public:
  // setViewportMargins() is protected in Qt, so setting it takes a subclass.
  LineList() { setViewportMargins(kBodyPadding, 12, kBodyPadding, 12); }
};

// The editor wraps at the widget's width, while the read-only view keeps long lines whole and
// scrolls sideways.
QTextEdit* makeTextView(const QString& name, bool editable) {
  auto* edit = new QTextEdit;
  edit->setAcceptRichText(false);
  edit->setObjectName(name);
  edit->setFrameShape(QFrame::NoFrame);
  edit->setFont(theme::monospaceFontFor(codeStyle()));
  edit->document()->setDocumentMargin(kBodyPadding);
  edit->setLineWrapMode(editable ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  edit->setReadOnly(!editable);
  // setReadOnly() picks interaction flags of its own, so selection by keyboard has to be added
  // after it.
  if (!editable)
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return edit;
}

} // namespace

// The order matters: the controller comes first because the title bar and the error text read from
// it, and the labels must exist before restyle() touches them. The notice is a child of the page
// and not of frame_, so it does not move along when the frame slides in.
TextDocumentPage::TextDocumentPage(const QByteArray& bytes, TextDocumentDescriptor descriptor,
                                   TextDocumentChannel* channel, QWidget* parent)
    : QWidget(parent), channel_(channel ? channel : &TextDocumentChannel::instance()),
      frame_(new QWidget(this)), stack_(new QStackedWidget), notice_(core::plainLabel({}, this)),
      noticeTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("textDocumentPage"));
  setFocusPolicy(Qt::StrongFocus);
  controller_ = new TextDocumentController(bytes, std::move(descriptor), channel_, this);

  frame_->setObjectName(QStringLiteral("textDocumentFrame"));
  frame_->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(frame_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("textDocumentTitleBar"));
  bar->setAutoFillBackground(true);
  buildTitleBar(bar);
  column->addWidget(bar);
  auto* divider = new QWidget;
  divider->setObjectName(QStringLiteral("textDocumentDivider"));
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  column->addWidget(divider);
  column->addWidget(stack_, 1);

  // error_ exists only for bytes that could not be decoded; showBody() tests the same condition
  // before using it, and restyle() checks the pointer.
  if (!controller_->isDecoded()) {
    error_ = core::plainLabel(controller_->errorMessage());
    error_->setObjectName(QStringLiteral("textDocumentError"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setContentsMargins(24, 24, 24, 24);
    stack_->addWidget(error_);
  }

  notice_->setObjectName(QStringLiteral("textDocumentNotice"));
  notice_->setAlignment(Qt::AlignCenter);
  notice_->hide();
  noticeTimer_->setSingleShot(true);
  noticeTimer_->setInterval(TextDocumentController::kNoticeMs);
  connect(noticeTimer_, &QTimer::timeout, notice_, &QWidget::hide);

  connect(controller_, &TextDocumentController::modeChanged, this, [this] {
    showMode();
    updateButtons();
  });
  connect(controller_, &TextDocumentController::dirtyChanged, this,
          &TextDocumentPage::updateButtons);
  connect(controller_, &TextDocumentController::savingChanged, this,
          &TextDocumentPage::updateButtons);
  connect(controller_, &TextDocumentController::notice, this, &TextDocumentPage::showNotice);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &TextDocumentPage::restyle);

  // The signals connected above report later changes only, so the first state is applied by hand.
  restyle();
  showMode();
  updateButtons();
}

TextDocumentPage::~TextDocumentPage() = default;

void TextDocumentPage::buildTitleBar(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 6, 8, 6);
  row->setSpacing(2);
  auto* back = new IconButton(theme::AppIcon::arrowBack, i18n::tr(u"common_back"));
  back->setObjectName(QStringLiteral("backButton"));
  connect(back, &QAbstractButton::clicked, this, [this] { requestClose(); });
  row->addWidget(back);
  row->addSpacing(4);

  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  title_ = new ElidedLabel(controller_->descriptor().displayName);
  title_->setObjectName(QStringLiteral("textDocumentTitle"));
  subtitle_ = new ElidedLabel(controller_->subtitle());
  subtitle_->setObjectName(QStringLiteral("textDocumentSubtitle"));
  names->addWidget(title_);
  names->addWidget(subtitle_);
  row->addLayout(names, 1);

  toggle_ = new IconButton(theme::AppIcon::preview, QStringLiteral("Preview"));
  toggle_->setObjectName(QStringLiteral("previewToggle"));
  // Both source and edit lead to the preview; from the preview the button goes back to source, not
  // to the editor.
  connect(toggle_, &QAbstractButton::clicked, this, [this] {
    controller_->setMode(controller_->mode() == TextDocumentMode::preview
                             ? TextDocumentMode::source
                             : TextDocumentMode::preview);
  });
  edit_ = new IconButton(theme::AppIcon::edit, QStringLiteral("Edit"));
  edit_->setObjectName(QStringLiteral("editButton"));
  connect(edit_, &QAbstractButton::clicked, this,
          [this] { controller_->setMode(TextDocumentMode::edit); });
  save_ = new IconButton(theme::AppIcon::save, controller_->saveLabel());
  save_->setObjectName(QStringLiteral("saveButton"));
  connect(save_, &QAbstractButton::clicked, this, [this] { controller_->save(); });
  menuButton_ = new IconButton(theme::AppIcon::moreVertical, i18n::tr(u"common_more"));
  menuButton_->setObjectName(QStringLiteral("menuButton"));
  menu_ = new QMenu(this);
  QAction* copy = menu_->addAction(QStringLiteral("Copy all"));
  copy->setData(QStringLiteral("copy"));
  QAction* saveAs = menu_->addAction(QStringLiteral("Save as"));
  saveAs->setData(QStringLiteral("saveAs"));
  connect(copy, &QAction::triggered, this, &TextDocumentPage::copyAll);
  connect(saveAs, &QAction::triggered, this, [this] { controller_->saveCopy(); });
  // Lines up the menu's right edge with the button's: for a button 40 wide and a menu 160 wide, x
  // is -120, just below the button.
  connect(menuButton_, &QAbstractButton::clicked, this, [this] {
    menu_->popup(menuButton_->mapToGlobal(
        QPoint(menuButton_->width() - menu_->sizeHint().width(), menuButton_->height())));
  });
  // All four buttons join the row here; updateButtons() later hides those that the current state
  // does not offer.
  for (IconButton* button : {toggle_, edit_, save_, menuButton_})
    row->addWidget(button);
}

// Runs once at construction and again on each theme change. The frame, bar and divider take their
// fill from a palette, while the text views and the notice take theirs from the style sheet.
void TextDocumentPage::restyle() {
  const theme::Theme& t = themeOf(this);
  QPalette page = palette();
  page.setColor(QPalette::Window, t.palette.background);
  frame_->setPalette(page);
  // The bar and the divider are not kept as members but found by object name, so a renamed one
  // would silently keep its old colour.
  if (auto* bar = findChild<QWidget*>(QStringLiteral("textDocumentTitleBar"))) {
    QPalette surface = bar->palette();
    surface.setColor(QPalette::Window, t.palette.surface);
    bar->setPalette(surface);
  }
  if (auto* divider = findChild<QWidget*>(QStringLiteral("textDocumentDivider"))) {
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, t.palette.divider);
    divider->setPalette(line);
  }
  applyTextStyle(title_, t.text.titleMedium.withColor(t.palette.text));
  applyTextStyle(subtitle_, t.text.bodySmall.withColor(t.palette.secondaryText));
  if (error_) applyTextStyle(error_, t.text.bodyLarge.withColor(t.palette.secondaryText));
  applyTextStyle(notice_, t.text.bodyMedium.withColor(t.palette.background));
  // The text views are pages of their own, not input fields: no fill, border or rounding.
  const QString views =
      QStringLiteral("QTextEdit#textDocumentEditor, QTextEdit#textDocumentSource, "
                     "QTextBrowser#markdownPreview, QListView#textDocumentLines");
  // The sheet sits on the page and selects by object name, so it also reaches views that are
  // created later. The first arg() call fills %1 to %4 in one pass and leaves %5 for the second.
  // The notice swaps %2 and %3 and so stands out in inverted colours.
  setStyleSheet(
      QStringLiteral("%1 { background: %2; color: %3; border: none; border-radius: 0; padding: 0; "
                     "selection-background-color: %4; }\n"
                     "QLabel#textDocumentNotice { background: %3; color: %2; border-radius: %5px; "
                     "padding: 10px 16px; }\n")
          .arg(views, theme::cssColor(t.palette.background), theme::cssColor(t.palette.text),
               theme::cssColor(t.selection()))
          .arg(qRound(t.radii.toast)));
}

// Moves the keyboard focus to the body as well, unless that body takes none, such as the error
// label.
void TextDocumentPage::showMode() {
  showBody();
  QWidget* body = stack_->currentWidget();
  if (body && body->focusPolicy() != Qt::NoFocus) body->setFocus();
}

void TextDocumentPage::showBody() {
  if (!controller_->isDecoded()) {
    stack_->setCurrentWidget(error_);
    return;
  }
  switch (controller_->mode()) {
  case TextDocumentMode::edit:
    if (!editor_) {
      editor_ = makeTextView(QStringLiteral("textDocumentEditor"), true);
      editor_->installEventFilter(this);
      // Several changes can arrive before the text is read, so the smallest position is kept;
      // editorText() takes it and resets it.
      connect(
          editor_->document(), &QTextDocument::contentsChange, this,
          [this](int position, int, int) { editedFrom_ = qMin(editedFrom_, qsizetype(position)); });
      connect(editor_, &QTextEdit::textChanged, this, [this] {
        // Loading the document also emits textChanged; without this guard it would count as an
        // edit by the user.
        if (filling_) return;
        ++textRevision_;
        controller_->setText(editorText());
      });
      // The editor is filled once, when it is created, so its text, cursor and undo steps survive
      // a switch to another mode and back.
      stack_->addWidget(editor_);
      fillEditor();
    }
    stack_->setCurrentWidget(editor_);
    return;
  case TextDocumentMode::preview:
    // A preview made at revision 0 is out of date after three edits, as textRevision_ is then 3,
    // so it is deleted and built anew. With no edit in between, the old one is shown again, scroll
    // position included.
    if (preview_ && previewRevision_ != textRevision_) {
      stack_->removeWidget(preview_);
      delete preview_;
      preview_ = nullptr;
    }
    if (!preview_) {
      preview_ = createTextDocumentMarkdownPreview(controller_->text());
      previewRevision_ = textRevision_;
      stack_->addWidget(preview_);
    }
    stack_->setCurrentWidget(preview_);
    return;
  case TextDocumentMode::source:
    stack_->setCurrentWidget(sourceView());
    return;
  }
}

// Returns the read-only view for the document's size, creating it on first use and adding it to
// stack_, so the caller can make it current at once.
QWidget* TextDocumentPage::sourceView() {
  if (!controller_->isSmall()) {
    // Too large for one block of text: a lazily drawn list of its lines.
    if (!lines_) {
      // The model is loaded once and does not follow textRevision_, so this branch relies on a
      // large document not being edited.
      lineModel_ = new TextLineListModel(this);
      lineModel_->setText(controller_->text());
      lines_ = new LineList;
      lines_->setObjectName(QStringLiteral("textDocumentLines"));
      lines_->setFrameShape(QFrame::NoFrame);
      // Lets the view measure one row and reuse the result; measuring each row would be slow for a
      // long document.
      lines_->setUniformItemSizes(true);
      lines_->setSelectionMode(QAbstractItemView::ExtendedSelection);
      lines_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
      lines_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
      lines_->setTextElideMode(Qt::ElideNone);
      lines_->setWordWrap(false);
      lines_->setFont(theme::monospaceFontFor(codeStyle()));
      lines_->setModel(lineModel_);
      // eventFilter() adds copying of several selected lines.
      lines_->installEventFilter(this);
      stack_->addWidget(lines_);
    }
    return lines_;
  }
  // An existing view is refilled only if the text has changed since, which keeps selection and
  // scroll position otherwise.
  if (source_ && sourceRevision_ != textRevision_) {
    fillPlainText(source_, controller_->text());
    sourceRevision_ = textRevision_;
  }
  if (!source_) {
    source_ = makeTextView(QStringLiteral("textDocumentSource"), false);
    fillPlainText(source_, controller_->text());
    sourceRevision_ = textRevision_;
    stack_->addWidget(source_);
  }
  return source_;
}

// Loads breaks_ and the editor from the same text. They must start out equal, because later edits
// are found by comparing the editor's text with what breaks_ remembers.
void TextDocumentPage::fillEditor() {
  filling_ = true;
  breaks_.emplace(controller_->text());
  fillPlainText(editor_, controller_->text());
  editor_->moveCursor(QTextCursor::Start);
  editor_->document()->setModified(false);
  // Filling reported changes from position 0. Left in place, that would make the first real edit
  // inside a run of empty lines look as if it began at the start of the run.
  editedFrom_ = TextDocumentLineBreaks::kUnknownPosition;
  filling_ = false;
}

// Not a plain getter: it uses up editedFrom_ and moves breaks_ on to the current text, so it is
// called once for each change.
QString TextDocumentPage::editorText() {
  // The editor knows blocks, not line endings: each block boundary the user did not touch gets
  // the file's own spelling back.
  const qsizetype from = std::exchange(editedFrom_, TextDocumentLineBreaks::kUnknownPosition);
  // toRawText() keeps U+2029 between blocks, which breaks_ counts; toPlainText() would turn it
  // into "\n".
  return breaks_->update(editor_->document()->toRawText(), from);
}

// Brings the whole title bar in line with the controller, so any of its signals can call this
// without saying what changed.
void TextDocumentPage::updateButtons() {
  const bool preview = controller_->mode() == TextDocumentMode::preview;
  toggle_->setVisible(controller_->showsPreviewToggle());
  // The icon and label name the view a click leads to, not the one on screen.
  toggle_->setIcon(preview ? theme::AppIcon::code : theme::AppIcon::preview,
                   preview ? QStringLiteral("View source") : QStringLiteral("Preview"));
  edit_->setVisible(controller_->showsEdit());
  save_->setVisible(controller_->showsSave());
  save_->setBusy(controller_->isSaving());
  menuButton_->setVisible(controller_->showsMenu());
}

// Starting the timer again restarts it, so a second notice replaces the first and still stays for
// the full time.
void TextDocumentPage::showNotice(const QString& text) {
  notice_->setText(text);
  notice_->adjustSize();
  placeNotice();
  notice_->show();
  notice_->raise();
  noticeTimer_->start();
}

// Centres the notice 24 pixels above the bottom edge and leaves at least 16 at each side. On a
// page 300 wide, a notice that wants 400 gets 268 and starts at x 16.
void TextDocumentPage::placeNotice() {
  const QSize hint = notice_->sizeHint();
  const int width = qMin(hint.width(), qMax(0, this->width() - 32));
  notice_->setGeometry((this->width() - width) / 2, height() - hint.height() - 24, width,
                       hint.height());
}

// Also empty while the page itself is hidden, because isVisible() depends on the parents too.
QString TextDocumentPage::noticeText() const {
  return notice_->isVisible() ? notice_->text() : QString();
}

QWidget* TextDocumentPage::bodyView() const {
  return stack_->currentWidget();
}

void TextDocumentPage::copyAll() {
  // Taken from the controller, not the editor, so the copy has the file's line endings instead of
  // U+2029.
  QApplication::clipboard()->setText(controller_->text());
}

// Resolves to true once the page is closed, also if it was closed before. It resolves to false if
// the user cancels or if a save leaves changes behind, and the page then stays open and usable.
Task<bool> TextDocumentPage::requestClose() {
  if (closed_) co_return true;
  co_await bindTo(this);
  if (controller_->isDirty()) {
    DialogActionsBuilder actions = [](DialogContext& ctx) {
      const bool compact = ctx.isCompact();
      ModalRoute* route = ctx.route();
      QPushButton* cancel = makeDialogButton(QStringLiteral("Cancel"), compact);
      QPushButton* discard = makeDialogButton(QStringLiteral("Discard"), compact);
      QPushButton* save = makeDialogButton(QStringLiteral("Save"), compact);
      cancel->setObjectName(QStringLiteral("cancelButton"));
      discard->setObjectName(QStringLiteral("discardButton"));
      save->setObjectName(QStringLiteral("saveButton"));
      save->setProperty("variant", QStringLiteral("filled"));
      // Each button closes the dialog with a word, which arrives below as `choice`.
      QObject::connect(cancel, &QPushButton::clicked, route,
                       [route] { route->pop(QStringLiteral("cancel")); });
      QObject::connect(discard, &QPushButton::clicked, route,
                       [route] { route->pop(QStringLiteral("discard")); });
      QObject::connect(save, &QPushButton::clicked, route,
                       [route] { route->pop(QStringLiteral("save")); });
      return QList<QPushButton*>{cancel, discard, save};
    };
    DialogContentBuilder content = [](DialogContext&) -> QWidget* {
      const theme::Theme& t = currentDialogTheme();
      auto* text = new QLabel(QStringLiteral("Save your changes before closing this file?"));
      text->setWordWrap(true);
      applyTextStyle(text, t.text.bodyLarge.withColor(t.colors.onSurfaceVariant));
      return text;
    };
    Task<std::optional<QString>> asking =
        showAppDialog<QString>(actions, content, this, QStringLiteral("Unsaved changes"));
    const std::optional<QString> choice = co_await asking;
    // A dialog that went away without an answer counts as Cancel, so unsaved text is not dropped
    // by accident.
    if (!choice || *choice == u"cancel") co_return false;
    if (*choice == u"save") {
      Task<void> saving = controller_->save();
      co_await saving;
      // save() returns nothing here, so the dirty flag tells whether the text was stored; if not,
      // the page stays open. Discard skips this and closes directly.
      if (controller_->isDirty()) co_return false;
    }
  }
  closeNow();
  co_return true;
}

// Closes without asking. The flag is set before anything else, so a second call, even one made
// from a closed() handler, does nothing.
void TextDocumentPage::closeNow() {
  if (closed_) return;
  closed_ = true;
  // From here on the editor's textChanged no longer reaches the controller.
  if (editor_) disconnect(editor_, nullptr, this, nullptr);
  channel_->closeDocument(controller_->descriptor().handle);
  // The page neither hides nor deletes itself; that is up to whoever listens to closed().
  Q_EMIT closed();
}

// slideOffset_ is the share of the width by which the frame is shifted right: at 0.25 on a page
// 400 wide, it stands at x 100. Deleting the earlier animation stops one that is still running.
void TextDocumentPage::slideIn() {
  delete slide_;
  slide_ = new QVariantAnimation(this);
  slide_->setStartValue(1.0);
  slide_->setEndValue(0.0);
  slide_->setDuration(kSlideMs);
  slide_->setEasingCurve(QEasingCurve::OutCubic);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    slideOffset_ = value.toReal();
    frame_->move(qRound(slideOffset_ * width()), 0);
  });
  // Moves the frame out of view before the animation starts, so it does not flash at its final
  // place.
  slideOffset_ = 1.0;
  frame_->move(width(), 0);
  slide_->start();
}

// No layout manages frame_, so it gets its size here. Using slideOffset_ keeps a slide in progress
// at the right place when the width changes.
void TextDocumentPage::resizeEvent(QResizeEvent*) {
  frame_->setGeometry(qRound(slideOffset_ * width()), 0, width(), height());
  if (notice_->isVisible()) placeNotice();
}

void TextDocumentPage::keyPressEvent(QKeyEvent* event) {
  // Escape with a modifier is left to the default handling.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    requestClose();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Watches key presses of the editor and of the line list; returning true keeps the key from the
// widget's own handling.
bool TextDocumentPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // insertText() turns "\n" into a new block, so this break runs through textChanged and is
  // spelled like any other new one.
  if (watched == editor_ && enter && (key->modifiers() & Qt::ShiftModifier)) {
    // A soft line break has no place in a plain text file: Shift+Enter breaks the line too.
    editor_->textCursor().insertText(QStringLiteral("\n"));
    return true;
  }
  if (watched == lines_ && key->matches(QKeySequence::Copy)) {
    QModelIndexList rows = lines_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    QStringList picked;
    for (const QModelIndex& row : rows)
      picked << lineModel_->line(row.row());
    QApplication::clipboard()->setText(picked.join(u'\n'));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TextDocumentPage::closeEvent(QCloseEvent* event) {
  // A page inside another widget, or one already closed, takes the event as usual, so a window can
  // be closed for real once closed_ is set.
  if (closed_ || !isWindow()) {
    QWidget::closeEvent(event);
    return;
  }
  // A window of its own closes like the page: asking about unsaved changes first.
  event->ignore();
  // The answer comes later, while this event must be settled now; that is why it is ignored first.
  requestClose();
}

} // namespace yorb::core
