/*
 * Builds the editor's two control strips from Qt widgets, with chips and swatches painted by hand
 * and the rest dressed by style sheets. Both strips share one ChatImageEditorState: a click, a
 * toggle or a slider move calls an operation on it, and refresh() copies the state back into the
 * widgets. The tool panel runs its own refresh() after each such change; the handlers of the
 * controls block only call the state, so its widgets follow at the next refresh(). Both strips
 * hold the state as a plain pointer, so it has to outlive them.
 */
#include "chat/composer/ui/ChatImageEditorControls.h"

#include "chat/composer/ChatImageEditorState.h"
#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/theme/TextStyles.h"
#include "core/ui/IconButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace yorb::chat {

namespace {

using namespace image_editor_colors;

QFont editorFont(qreal px, int weight = 400) {
  theme::TextStyle style;
  style.size = px;
  style.weight = weight;
  return theme::fontFor(style);
}

// Opacity runs from 0 to 1; a value outside that gives QColor an alpha out of range and so an
// invalid colour. 0.38 becomes 97 and 0.24 becomes 61, the same alphas that the style sheets below
// write out as numbers.
QColor white(qreal opacity) {
  return QColor(255, 255, 255, qRound(255 * opacity));
}

// The switch has no default, so a compiler with switch warnings can point at a tool that was added
// to the enum but not here. The return after it serves a value outside the listed cases.
theme::AppIcon iconOf(ImageEditorTool tool) {
  switch (tool) {
  case ImageEditorTool::crop:
    return theme::AppIcon::crop;
  case ImageEditorTool::pen:
    return theme::AppIcon::brush;
  case ImageEditorTool::arrow:
    return theme::AppIcon::northEast;
  case ImageEditorTool::circle:
    return theme::AppIcon::panoramaFishEye;
  case ImageEditorTool::rectangle:
    return theme::AppIcon::cropSquare;
  case ImageEditorTool::text:
    return theme::AppIcon::textFields;
  }
  return theme::AppIcon::edit;
}

QString labelOf(ImageEditorTool tool) {
  switch (tool) {
  case ImageEditorTool::crop:
    return i18n::tr(u"chat_image_editor_tool_crop");
  case ImageEditorTool::pen:
    return i18n::tr(u"chat_image_editor_tool_pen");
  case ImageEditorTool::arrow:
    return i18n::tr(u"chat_image_editor_tool_arrow");
  case ImageEditorTool::circle:
    return i18n::tr(u"chat_image_editor_tool_circle");
  case ImageEditorTool::rectangle:
    return i18n::tr(u"chat_image_editor_tool_rectangle");
  case ImageEditorTool::text:
    return i18n::tr(u"chat_image_editor_tool_text");
  }
  // A value outside the listed cases gets an empty label, and its chip then shows the icon alone.
  return {};
}

// The order here is the order of the chips from the leading edge, and a tool left out of the list
// gets no chip.
constexpr ImageEditorTool kTools[] = {ImageEditorTool::crop,      ImageEditorTool::pen,
                                      ImageEditorTool::arrow,     ImageEditorTool::circle,
                                      ImageEditorTool::rectangle, ImageEditorTool::text};

// A row that scrolls sideways when it is wider than the panel, without a visible bar; a mouse
// wheel turned over it scrolls it too.
class SidewaysScrollArea : public QScrollArea {
public:
  using QScrollArea::QScrollArea;

protected:
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    QScrollBar* bar = horizontalScrollBar();
    // A maximum of 0 means that the row fits. Ignoring the event then passes it on to the parent
    // widget instead of swallowing it.
    if (bar->maximum() <= 0) {
      event->ignore();
      return;
    }
    // A sideways delta wins over a vertical one. A common wheel notch is 120, so turning it down
    // (-120) moves a bar at 200 to 320, and setValue() stops it at the end of the range. The bar
    // works although it is hidden, because the policy only affects whether it is shown.
    bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
    event->accept();
  }
};

