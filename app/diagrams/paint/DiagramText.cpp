#include "diagrams/paint/DiagramText.h"

#include <QCache>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

namespace yorb::diagrams {

namespace {

// Fonts resolved for this device have their point size as their pixel size, whatever the
// screen's dots per inch, so a diagram measures the same on every screen and in every export.
class MetricsDevice final : public QPaintDevice {
public:
  QPaintEngine* paintEngine() const override { return nullptr; }

protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return 72;
    case PdmWidth:
    case PdmHeight:
      return 4096;
    case PdmWidthMM:
    case PdmHeightMM:
      return 1445;
    case PdmDepth:
      return 32;
    case PdmNumColors:
      return 0x7fffffff;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return int(devicePixelRatioFScale());
    default:
      return 0;
    }
  }
};

constexpr double kDefaultFontSize = 14.0;
// Fonts come in whole pixel sizes only; a fractional size is laid out at this many times its
// size (rounded) and every metric scaled back, which unhinted advances allow exactly.
constexpr double kFractionSteps = 8.0;

double logicalSize(const DiagramTextStyle& style) {
  return std::max(0.5, style.fontSize.value_or(kDefaultFontSize));
}

// The pixel size text of `style` is laid out at.
double layoutSize(const DiagramTextStyle& style) {
  const double size = logicalSize(style);
  if (size == std::round(size)) return size;
  return std::max(1.0, std::round(size * kFractionSteps));
}
// QTextLayout keeps widths in 26.6 fixed point; this is "unbounded" for any diagram.
constexpr double kUnboundedWidth = 1.0e6;
constexpr int kLayoutCacheSize = 8192;

} // namespace

struct DiagramTextLayoutData {
  std::unique_ptr<QTextLayout> layout; // null for an empty text
  QString shown;
  double width = 0;
  double natural = 0;
  double widest = 0;
  double height = 0;
  bool truncated = false;
  DiagramTextAlign align = DiagramTextAlign::start;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  std::vector<double> lineWidths; // at the layout size
  double unit = 1.0;              // logical pixels per layout pixel
  double layoutNatural = 0;       // the natural width at the layout size
  bool wrapped = false;           // laid out at its wrap width, narrower than the natural one
  // A laid-out text is shared by every diagram that shows it, and a heavy diagram is painted off
  // the user-interface thread: drawing fills the layout's own font caches, one thread at a time.
  mutable QMutex drawing;
};

namespace {

// A style by a small number: the styles a process measures in are few, and a number keys the
// caches without building text on every lookup.
using StyleId = int;

// The key of a text laid out with a style and options. The text's hash is taken once; the same
// text unbounded, or its natural width, is looked up with the fields changed, not hashed again.
struct LayoutKey {
  StyleId style = 0;
  quint64 width = 0; // the wrap width's bits: exactly that width
  int maxLines = 0;
  DiagramTextAlign align = DiagramTextAlign::start;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  QString ellipsis;
  QString text;
  size_t textHash = 0;

  bool operator==(const LayoutKey& o) const {
    return style == o.style && width == o.width && maxLines == o.maxLines && align == o.align &&
           direction == o.direction && textHash == o.textHash && ellipsis == o.ellipsis &&
           text == o.text;
  }
};

size_t qHash(const LayoutKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.textHash, k.style, k.width, k.maxLines, int(k.align), int(k.direction),
                    k.ellipsis);
}

// The unbounded natural width of a prepared text by style and own direction.
struct NaturalKey {
  StyleId style = 0;
  Qt::LayoutDirection own = Qt::LeftToRight;
  QString text;
  size_t textHash = 0;

  bool operator==(const NaturalKey& o) const {
    return style == o.style && own == o.own && textHash == o.textHash && text == o.text;
  }
};

size_t qHash(const NaturalKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.textHash, k.style, int(k.own));
}

// Past this many styles the caches start again, so ids stay small and a stream of fractional
// sizes cannot grow them without bound.
constexpr int kMaxStyles = 1024;

