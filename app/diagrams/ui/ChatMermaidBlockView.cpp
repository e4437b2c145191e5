/*
 * Shows one Mermaid source as a block with a row of actions above the drawn diagram, or above the
 * source text when it does not parse. The constructor either parses at once or puts up a pending
 * area while a worker parses and lays out, after which the child widgets are built anew. The view
 * on screen and the PNG export work from the same scene, so a view that changes its scene has to
 * tell the export boundary. Text style and direction are layout inputs; colours are fetched
 * through a callback and only need a repaint.
 */
#include "diagrams/ui/ChatMermaidBlockView.h"

#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/theme/Theme.h"
#include "core/ui/CustomToast.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ToastOverlay.h"
#include "diagrams/paint/ChatMermaidParseCache.h"
#include "diagrams/paint/DiagramPictureRenderer.h"
#include "diagrams/paint/DiagramSceneExport.h"
#include "diagrams/paint/MermaidColors.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/ui/ChatMermaidGanttViewer.h"
#include "diagrams/ui/ChatMermaidXyChartWidget.h"
#include "diagrams/ui/ChatMermaidZoomCanvas.h"
#include "diagrams/ui/DiagramSceneWidget.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/OutputDirectory.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"
#include "richtext/ui/ExportBoundaryPng.h"
#include "richtext/ui/FullScreenPreviewDialog.h"

#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace yorb::diagrams {

namespace {

constexpr int kActionSize = 24;
constexpr int kZoomIconSize = 18;
constexpr int kActionSpacing = 6;
constexpr int kAreaGap = 8;
// The area shown while a diagram is prepared off the user-interface thread.
constexpr int kPendingAreaHeight = 120;
// Sources longer than this may take long to parse and lay out.
constexpr qsizetype kOffThreadSourceLength = 2048;

// What the worker hands back. The scene stays null when the source does not parse, and an empty
// `parsed` counts as no answer.
struct PreparedDiagram {
  std::optional<ChatMermaidParseResult> parsed;
  DiagramScenePtr scene;
};

// The bounds keep the values within what QFont accepts: a size of 12.6 becomes 13 pixels, a size
// of 0.3 becomes 1 because zero is refused, and weights run from 1 to 1000.
QFont fontOf(const DiagramTextStyle& style, double size) {
  QFont font;
  font.setFamilies(style.families.isEmpty() ? theme::uiFontFamilies() : style.families);
  font.setPixelSize(std::max(1, int(std::lround(size))));
  font.setWeight(QFont::Weight(std::clamp(style.weight, 1, 1000)));
  font.setItalic(style.italic);
  return font;
}

void setLabelColor(QLabel* label, quint32 argb) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(argb));
  palette.setColor(QPalette::Text, QColor::fromRgba(argb));
  label->setPalette(palette);
}

ChatMermaidBlockConfig themedConfig(const QString& source) {
  ChatMermaidBlockConfig config;
  config.source = source;
  config.followTheme = true;
  return config;
}

// A diagram block in a Markdown view, set in the view's code style.
ChatMermaidBlockConfig configFor(const QString& source,
                                 const richtext::ChatMarkdownStyleSheet& sheet) {
  ChatMermaidBlockConfig config;
  config.source = source;
  config.textStyle.families = sheet.codeText.font().families();
  config.textStyle.fontSize = sheet.codeText.sizeOr(13);
  // The fallback is written without alpha; QColor makes it opaque, so rgba() returns it with full
  // alpha.
  config.textStyle.color = sheet.codeText.color.value_or(QColor(0x2A2214)).rgba();
  // The surface colour is what the diagram painters and the export preview get as background. The
  // box behind the block is painted from the decoration colour instead, so the two are set
  // separately.
  config.surfaceColor = 0xFFFFFCF5;
  config.decoration.color = sheet.codeDecoration.fill.rgba();
  config.decoration.borderColor = sheet.codeDecoration.borderColor.rgba();
  config.decoration.borderWidth = sheet.codeDecoration.borderWidth;
  config.decoration.radius = sheet.codeDecoration.radius;
  config.padding = QMargins(12, 12, 12, 12);
  config.margin = QMargins();
  return config;
}

} // namespace