// Wraps a finished row. The content must already have its children, because its height is read
// once, at the end. setWidget() makes the scroller own the content; the scroller itself has no
// parent until the caller puts it in a layout.
QScrollArea* sidewaysScroller(QWidget* content) {
  auto* scroll = new SidewaysScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // The row grows with the viewport, which lets its closing stretch take the spare width, but does
  // not go below its minimum width; from there on it scrolls.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  content->setAttribute(Qt::WA_TranslucentBackground);
  // A rule without a selector reaches the child widgets too. Chips and swatches are not touched by
  // it, since they paint themselves.
  content->setStyleSheet(QStringLiteral("background: transparent;"));
  scroll->setWidget(content);
  scroll->setFixedHeight(content->sizeHint().height());
  return scroll;
}

// The button has no parent yet; adding it to a row's layout gives it one.
QPushButton* actionButton(const QString& text, const QString& name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  button->setFont(editorFont(14, 600));
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedHeight(34);
  // The disabled rule stands last because, among rules of equal weight, the later one wins.
  button->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: transparent; border: none; border-radius: 8px;"
      " padding: 0 10px; min-height: 0; }"
      "QPushButton:hover { background: rgba(255,255,255,20); }"
      "QPushButton:pressed { background: rgba(255,255,255,36); }"
      "QPushButton:disabled { color: rgba(255,255,255,97); background: transparent; }"));
  return button;
}

} // namespace

// ---- Tool chip ----------------------------------------------------------------------------------

ImageEditorToolChip::ImageEditorToolChip(ImageEditorTool tool, QWidget* parent)
    : QAbstractButton(parent), tool_(tool) {
  // The text serves sizeHint() and paintEvent(), and is also the name that accessibility tools
  // read.
  setText(labelOf(tool));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFont(editorFont(13, 600));
}

QSize ImageEditorToolChip::sizeHint() const {
  // Left margin 10, icon 18, gap 6, the label, right margin 12: a label 40 pixels wide gives a
  // chip of 86 by 34. paintEvent() repeats these offsets, so change both together.
  return {10 + 18 + 6 + fontMetrics().horizontalAdvance(text()) + 12, 34};
}

void ImageEditorToolChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? kSelected : kChip);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
  const QColor ink = isEnabled() ? Qt::white : white(0.38);
  p.setPen(ink);
  // The icon is a glyph of the icon font, so the pen set above colours it just like the label.
  p.setFont(theme::iconFont(18));
  p.drawText(QRectF(10, 0, 18, height()), Qt::AlignCenter, theme::iconGlyph(iconOf(tool_)));
  p.setFont(font());
  // The 34 taken from the width is the label's left offset (10 + 18 + 6), not the chip's height.
  // The rectangle runs to the right edge, so the right margin comes only from the width that
  // sizeHint() asked for.
  p.drawText(QRectF(10 + 18 + 6, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft,
             text());
}

// ---- Swatch -------------------------------------------------------------------------------------

ImageEditorSwatch::ImageEditorSwatch(QRgb colour, QWidget* parent)
    : QAbstractButton(parent), colour_(colour) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // A swatch has no text, so its colour in the form #ff0000 stands in as the name for
  // accessibility tools. The alpha is not part of it.
  setAccessibleName(QColor::fromRgba(colour).name());
}

void ImageEditorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Set before anything is drawn, so that it fades the fill and the ring alike.
  if (!isEnabled()) p.setOpacity(0.4);
  // Centred by hand: in the 32 by 32 box of sizeHint() the circle starts at 2, 2 and leaves 2
  // pixels free on each side.
  const QRectF circle(QRectF(rect()).center() - QPointF(14, 14), QSizeF(28, 28));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(colour_));
  p.drawEllipse(circle);
  const qreal ring = isChecked() ? 2.5 : 1;
  QPen pen(isChecked() ? kSelected : white(0.24));
  pen.setWidthF(ring);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so the path is drawn in by half the pen's width. With the 2.5
  // ring that is 1.25 on each side, and the ring's outer edge stays on the 28 pixel circle instead
  // of growing when the swatch is checked.
  p.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
}