struct TextCaches {
  QMutex mutex;
  // Styles by their layout key; each id's font, resolved when first needed.
  QHash<QString, StyleId> styleIds;
  std::vector<std::optional<QFont>> fonts;
  // Bumped whenever the ids are given out anew, so a thread's remembered id is not reused.
  std::atomic<quint64> generation{0};
  QCache<LayoutKey, std::shared_ptr<const DiagramTextLayoutData>> layouts{kLayoutCacheSize};
  // The unbounded natural width of a text by style, own direction and text: a label measured
  // again at another wrap width (a node's box is measured, then its label wrapped to the box)
  // needs no unbounded layout to know that it wraps.
  QHash<NaturalKey, double> naturals;
};

void clearCaches();

TextCaches& caches() {
  static TextCaches c;
  // Fonts must not outlive the application's font machinery: empty the caches while the
  // application is being destroyed.
  static const bool hooked = [] {
    qAddPostRoutine(clearCaches);
    return true;
  }();
  (void)hooked;
  return c;
}

// With the lock held.
void clearLocked(TextCaches& c) {
  c.layouts.clear();
  c.naturals.clear();
  c.fonts.clear();
  c.styleIds.clear();
  ++c.generation;
}

void clearCaches() {
  TextCaches& c = caches();
  QMutexLocker lock(&c.mutex);
  clearLocked(c);
}

QFont resolveFont(const DiagramTextStyle& style) {
  static const MetricsDevice device;
  QFont f;
  QStringList families = style.families;
  if (families.isEmpty() && QGuiApplication::instance())
    families = QGuiApplication::font().families();
  if (!families.isEmpty()) f.setFamilies(families);
  f.setPointSizeF(layoutSize(style));
  f.setWeight(QFont::Weight(std::clamp(style.weight, 1, 1000)));
  f.setItalic(style.italic);
  // Unhinted advances are the font's own, so a text measures alike on every machine.
  f.setHintingPreference(QFont::PreferNoHinting);
  return QFont(f, &device);
}

QString prepared(const QString& text) {
  // Most labels have no line breaks: they are used as they are, sharing their data.
  if (!text.contains(u'\n') && !text.contains(u'\r')) return text;
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\n', QChar::LineSeparator);
  return s;
}

// A label's own base direction: that of its first strong character, so a Latin label reads
// "Valid?" in a right-to-left diagram and an Arabic one reads right to left in a left-to-right
// one; a label of neutral characters only takes the diagram's direction.
Qt::LayoutDirection naturalDirection(const QString& text, Qt::LayoutDirection fallback) {
  for (auto it = text.cbegin(); it != text.cend(); ++it) {
    char32_t c = it->unicode();
    if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
      c = QChar::surrogateToUcs4(*it, *(it + 1));
      ++it;
    }
    switch (QChar::direction(c)) {
    case QChar::DirL:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirLRI:
      return Qt::LeftToRight;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
      return Qt::RightToLeft;
    default:
      break;
    }
  }
  return fallback;
}

struct Laid {
  std::unique_ptr<QTextLayout> layout;
  double natural = 0;   // widest line
  double unbounded = 0; // widest hard line laid out on one line (when measured)
  int lines = 0;
};

enum class Natural { skip, measure };

// With `Natural::measure` and a finite width, the first line of each hard line is laid out
// unbounded first, for the text's natural width, and again at `width` only when wider: a new
// QTextLayout pass shapes its text anew, and this way a text that wraps is shaped once.
// The layout is left open: its lines can be laid out again (clearLayout) without shaping the
// text anew, which a new layout pass (beginLayout) does. `shaped`, when given, is such an open
// layout of this text in this font.
Laid layOut(const QString& text, const QFont& font, double width, Qt::LayoutDirection dir,
            Natural natural = Natural::skip, std::unique_ptr<QTextLayout> shaped = nullptr) {
  Laid out;
  const bool reused = shaped != nullptr;
  out.layout = reused ? std::move(shaped) : std::make_unique<QTextLayout>(text, font);
  QTextOption option;
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setTextDirection(dir);
  option.setWrapMode(std::isfinite(width) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                          : QTextOption::NoWrap);
  out.layout->setTextOption(option);
  out.layout->setCacheEnabled(true);
  const double lineWidth = std::isfinite(width) ? std::max(width, 0.0) : kUnboundedWidth;
  const bool measure = natural == Natural::measure && std::isfinite(width);
  if (reused)
    out.layout->clearLayout();
  else
    out.layout->beginLayout();
  for (;;) {
    QTextLine line = out.layout->createLine();
    if (!line.isValid()) break;
    const int start = line.textStart();
    bool fits = false;
    if (measure && (start == 0 || text.at(start - 1) == QChar::LineSeparator)) {
      line.setLineWidth(kUnboundedWidth);
      const double hard = line.naturalTextWidth();
      out.unbounded = std::max(out.unbounded, hard);
      fits = hard <= width;
    }
    if (!fits) line.setLineWidth(lineWidth);
    out.natural = std::max(out.natural, line.naturalTextWidth());
    ++out.lines;
  }
  if (natural == Natural::measure && !measure) out.unbounded = out.natural;
  return out;
}

