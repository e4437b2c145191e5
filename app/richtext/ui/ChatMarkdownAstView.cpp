/*
 * Lays out and paints a rendered Markdown document in one widget and follows its links. The
 * constructor turns the element tree into a tree of boxes: these paint text, bars and checkboxes
 * themselves and position child widgets for pictures, tables, code and other embeds. Heights come
 * from measure(), positions from place(), and painting, link hits and selection use the rectangles
 * that the last place() left. Boxes remember their measured height, so when a child widget changes
 * its size, invalidate() must run from the root before the next layout.
 */
#include "richtext/ui/ChatMarkdownAstView.h"

#include "core/links/LinkOpener.h"
#include "richtext/ChatMarkdownAstRenderer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace yorb::richtext {

using Kind = ChatMarkdownElement::Kind;
using LaidElement = ChatMarkdownAstView::LaidElement;

namespace {

// An element inside a link (a picture): a tap on it follows the link instead of its own action.
class LinkTap : public QObject {
public:
  // The filter is a child of the widget it watches, so it lives exactly as long as it is needed
  // and nobody has to keep a pointer to it.
  LinkTap(QWidget* widget, QString link) : QObject(widget), link_(std::move(link)) {
    widget->setCursor(Qt::PointingHandCursor);
    widget->installEventFilter(this);
  }

protected:
  // Swallows the left press, so the widget's own click action does not start. The link opens on a
  // left release that follows such a press and lies inside the widget; dragging off the widget
  // before letting go cancels it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a double click arrives as this event instead of a press. Without the
    // case it would reach the widget's own handler.
    case QEvent::MouseButtonDblClick:
      pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
      return pressed_;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!pressed_ || mouse->button() != Qt::LeftButton) return false;
      pressed_ = false;
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->rect().contains(mouse->position().toPoint()))
        ChatMarkdownAstView::openLink(link_);
      // Swallowed even when released outside, since the widget never saw the press that belongs to
      // it.
      return true;
    }
    default:
      return false;
    }
  }

private:
  QString link_;
  bool pressed_ = false;
};

constexpr qreal kQuoteBar = 3;
// Counted from the quote's left edge, so it covers the bar: 12 - 3 leaves 9 pixels between the bar
// and the text.
constexpr qreal kQuotePadding = 12;
constexpr qreal kFootnoteColumn = 20;
constexpr qreal kCheckbox = 18;
// Between a list marker and its item: the width of a blank, so "1." never touches the text.
constexpr qreal kMarkerGap = 4;
// Stands for "no limit" when natural widths are taken, and caps the width in sizeHint() so that it
// fits an int.
constexpr qreal kHuge = 1e6;

// The size a child widget takes in `width`: its own width (or all of it when it expands), and
// the height for that width.
QSizeF widgetSizeFor(QWidget* widget, qreal width, bool fill) {
  const QSize hint = widget->sizeHint();
  const bool expands = fill || (widget->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
  // Rounded down so that the widget stays inside a fractional width: of 99.7 it gets 99. The clamp
  // to 0 also covers a widget without a size hint, which reports -1.
  const int w = qMax(0, int(std::floor(expands ? width : qMin<qreal>(hint.width(), width))));
  // Asked for the width the widget really gets, not for the width on offer, as a narrower widget
  // may need another height.
  const int h = widget->hasHeightForWidth() ? widget->heightForWidth(w) : hint.height();
  return QSizeF(w, qMax(0, h));
}

// A child's place on whole pixels: its position rounded, its size kept.
QRect pixelRect(const QRectF& r) {
  return QRect(r.topLeft().toPoint(), QSize(qRound(r.width()), qRound(r.height())));
}

} // namespace

// The base of the layout tree. Widths go down and heights come back up: a parent measures its
// children for a width, then place() gives every box its `rect` in the view's coordinates.
// paint(), linkAt() and collect() rely on that rectangle and so need a place() before them. The
// defaults deal with this box alone, so a box with children must override them to pass the call
// on, invalidate() above all: a child left out would keep an outdated height.
class ChatMarkdownAstView::Box {
public:
  explicit Box(Kind kind) : kind(kind) {}
  virtual ~Box() = default;