ChatMermaidActionButton::ChatMermaidActionButton(theme::AppIcon icon, QString tooltip,
                                                 QWidget* parent, int iconSize)
    : QWidget(parent), icon_(icon), iconSize_(iconSize) {
  setFixedSize(kActionSize, kActionSize);
  setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint the button when the pointer enters or leaves, which paintEvent() relies on
  // for its hover background.
  setAttribute(Qt::WA_Hover);
}

void ChatMermaidActionButton::setColor(quint32 argb) {
  color_ = argb;
  update();
}

// An empty function leaves the button inert: trigger() ignores it and it is drawn faded, hence the
// repaint here.
void ChatMermaidActionButton::setAction(std::function<void()> action) {
  action_ = std::move(action);
  setEnabled(isEnabled());
  update();
}

void ChatMermaidActionButton::trigger() {
  if (isEnabled() && action_) action_();
}

void ChatMermaidActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const bool active = isEnabled() && action_;
  QColor color = QColor::fromRgba(color_);
  // Fading scales the colour's own alpha instead of replacing it: a colour at half alpha is drawn
  // at 0.19.
  if (!active) color.setAlphaF(color.alphaF() * 0.38f);
  if (active && underMouse()) {
    QColor hover = QColor::fromRgba(color_);
    hover.setAlphaF(0.10f);
    p.setPen(Qt::NoPen);
    p.setBrush(hover);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  core::paintIcon(p, rect(), icon_, iconSize_, color);
}