double singleLineWidth(const QString& text, const QFont& font, Qt::LayoutDirection dir) {
  Laid laid = layOut(text, font, std::numeric_limits<double>::infinity(), dir);
  laid.layout->endLayout();
  return laid.natural;
}

bool isSpace(QChar c) {
  return c.isSpace() || c == QChar::LineSeparator;
}

// The text cut after `maxLines` lines of `laid`, its last line as long as fits with the
// ellipsis at `width` (the line's own words are not kept whole: the cut is by grapheme).
QString cutText(const QString& text, const Laid& laid, int maxLines, const QString& ellipsis,
                double width, const QFont& font, Qt::LayoutDirection dir) {
  const QTextLine last = laid.layout->lineAt(maxLines - 1);
  const int lastStart = last.textStart();
  int hardEnd = text.indexOf(QChar::LineSeparator, lastStart);
  if (hardEnd < 0) hardEnd = int(text.size());
  QString candidate = text.mid(lastStart, hardEnd - lastStart);
  while (!candidate.isEmpty() && isSpace(candidate.back()))
    candidate.chop(1);

  int keep = int(candidate.size());
  if (std::isfinite(width) && singleLineWidth(candidate + ellipsis, font, dir) > width) {
    std::vector<int> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, candidate);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
      bounds.push_back(int(p));
    // Longest prefix whose width with the ellipsis fits; widths grow with the prefix.
    std::size_t lo = 0, hi = bounds.size() - 1;
    while (lo < hi) {
      const std::size_t mid = (lo + hi + 1) / 2;
      if (singleLineWidth(candidate.left(bounds[mid]) + ellipsis, font, dir) <= width)
        lo = mid;
      else
        hi = mid - 1;
    }
    keep = bounds[lo];
  }
  QString prefix = candidate.left(keep);
  while (!prefix.isEmpty() && isSpace(prefix.back()))
    prefix.chop(1);
  return text.left(lastStart) + prefix + ellipsis;
}

// The prepared text of a source and the direction its characters are ordered in.
struct PreparedText {
  QString text;
  Qt::LayoutDirection own;
};

PreparedText prepare(const QString& source, Qt::LayoutDirection diagramDirection) {
  QString text = prepared(source);
  // Alignment follows the diagram's direction; the order of the characters, the label's own.
  const Qt::LayoutDirection own = naturalDirection(text, diagramDirection);
  return {std::move(text), own};
}

// Everything is laid out at the layout size; this takes it back to logical pixels.
double unitOf(const DiagramTextStyle& style) {
  return logicalSize(style) / layoutSize(style);
}