  // The height at `width`, remembered for the last width asked.
  qreal measure(qreal width) {
    if (measured_ && width == measuredWidth_) return measuredHeight_;
    measuredHeight_ = measureAt(width);
    measuredWidth_ = width;
    measured_ = true;
    return measuredHeight_;
  }
  // The width the content takes when nothing limits it. A divider answers 0, so it never widens
  // the view and just fills the width it is given.
  virtual qreal naturalWidth() = 0;
  virtual void place(QPointF at, qreal width) { rect = QRectF(at, QSizeF(width, measure(width))); }
  virtual void paint(QPainter&, const QRectF&) const {}
  virtual QString linkAt(QPointF) const { return {}; }
  virtual void invalidate() { measured_ = false; }
  // Reports the box without text; boxes that have some override this. `depth` is the nesting, 0
  // for the root box.
  virtual void collect(QList<LaidElement>& out, int depth) const {
    out.append({kind, rect, QString(), depth});
  }
  virtual void appendFlows(QList<SelectableFlow>&, QWidget*) const {}

  Kind kind;
  QRectF rect;

protected:
  virtual qreal measureAt(qreal width) = 0;

private:
  bool measured_ = false;
  qreal measuredWidth_ = 0;
  qreal measuredHeight_ = 0;
};

namespace {

using Box = ChatMarkdownAstView::Box;

// Holds the place of an element that shows nothing, such as a block for which no widget was made.
// It has no height, but a column still adds the gap above it.
class EmptyBox : public Box {
public:
  using Box::Box;
  qreal naturalWidth() override { return 0; }

protected:
  qreal measureAt(qreal) override { return 0; }
};

// Text with widgets standing in its lines. objects_[i] belongs to object number i of the flow, so
// the list must keep the order of the embedded spans. The widgets must be sized before each
// layout, because their sizes decide where the lines break.
class FlowBox : public Box {
public:
  FlowBox(std::unique_ptr<ChatMarkdownTextFlow> flow, QList<QWidget*> objects)
      : Box(Kind::richText), flow_(std::move(flow)), objects_(std::move(objects)) {}

  ChatMarkdownTextFlow& flow() { return *flow_; }

  qreal naturalWidth() override {
    sizeObjects(kHuge);
    const qreal ideal = flow_->idealWidth();
    // The objects were sized for no limit: the next measure sizes them for its width again.
    invalidate();
    return ideal;
  }
  // Lays the flow out itself instead of using the remembered height, because the object rectangles
  // below and the lines that paint() draws come from the flow's latest layout.
  void place(QPointF at, qreal width) override {
    sizeObjects(width);
    rect = QRectF(at, QSizeF(width, flow_->layout(width)));
    for (int i = 0; i < objects_.size(); ++i) {
      if (!objects_[i]) continue;
      const QRectF r = flow_->objectRect(i).translated(at);
      objects_[i]->setGeometry(pixelRect(r));
    }
  }
  void paint(QPainter& p, const QRectF& clip) const override {
    if (clip.intersects(rect)) flow_->paint(p, rect.topLeft(), clip);
  }
  // The point comes in the view's coordinates and is moved into the flow's own.
  QString linkAt(QPointF point) const override {
    return rect.contains(point) ? flow_->linkAt(point - rect.topLeft()) : QString();
  }
  void collect(QList<LaidElement>& out, int depth) const override {
    out.append({kind, rect, flow_->plainText(), depth});
  }
  // The box keeps ownership of the flow, so an entry must not be used after the view is gone.
  // Empty flows are left out, as they hold nothing to select.
  void appendFlows(QList<SelectableFlow>& out, QWidget* owner) const override {
    if (!flow_->isEmpty()) out.append({flow_.get(), owner, rect.topLeft(), {}});
  }

protected:
  qreal measureAt(qreal width) override {
    sizeObjects(width);
    return flow_->layout(width);
  }

private:
  void sizeObjects(qreal width) {
    for (int i = 0; i < objects_.size(); ++i)
      if (objects_[i]) flow_->setObjectSize(i, widgetSizeFor(objects_[i], width, false));
  }

