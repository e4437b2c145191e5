/*
 * Opens a large editor for an agent's introduction over the current window and waits until it
 * closes. The text field is bound to the controller's own text model, so edits need no saving step
 * and closing the route carries no result. fitWindow() decides between a centred panel and the
 * full window, and paintEvent() draws the background to match. Inserting an id goes through the
 * picker sheet, which gives the focus back to this field.
 */
#include "agents/ui/IntroductionEditor.h"

#include "agents/AgentEditController.h"
#include "agents/ui/IdPickerSheet.h"
#include "agents/ui/TextFieldBinding.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace yorb::agents {

namespace {

constexpr int kMargin = 16;

// Line height 1.5 for every paragraph; a text set anew drops the paragraphs' formats.
void applyLineHeight(QTextEdit* edit) {
  QTextDocument* document = edit->document();
  // The first paragraph stands for all of them, since a paragraph split off by Enter inherits its
  // format. The early return also ends a possible loop: QTextEdit emits textChanged for format
  // changes too, which could lead back here through the model.
  const QTextBlockFormat first = document->firstBlock().blockFormat();
  if (first.lineHeightType() == QTextBlockFormat::ProportionalHeight && first.lineHeight() == 150)
    return;
  QTextBlockFormat format;
  format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  // A cursor of its own leaves the user's caret and selection alone, and merging changes the line
  // height while keeping the paragraphs' other settings.
  QTextCursor cursor(document);
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
}

// Animates the widget and its children from invisible to opaque through a graphics effect,
// replacing any effect the widget already had. The animation is the widget's child, so closing
// early ends it too.
void fadeIn(QWidget* widget) {
  auto* effect = new QGraphicsOpacityEffect(widget);
  effect->setOpacity(0);
  widget->setGraphicsEffect(effect);
  auto* fade = new QVariantAnimation(widget);
  fade->setDuration(kIntroductionEditorFadeMs);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  // The effect is the connection's context, so no value reaches it after it has been deleted.
  QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                   [effect](const QVariant& v) { effect->setOpacity(v.toReal()); });
  // Removing the effect deletes it and lets the widget paint directly again, without the detour
  // through an offscreen image.
  QObject::connect(fade, &QVariantAnimation::finished, widget,
                   [widget] { widget->setGraphicsEffect(nullptr); });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// Draws at twice the size for sharp edges on dense screens. For size 18 the pixmap has 36 x 36
// pixels, the drawing still uses 18 x 18 units because of the pixel ratio, and the font is
// int(17.1) = 17 pixels high.
QIcon mentionIcon(qreal size, const QColor& color) {
  const qreal ratio = 2;
  QPixmap pixmap(QSize(int(size * ratio), int(size * ratio)));
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font;
  font.setPixelSize(int(size * 0.95));
  font.setWeight(QFont::DemiBold);
  p.setFont(font);
  p.setPen(color);
  p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("@"));
  // The painter has to let go of the pixmap before the icon takes a copy of it.
  p.end();
  return QIcon(pixmap);
}

// The colours are written into the style sheet as they are now, so a change of theme needs another
// call. Hover and pressed use HexArgb because the plain name() drops the opacity and would give
// solid fills. The disabled rule comes last, so it wins over the others.
void styleTextAction(QPushButton* button) {
  const theme::Theme& t = core::themeOf(button);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                     " border-radius: 8px; padding: 6px 10px; }"
                     "QPushButton:hover { background: %2; }"
                     "QPushButton:pressed { background: %3; }"
                     "QPushButton:disabled { color: %4; }")
          .arg(t.colors.primary.name(),
               theme::withOpacity(t.colors.primary, 0.08).name(QColor::HexArgb),
               theme::withOpacity(t.colors.primary, 0.16).name(QColor::HexArgb),
               t.palette.secondaryText.name()));
}