// `knownNatural`, when set, is the unbounded natural width of `source` in this font and
// direction, as an earlier build measured it; `shaped`, an open layout of `source` (see layOut).
// With `Session::keepOpen` the built layout is left open too.
enum class Session { end, keepOpen };
std::shared_ptr<DiagramTextLayoutData>
build(const PreparedText& source, const DiagramTextStyle& style, const DiagramTextOptions& options,
      const QFont& font, std::optional<double> knownNatural,
      std::unique_ptr<QTextLayout> shaped = nullptr, Session session = Session::end) {
  auto data = std::make_shared<DiagramTextLayoutData>();
  data->align = options.align;
  data->direction = options.direction;
  const QString& text = source.text;
  const Qt::LayoutDirection own = source.own;
  const double unit = unitOf(style);
  data->unit = unit;
  const double maxWidth = options.maxWidth / unit;

  const auto layOutShown = [&](const QString& t, double* natural, std::optional<double> known) {
    if (known && std::isfinite(maxWidth) && *known > maxWidth) {
      *natural = *known;
      data->wrapped = true;
      return layOut(t, font, maxWidth, own, Natural::skip, std::move(shaped));
    }
    Laid laid = layOut(t, font, maxWidth, own, Natural::measure, std::move(shaped));
    *natural = laid.unbounded;
    data->wrapped = std::isfinite(maxWidth) && laid.unbounded > maxWidth;
    return laid;
  };
  double natural = 0;
  Laid laid = layOutShown(text, &natural, knownNatural);
  QString shown = text;
  if (options.maxLines > 0 && laid.lines > options.maxLines) {
    shown = cutText(text, laid, options.maxLines, options.ellipsis, maxWidth, font, own);
    data->truncated = true;
    laid = layOutShown(shown, &natural, std::nullopt);
  }

  // Line boxes: the font's own height, or the style's multiple of the font size with the
  // extra space shared between ascent and descent.
  const int lineCount = options.maxLines > 0 ? std::min(laid.lines, options.maxLines) : laid.lines;
  const double size = layoutSize(style);
  double y = 0;
  double widest = 0;
  data->lineWidths.reserve(std::size_t(std::max(lineCount, 0)));
  for (int i = 0; i < lineCount; ++i) {
    QTextLine line = laid.layout->lineAt(i);
    const double ascent = line.ascent();
    const double descent = line.descent();
    double boxHeight = ascent + descent;
    double baseline = ascent;
    if (style.lineHeight && ascent + descent > 0) {
      boxHeight = size * *style.lineHeight;
      baseline = boxHeight * ascent / (ascent + descent);
    }
    line.setPosition(QPointF(0, y + baseline - ascent));
    y += boxHeight;
    widest = std::max(widest, line.naturalTextWidth());
    data->lineWidths.push_back(line.naturalTextWidth());
  }
  data->shown = shown;
  data->natural = natural * unit;
  data->layoutNatural = natural;
  data->widest = widest * unit;
  data->width = (std::isfinite(maxWidth) ? std::min(natural, maxWidth) : natural) * unit;
  data->height = y * unit;
  if (session == Session::end) laid.layout->endLayout();
  data->layout = std::move(laid.layout);
  return data;
}

// A double's exact value as key text: its bits, far cheaper to print than its shortest decimal.
QString exactKey(double v) {
  return QString::number(std::bit_cast<quint64>(v), 16);
}

// With the lock held: the id of a style, given out when first seen.
StyleId styleIdLocked(TextCaches& c, const DiagramTextStyle& style) {
  const QString key = style.layoutKey();
  if (c.styleIds.size() >= kMaxStyles && !c.styleIds.contains(key)) clearLocked(c);
  auto it = c.styleIds.constFind(key);
  if (it == c.styleIds.constEnd()) {
    it = c.styleIds.insert(key, StyleId(c.styleIds.size()));
    c.fonts.emplace_back();
  }
  return *it;
}

struct StyleTicket {
  StyleId id;
  quint64 generation; // the id holds while the caches' generation is this
};

// A diagram measures many texts in one style: its id is looked up once per style in a row.
StyleTicket styleTicketOf(TextCaches& c, const DiagramTextStyle& style) {
  thread_local DiagramTextStyle last;
  thread_local StyleTicket lastTicket{-1, 0};
  if (lastTicket.id >= 0 && lastTicket.generation == c.generation.load() && style == last)
    return lastTicket;
  QMutexLocker lock(&c.mutex);
  lastTicket.id = styleIdLocked(c, style);
  lastTicket.generation = c.generation.load();
  last = style;
  return lastTicket;
}

constexpr qsizetype kNaturalCacheSize = 16384;

// The test a layout at `maxWidth` makes before it wraps, at the same layout size.
bool laysOutAlike(const DiagramTextLayoutData& d, double maxWidth) {
  return !d.truncated && !d.wrapped && d.layoutNatural <= maxWidth / d.unit;
}

} // namespace

QString DiagramTextStyle::layoutKey() const {
  return families.join(u',') + u'|' + exactKey(fontSize.value_or(-1)) + u'|' +
         QString::number(weight) + u'|' + QString::number(int(italic)) + u'|' +
         exactKey(lineHeight.value_or(-1));
}

