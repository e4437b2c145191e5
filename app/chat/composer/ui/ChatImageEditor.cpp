/*
 * Runs one image through decode, edit and render, with an editor state object as the shared hub.
 * The constructor builds the page and then starts decoding on a worker thread; the canvas, tool
 * panel and controls all work on the same state, and each change it signals leads back to one
 * refresh that picks the visible page and buttons. Submitting renders the image with its crop and
 * annotations on a worker and leaves through the environment's close callback. The opening
 * function at the end supplies that callback and turns the route's result back into an edited
 * image.
 */
#include "chat/composer/ui/ChatImageEditor.h"

#include "chat/composer/ChatImageEditorPainter.h"
#include "chat/composer/ChatImageEditorState.h"
#include "chat/composer/ui/ChatImageEditorCanvas.h"
#include "chat/composer/ui/ChatImageEditorControls.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/routes/Router.h"
#include "core/theme/TextStyles.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/CustomToast.h"
#include "core/ui/DialogParts.h"
#include "core/ui/FocusOnceShown.h"
#include "core/ui/IconButton.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ToastOverlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace yorb::chat {

namespace {

constexpr int kAppBarHeight = 56;

QFont editorFont(qreal px, int weight = 400) {
  theme::TextStyle style;
  style.size = px;
  style.weight = weight;
  return theme::fontFor(style);
}

// The route result travels as a QVariant, so the image is packed into a map. The keys must match
// those read by resultFromVariant, or the fields come back empty.
QVariant resultToVariant(const EditedImageResult& result) {
  return QVariantMap{{QStringLiteral("bytes"), result.bytes},
                     {QStringLiteral("fileName"), result.fileName},
                     {QStringLiteral("contentType"), result.contentType}};
}

std::optional<EditedImageResult> resultFromVariant(const QVariant& value) {
  // Closing without a result hands over an invalid QVariant, which is not a map and so becomes
  // none here.
  if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = value.toMap();
  return EditedImageResult{map.value(QStringLiteral("bytes")).toByteArray(),
                           map.value(QStringLiteral("fileName")).toString(),
                           map.value(QStringLiteral("contentType")).toString()};
}

} // namespace

// The state is created before the body runs because the canvas, tool panel and controls receive it
// in their constructors. Being a child of the page, it is deleted with it.
ChatImageEditor::ChatImageEditor(EditedImageResult input, Environment environment, QWidget* parent)
    : QWidget(parent), input_(std::move(input)), env_(std::move(environment)),
      state_(new ChatImageEditorState(this)) {
  setObjectName(QStringLiteral("chat_image_editor"));
  // Tells Qt not to clear the background before painting, so paintEvent has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // App bar: close, the title, confirm (or the processing label while a submit runs).
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("chat_image_editor_app_bar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QStringLiteral("#chat_image_editor_app_bar { background: #141414; }"));
  bar->setFixedHeight(kAppBarHeight);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 0, 8, 0);
  barRow->setSpacing(8);
  close_ = new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_close"));
  close_->setObjectName(QStringLiteral("chat_image_editor_close"));
  close_->setIconColor(Qt::white);
  auto* title = new QLabel(i18n::tr(u"chat_image_editor_title"));
  title->setObjectName(QStringLiteral("chat_image_editor_title"));
  title->setFont(editorFont(17, 600));
  title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  confirm_ = new core::IconButton(theme::AppIcon::check, i18n::tr(u"chat_image_editor_confirm"));
  confirm_->setObjectName(QStringLiteral("chat_image_editor_confirm"));
  processing_ = new QWidget;
  processing_->setObjectName(QStringLiteral("chat_image_editor_processing"));
  auto* processingRow = new QHBoxLayout(processing_);
  processingRow->setContentsMargins(0, 0, 8, 0);
  processingRow->setSpacing(8);
  auto* spinner = new core::CircularProgressIndicator(14, 2);
  spinner->setColor(Qt::white);
  auto* processingText = new QLabel(i18n::tr(u"chat_image_editor_processing"));
  processingText->setFont(editorFont(13));
  processingText->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  processingRow->addWidget(spinner);
  processingRow->addWidget(processingText);
  barRow->addWidget(close_);
  barRow->addWidget(title, 1);
  barRow->addWidget(confirm_);
  barRow->addWidget(processing_);
  column->addWidget(bar);

  // The canvas area: a spinner while decoding, a text without an image, else the canvas.
  auto* area = new QWidget;
  // Shows one of its three pages at a time; refresh chooses which. The area has the column's only
  // stretch, so it takes the height that the bar, tool panel and controls leave.
  canvasArea_ = new QStackedLayout(area);
  spinnerPage_ = new QWidget;
  auto* spinnerRow = new QHBoxLayout(spinnerPage_);
  auto* loadingSpinner = new core::CircularProgressIndicator(36, 2.4);
  loadingSpinner->setColor(Qt::white);
  spinnerRow->addWidget(loadingSpinner, 0, Qt::AlignCenter);
  messagePage_ = core::plainLabel();
  messagePage_->setObjectName(QStringLiteral("chat_image_editor_message"));
  messagePage_->setAlignment(Qt::AlignCenter);
  messagePage_->setWordWrap(true);
  messagePage_->setFont(editorFont(14));
  messagePage_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179); background: black;"));
  canvas_ = new ChatImageEditorCanvas(state_);
  canvasArea_->addWidget(spinnerPage_);
  canvasArea_->addWidget(messagePage_);
  canvasArea_->addWidget(canvas_);
  column->addWidget(area, 1);

  toolPanel_ = new ImageEditorToolPanel(state_);
  controls_ = new ImageEditorControlsBlock(state_);
  column->addWidget(toolPanel_);
  column->addWidget(controls_);

  connect(close_, &QAbstractButton::clicked, this, [this] {
    // Leaving is refused while a submit runs, since that submit will close the page itself with
    // its result.
    if (state_->processing()) return;
    if (env_.close) env_.close(std::nullopt);
  });
  connect(confirm_, &QAbstractButton::clicked, this, [this] {
    auto submitting = submit();
    Q_UNUSED(submitting);
  });
  connect(canvas_, &ChatImageEditorCanvas::tapped, this, [this](QPointF position) {
    auto placing = onCanvasTapUp(position);
    Q_UNUSED(placing);
  });
  auto* undoKey = new QShortcut(QKeySequence::Undo, this);
  connect(undoKey, &QShortcut::activated, this, [this] {
    // Undo is ignored while the original is to be sent, because the edits play no part in that
    // result.
    if (!state_->uploadOriginal()) state_->undo();
  });
  connect(state_, &ChatImageEditorState::changed, this, &ChatImageEditor::refresh);
  // Sets up the first view by hand, since no change has been signalled yet. It has to follow the
  // creation of every widget that refresh touches, and the decode starts after it so that its
  // outcome meets a finished page.
  refresh();
  auto decoding = decodeImage();
  Q_UNUSED(decoding);
}