  std::unique_ptr<ChatMarkdownTextFlow> flow_;
  QList<QWidget*> objects_;
};

// Children stacked from top to bottom. gaps_[i] is the space above child i, the first one
// included, and children beyond the end of the list get 0. Heights of 20 and 30 with gaps of 0 and
// 8 measure 58 in all, and the second child starts at 28.
class ColumnBox : public Box {
public:
  ColumnBox(std::vector<std::unique_ptr<Box>> children, std::vector<int> gaps)
      : Box(Kind::column), children_(std::move(children)), gaps_(std::move(gaps)) {}

  qreal naturalWidth() override {
    qreal w = 0;
    for (const auto& c : children_)
      w = qMax(w, c->naturalWidth());
    return w;
  }
  void place(QPointF at, qreal width) override {
    Box::place(at, width);
    qreal y = at.y();
    for (std::size_t i = 0; i < children_.size(); ++i) {
      y += gap(i);
      children_[i]->place(QPointF(at.x(), y), width);
      y += children_[i]->rect.height();
    }
  }
  void paint(QPainter& p, const QRectF& clip) const override {
    // An empty rectangle intersects nothing, so children without an area are painted without the
    // test instead of being skipped.
    for (const auto& c : children_)
      if (clip.intersects(c->rect) || c->rect.isEmpty()) c->paint(p, clip);
  }
  // The first child that contains the point decides, even when it has no link there.
  QString linkAt(QPointF point) const override {
    for (const auto& c : children_)
      if (c->rect.contains(point)) return c->linkAt(point);
    return {};
  }
  void invalidate() override {
    Box::invalidate();
    for (const auto& c : children_)
      c->invalidate();
  }
  void collect(QList<LaidElement>& out, int depth) const override {
    Box::collect(out, depth);
    for (const auto& c : children_)
      c->collect(out, depth + 1);
  }
  void appendFlows(QList<SelectableFlow>& out, QWidget* owner) const override {
    for (const auto& c : children_)
      c->appendFlows(out, owner);
  }

protected:
  qreal measureAt(qreal width) override {
    qreal h = 0;
    for (std::size_t i = 0; i < children_.size(); ++i)
      h += gap(i) + children_[i]->measure(width);
    return h;
  }

private:
  qreal gap(std::size_t i) const { return i < gaps_.size() ? gaps_[i] : 0; }

  std::vector<std::unique_ptr<Box>> children_;
  std::vector<int> gaps_;
};

// A child moved right: a nested list's indent, or a quote's padding beside its bar.
class InsetBox : public Box {
public:
  // An invalid colour, the default, draws no bar; a plain indent is made that way.
  InsetBox(Kind kind, qreal inset, std::unique_ptr<Box> child, QColor bar = {})
      : Box(kind), inset_(inset), child_(std::move(child)), bar_(bar) {}