// ---- Tool panel ---------------------------------------------------------------------------------

ImageEditorToolPanel::ImageEditorToolPanel(ChatImageEditorState* state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("chat_image_editor_tool_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 4);
  column->setSpacing(8);

  auto* chipRow = new QWidget;
  auto* chips = new QHBoxLayout(chipRow);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(8);
  for (ImageEditorTool tool : kTools) {
    auto* chip = new ImageEditorToolChip(tool, chipRow);
    // A checkable button flips itself before it emits clicked, so a click on the current tool
    // unchecks its chip. refresh() sets the check marks from the state again, which also unchecks
    // the chip of the previous tool; no button group does this.
    connect(chip, &QAbstractButton::clicked, this, [this, tool] {
      state_->setTool(tool);
      refresh();
    });
    chips_.append(chip);
    chips->addWidget(chip);
  }
  // Takes the spare width, so that the chips keep their own widths at the leading edge.
  chips->addStretch();
  // Comes after the loop because the scroller takes its height from the filled row.
  column->addWidget(sidewaysScroller(chipRow));

  auto* swatchRow = new QWidget;
  auto* swatches = new QHBoxLayout(swatchRow);
  swatches->setContentsMargins(0, 0, 0, 0);
  swatches->setSpacing(6);
  for (QRgb colour : kImageEditorPalette) {
    auto* swatch = new ImageEditorSwatch(colour, swatchRow);
    // As with the chips, refresh() repairs the check that the click flipped and clears the one of
    // the previous colour.
    connect(swatch, &QAbstractButton::clicked, this, [this, colour] {
      state_->setColour(colour);
      refresh();
    });
    swatches_.append(swatch);
    swatches->addWidget(swatch);
  }
  swatches->addStretch();
  column->addWidget(sidewaysScroller(swatchRow));

  auto* sizeRow = new QHBoxLayout;
  sizeRow->setContentsMargins(0, 0, 0, 0);
  sizeRow->setSpacing(8);
  sizeLabel_ = new QLabel;
  sizeLabel_->setObjectName(QStringLiteral("chat_image_editor_size_label"));
  sizeLabel_->setFont(editorFont(12));
  sizeLabel_->setMinimumWidth(40);
  sizeLabel_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200);"));
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setObjectName(QStringLiteral("chat_image_editor_size_slider"));
  slider_->setStyleSheet(
      QStringLiteral("QSlider { background: transparent; min-height: 24px; }"
                     "QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,61);"
                     " border-radius: 2px; }"
                     "QSlider::sub-page:horizontal { background: #2D79F3; border-radius: 2px; }"
                     "QSlider::handle:horizontal { background: white; width: 16px; height: 16px;"
                     " margin: -6px 0; border-radius: 8px; }"
                     "QSlider::sub-page:horizontal:disabled { background: rgba(255,255,255,61); }"
                     "QSlider::handle:horizontal:disabled { background: rgba(255,255,255,97); }"));
  sizeValue_ = new QLabel;
  sizeValue_->setObjectName(QStringLiteral("chat_image_editor_size_value"));
  sizeValue_->setFont(editorFont(12, 600));
  // A fixed width keeps the slider's length steady while the number goes from one digit to two.
  sizeValue_->setFixedWidth(34);
  sizeValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sizeValue_->setStyleSheet(QStringLiteral("color: white;"));
  sizeRow->addWidget(sizeLabel_);
  sizeRow->addWidget(slider_, 1);
  sizeRow->addWidget(sizeValue_);
  column->addLayout(sizeRow);
  // valueChanged also fires when refresh() moves the slider, and the guard drops those calls.
  // Without it, a change of tool could write the old tool's slider value, clamped to the new
  // range, into the new tool's size.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (refreshing_) return;
    // One slider serves two sizes: the text size while the text tool is current, the stroke width
    // for the other tools.
    if (state_->tool() == ImageEditorTool::text)
      state_->setTextSize(value);
    else
      state_->setStrokeWidth(value);
    // Brings the number beside the slider up to date. It does not loop, because refreshing_ is set
    // while refresh() moves the slider.
    refresh();
  });
  refresh();
}

