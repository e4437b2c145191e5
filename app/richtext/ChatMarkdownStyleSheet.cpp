/*
 * Builds the set of styles that Markdown is drawn with, all in one constructor pass from a text
 * colour, a theme and a font scale. The theme is only read during that pass and not kept, so a
 * changed theme, colour or scale needs a new sheet. Code colours come from a fixed table and
 * ignore both the theme and the text colour. Afterwards the two lookups hand out references or
 * pointers into the sheet's own storage.
 */
#include "richtext/ChatMarkdownStyleSheet.h"

#include "core/theme/Theme.h"

namespace yorb::richtext {

namespace {

// QColor(QRgb) ignores the alpha byte, so a plain 0xRRGGBB value gives an opaque colour.
ChatMarkdownTextStyle colored(QRgb rgb) {
  ChatMarkdownTextStyle s;
  s.color = QColor(rgb);
  return s;
}

// The light accessible code colours: the fixed classes first, then the rest of the palette.
QHash<QString, ChatMarkdownTextStyle> codeColours() {
  QHash<QString, ChatMarkdownTextStyle> themeStyles;
  const auto put = [&themeStyles](std::initializer_list<const char*> names,
                                  const ChatMarkdownTextStyle& style) {
    for (const char* name : names)
      themeStyles.insert(QString::fromLatin1(name), style);
  };
  put({"comment", "quote"}, colored(0x696969));
  put({"variable", "template-variable", "tag", "name", "selector-id", "selector-class", "regexp",
       "deletion"},
      colored(0xD91E18));
  put({"number", "built_in", "builtin-name", "literal", "type", "params", "meta", "link",
       "attribute"},
      colored(0xAA5D00));
  put({"string", "symbol", "bullet", "addition"}, colored(0x008000));
  put({"title", "section"}, colored(0x007FAA));
  put({"keyword", "selector-tag"}, colored(0x7928A1));
  // These two styles set no colour, only slant or weight.
  ChatMarkdownTextStyle emphasis;
  emphasis.italic = true;
  put({"emphasis"}, emphasis);
  ChatMarkdownTextStyle strong;
  strong.weight = 700;
  put({"strong"}, strong);
  return themeStyles;
}

} // namespace

size_t qHash(const ChatMarkdownDecoration& d, size_t seed) {
  return qHashMulti(seed, d.fill.rgba(), d.borderColor.rgba(), d.borderWidth, d.radius);
}

ChatMarkdownStyleSheet::ChatMarkdownStyleSheet(QColor c, const theme::Theme& theme, qreal s)
    : textColor(c), fontScale(s) {
  const QColor accent = theme.palette.accent;

  // Must be complete before the headings, link, strong, tableBody and listMarker below, which
  // start as copies of it.
  body.color = c;
  body.size = 14 * s;
  body.lineHeight = 1.42;
  body.weight = 400;

  static constexpr std::array<std::pair<qreal, int>, kHeadingLevels> kHeadings{
      {{20, 700}, {18, 700}, {17, 600}, {16, 600}, {15, 600}, {14, 600}}};
  // With s = 1.5, level 2 (i = 1) gets size 18 * 1.5 = 27 and weight 700; colour still comes from
  // body.
  for (int i = 0; i < kHeadingLevels; ++i) {
    ChatMarkdownTextStyle h = body.withSize(kHeadings[i].first * s).withWeight(kHeadings[i].second);
    h.lineHeight = 1.32;
    headings[i] = h;
  }

  link = body.withColor(accent);
  link.underline = true;

  inlineCode.color = c;
  inlineCode.background = theme::withOpacity(accent, 0.12);
  inlineCode.size = 12.5 * s;
  inlineCode.monospace = true;

  codeText.color = QColor(0x2A2214);
  codeText.size = 13 * s;
  codeText.monospace = true;
  codePlain = codeText;

  codeLabel.color = QColor(0x7A6641);
  codeLabel.size = 12 * s;
  codeLabel.weight = 600;

  codeTheme = codeColours();
  codeDecoration.fill = QColor(0xFFFCF5);
  codeDecoration.borderColor = theme::withOpacity(QColor(0xE8DDC8), 0.92);
  // Border width and radius do not grow with the font scale.
  codeDecoration.borderWidth = 1;
  codeDecoration.radius = 10;

  tableBorderColor = theme::withOpacity(c, 0.30);
  tableHeaderFill = theme::withOpacity(theme.palette.inputFill, 0.65);
  strong = body.withWeight(700);
  tableBody = body;
  quoteBarColor = theme::withOpacity(c, 0.28);
  listMarker = body.withWeight(600);

  footnoteLabel.color = theme::withOpacity(c, 0.76);
  footnoteLabel.weight = 700;
  footnoteLabel.size = 12 * s;

  inlineMath.color = c;
  inlineMath.size = 14 * s;
  displayMath.color = c;
  displayMath.size = 16 * s;
  dividerColor = theme::withOpacity(c, 0.20);
}

const ChatMarkdownTextStyle& ChatMarkdownStyleSheet::heading(int level) const {
  // Runs before the subtraction so the index stays within 0..5: level 0 becomes 6 and reads
  // headings[5].
  if (level < 1 || level > kHeadingLevels) level = kHeadingLevels;
  return headings[std::size_t(level - 1)];
}

const ChatMarkdownTextStyle* ChatMarkdownStyleSheet::codeClassStyle(const QString& name) const {
  const auto it = codeTheme.constFind(name);
  // The pointer refers to the entry inside codeTheme, so it must not outlive the sheet or a change
  // to that hash.
  return it == codeTheme.constEnd() ? nullptr : &*it;
}

} // namespace yorb::richtext