void ChatMermaidActionButton::mouseReleaseEvent(QMouseEvent* event) {
  // The action runs on release and only inside the button, so a press can be called off by
  // dragging away. Accepting the event keeps the release from reaching the widgets behind.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    trigger();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

ChatMermaidBlockView::ChatMermaidBlockView(const QString& source, QWidget* parent)
    : ChatMermaidBlockView(themedConfig(source), parent) {}

// trimmed_, parsed_ and pending_ are computed from config_, which must be declared before them,
// since members are initialised in declaration order and the parameter has been moved from. For a
// source prepared off the thread, parsed_ starts as a failure that only fills the place; pending_
// keeps build() from showing it as a source that does not parse.
ChatMermaidBlockView::ChatMermaidBlockView(ChatMermaidBlockConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), trimmed_(config_.source.trimmed()),
      parsed_(preparesOffThread(config_.source)
                  ? ChatMermaidParseResult::failure(QString())
                  : ChatMermaidParseCache::shared().parse(config_.source)),
      zoomController_(new ChatMermaidZoomController(this)),
      pending_(preparesOffThread(config_.source)) {
  setObjectName(QStringLiteral("chatMermaidBlock"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  build();
  if (pending_) prepareOffThread();
  if (config_.followTheme)
    connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
            &ChatMermaidBlockView::refreshColors);
}

ChatMermaidBlockView::~ChatMermaidBlockView() {
  // The canvas goes first and detaches from the controller; nobody hears of it afterwards.
  zoomController_->dispose();
}

quint32 ChatMermaidBlockView::surfaceColor() const {
  if (!config_.followTheme) return config_.surfaceColor;
  return core::themeOf(this).palette.surface.rgba();
}

// A colour set in the style wins even when the block follows the theme. Empty means that neither
// applies, and refreshColors() then has its own fallbacks.
std::optional<quint32> ChatMermaidBlockView::textColor() const {
  if (config_.textStyle.color) return config_.textStyle.color;
  if (config_.followTheme) return core::themeOf(this).palette.text.rgba();
  return std::nullopt;
}

// Put together anew on each call, so a painter that asks at paint time gets the current theme
// without a new layout.
DiagramPaintContext ChatMermaidBlockView::paintContext() const {
  DiagramPaintContext context;
  context.backgroundColor = surfaceColor();
  context.textColor = textColor();
  return context;
}

// A source of 2048 characters is still handled at once, one of 2049 is not; an "&" sends a source
// of any length to the worker. The constructor, buildDiagram() and changeEvent() all ask this and
// have to get the same answer, so it must depend on nothing but the source.
bool ChatMermaidBlockView::preparesOffThread(const QString& source) {
  return source.size() > kOffThreadSourceLength || source.contains(u'&');
}

core::Task<void> ChatMermaidBlockView::prepareOffThread() {
  co_await core::bindTo(this);
  // Tells a late answer from the current one. If the direction changes while run 1 is working, run
  // 2 raises the counter; when run 1 returns, 1 no longer equals 2 and its result is dropped.
  const int preparation = ++preparation_;
  const DiagramTextStyle style = config_.textStyle;
  const Qt::LayoutDirection direction = layoutDirection();
  // The worker gets copies of the source, style and direction and does not capture the block,
  // which may change or be destroyed while the work runs.
  auto work = [source = config_.source, style, direction] {
    PreparedDiagram prepared{MermaidParser::parse(source), nullptr};
    if (prepared.parsed->ok())
      prepared.scene = buildDiagramScene({prepared.parsed->diagram(), style, direction});
    return prepared;
  };
  QFuture<PreparedDiagram> future = QtConcurrent::run(std::move(work));
  // The result always comes through the event loop, however quick the work: never inside the
  // constructor or the event that started it.
  co_await core::delay(0);
  std::optional<PreparedDiagram> prepared = co_await core::awaitFuture(std::move(future));
  // A newer preparation (the text direction changed meanwhile) answers instead.
  if (!prepared || !prepared->parsed || preparation != preparation_) co_return;
  ChatMermaidParseCache::shared().insert(config_.source, *prepared->parsed);
  parsed_ = *prepared->parsed;
  // The holder must have the finished scene before rebuild(), because buildDiagram() asks it for
  // one with this same diagram, style and direction. The copies taken at the start are used here,
  // as those are what the scene was laid out with.
  if (parsed_.ok())
    holder_.adopt({parsed_.diagram(), style, direction}, std::move(prepared->scene));
  // Cleared before rebuild(), or build() would put up the pending area again. The signal comes
  // last, so that listeners find the new widgets in place.
  pending_ = false;
  rebuild();
  Q_EMIT diagramReady();
}

// Replaces the header and the diagram area but keeps the parse result, the scene holder and the
// zoom controller, which the new view is given again.
void ChatMermaidBlockView::rebuild() {
  const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // The old layout has to go first: a widget takes only one, and the QVBoxLayout that build()
  // creates would not be installed beside it.
  delete layout();
  qDeleteAll(children);
  // Everything that points at the old children is reset, because build() fills several of these
  // members only in some cases. A stale viewAction_, for one, would be used by refreshColors()
  // after it was deleted.
  scene_.reset();
  boundary_.reset();
  title_ = nullptr;
  viewAction_ = copyAction_ = zoomOutAction_ = zoomInAction_ = nullptr;
  area_ = nullptr;
  canvas_ = nullptr;
  picture_ = nullptr;
  gantt_ = nullptr;
  sourceLabel_ = nullptr;
  pendingArea_ = nullptr;
  build();
  updateGeometry();
}

void ChatMermaidBlockView::build() {
  auto* column = new QVBoxLayout(this);
  // paintEvent() draws the box inside the margin, so the content stands in by margin and padding
  // together. With the Markdown settings that is 0 + 12 on each side.
  const QMargins m = config_.margin + config_.padding;
  column->setContentsMargins(m);
  column->setSpacing(kAreaGap);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(0);
  title_ = new QLabel(QStringLiteral("Mermaid"), this);
  title_->setObjectName(QStringLiteral("mermaidTitle"));
  title_->setFont(
      fontOf(config_.textStyle.withWeight(600), mermaidBaseFontSize(config_.textStyle) - 1));
  header->addWidget(title_, 1);
  if (parsed_.ok() && diagramKindZooms(parsed_.diagram()->kind())) {
    // The zoom steps of the view that zooms, read from the block's zoom controller.
    // The magnifier glyphs are drawn with thin strokes: a little larger, they read as the
    // other actions do.
    zoomOutAction_ = new ChatMermaidActionButton(
        theme::AppIcon::zoomOut, i18n::tr(u"chat_diagram_zoom_out"), this, kZoomIconSize);
    zoomOutAction_->setObjectName(QStringLiteral("mermaidZoomOut"));
    zoomInAction_ = new ChatMermaidActionButton(
        theme::AppIcon::zoomIn, i18n::tr(u"chat_diagram_zoom_in"), this, kZoomIconSize);
    zoomInAction_->setObjectName(QStringLiteral("mermaidZoomIn"));
    const QPointer<ChatMermaidZoomController> controller(zoomController_);
    // zoomOut() returns a callable that may be empty, hence the test and the second pair of
    // parentheses. It is fetched at each click, so the step goes to whatever view is attached by
    // then.
    zoomOutAction_->setAction([controller] {
      if (controller && controller->zoomOut()) controller->zoomOut()();
    });
    zoomInAction_->setAction([controller] {
      if (controller && controller->zoomIn()) controller->zoomIn()();
    });
    header->addSpacing(kActionSpacing);
    header->addWidget(zoomOutAction_);
    header->addSpacing(kActionSpacing);
    header->addWidget(zoomInAction_);
    connect(zoomController_, &ChatMermaidZoomController::changed, this,
            &ChatMermaidBlockView::refreshZoomActions);
  }
  if (parsed_.ok()) {
    viewAction_ =
        new ChatMermaidActionButton(theme::AppIcon::image, i18n::tr(u"chat_diagram_view"), this);
    viewAction_->setObjectName(QStringLiteral("mermaidView"));
    viewAction_->setAction([this] { showExportPreview(); });
    header->addSpacing(kActionSpacing);
    header->addWidget(viewAction_);
  }
  // The copy action does not need a parsed diagram: it is there while pending and for a source
  // that does not parse, and missing only for a blank source.
  if (!trimmed_.isEmpty()) {
    copyAction_ = new ChatMermaidActionButton(theme::AppIcon::copy,
                                              i18n::tr(u"chat_diagram_copy_code"), this);
    copyAction_->setObjectName(QStringLiteral("mermaidCopy"));
    copyAction_->setAction([this] { copyCode(); });
    header->addSpacing(kActionSpacing);
    header->addWidget(copyAction_);
  }
  // The header row is as high as its actions, with or without them.
  auto* strut = new QWidget(this);
  strut->setFixedSize(0, kActionSize);
  header->addWidget(strut);
  column->addLayout(header);

  if (pending_) {
    pendingArea_ = new QWidget(this);
    pendingArea_->setObjectName(QStringLiteral("mermaidPending"));
    pendingArea_->setFixedHeight(kPendingAreaHeight);
    area_ = pendingArea_;
  } else {
    // May be null when no scene could be had; the block then consists of its header alone.
    area_ = buildDiagramArea();
  }
  if (area_) column->addWidget(area_);
  // Has to follow the area, because canExport() looks at the boundary that buildDiagram() creates.
  if (viewAction_) viewAction_->setEnabled(canExport());
  refreshColors();
  refreshZoomActions();
}

void ChatMermaidBlockView::refreshZoomActions() {
  // build() calls this for every kind, including those without zoom actions.
  if (!zoomInAction_ || !zoomOutAction_) return;
  const ChatMermaidZoomController& c = *zoomController_;
  const bool attached = c.zoomIn() && c.zoomOut();
  zoomInAction_->setVisible(attached);
  zoomOutAction_->setVisible(attached);
  // At a bound the step would change nothing.
  zoomInAction_->setEnabled(attached && c.scale() < c.maxScale() - 0.001);
  // The tolerance lets a scale that is almost at the bound count as being there: with a least
  // scale of 0.5, a scale of 0.5005 already disables the action.
  zoomOutAction_->setEnabled(attached && c.scale() > c.minScale() + 0.001);
  zoomInAction_->update();
  zoomOutAction_->update();
}

QWidget* ChatMermaidBlockView::buildDiagramArea() {
  if (!parsed_.ok()) {
    sourceLabel_ = new QLabel;
    sourceLabel_->setObjectName(QStringLiteral("mermaidSource"));
    // QLabel would otherwise guess the format and could render a source that looks like HTML as
    // rich text.
    sourceLabel_->setTextFormat(Qt::PlainText);
    sourceLabel_->setText(trimmed_);
    sourceLabel_->setFont(fontOf(config_.textStyle, mermaidBaseFontSize(config_.textStyle)));
    sourceLabel_->setAttribute(Qt::WA_TranslucentBackground);
    // The source gets no export boundary.
    return new DiagramHScrollBox(sourceLabel_, this);
  }
  QWidget* view = buildDiagram();
  return view ? wrapDiagram(view) : nullptr;
}

// Chooses one of three views: the gantt viewer, a plain widget for scenes without a zoom
// specification, or the zoom canvas. Whichever it is, boundary_ must end up with the scene to
// export. The gantt and canvas branches also attach the export key here, while wrapDiagram() does
// so for the plain widget. Returns null when there is no scene.
QWidget* ChatMermaidBlockView::buildDiagram() {
  scene_ = holder_.scene({parsed_.diagram(), config_.textStyle, layoutDirection()});
  if (!scene_) return nullptr;
  const QPointer<ChatMermaidBlockView> self(this);
  // Views and painters hold this callback, so it watches the block through a QPointer and falls
  // back to a default context once the block is gone.
  const auto context = [self] { return self ? self->paintContext() : DiagramPaintContext{}; };
  boundary_ = std::make_shared<DiagramSceneBoundary>(scene_, context);
  if (parsed_.diagram()->kind() == ChatMermaidDiagramKind::gantt) {
    // The gantt chart zooms in a viewer of its own; it exports whole, at the scale shown.
    gantt_ = new ChatMermaidGanttViewer(
        std::static_pointer_cast<const ChatMermaidGantt>(parsed_.diagram()), config_.textStyle,
        zoomController_, context, this);
    connect(gantt_, &ChatMermaidGanttViewer::tapped, this, &ChatMermaidBlockView::tapped);
    // The viewer has a scene of its own, which replaces the one the boundary was created with.
    boundary_->setScene(gantt_->scene());
    // Held weakly, so the connection does not keep a boundary alive that the block has let go of;
    // a late signal then does nothing.
    const std::weak_ptr<DiagramSceneBoundary> boundary = boundary_;
    connect(gantt_, &ChatMermaidGanttViewer::sceneChanged, this,
            [boundary](const DiagramScenePtr& shown) {
              if (const auto b = boundary.lock()) b->setScene(shown);
            });
    if (const QString description = gantt_->scene()->accessibleDescription();
        !description.isEmpty())
      gantt_->setAccessibleDescription(description);
    exportKey_.attach(boundary_);
    return gantt_;
  }
  const auto zoom = scene_->zoomSpec();
  if (!zoom) {
    auto* widget = parsed_.diagram()->kind() == ChatMermaidDiagramKind::xyChart
                       ? new ChatMermaidXyChartWidget(scene_, context)
                       : new DiagramSceneWidget(scene_, context);
    connect(widget, &DiagramSceneWidget::tapped, this, &ChatMermaidBlockView::tapped);
    // A scene that follows the width exports at the width it is shown at.
    boundary_->setScene(widget->shownScene());
    const std::weak_ptr<DiagramSceneBoundary> boundary = boundary_;
    connect(widget, &DiagramSceneWidget::shownSceneChanged, this,
            [boundary](const DiagramScenePtr& shown) {
              if (const auto b = boundary.lock()) b->setScene(shown);
            });
    return widget;
  }
  // The kinds that zoom carry the export boundary themselves: the whole content at its own
  // size, whatever the zoom and pan.
  exportKey_.attach(boundary_);
  ChatMermaidZoomSettings settings;
  settings.viewportHeight = zoom->viewportHeight;
  settings.contentSize = scene_->size();
  settings.minScale = zoom->minScale;
  settings.maxScale = zoom->maxScale;
  // A tall diagram opens with its text at least the chat's small size, not fitted to a few
  // pixels; zooming out still shows it whole.
  settings.readableScale = core::themeOf(this).text.bodySmall.sizeOr(12) /
                           std::max(1.0, mermaidBaseFontSize(config_.textStyle));
  // The paint function keeps its own reference, so the scene it draws lives on when scene_ is
  // reset or replaced.
  const DiagramScenePtr scene = scene_;
  canvas_ = new ChatMermaidZoomCanvas(
      zoomController_, settings,
      [scene, context](QPainter* painter, const QRectF& exposed) {
        DiagramPaintContext c = context();
        c.exposed = exposed;
        scene->paint(painter, c);
      },
      this);
  connect(canvas_, &ChatMermaidZoomCanvas::tapped, this, &ChatMermaidBlockView::tapped);
  if (preparesOffThread(config_.source)) {
    // A diagram that took long to lay out may take as long to paint: it is painted off the
    // user-interface thread, and the picture shown.
    picture_ = new DiagramPictureRenderer(scene_, canvas_);
    // A finished picture does not show by itself: the canvas has to be told to repaint once it is
    // ready.
    ChatMermaidZoomCanvas* canvas = canvas_;
    connect(picture_, &DiagramPictureRenderer::pictureReady, canvas_,
            [canvas] { canvas->update(); });
    const QPointer<DiagramPictureRenderer> picture(picture_);
    canvas_->setViewPainter(
        [picture, canvas, context](QPainter* painter, const ChatMermaidZoomView& view) {
          if (!picture) return;
          // Colours are read at each paint and passed along with the view, the size and the pixel
          // ratio, so the renderer is asked for a picture that fits the present state.
          const DiagramPaintContext colors = context();
          picture->paint(painter, {view, canvas->size(), canvas->devicePixelRatioF(),
                                   colors.backgroundColor, colors.textColor});
        });
  }
  if (const QString description = scene_->accessibleDescription(); !description.isEmpty())
    canvas_->setAccessibleDescription(description);
  return canvas_;
}

// The canvas and the gantt viewer come back unwrapped, their export key already attached by
// buildDiagram(). Comparing with canvas_ and gantt_ only works if neither is left over from an
// earlier view.
QWidget* ChatMermaidBlockView::wrapDiagram(QWidget* view) {
  if (view == canvas_ || view == gantt_) return view;
  // The other kinds are shown at their own size, and exported whole.
  exportKey_.attach(boundary_);
  return new DiagramHScrollBox(view, this);
}

void ChatMermaidBlockView::refreshColors() {
  const std::optional<quint32> text = textColor();
  if (text)
    setLabelColor(title_, mermaidWithAlpha(*text, 0.78));
  else
    setLabelColor(title_, core::themeOf(this).palette.text.rgba());
  // The fallbacks differ when there is no text colour: the title takes the theme's text colour at
  // full strength, the actions take the diagram ink.
  const quint32 action = mermaidWithAlpha(text.value_or(mermaidInkColor), 0.86);
  if (viewAction_) viewAction_->setColor(action);
  if (copyAction_) copyAction_->setColor(action);
  if (zoomOutAction_) zoomOutAction_->setColor(action);
  if (zoomInAction_) zoomInAction_->setColor(action);
  if (sourceLabel_)
    setLabelColor(sourceLabel_, text.value_or(core::themeOf(this).palette.text.rgba()));
  // Colours are not layout inputs: everything repaints from the same layout.
  update();
  // The search is recursive, so views nested inside a scroll box are repainted too.
  for (QWidget* child : findChildren<QWidget*>())
    child->update();
}

void ChatMermaidBlockView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange && preparesOffThread(config_.source)) {
    // Laid out again off the user-interface thread; the shown diagram stays until then.
    if (pending_ || holder_.current()) prepareOffThread();
    return;
  }
  if (event->type() == QEvent::LayoutDirectionChange && scene_) {
    // Text direction is a layout input: lay the diagram out again.
    const DiagramScenePtr next =
        holder_.scene({parsed_.diagram(), config_.textStyle, layoutDirection()});
    if (next != scene_) {
      // Only the area is replaced; the header and its actions stay. canvas_ and gantt_ are cleared
      // before the new area is built because wrapDiagram() compares against them. picture_ needs
      // no reset here: it is set only for sources prepared off the thread, and those have returned
      // above.
      delete area_;
      area_ = nullptr;
      canvas_ = nullptr;
      gantt_ = nullptr;
      area_ = buildDiagramArea();
      if (area_) static_cast<QVBoxLayout*>(layout())->addWidget(area_);
    }
  }
}