ChatImageEditor::~ChatImageEditor() {
  // Runs while the state still exists: child objects are deleted later, in the base class
  // destructor.
  state_->release();
}

// Derives the whole page from the state and keeps nothing of its own, so it can run any number of
// times and in any order of changes. Confirm and the processing label are never visible together.
void ChatImageEditor::refresh() {
  const bool processing = state_->processing();
  close_->setEnabled(!processing);
  confirm_->setVisible(!processing);
  confirm_->setEnabled(state_->hasImage());
  // Without an image the icon is dimmed to an alpha of 61 out of 255, about 24 percent white, to
  // match the disabled button.
  confirm_->setIconColor(state_->hasImage() ? QColor(Qt::white) : QColor(255, 255, 255, 61));
  processing_->setVisible(processing);
  // Loading is tested first, so a missing image counts as a failure only once loading has ended.
  // The state's own error text wins over the general message.
  if (state_->loading()) {
    canvasArea_->setCurrentWidget(spinnerPage_);
  } else if (!state_->hasImage()) {
    messagePage_->setText(state_->errorText().isEmpty() ? i18n::tr(u"chat_image_editor_load_failed")
                                                        : state_->errorText());
    canvasArea_->setCurrentWidget(messagePage_);
  } else {
    canvasArea_->setCurrentWidget(canvas_);
  }
  toolPanel_->refresh();
  controls_->refresh();
}

void ChatImageEditor::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Qt::black);
}

core::Task<void> ChatImageEditor::decodeImage() {
  // Binds the coroutine to the page before the first wait, so that the code after the wait does
  // not run on a deleted widget.
  co_await core::bindTo(this);
  // Decoded off the event loop, so that the spinner turns while a large photo is read; a page
  // closed meanwhile drops the decoded image with the wait.
  QFuture<DecodedEditorImage> decoding = QtConcurrent::run(&decodeEditorImage, input_.bytes);
  const std::optional<DecodedEditorImage> decoded = co_await core::awaitFuture(decoding);
  // Two failures end here: the future gave no value at all, or the decoder returned a null image
  // with its error. The detail goes to the log and the user sees a translated message.
  if (!decoded || decoded->image.isNull()) {
    const QString error = decoded ? decoded->error : QStringLiteral("decoder stopped");
    core::writeLog(QStringLiteral("decode image error: ") + error);
    state_->setDecodeFailed(i18n::tr(u"chat_image_editor_decode_failed"));
    co_return;
  }
  state_->setImage(decoded->image);
}