DiagramTextLayout::DiagramTextLayout() : d_(std::make_shared<DiagramTextLayoutData>()) {}
DiagramTextLayout::DiagramTextLayout(std::shared_ptr<const DiagramTextLayoutData> d)
    : d_(std::move(d)) {}

double DiagramTextLayout::width() const {
  return d_->width;
}
double DiagramTextLayout::naturalWidth() const {
  return d_->natural;
}
double DiagramTextLayout::widestLine() const {
  return d_->widest;
}
double DiagramTextLayout::height() const {
  return d_->height;
}
int DiagramTextLayout::lineCount() const {
  return int(d_->lineWidths.size());
}
bool DiagramTextLayout::truncated() const {
  return d_->truncated;
}
bool DiagramTextLayout::laysOutAlikeAt(double maxWidth) const {
  return laysOutAlike(*d_, maxWidth);
}

QString DiagramTextLayout::shownText() const {
  QString s = d_->shown;
  s.replace(QChar::LineSeparator, u'\n');
  return s;
}

QString DiagramTextLayout::lineText(int line) const {
  if (!d_->layout || line < 0 || line >= lineCount()) return {};
  const QTextLine l = d_->layout->lineAt(line);
  QString s = d_->shown.mid(l.textStart(), l.textLength());
  while (!s.isEmpty() && (s.back().isSpace() || s.back() == QChar::LineSeparator))
    s.chop(1);
  return s;
}

void DiagramTextLayout::paint(QPainter* painter, QPointF topLeft, quint32 color,
                              double boxWidth) const {
  if (!d_->layout || !painter) return;
  const double unit = d_->unit;
  const double box = (boxWidth < 0 ? d_->width : boxWidth) / unit;
  const bool rtl = d_->direction == Qt::RightToLeft;
  QMutexLocker lock(&d_->drawing);
  painter->save();
  painter->setPen(QColor::fromRgba(color));
  painter->translate(topLeft);
  if (unit != 1.0) painter->scale(unit, unit);
  for (int i = 0; i < lineCount(); ++i) {
    const double w = d_->lineWidths[std::size_t(i)];
    double dx = 0;
    switch (d_->align) {
    case DiagramTextAlign::left:
      break;
    case DiagramTextAlign::right:
      dx = box - w;
      break;
    case DiagramTextAlign::center:
      dx = (box - w) / 2;
      break;
    case DiagramTextAlign::start:
      dx = rtl ? box - w : 0;
      break;
    case DiagramTextAlign::end:
      dx = rtl ? 0 : box - w;
      break;
    }
    d_->layout->lineAt(i).draw(painter, QPointF(dx, 0));
  }
  painter->restore();
}