// Copies the state into the widgets. refreshing_ has to be cleared on every way out, or the slider
// would stop reaching the state, so an early return added here must reset it.
void ImageEditorToolPanel::refresh() {
  refreshing_ = true;
  const bool editable = !state_->uploadOriginal();
  for (ImageEditorToolChip* chip : chips_) {
    chip->setChecked(chip->tool() == state_->tool());
    chip->setEnabled(editable);
  }
  for (ImageEditorSwatch* swatch : swatches_) {
    // Compares the whole value, alpha included. A current colour that is not in the palette leaves
    // no swatch checked.
    swatch->setChecked(swatch->colour() == state_->colour());
    swatch->setEnabled(editable);
  }
  const bool text = state_->tool() == ImageEditorTool::text;
  sizeLabel_->setText(
      i18n::tr(text ? u"chat_image_editor_text_size" : u"chat_image_editor_stroke_width"));
  const qreal value = text ? state_->textSize() : state_->strokeWidth();
  // The range has to be set before the value, because setValue() clamps to the range in force:
  // with one that ends at 20, a value of 48 would stop at 20.
  if (text)
    slider_->setRange(int(ChatImageEditorState::kMinTextSize),
                      int(ChatImageEditorState::kMaxTextSize));
  else
    slider_->setRange(int(ChatImageEditorState::kMinStrokeWidth),
                      int(ChatImageEditorState::kMaxStrokeWidth));
  // The slider and the number both show the rounded size, so 3.6 appears as 4. The state keeps 3.6
  // until the user moves the slider.
  slider_->setValue(int(std::lround(value)));
  slider_->setEnabled(editable);
  sizeValue_->setText(QString::number(std::lround(value)));
  refreshing_ = false;
}

void ImageEditorToolPanel::paintEvent(QPaintEvent*) {
  // The scrollers above are transparent, so this fill is what shows between the chips and
  // swatches.
  QPainter(this).fillRect(rect(), kPanel);
}

// ---- Controls block -----------------------------------------------------------------------------