// Ignored while another submit runs or before an image is there, so a double click on confirm
// cannot render or close twice. The processing flag is set before the first long wait for the same
// reason.
core::Task<void> ChatImageEditor::submit() {
  if (state_->processing() || !state_->hasImage()) co_return;
  co_await core::bindTo(this);
  state_->setProcessing(true);
  // The input goes back untouched, with its own bytes, file name and content type, so nothing is
  // rendered or encoded again.
  if (state_->uploadOriginal()) {
    if (env_.close) env_.close(input_);
    co_return;
  }
  // The image, crop and annotations are read here on the page's thread, and QtConcurrent stores
  // copies of its arguments, so the worker never reaches into the state.
  QFuture<RenderedEditorImage> rendering = QtConcurrent::run(
      &renderEditedImage, state_->image(), state_->cropRect(), state_->annotations());
  const std::optional<RenderedEditorImage> rendered = co_await core::awaitFuture(rendering);
  if (!rendered || rendered->png.isEmpty()) {
    const QString error = rendered ? rendered->error : QStringLiteral("render stopped");
    core::showToast(i18n::tr(u"chat_image_editor_process_failed"), true);
    core::writeLog(QStringLiteral("submit edited image error: ") + error);
    // Ends processing but keeps the page and its edits, so the user can change something or
    // confirm again.
    state_->setProcessing(false);
    co_return;
  }
  // The page goes with the close: nothing here touches it afterwards.
  if (env_.close)
    env_.close(EditedImageResult{rendered->png,
                                 ChatImageEditorState::exportFileName(input_.fileName),
                                 QStringLiteral("image/png")});
}

// Places a text where the canvas was tapped. The point is worked out before the dialog opens, so
// it belongs to the view as it was at the tap; when the state gives no point, no dialog appears.
core::Task<void> ChatImageEditor::onCanvasTapUp(QPointF position) {
  const std::optional<QPointF> at = state_->textTapPoint(position);
  if (!at) co_return;
  co_await core::bindTo(this);
  // An environment with its own askText replaces the built-in dialog, which lets a caller supply
  // the text without showing one.
  core::Task<std::optional<QString>> asking = env_.askText ? env_.askText(this) : askText(this);
  const std::optional<QString> text = co_await asking;
  const QString trimmed = text ? text->trimmed() : QString();
  // A cancelled dialog and a text of blanks end the same way, with no annotation. The text is
  // trimmed here too because a replaced askText may not do so: "  hi " is added as "hi".
  if (trimmed.isEmpty()) co_return;
  state_->addTextAnnotation(*at, trimmed);
}

// Shows a dialog made by two builders, one for the field and one for the buttons. They share no
// variable: the confirm button finds the field by its object name under the route, so the name
// must be the same in both.
core::Task<std::optional<QString>> ChatImageEditor::askText(QWidget* context) {
  core::DialogContentBuilder content = [](core::DialogContext& ctx) -> QWidget* {
    auto* field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("chat_image_editor_text_field"));
    field->setPlaceholderText(i18n::tr(u"chat_image_editor_text_dialog_hint"));
    field->setFont(editorFont(15));
    // Tab moves on to the buttons instead of typing a tab character into the text.
    field->setTabChangesFocus(true);
    // Three lines show; more scroll.
    const int line = field->fontMetrics().lineSpacing();
    // With a line spacing of 18 and a document margin of 4 this gives 54 + 8 + 8 = 70 pixels.
    field->setFixedHeight(3 * line + 2 * int(field->document()->documentMargin()) + 8);
    core::focusOnceShown(field, ctx.route());
    return field;
  };
  core::DialogActionsBuilder actions = [](core::DialogContext& ctx) {
    core::ModalRoute* route = ctx.route();
    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), ctx.isCompact());
    cancel->setObjectName(QStringLiteral("chat_image_editor_text_cancel"));
    QPushButton* confirm = core::makeDialogButton(i18n::tr(u"common_confirm"), ctx.isCompact());
    confirm->setObjectName(QStringLiteral("chat_image_editor_text_confirm"));
    // The route is the context object, so neither handler can run after the dialog's route is
    // gone.
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(confirm, &QPushButton::clicked, route, [route] {
      auto* field =
          route->findChild<QPlainTextEdit*>(QStringLiteral("chat_image_editor_text_field"));
      // The value inside std::any has to be a QString, the type showAppDialog is asked for. A
      // field that cannot be found counts as an empty text.
      route->pop(std::any(field ? field->toPlainText().trimmed() : QString()));
    });
    return QList<QPushButton*>{cancel, confirm};
  };
  core::Task<std::optional<QString>> shown =
      core::showAppDialog<QString>(std::move(actions), std::move(content), context,
                                   i18n::tr(u"chat_image_editor_text_dialog_title"));
  co_return co_await shown;
}

core::Task<std::optional<EditedImageResult>> openChatImageEditor(EditedImageResult input) {
  core::Router* router = core::Router::root();
  if (!router) co_return std::nullopt;
  core::RoutePageBuilder page = [input](const core::RouteInstance& route) -> QWidget* {
    ChatImageEditor::Environment env;
    // Captures the route's id and not the router, which is looked up again at close time and may
    // be gone by then. Removing by id takes away this page even if another route lies on top of
    // it.
    env.close = [id = route.id](std::optional<EditedImageResult> result) {
      if (core::Router* root = core::Router::root())
        root->removeRoute(id, result ? resultToVariant(*result) : QVariant());
    };
    return new ChatImageEditor(input, std::move(env));
  };
  core::Task<QVariant> shown = router->pushPageForResult(
      std::move(page), core::RouteTransition::fadeIn, true, QStringLiteral("/image-editor"));
  // Waits until the page's route is removed; the variant given to removeRoute arrives here.
  const QVariant result = co_await shown;
  co_return resultFromVariant(result);
}

} // namespace yorb::chat