  qreal naturalWidth() override { return inset_ + child_->naturalWidth(); }
  void place(QPointF at, qreal width) override {
    Box::place(at, width);
    // Clamped so that a view narrower than the inset gives the child a width of 0, not a negative
    // one. measureAt() subtracts the same inset; if the two differed, the child's height would
    // belong to another width than the one it is placed at.
    child_->place(at + QPointF(inset_, 0), qMax<qreal>(0, width - inset_));
  }
  void paint(QPainter& p, const QRectF& clip) const override {
    if (bar_.isValid()) p.fillRect(QRectF(rect.left(), rect.top(), kQuoteBar, rect.height()), bar_);
    child_->paint(p, clip);
  }
  QString linkAt(QPointF point) const override { return child_->linkAt(point); }
  void invalidate() override {
    Box::invalidate();
    child_->invalidate();
  }
  void collect(QList<LaidElement>& out, int depth) const override {
    Box::collect(out, depth);
    child_->collect(out, depth + 1);
  }
  void appendFlows(QList<SelectableFlow>& out, QWidget* owner) const override {
    child_->appendFlows(out, owner);
  }

protected:
  qreal measureAt(qreal width) override { return child_->measure(qMax<qreal>(0, width - inset_)); }

private:
  qreal inset_;
  std::unique_ptr<Box> child_;
  QColor bar_;
};

// paint() fills the whole rectangle, so the measured height of 1 is also the line's thickness.
class DividerBox : public Box {
public:
  explicit DividerBox(QColor color) : Box(Kind::divider), color_(color) {}
  qreal naturalWidth() override { return 0; }
  void paint(QPainter& p, const QRectF&) const override { p.fillRect(rect, color_); }

protected:
  qreal measureAt(qreal) override { return 1; }

private:
  QColor color_;
};

// Stands where an item's marker would. It reports the same kind as the row around it, one level
// deeper, and is told apart by its text, "[x]" or "[ ]".
class CheckboxBox : public Box {
public:
  CheckboxBox(bool ticked, QColor color) : Box(Kind::itemRow), ticked_(ticked), color_(color) {}
  qreal naturalWidth() override { return kCheckbox; }
  void paint(QPainter& p, const QRectF&) const override {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An 18-px box icon: a 14-px square with rounded corners, filled with a tick when ticked.
    const QRectF square(rect.left() + 2.5, rect.top() + 2.5, 13, 13);
    if (ticked_) {
      p.setPen(Qt::NoPen);
      p.setBrush(color_);
      // Filled without a pen, the 13-pixel square is widened by half a pixel on each side to 14,
      // since no outline adds to its size as it does for an empty box.
      p.drawRoundedRect(square.adjusted(-0.5, -0.5, 0.5, 0.5), 2.5, 2.5);
      QPainterPath tick;
      tick.moveTo(square.left() + 3, square.center().y());
      tick.lineTo(square.left() + 5.6, square.bottom() - 3.4);
      tick.lineTo(square.right() - 2.6, square.top() + 3.4);
      // The tick in whatever stands out against the box's colour.
      const QColor mark = color_.lightnessF() > 0.5 ? QColor(0x1A, 0x1A, 0x1A) : QColor(Qt::white);
      p.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(tick);
    } else {
      p.setPen(QPen(color_, 1.8));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(square, 2, 2);
    }
    p.restore();
  }
  void collect(QList<LaidElement>& out, int depth) const override {
    out.append({kind, rect, ticked_ ? QStringLiteral("[x]") : QStringLiteral("[ ]"), depth});
  }

protected:
  qreal measureAt(qreal) override { return kCheckbox; }

private:
  bool ticked_;
  QColor color_;
};

// A marker or label and the body beside it, both at the top. A fixed first column (footnotes)
// or the marker's own width.
class RowBox : public Box {
public:
  RowBox(Kind kind, std::unique_ptr<Box> lead, std::unique_ptr<Box> body,
         std::optional<qreal> leadWidth, qreal gap = 0)
      : Box(kind), lead_(std::move(lead)), body_(std::move(body)), leadWidth_(leadWidth),
        gap_(gap) {}