ImageEditorControlsBlock::ImageEditorControlsBlock(ChatImageEditorState* state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("chat_image_editor_controls"));
  // Made without a parent, like the pill and the actions; arrange() puts all three into a row,
  // which gives them one.
  upload_ = new QCheckBox(i18n::tr(u"chat_image_editor_upload_original"));
  upload_->setObjectName(QStringLiteral("chat_image_editor_upload_original"));
  upload_->setFont(editorFont(14));
  upload_->setCursor(Qt::PointingHandCursor);
  upload_->setStyleSheet(QStringLiteral(
      "QCheckBox { color: white; spacing: 8px; background: transparent; }"
      "QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px;"
      " border: 2px solid rgba(255,255,255,160); background: transparent; }"
      "QCheckBox::indicator:checked { background: #2D79F3; border-color: #2D79F3; }"));
  connect(upload_, &QCheckBox::toggled, this, [this](bool on) {
    // Writes only a real change, so setting the box to what the state already holds does not run
    // the operation again.
    if (on != state_->uploadOriginal()) state_->setUploadOriginal(on);
  });

  pill_ = new QWidget;
  pill_->setObjectName(QStringLiteral("chat_image_editor_zoom_pill"));
  pill_->setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps the fill and border on the pill itself; a bare rule would reach the
  // buttons inside it too. The radius of 18 is half the fixed height of 36, which makes the ends
  // round.
  pill_->setStyleSheet(QStringLiteral(
      "#chat_image_editor_zoom_pill { background: #1D1D1D; border: 1px solid rgba(255,255,255,31);"
      " border-radius: 18px; }"));
  auto* pillRow = new QHBoxLayout(pill_);
  pillRow->setContentsMargins(2, 0, 2, 0);
  pillRow->setSpacing(0);
  zoomOut_ = new core::IconButton(theme::AppIcon::zoomOut, i18n::tr(u"chat_image_editor_zoom_out"));
  zoomOut_->setObjectName(QStringLiteral("chat_image_editor_zoom_out_button"));
  zoomOut_->setFixedSize(34, 34);
  zoomReset_ = new QPushButton;
  zoomReset_->setObjectName(QStringLiteral("chat_image_editor_zoom_reset_button"));
  zoomReset_->setFont(editorFont(13, 600));
  // The floor keeps the button from shrinking to a short text such as 50%.
  zoomReset_->setMinimumWidth(52);
  zoomReset_->setFixedHeight(34);
  zoomReset_->setCursor(Qt::PointingHandCursor);
  zoomReset_->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: transparent; border: none; padding: 0 2px;"
      " min-height: 0; }"));
  zoomIn_ = new core::IconButton(theme::AppIcon::zoomIn, i18n::tr(u"chat_image_editor_zoom_in"));
  zoomIn_->setObjectName(QStringLiteral("chat_image_editor_zoom_in_button"));
  zoomIn_->setFixedSize(34, 34);
  pillRow->addWidget(zoomOut_);
  pillRow->addWidget(zoomReset_);
  pillRow->addWidget(zoomIn_);
  pill_->setFixedHeight(36);
  // The zoom handlers do not touch the widgets: the percentage and the enabled looks change at the
  // next refresh().
  connect(zoomOut_, &QAbstractButton::clicked, this, [this] { state_->zoomBy(-0.25); });
  connect(zoomIn_, &QAbstractButton::clicked, this, [this] { state_->zoomBy(0.25); });
  connect(zoomReset_, &QAbstractButton::clicked, this, [this] { state_->resetView(); });

  actions_ = new QWidget;
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(4);
  undo_ =
      actionButton(i18n::tr(u"chat_image_editor_undo"), QStringLiteral("chat_image_editor_undo"));
  clear_ =
      actionButton(i18n::tr(u"chat_image_editor_clear"), QStringLiteral("chat_image_editor_clear"));
  resetCrop_ = actionButton(i18n::tr(u"chat_image_editor_reset_crop"),
                            QStringLiteral("chat_image_editor_reset_crop"));
  actionRow->addWidget(undo_);
  actionRow->addWidget(clear_);
  actionRow->addWidget(resetCrop_);
  connect(undo_, &QAbstractButton::clicked, this, [this] { state_->undo(); });
  connect(clear_, &QAbstractButton::clicked, this, [this] { state_->clearAnnotations(); });
  connect(resetCrop_, &QAbstractButton::clicked, this, [this] { state_->resetCrop(); });

  tip_ = new QLabel;
  tip_->setObjectName(QStringLiteral("chat_image_editor_tip"));
  tip_->setFont(editorFont(11));
  // Measured after setFont(), so that it is the line height of this small font. It holds the line
  // open while the text is empty.
  tip_->setMinimumHeight(tip_->fontMetrics().height());
  tip_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  tip_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,153); background: transparent;"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 4, 12, 12);
  column->setSpacing(4);
  topRow_ = new QHBoxLayout;
  topRow_->setContentsMargins(0, 0, 0, 0);
  topRow_->setSpacing(8);
  column->addLayout(topRow_);
  // The narrow layout's second row sits in a scroller of its own, so the pill and the actions stay
  // reachable when even that row is too wide.
  auto* narrow = new QWidget;
  narrowRow_ = new QHBoxLayout(narrow);
  narrowRow_->setContentsMargins(0, 0, 0, 0);
  narrowRow_->setSpacing(12);
  narrowScroll_ = new SidewaysScrollArea;
  narrowScroll_->setFrameShape(QFrame::NoFrame);
  narrowScroll_->setWidgetResizable(true);
  narrowScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  narrowScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  narrowScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  // This bare rule reaches the pill as well while it sits in this row, but a widget's own style
  // sheet wins over an inherited one, so the pill keeps its fill.
  narrow->setStyleSheet(QStringLiteral("background: transparent;"));
  narrowScroll_->setWidget(narrow);
  // The row is still empty here, so its size hint could not supply the height as in
  // sidewaysScroller(). 40 holds the 36 of the pill and the 34 of the buttons.
  narrowScroll_->setFixedHeight(40);
  column->addWidget(narrowScroll_);
  column->addWidget(tip_);
  // Gives the three loose parts their parents at once; the first resizeEvent() then corrects the
  // choice if the block is narrow.
  arrange(true);
  refresh();
}