void ChatMermaidBlockView::paintEvent(QPaintEvent*) {
  ChatMermaidBlockDecoration d = config_.decoration;
  // The theme's surface, divider and card radius take the place of the configured decoration, on a
  // copy, so config_ stays as given.
  if (config_.followTheme) {
    const theme::Theme& t = core::themeOf(this);
    d.color = surfaceColor();
    d.borderColor = t.palette.divider.rgba();
    d.borderWidth = 1;
    d.radius = t.radii.card;
  }
  if (!d.color && !(d.borderColor && d.borderWidth > 0)) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A stroke is centred on its path. Moving the path in by half the width keeps the whole border
  // inside the box: a width of 2 moves it by 1.
  const double inset = d.borderColor ? d.borderWidth / 2 : 0;
  const QRectF box =
      QRectF(rect().marginsRemoved(config_.margin)).adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(box, d.radius, d.radius);
  if (d.color) p.fillPath(path, QColor::fromRgba(*d.color));
  if (d.borderColor && d.borderWidth > 0)
    p.strokePath(path, QPen(QColor::fromRgba(*d.borderColor), d.borderWidth));
}

// Copies the source without its surrounding white space, the same text that is shown when it does
// not parse.
void ChatMermaidBlockView::copyCode() {
  if (trimmed_.isEmpty()) return;
  QGuiApplication::clipboard()->setText(trimmed_);
  core::showToast(i18n::tr(u"chat_copy_success"), false);
}