namespace {

// A text looked up in the caches and, on a miss, what building it takes.
struct Probe {
  LayoutKey key;
  LayoutKey unboundedKey; // the same text unbounded: what it lays out as at any width it fits
  bool bounded = false;
  quint64 generation = 0;
  std::shared_ptr<const DiagramTextLayoutData> hit;
  QFont font;
  PreparedText source;
  NaturalKey naturalKey;
  std::optional<double> known; // the text's natural width, when measured before
};

Probe probe(TextCaches& c, const QString& text, const DiagramTextStyle& style,
            const DiagramTextOptions& options) {
  const StyleTicket ticket = styleTicketOf(c, style);
  Probe p;
  LayoutKey& key = p.key;
  key.style = ticket.id;
  key.width = std::bit_cast<quint64>(options.maxWidth);
  key.maxLines = options.maxLines;
  key.align = options.align;
  key.direction = options.direction;
  key.ellipsis = options.ellipsis;
  key.text = text;
  key.textHash = qHash(text);
  p.bounded = std::isfinite(options.maxWidth);
  p.generation = ticket.generation;
  {
    QMutexLocker lock(&c.mutex);
    // The caches were emptied since the ticket was taken: its id may name another style now.
    if (p.generation != c.generation.load()) {
      key.style = styleIdLocked(c, style);
      p.generation = c.generation.load();
    }
    if (auto* hit = c.layouts.object(key)) {
      p.hit = *hit;
      return p;
    }
    if (p.bounded) {
      p.unboundedKey = key;
      p.unboundedKey.width = std::bit_cast<quint64>(std::numeric_limits<double>::infinity());
      // Lines that fit the wrap width are laid out as without one: the same data answers.
      if (auto* hit = c.layouts.object(p.unboundedKey);
          hit && laysOutAlike(**hit, options.maxWidth)) {
        p.hit = *hit;
        c.layouts.insert(key, new std::shared_ptr<const DiagramTextLayoutData>(p.hit));
        return p;
      }
    }
    auto& f = c.fonts[std::size_t(key.style)];
    if (!f) f = resolveFont(style);
    p.font = *f;
  }
  p.source = prepare(text, options.direction);
  p.naturalKey.style = key.style;
  p.naturalKey.own = p.source.own;
  p.naturalKey.text = p.source.text;
  p.naturalKey.textHash =
      p.source.text.constData() == text.constData() ? key.textHash : qHash(p.source.text);
  QMutexLocker lock(&c.mutex);
  if (p.generation == c.generation.load()) {
    const auto n = c.naturals.constFind(p.naturalKey);
    if (n != c.naturals.constEnd()) p.known = *n;
  }
  return p;
}

void store(TextCaches& c, Probe& p, const DiagramTextStyle& style,
           const std::shared_ptr<const DiagramTextLayoutData>& data) {
  QMutexLocker lock(&c.mutex);
  if (p.generation != c.generation.load()) {
    p.key.style = p.unboundedKey.style = p.naturalKey.style = styleIdLocked(c, style);
  }
  c.layouts.insert(p.key, new std::shared_ptr<const DiagramTextLayoutData>(data));
  if (!data->truncated) {
    if (c.naturals.size() >= kNaturalCacheSize) c.naturals.clear();
    c.naturals.insert(p.naturalKey, data->layoutNatural);
    if (p.bounded && !data->wrapped && !c.layouts.contains(p.unboundedKey))
      c.layouts.insert(p.unboundedKey, new std::shared_ptr<const DiagramTextLayoutData>(data));
  }
}

} // namespace

DiagramTextLayout DiagramText::layout(const QString& text, const DiagramTextStyle& style,
                                      const DiagramTextOptions& options) {
  TextCaches& c = caches();
  Probe p = probe(c, text, style, options);
  if (p.hit) return DiagramTextLayout(std::move(p.hit));
  auto data = build(p.source, style, options, p.font, p.known);
  store(c, p, style, data);
  return DiagramTextLayout(std::move(data));
}

DiagramText::Refitted DiagramText::layoutRefitted(const QString& text,
                                                  const DiagramTextStyle& style,
                                                  const DiagramTextOptions& options,
                                                  const std::function<double(QSizeF)>& refit) {
  TextCaches& c = caches();
  Probe p = probe(c, text, style, options);
  if (p.hit) {
    const DiagramTextLayout first(std::move(p.hit));
    DiagramTextOptions again = options;
    again.maxWidth = refit(first.size());
    return {first.size(),
            first.laysOutAlikeAt(again.maxWidth) ? first : layout(text, style, again)};
  }
  auto data = build(p.source, style, options, p.font, p.known, nullptr, Session::keepOpen);
  const DiagramTextLayout first(data);
  DiagramTextOptions again = options;
  again.maxWidth = refit(first.size());
  const auto keepFirst = [&] {
    data->layout->endLayout();
    store(c, p, style, data);
  };
  if (first.laysOutAlikeAt(again.maxWidth) ||
      std::bit_cast<quint64>(again.maxWidth) == p.key.width) {
    keepFirst();
    return {first.size(), first};
  }
  // A cut text's layout holds its shown text, not the text itself.
  if (data->truncated) {
    keepFirst();
    return {first.size(), layout(text, style, again)};
  }
  Probe q = probe(c, text, style, again);
  if (q.hit) {
    keepFirst();
    return {first.size(), DiagramTextLayout(std::move(q.hit))};
  }
  // The first layout is not kept: its lines are laid out again at the refitted width, the text
  // shaped once. The text is the same, so its natural width is the first layout's.
  auto second = build(q.source, style, again, q.font, data->layoutNatural, std::move(data->layout));
  store(c, q, style, second);
  return {first.size(), DiagramTextLayout(std::move(second))};
}

void DiagramText::clearCache() {
  clearCaches();
}

} // namespace yorb::diagrams