  // The gap is part of leadWidth() already and must not be added again.
  qreal naturalWidth() override { return leadWidth() + body_->naturalWidth(); }
  void place(QPointF at, qreal width) override {
    Box::place(at, width);
    // The lead's column is never wider than the row. With a column of 16, a gap of 4 and a width
    // of only 10, the lead is placed at 6 and the body at 0.
    const qreal lead = qMin(leadWidth(), width);
    lead_->place(at, qMax<qreal>(0, lead - gap_));
    body_->place(at + QPointF(lead, 0), qMax<qreal>(0, width - lead));
  }
  void paint(QPainter& p, const QRectF& clip) const override {
    lead_->paint(p, clip);
    body_->paint(p, clip);
  }
  // The body is asked first; the lead answers only where the body has no link.
  QString linkAt(QPointF point) const override {
    const QString inBody = body_->linkAt(point);
    return inBody.isEmpty() ? lead_->linkAt(point) : inBody;
  }
  void invalidate() override {
    Box::invalidate();
    lead_->invalidate();
    body_->invalidate();
  }
  void collect(QList<LaidElement>& out, int depth) const override {
    Box::collect(out, depth);
    lead_->collect(out, depth + 1);
    body_->collect(out, depth + 1);
  }
  // The marker or label is not part of the text a selection takes.
  void appendFlows(QList<SelectableFlow>& out, QWidget* owner) const override {
    body_->appendFlows(out, owner);
  }

protected:
  // Splits the width exactly as place() does, so that both heights belong to the widths the parts
  // are placed at. The taller part sets the row's height.
  qreal measureAt(qreal width) override {
    const qreal lead = qMin(leadWidth(), width);
    return qMax(lead_->measure(qMax<qreal>(0, lead - gap_)),
                body_->measure(qMax<qreal>(0, width - lead)));
  }

private:
  // The lead's column, the gap after it included.
  qreal leadWidth() {
    // Worked out on first use and kept, also through invalidate(), so the lead must be something
    // whose width stays the same, like a marker or a checkbox. A marker 11.3 wide with a gap of 4
    // gives 12 + 4 = 16. A width passed in is used as it is.
    if (!leadWidth_) leadWidth_ = std::ceil(lead_->naturalWidth()) + gap_;
    return *leadWidth_;
  }

  std::unique_ptr<Box> lead_;
  std::unique_ptr<Box> body_;
  std::optional<qreal> leadWidth_;
  qreal gap_ = 0;
};

// Places a child widget, which paints itself, so paint() stays empty. The widget belongs to the
// view as its parent, not to this box.
class WidgetBox : public Box {
public:
  WidgetBox(Kind kind, QWidget* widget, bool fill) : Box(kind), widget_(widget), fill_(fill) {}
  qreal naturalWidth() override { return widget_->sizeHint().width(); }
  void place(QPointF at, qreal width) override {
    // `rect` takes all of the offered width while the widget gets only its own size, so a narrow
    // picture leaves the rest of the rectangle blank.
    const QSizeF s = widgetSizeFor(widget_, width, fill_);
    Box::place(at, width);
    widget_->setGeometry(pixelRect(QRectF(at, s)));
  }
  // Flows that the widget itself offers go in at this point, which keeps the list in the order of
  // the boxes.
  void appendFlows(QList<SelectableFlow>& out, QWidget*) const override {
    appendSelectableFlowsOf(widget_, out);
  }

protected:
  qreal measureAt(qreal width) override { return widgetSizeFor(widget_, width, fill_).height(); }

private:
  QWidget* widget_;
  bool fill_;
};

} // namespace

ChatMarkdownAstView::ChatMarkdownAstView(const ChatMarkdownNode& document,
                                         const ChatMarkdownStyleSheet& sheet,
                                         ChatMarkdownCardContext cardContext, QWidget* parent)
    : ChatMarkdownAstView(ChatMarkdownAstRenderer(sheet, cardContext).build(document), sheet,
                          cardContext, parent) {}