// False while pending and after a failed parse, when there is no boundary, and also when the
// content's size yields no usable export ratio.
bool ChatMermaidBlockView::canExport() const {
  return boundary_ && diagramExportRatio(boundary_->boundarySize(), 1.0) > 0;
}

// A tap on the diagram does the same as the view action, under the same conditions.
void ChatMermaidBlockView::tapped() {
  if (parsed_.ok() && !exporting_ && canExport()) showExportPreview();
}

// The early return makes the signal fire on real changes only. Leaving the export state asks
// canExport() again instead of simply enabling the action, because the boundary may have changed
// in the meantime.
void ChatMermaidBlockView::setExporting(bool exporting) {
  if (exporting_ == exporting) return;
  exporting_ = exporting;
  if (viewAction_) {
    viewAction_->setEnabled(!exporting && canExport());
    viewAction_->update();
  }
  Q_EMIT exportingChanged(exporting);
}

richtext::PendingPngBytes ChatMermaidBlockView::captureDiagramPng() {
  return richtext::exportBoundaryToPng(this, exportKey_);
}

// A time of 1500 gives "mermaid_diagram_1500.png".
QString ChatMermaidBlockView::diagramFileName(qint64 msecsSinceEpoch) {
  return QStringLiteral("mermaid_diagram_") + QString::number(msecsSinceEpoch) +
         QStringLiteral(".png");
}