void ImageEditorControlsBlock::arrange(bool wide) {
  // wide_ starts as true, so without arranged_ the first arrange(true) would return here and leave
  // the rows empty. Later on this return keeps a resize from rebuilding the rows unless the width
  // crosses the limit.
  if (arranged_ && wide == wide_) return;
  arranged_ = true;
  wide_ = wide;
  // Take the three parts out of whichever row holds them, then lay them out for the width.
  for (QWidget* w : {static_cast<QWidget*>(upload_), pill_, actions_}) {
    // removeWidget() does nothing for a widget that the layout does not hold, so there is no need
    // to know which row has it.
    topRow_->removeWidget(w);
    narrowRow_->removeWidget(w);
  }
  // Only the stretches are left by now. takeAt() hands the item over to the caller, so it must be
  // deleted here; otherwise each new arrangement would add another stretch.
  while (QLayoutItem* item = topRow_->takeAt(0))
    delete item;
  while (QLayoutItem* item = narrowRow_->takeAt(0))
    delete item;
  // The spare width goes beside the box, so that only the box and its label toggle it.
  topRow_->addWidget(upload_);
  topRow_->addStretch(1);
  if (wide) {
    topRow_->addWidget(pill_);
    topRow_->addWidget(actions_, 0, Qt::AlignRight);
  } else {
    // addWidget() also changes the parent: in this branch the pill and actions become children of
    // the scroller's content, in the other one of the block itself.
    narrowRow_->addWidget(pill_);
    narrowRow_->addWidget(actions_);
    narrowRow_->addStretch();
  }
  // A hidden scroller takes no room in the column, so the wide block is lower by its 40 pixels and
  // one spacing of 4.
  narrowScroll_->setVisible(!wide);
}

void ImageEditorControlsBlock::refresh() {
  const bool editable = !state_->uploadOriginal();
  {
    // Keeps setChecked() from emitting toggled, so that showing the state does not run the handler
    // that writes to it. The braces end the block right after the call.
    const QSignalBlocker quiet(upload_);
    upload_->setChecked(state_->uploadOriginal());
  }
  // Zooming does not depend on editable: it stays available while the original is chosen for
  // upload.
  zoomOut_->setEnabled(state_->canZoomOut());
  zoomOut_->setIconColor(state_->canZoomOut() ? QColor(Qt::white) : white(0.24));
  zoomIn_->setEnabled(state_->canZoomIn());
  zoomIn_->setIconColor(state_->canZoomIn() ? QColor(Qt::white) : white(0.24));
  // A scale of 1 reads 100%, and 1.254 reads 125%.
  zoomReset_->setText(QString::number(std::lround(state_->scale() * 100)) + u'%');
  undo_->setEnabled(editable && state_->canUndo());
  clear_->setEnabled(editable && !state_->annotations().isEmpty());
  // The crop rectangle is optional, and having none means that there is nothing to reset.
  resetCrop_->setEnabled(editable && state_->cropRect().has_value());
  // Stays empty for the other tools, and for all of them while the original is chosen for upload.
  QString tip;
  if (editable && state_->tool() == ImageEditorTool::text)
    tip = i18n::tr(u"chat_image_editor_text_tip");
  else if (editable && state_->tool() == ImageEditorTool::crop)
    tip = i18n::tr(u"chat_image_editor_crop_tip");
  // The line keeps its height without a tip, so that switching tools does not move the panel.
  tip_->setText(tip);
}

void ImageEditorControlsBlock::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), image_editor_colors::kPanel);
}

void ImageEditorControlsBlock::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The limit itself counts as wide: 540 gives one row, 539 gives two.
  arrange(width() >= kWideFrom);
}

} // namespace yorb::chat