ChatMarkdownAstView::ChatMarkdownAstView(ChatMarkdownElement root,
                                         const ChatMarkdownStyleSheet& sheet,
                                         ChatMarkdownCardContext cardContext, QWidget* parent)
    : QWidget(parent), root_(std::move(root)),
      sheet_(std::make_unique<ChatMarkdownStyleSheet>(sheet)),
      cardContext_(std::move(cardContext)) {
  setObjectName(QStringLiteral("chatMarkdownAstView"));
  setMouseTracking(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a parent layout would not call heightForWidth() and would give the view the
  // height of its size hint at any width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Comes last, because building the boxes reads sheet_ and cardContext_ and makes this view the
  // parent of the widgets.
  box_ = realise(root_);
}

// A view over one ready flow. Its box is made directly, so realise(), which needs a style sheet,
// does not run.
ChatMarkdownAstView::ChatMarkdownAstView(std::unique_ptr<ChatMarkdownTextFlow> flow,
                                         QWidget* parent)
    : QWidget(parent), root_(ChatMarkdownElement::ofKind(Kind::richText)) {
  setObjectName(QStringLiteral("chatMarkdownAstView"));
  setMouseTracking(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  box_ = std::make_unique<FlowBox>(std::move(flow), QList<QWidget*>());
}

// Defined here because the unique pointer to the box tree needs the complete Box type to delete
// it.
ChatMarkdownAstView::~ChatMarkdownAstView() = default;

// Sorts the element's spans into text and widgets. `objects` and `objectTexts` grow together, one
// entry for each widget made, so their index is the flow's object number. An embed without a
// widget becomes fallback text and takes no number: with a failed picture between two formulas,
// the formulas are objects 0 and 1.
std::unique_ptr<Box> ChatMarkdownAstView::realiseFlow(const ChatMarkdownElement& element) {
  const ChatMarkdownEmbedFactory& make = ChatMarkdownEmbedFactory::shared();
  ChatMarkdownSpans spans;
  QList<QWidget*> objects;
  QStringList objectTexts;
  spans.reserve(element.spans.size());
  for (const ChatMarkdownSpan& span : element.spans) {
    if (!span.embed) {
      spans.append(span);
      continue;
    }
    const ChatMarkdownEmbed& e = *span.embed;
    // Stays null when the factory has no function for the kind or the function makes nothing; both
    // lead to the fallback below.
    QWidget* widget = nullptr;
    switch (e.kind) {
    case ChatMarkdownEmbedKind::image:
      if (make.image) widget = make.image(e, true);
      break;
    case ChatMarkdownEmbedKind::video:
      if (make.video) widget = make.video(e);
      break;
    case ChatMarkdownEmbedKind::audio:
      if (make.audio) widget = make.audio(e, true);
      break;
    case ChatMarkdownEmbedKind::mathInline:
      if (make.inlineMath) widget = make.inlineMath(e.tex, span.style);
      break;
    case ChatMarkdownEmbedKind::card:
      if (make.card && e.card) widget = make.card(*e.card, cardContext_, *sheet_);
      break;
    }
    if (!widget) {
      // What stands in for an element that cannot be made.
      if (!e.fallbackText.isEmpty()) spans.append({e.fallbackText, e.fallbackStyle, {}, {}});
      continue;
    }
    widget->setParent(this);
    // Needed for widgets only: a link in plain text is found through the flow by linkAt(). The
    // filter is owned by the widget.
    if (!span.linkTarget.isEmpty()) new LinkTap(widget, span.linkTarget);
    embedded_.append(widget);
    objects.append(widget);
    spans.append(span);
    // A formula is copied as its source; pictures, media and cards add nothing to a copy.
    objectTexts.append(e.kind == ChatMarkdownEmbedKind::mathInline
                           ? QStringLiteral("$") + e.tex + QStringLiteral("$")
                           : QString());
  }
  auto flow = std::make_unique<ChatMarkdownTextFlow>(spans, element.style);
  if (element.alignment != Qt::AlignLeft) flow->setAlignment(element.alignment);
  for (int i = 0; i < objectTexts.size(); ++i)
    flow->setObjectText(i, objectTexts[i]);
  return std::make_unique<FlowBox>(std::move(flow), std::move(objects));
}

// Turns an element into its box and calls itself for the children, so the box tree mirrors the
// element tree. Quotes, indents, item rows and footnote rows use their first child without a check
// and must have one.
std::unique_ptr<Box> ChatMarkdownAstView::realise(const ChatMarkdownElement& element) {
  const ChatMarkdownEmbedFactory& make = ChatMarkdownEmbedFactory::shared();
  // Wraps a widget from the factory. A null widget becomes an empty box of the same kind, so the
  // element still appears in laidElements(), without height. With `fill` the widget takes the full
  // width, and blockEmbeds_ is set and stays set for the view.
  const auto child = [&](QWidget* widget, bool fill) -> std::unique_ptr<Box> {
    if (!widget) return std::make_unique<EmptyBox>(element.kind);
    widget->setParent(this);
    embedded_.append(widget);
    blockEmbeds_ = blockEmbeds_ || fill;
    return std::make_unique<WidgetBox>(element.kind, widget, fill);
  };
  switch (element.kind) {
  case Kind::empty:
    return std::make_unique<EmptyBox>(Kind::empty);
  case Kind::column: {
    std::vector<std::unique_ptr<Box>> children;
    for (const ChatMarkdownElement& c : element.children)
      children.push_back(realise(c));
    return std::make_unique<ColumnBox>(std::move(children), element.gaps);
  }
  case Kind::richText:
    return realiseFlow(element);
  case Kind::divider:
    return std::make_unique<DividerBox>(sheet_->dividerColor);
  case Kind::quote:
    return std::make_unique<InsetBox>(Kind::quote, kQuotePadding, realise(element.children.front()),
                                      sheet_->quoteBarColor);
  case Kind::indent:
    return std::make_unique<InsetBox>(Kind::indent, element.indent,
                                      realise(element.children.front()));
  case Kind::itemRow: {
    std::unique_ptr<Box> lead;
    // A task item shows its checkbox in place of the marker, in the item's own colour or, if the
    // style has none, in the sheet's text colour.
    if (element.checkbox) {
      lead = std::make_unique<CheckboxBox>(*element.checkbox,
                                           element.style.color.value_or(sheet_->textColor));
    } else {
      ChatMarkdownSpan marker{element.marker, element.style, {}, {}};
      lead = std::make_unique<FlowBox>(
          std::make_unique<ChatMarkdownTextFlow>(ChatMarkdownSpans{marker}, element.style, false),
          QList<QWidget*>());
    }
    return std::make_unique<RowBox>(Kind::itemRow, std::move(lead),
                                    realise(element.children.front()), std::nullopt, kMarkerGap);
  }
  case Kind::footnoteRow: {
    ChatMarkdownSpan label{element.marker, element.style, {}, {}};
    auto lead = std::make_unique<FlowBox>(
        std::make_unique<ChatMarkdownTextFlow>(ChatMarkdownSpans{label}, element.style),
        QList<QWidget*>());
    // The fixed column lines up the texts of the footnotes, however wide each label is.
    return std::make_unique<RowBox>(Kind::footnoteRow, std::move(lead),
                                    realise(element.children.front()), kFootnoteColumn);
  }
  case Kind::codeBlock:
    return child(make.codeBlock ? make.codeBlock(element.text, element.language, *sheet_, this)
                                : nullptr,
                 true);
  case Kind::mermaid:
    return child(make.mermaid ? make.mermaid(element.text, *sheet_) : nullptr, true);
  case Kind::table:
    return child(make.table ? make.table(element.node, *sheet_, this) : nullptr, true);
  case Kind::mathBlock:
    return child(make.mathBlock ? make.mathBlock(element.text, *sheet_, this) : nullptr, true);
  // Media keep the width of their size hint, up to the width on offer, unless their size policy
  // expands. The blocks above always take all of it.
  case Kind::image:
    return child(make.image && element.media ? make.image(*element.media, false) : nullptr, false);
  case Kind::video:
    return child(make.video && element.media ? make.video(*element.media) : nullptr, false);
  case Kind::audio:
    return child(make.audio && element.media ? make.audio(*element.media, false) : nullptr, false);
  }
  return std::make_unique<EmptyBox>(Kind::empty);
}

// Lists parents before their children, with the rectangles of the last placeBoxes(); before the
// first one they are empty.
QList<LaidElement> ChatMarkdownAstView::laidElements() const {
  QList<LaidElement> out;
  box_->collect(out, 0);
  return out;
}

QList<QWidget*> ChatMarkdownAstView::embeddedWidgets() const {
  return embedded_;
}

// An entry names its owner as a non-const widget, hence the cast; nothing in the view is changed
// here.
void ChatMarkdownAstView::appendSelectableFlows(QList<SelectableFlow>& out) const {
  box_->appendFlows(out, const_cast<ChatMarkdownAstView*>(this));
}

QString ChatMarkdownAstView::linkAt(QPointF point) const {
  return box_->linkAt(point);
}

// Both ways to follow a link, LinkTap and the release handler below, end here, so the check
// applies to text and pictures alike.
void ChatMarkdownAstView::openLink(const QString& link) {
  if (!link.isEmpty()) core::openLinkWithSafetyCheck(link);
}

// Rounded up so that a fraction of the last line is not cut off: 57.2 gives 58.
int ChatMarkdownAstView::heightForWidth(int width) const {
  return int(std::ceil(box_->measure(qMax(0, width))));
}

// The width is that of the widest content unwrapped, rounded up so that a line does not break for
// want of a fraction.
QSize ChatMarkdownAstView::sizeHint() const {
  const int width = int(std::ceil(qMin(box_->naturalWidth(), kHuge)));
  return {width, heightForWidth(width)};
}

void ChatMarkdownAstView::placeBoxes() {
  box_->place(QPointF(0, 0), width());
}

bool ChatMarkdownAstView::event(QEvent* event) {
  // A child element changed its size (a picture arrived): measure again.
  if (event->type() == QEvent::LayoutRequest) {
    // Must come first: at an unchanged width measure() would return the height from before the
    // change. updateGeometry() lets the parent layout ask for the new height, and placing at once
    // covers the case where the view's own size stays the same and no resize follows.
    box_->invalidate();
    updateGeometry();
    placeBoxes();
    update();
  }
  return QWidget::event(event);
}

// Needs no invalidate(), as a new width does not match the remembered one and is measured afresh.
void ChatMarkdownAstView::resizeEvent(QResizeEvent*) {
  placeBoxes();
}

void ChatMarkdownAstView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  box_->paint(p, QRectF(event->rect()));
}

void ChatMarkdownAstView::mousePressEvent(QMouseEvent* event) {
  // Remembers the link under a left press and clears it for any other button. A press on a link is
  // kept here, so that its release comes back to this view; any other goes to QWidget, which
  // ignores it and so passes it on to the parent.
  pressedLink_ = event->button() == Qt::LeftButton ? linkAt(event->position()) : QString();
  if (pressedLink_.isEmpty()) QWidget::mousePressEvent(event);
}

void ChatMarkdownAstView::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared on every release, so a press can open a link at most once. The release must lie on the
  // same link as the press: pressing one link and letting go on another opens neither.
  const QString pressed = std::exchange(pressedLink_, QString());
  if (!pressed.isEmpty() && event->button() == Qt::LeftButton &&
      linkAt(event->position()) == pressed) {
    openLink(pressed);
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// Comes without a button held, because the constructors turn on mouse tracking.
void ChatMarkdownAstView::mouseMoveEvent(QMouseEvent* event) {
  if (linkAt(event->position()).isEmpty())
    unsetCursor();
  else
    setCursor(Qt::PointingHandCursor);
  QWidget::mouseMoveEvent(event);
}

// No more moves arrive once the pointer is outside, so the hand cursor of a link at the edge is
// taken back here.
void ChatMarkdownAstView::leaveEvent(QEvent* event) {
  unsetCursor();
  QWidget::leaveEvent(event);
}

} // namespace yorb::richtext