// Works from a guarded pointer instead of the block itself, so the file is written even when the
// block is gone. In that case there is no toast and the result is false, although the image may
// have been saved. A failed write is logged either way. The arguments are taken by value because
// the coroutine needs copies of its own.
core::Task<bool> ChatMermaidBlockView::saveDiagramPng(QPointer<QWidget> block, QByteArray bytes) {
  const QString name = diagramFileName(QDateTime::currentMSecsSinceEpoch());
  const core::Outcome<richtext::SavedFileResult> saved =
      richtext::writeToOutputDirectory(bytes, name);
  if (!saved.ok()) {
    core::writeLog(QStringLiteral("Failed to save mermaid diagram image: ") +
                   saved.error().message);
    if (block) core::showToast(i18n::tr(u"chat_diagram_save_failed"), true);
    co_return false;
  }
  if (!block) co_return false;
  core::showToast(i18n::tr(u"chat_diagram_saved", {{QStringLiteral("path"), saved.value().path}}),
                  false);
  co_return true;
}

core::Task<void> ChatMermaidBlockView::showExportPreview() {
  if (exporting_ || !parsed_.ok() || !canExport()) co_return;
  // Set before the first suspension, so a second tap or click that arrives while this one waits is
  // turned away by the check above.
  setExporting(true);
  co_await core::bindTo(this);
  const QPointer<QWidget> self(this);
  // The action captures only the guarded pointer, so it can still be called after the block has
  // been destroyed.
  const richtext::PreviewSaveAction save = [self](QByteArray bytes) {
    return saveDiagramPng(self, std::move(bytes));
  };
  const core::Task<bool> preview = richtext::showFullScreenPreviewDialog(
      this, QColor::fromRgba(surfaceColor()), captureDiagramPng(),
      i18n::tr(u"chat_diagram_preview_failed"), save,
      diagramExportRatio(boundary_->boundarySize(), 1.0));
  const bool opened = co_await preview;
  // A preview that did not open only brings a message. The export state is left in both cases, or
  // the view action would stay disabled.
  if (!opened) core::showToast(i18n::tr(u"chat_diagram_open_failed"), true);
  setExporting(false);
}

// Registers the builder that Markdown views use for their Mermaid blocks, replacing one set
// earlier. No parent is passed to the new block, so the caller has to place it.
void ChatMermaidBlockView::install() {
  richtext::ChatMarkdownEmbedFactory::shared().mermaid =
      [](const QString& source, const richtext::ChatMarkdownStyleSheet& sheet) -> QWidget* {
    return new ChatMermaidBlockView(configFor(source, sheet));
  };
}

} // namespace yorb::diagrams