IntroductionEditor::IntroductionEditor(AgentEditController& controller, core::ModalRoute* route,
                                       QWidget* parent)
    : QWidget(parent), controller_(&controller) {
  setObjectName(QStringLiteral("introductionEditor"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(kMargin + 4, 8, 8, 8);
  auto* title = new core::ThemedLabel(
      i18n::tr(u"ai_agent_introduction_expanded_title"),
      [](const theme::Theme& th) { return th.text.titleMedium.withWeight(600); }, this);
  title->setObjectName(QStringLiteral("introductionEditorTitle"));
  header->addWidget(title, 1);
  auto* collapse =
      new core::IconButton(theme::AppIcon::closeFullscreen, i18n::tr(u"chat_input_collapse"), this);
  collapse->setObjectName(QStringLiteral("agent_introduction_collapse_button"));
  // Pops without a value, as the text already lives in the model. The route is the connection's
  // context, so the click cannot reach a route that is gone.
  connect(collapse, &QAbstractButton::clicked, route, [route] { route->pop(); });
  header->addWidget(collapse);
  column->addLayout(header);

  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette linePalette = divider->palette();
  linePalette.setColor(QPalette::Window, theme::withOpacity(t.colors.outline, 0.25));
  divider->setPalette(linePalette);
  column->addWidget(divider);

  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(kMargin - 4, 6, kMargin, 0);
  auto* insert =
      new QPushButton(mentionIcon(18, t.colors.primary), i18n::tr(u"ai_agent_insert_id"), this);
  insert->setObjectName(QStringLiteral("agent_insert_id_button_expanded"));
  styleTextAction(insert);
  connect(insert, &QPushButton::clicked, this, [this] {
    if (controller_) insertIdFromPicker(*controller_, this, field_);
  });
  tools->addWidget(insert);
  tools->addStretch(1);
  column->addLayout(tools);

  field_ = new QTextEdit(this);
  field_->setObjectName(QStringLiteral("agent_introduction_expanded_field"));
  // Pasted text loses its formatting, which keeps the field to plain text like the model behind
  // it.
  field_->setAcceptRichText(false);
  field_->setFrameShape(QFrame::NoFrame);
  field_->setPlaceholderText(i18n::tr(u"ai_agent_introduction_hint"));
  field_->setFont(t.font(t.text.bodyLarge));
  field_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
  // Together with the transparent style this lets the background drawn by paintEvent() show
  // through the field.
  field_->viewport()->setAutoFillBackground(false);
  // The margin belongs to the document and not the layout, so a click in it still lands in the
  // text field.
  field_->document()->setDocumentMargin(kMargin);
  TextFieldModel* model = &controller.profile.introductionController;
  bindTextField(field_, model);
  applyLineHeight(field_);
  // Qt calls slots in the order they were connected, so this runs after any that bindTextField()
  // connected to the same signal above, when the new text is already in place. With the field as
  // context, the connection ends with the editor although the model lives on in the controller.
  connect(model, &TextFieldModel::changed, field_, [edit = field_] { applyLineHeight(edit); });
  column->addWidget(field_, 1);
}

// A wide window gets a panel that keeps 48 pixels of the width free: at 1000 the panel is 952
// wide, or the maximum width if that is smaller. A narrow window is filled completely.
void IntroductionEditor::fitWindow(QSize window) {
  panel_ = window.width() >= kIntroductionEditorWideFrom;
  fitted_ = panel_ ? QSize(qMin(kIntroductionEditorMaxWidth, window.width() - 48),
                           int(window.height() * kIntroductionEditorMaxHeightFraction))
                   : window;
  setFixedSize(fitted_);
  // Asked for explicitly, because panel_ can change the way the background is drawn even where the
  // size stays the same.
  update();
}

void IntroductionEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const theme::Theme& t = core::themeOf(this);
  if (!panel_) {
    p.fillRect(rect(), t.palette.background);
    return;
  }
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Only the rounded shape is filled, so whatever lies behind the panel stays visible at its
  // corners.
  path.addRoundedRect(QRectF(rect()), t.dialog.radius * 1.6, t.dialog.radius * 1.6);
  p.fillPath(path, t.colors.surfaceContainer);
}

core::Task<void> openIntroductionEditor(const QWidget* context, AgentEditController& controller) {
  // Held weakly, so that the builder makes no editor if the controller is gone by the time it
  // runs.
  QPointer<AgentEditController> owner(&controller);
  core::DialogBuilder builder = [owner](core::DialogContext& ctx) -> QWidget* {
    if (!owner) return nullptr;
    auto* editor = new IntroductionEditor(*owner, ctx.route());
    ctx.route()->setInitialFocus(editor->field());
    return editor;
  };
  core::RootDialogOptions options;
  // 35 % black: 255 * 0.35 = 89.25, rounded to an alpha of 89.
  options.barrierColor = QColor(0, 0, 0, qRound(255 * 0.35));
  core::ModalRoute* route =
      core::openRootRoute(context, builder, options, core::ModalRoute::Placement::center);
  if (!route) co_return;
  fadeIn(route);
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  // Only the closing matters here; the result is dropped.
  co_await closing;
}

} // namespace yorb::agents
