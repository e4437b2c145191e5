/*
 * Builds a block tree from the text line by line, then passes the tree with the link and footnote
 * definitions it collected to blocksToElements for the inline phase. A line first walks down the
 * blocks still open, then tries to start new ones, and what remains becomes text of the innermost
 * block. The state that ties these steps together is the tip, the deepest open block, and a cursor
 * kept both as a character offset and as a column, because tabs span several columns. Blocks the
 * line does not continue are closed late, once it is known that the line is no lazy continuation
 * of a paragraph. Inline work has to wait for the end of the text, since a definition may follow
 * its use.
 */
#include "richtext/MarkdownBlockParser.h"

#include "core/text/TextTrim.h"
#include "richtext/MarkdownBlockLines.h"
#include "richtext/MarkdownBlockTree.h"
#include "richtext/MarkdownContainerCursor.h"
#include "richtext/MarkdownFences.h"
#include "richtext/MarkdownInlineParser.h"
#include "richtext/MarkdownLinkReader.h"
#include "richtext/MarkdownPipeTable.h"
#include "richtext/MarkdownText.h"

#include <algorithm>

namespace yorb::richtext {

using namespace mdtext;
using mdblock::Block;
using mdblock::BlockType;
using mdblock::ListData;

namespace {

// Items go only into lists and lists hold only items; leaves hold nothing. Since the document
// takes everything but an item, addChild's climb ends there at the latest, provided an item is
// added only while a list is the tip.
bool canContain(BlockType parent, BlockType child) {
  switch (parent) {
  case BlockType::document:
  case BlockType::blockquote:
  case BlockType::item:
  case BlockType::footnote:
    return child != BlockType::item;
  case BlockType::list:
    return child == BlockType::item;
  default:
    return false;
  }
}

bool acceptsLines(BlockType t) {
  return t == BlockType::paragraph || t == BlockType::codeBlock || t == BlockType::htmlBlock ||
         t == BlockType::table;
}

bool isContainer(BlockType t) {
  return t == BlockType::blockquote || t == BlockType::list || t == BlockType::item ||
         t == BlockType::footnote;
}

// Whether `block` ends with a blank line, looking into the last items of lists; a block asked
// before answers no (its answer was given by the call that walked into it).
bool endsWithBlankLine(Block* block) {
  // The mark left on a visited block keeps nested lists from being walked again at every level. An
  // empty list or item ends the loop through a null last child.
  while (block) {
    if (block->lastLineChecked) return false;
    block->lastLineChecked = true;
    if (block->lastLineBlank) return true;
    if (block->type != BlockType::list && block->type != BlockType::item) break;
    block = block->lastChild();
  }
  return false;
}

} // namespace

namespace {

using mdblock::ContainerCursor;
using mdblock::continuedLine;
using mdblock::LookAheadMemo;

// One parse of one text. The lines are views, so the text must outlive the object, and run() can
// be used once because it ends with no tip.
class BlockRun {
public:
  BlockRun(const MarkdownExtensionSet& ext, QStringView text, MarkdownTextForm form)
      : ext_(ext), form_(form) {
    // Room for lines of some 40 characters; counting them first would cost another pass.
    lines_.reserve(std::size_t(text.size() / 40) + 1);
    // "a\nb\n" splits into "a", "b" and an empty rest that is dropped below; an empty text still
    // gives one empty line.
    qsizetype from = 0;
    for (;;) {
      const qsizetype nl = text.indexOf(u'\n', from);
      if (nl < 0) {
        lines_.push_back(text.sliced(from));
        break;
      }
      lines_.push_back(text.sliced(from, nl - from));
      from = nl + 1;
    }
    // A final line break ends the last line; it does not open an empty one.
    if (lines_.size() > 1 && lines_.back().isEmpty()) lines_.pop_back();
    doc_ = std::make_unique<Block>(BlockType::document, 0);
    tip_ = doc_.get();
    oldTip_ = tip_;
    lastMatched_ = tip_;
  }

  MarkdownElement::Children run() {
    readBlocks();
    return mdblock::blocksToElements(*doc_, ext_, refs_, footnotes_, form_);
  }
  void run(MarkdownElementSink& sink) {
    readBlocks();
    mdblock::blocksToElements(*doc_, ext_, refs_, footnotes_, form_, sink);
  }

private:
  void readBlocks() {
    for (lineNumber_ = 0; lineNumber_ < int(lines_.size()); ++lineNumber_) {
      // A table's delimiter row and the further lines taken by an application syntax were already
      // used by an earlier line.
      if (lineNumber_ < skipUntil_) continue;
      incorporateLine(lines_[std::size_t(lineNumber_)]);
    }
    // Each finalize moves the tip to the parent, so this closes everything from the innermost
    // block up to the document, whose null parent ends the loop.
    while (tip_)
      finalize(tip_);
  }

  // --- positions in the current line (columns count tabs to the next multiple of 4) -----------
  void findNextNonspace() {
    // Only looks ahead: the cursor stays where it is. A tab adds the columns up to the next stop,
    // so from column 2 it counts 2. Starting from column_ also gives the right width when the
    // cursor stands inside a partly used tab.
    qsizetype i = offset_;
    int cols = column_;
    char16_t c = 0;
    while (i < line_.size()) {
      c = line_[i].unicode();
      if (c == u' ') {
        ++i;
        ++cols;
      } else if (c == u'\t') {
        ++i;
        cols += 4 - cols % 4;
      } else {
        break;
      }
    }
    // A line holding only a carriage return counts as blank, so texts with CRLF line ends break
    // paragraphs too.
    blank_ = i >= line_.size() || c == u'\r';
    nextNonspace_ = i;
    nextNonspaceColumn_ = cols;
    indent_ = cols - column_;
    indented_ = indent_ >= 4;
  }
  // Relies on findNextNonspace having run for the present cursor; after any other move the
  // remembered position is out of date.
  void advanceNextNonspace() {
    offset_ = nextNonspace_;
    column_ = nextNonspaceColumn_;
    partialTab_ = false;
  }
  // With `columns` the count is in columns and may stop inside a tab; without it the count is in
  // characters and a tab is taken whole. Stops quietly at the line's end.
  void advanceOffset(int count, bool columns) {
    while (count > 0 && offset_ < line_.size()) {
      if (line_[offset_] == u'\t') {
        const int toTab = 4 - column_ % 4;
        if (columns) {
          // A tab at column 0 advanced by 1 column leaves column_ at 1 and offset_ still on the
          // tab; its other 3 columns remain to be read as indentation or written by addLine.
          partialTab_ = toTab > count;
          const int n = std::min(count, toTab);
          column_ += n;
          offset_ += partialTab_ ? 0 : 1;
          count -= n;
        } else {
          partialTab_ = false;
          column_ += toTab;
          ++offset_;
          --count;
        }
      } else {
        partialTab_ = false;
        ++offset_;
        ++column_;
        --count;
      }
    }
  }
  // Zero stands for the end of the line, which lets callers compare characters without checking
  // bounds.
  char16_t peekAt(qsizetype i) const { return i < line_.size() ? line_[i].unicode() : 0; }
  QStringView rest() const { return line_.sliced(std::min(nextNonspace_, line_.size())); }

  void addLine() {
    // The unused columns of a split tab become spaces: at column 1 that is 4 - 1 = 3 of them. The
    // tab itself is skipped so it is not copied as well.
    if (partialTab_) {
      ++offset_;
      tip_->content += QString(4 - column_ % 4, u' ');
    }
    tip_->content += line_.sliced(std::min(offset_, line_.size()));
    tip_->content += u'\n';
  }

  // Closes blocks upward until one may hold the new type, then makes the new block the tip. This
  // is how a paragraph ends when a quote or a heading interrupts it. The tree owns the block, and
  // the raw pointer stays valid while the parent's vector grows.
  Block* addChild(BlockType type) {
    while (!canContain(tip_->type, type))
      finalize(tip_);
    auto block = std::make_unique<Block>(type, lineNumber_);
    block->parent = tip_;
    // The document does not count, so a top-level quote has depth 0 and its content 1. A nested
    // list uses two levels, one for the list and one for the item.
    block->depth = tip_->depth + (isContainer(tip_->type) ? 1 : 0);
    Block* raw = block.get();
    tip_->children.push_back(std::move(block));
    tip_ = raw;
    return raw;
  }

  // Closes what the line failed to continue, from the old tip up to the last matched block. Block
  // starts call this only once their syntax is certain, and repeated calls for the same line do
  // nothing.
  void closeUnmatchedBlocks() {
    if (allClosed_) return;
    while (oldTip_ != lastMatched_) {
      // Read before finalize, which destroys a paragraph that held only definitions.
      Block* parent = oldTip_->parent;
      finalize(oldTip_);
      oldTip_ = parent;
    }
    allClosed_ = true;
  }

  // Closes a block, completes its content by type and makes its parent the tip. The block must be
  // the last child of its parent, and the caller must not touch a paragraph afterwards, as it may
  // be gone.
  void finalize(Block* block) {
    Block* parent = block->parent;
    block->open = false;
    switch (block->type) {
    case BlockType::paragraph: {
      bool hadDefinitions = false;
      // Definitions count only at the paragraph's start and may follow one another, so each one
      // read is cut off and the new beginning is tried again.
      while (block->content.startsWith(u'[')) {
        const qsizetype n = MarkdownLinkReader::readReferenceDefinition(block->content, refs_);
        if (n == 0) break;
        block->content.remove(0, n);
        hadDefinitions = true;
      }
      // Only definitions (read here, or already by a setext underline that then found nothing
      // left to underline): the paragraph leaves the tree, its lines live on as definitions.
      if ((hadDefinitions || block->content.isEmpty()) && isBlankLine(block->content) && parent) {
        tip_ = parent;
        parent->children.pop_back();
        return;
      }
      break;
    }
    case BlockType::codeBlock:
      if (block->fenced) {
        // The rest of the opening line was stored as the first content line. From "cpp\nint x;\n"
        // the info becomes "cpp" and the content "int x;\n".
        const qsizetype nl = block->content.indexOf(u'\n');
        const QString first = nl < 0 ? block->content : block->content.left(nl);
        block->info = unescaped(first.trimmed());
        block->content = nl < 0 ? QString() : block->content.sliced(nl + 1);
      } else {
        // Trailing blank lines are not part of indented code.
        qsizetype end = block->content.size();
        // Steps back one whole line at a time: "a\n\n" loses its last "\n" as a blank line, then
        // stops at "a\n", whose line end is kept.
        while (end > 0) {
          qsizetype lineStart = end - 1; // the line's "\n"
          while (lineStart > 0 && block->content[lineStart - 1] != u'\n')
            --lineStart;
          if (!isBlankLine(QStringView(block->content).sliced(lineStart, end - lineStart))) break;
          end = lineStart;
        }
        block->content.truncate(end);
      }
      break;
    case BlockType::htmlBlock:
      // Trailing line ends, with the spaces of the blank lines they end, are not content.
      for (;;) {
        const qsizetype nl = block->content.lastIndexOf(u'\n');
        if (nl < 0) break;
        const QStringView tail = QStringView(block->content).sliced(nl + 1);
        if (!std::all_of(tail.begin(), tail.end(), [](QChar c) { return c == u' '; })) break;
        block->content.truncate(nl);
      }
      break;
    case BlockType::list: {
      // Loose when an item but the last ends with a blank line, or when blocks of an item are
      // separated by one (also the last item's, and a blank line ending any but the last item).
      for (std::size_t i = 0; i < block->children.size() && block->list.tight; ++i) {
        // For "- a", a blank line, "- b", the blank line was marked on the first item, so the list
        // turns loose here. A blank line after the final item does not count, as it only separates
        // the list from what follows.
        Block* item = block->children[i].get();
        const bool lastItem = i + 1 == block->children.size();
        if (item->lastLineBlank && !lastItem) {
          block->list.tight = false;
          break;
        }
        for (std::size_t j = 0; j < item->children.size(); ++j) {
          const bool lastSub = j + 1 == item->children.size();
          if ((!lastItem || !lastSub) && endsWithBlankLine(item->children[j].get())) {
            block->list.tight = false;
            break;
          }
        }
      }
      break;
    }
    case BlockType::footnote: {
      const QString label = normalizedLabel(block->footnoteLabel);
      // The first definition of a label wins. The map points into the tree, which lives as long as
      // this object.
      if (!footnotes_.contains(label)) footnotes_.insert(label, block);
      break;
    }
    default:
      break;
    }
    tip_ = parent;
  }

  // --- continuation of open blocks ---------------------------------------------------------------
  enum Continue { matched, failed, consumedLine };

  // Decides whether the line goes on with an open block and, if so, moves the cursor past that
  // block's prefix, so the next inner block sees only its own part. Needs fresh results of
  // findNextNonspace.
  Continue continueBlock(Block* b) {
    switch (b->type) {
    case BlockType::blockquote:
      if (!indented_ && peekAt(nextNonspace_) == u'>') {
        advanceNextNonspace();
        advanceOffset(1, false);
        // The one optional space is taken as a column: in ">\tx" the tab covers columns 1 to 3,
        // one goes to the marker and two remain as indentation.
        if (isSpaceOrTab(peekAt(offset_))) advanceOffset(1, true);
        return matched;
      }
      return failed;
    case BlockType::item:
      if (blank_) {
        // An item whose marker line was empty may start its content on the next line, but a blank
        // line there ends it.
        if (b->children.empty()) return failed;
        advanceNextNonspace();
      } else if (indent_ >= b->list.markerOffset + b->list.padding) {
        // The content column set by the marker: "- a" needs 0 + 2 columns, " 10. a" needs 1 + 4.
        advanceOffset(b->list.markerOffset + b->list.padding, true);
      } else {
        return failed;
      }
      return matched;
    case BlockType::footnote:
      if (blank_) {
        advanceNextNonspace();
      } else if (indent_ >= 4) {
        advanceOffset(4, true);
      } else {
        return failed;
      }
      return matched;
    case BlockType::codeBlock:
      if (b->fenced) {
        if (indent_ <= 3 && closesFence(rest(), b->fenceChar, b->fenceLength)) {
          // The closing fence is used up here and adds no content, which is why incorporateLine
          // returns at once on this answer.
          finalize(b);
          return consumedLine;
        }
        // Removes at most as much indentation as the opening fence had. With a fence indented by
        // 2, a line indented by 3 keeps one space.
        for (int i = b->fenceOffset; i > 0 && isSpaceOrTab(peekAt(offset_)); --i)
          advanceOffset(1, true);
        return matched;
      }
      if (indent_ >= 4) {
        advanceOffset(4, true);
      } else if (blank_) {
        // Blank lines stay in the code for now, as more code may follow; finalize drops those left
        // at the end.
        advanceNextNonspace();
      } else {
        return failed;
      }
      return matched;
    case BlockType::htmlBlock:
      // Kinds 1 to 5 run on through blank lines until incorporateLine finds their end condition.
      return blank_ && (b->htmlType == 6 || b->htmlType == 7) ? failed : matched;
    case BlockType::paragraph:
    case BlockType::table:
      return blank_ ? failed : matched;
    // A heading or thematic break stays open after its own line and is closed when the following
    // line fails here.
    case BlockType::heading:
    case BlockType::thematicBreak:
    case BlockType::prebuilt:
      return failed;
    // A list accepts any line and leaves the decision to its last item. If that fails, the list is
    // the container, ready for another item, and other content closes it through addChild.
    default:
      return matched;
    }
  }

  // --- block starts ----------------------------------------------------------------------------
  enum Start { none, container, leaf, consumedLines };

  Start tryApplicationSyntaxes(Block*& container) {
    if (ext_.blockSyntaxes.empty()) return none;
    // The cursor reads later lines through the containers only: a paragraph it interrupts may
    // leave the tree when it turns out to hold only link definitions.
    const Block* owner = isContainer(container->type) || container->type == BlockType::document
                             ? container
                             : container->parent;
    ContainerCursor cursor(lines_, lineNumber_, line_.sliced(std::min(offset_, line_.size())),
                           owner, lookAheads_);
    for (const auto& syntax : ext_.blockSyntaxes) {
      // Syntaxes are asked in their order and the first to take a line wins. Nothing in the tree
      // changes before that.
      if (!syntax->canParse(cursor)) continue;
      std::optional<MarkdownElement> element = syntax->parse(cursor);
      // A syntax that took no line leaves the line to the others, so that nothing is lost.
      if (cursor.consumed() == 0) continue;
      closeUnmatchedBlocks();
      skipUntil_ = lineNumber_ + cursor.consumed();
      while (!canContain(tip_->type, BlockType::prebuilt))
        finalize(tip_);
      // A syntax may take lines and yield no element; they are then skipped without leaving a
      // block.
      if (element) {
        Block* b = addChild(BlockType::prebuilt);
        b->element = std::move(element);
        finalize(b);
      }
      container = tip_;
      return consumedLines;
    }
    return none;
  }

  // Tries the starts in an order that matters: "---" under a paragraph must be seen as a setext
  // underline before a thematic break, and "* * *" as a break before a list marker. On success
  // `container` becomes the new block.
  Start tryStarts(Block*& container) {
    if (Start s = tryApplicationSyntaxes(container); s != none) return s;
    const char16_t c = peekAt(nextNonspace_);
    const bool deepEnough = container->depth >= MarkdownBlockParser::kMaxContainerDepth;

    if (!indented_ && c == u'>' && !deepEnough) {
      advanceNextNonspace();
      advanceOffset(1, false);
      if (isSpaceOrTab(peekAt(offset_))) advanceOffset(1, true);
      closeUnmatchedBlocks();
      addChild(BlockType::blockquote);
      container = tip_;
      return Start::container;
    }
    if (!indented_ && c == u'#') {
      int level = 0;
      if (const qsizetype opening = mdblock::atxOpening(rest(), &level)) {
        advanceNextNonspace();
        advanceOffset(int(opening), false);
        closeUnmatchedBlocks();
        Block* h = addChild(BlockType::heading);
        h->level = level;
        h->content =
            mdblock::withoutClosingHashes(line_.sliced(std::min(offset_, line_.size()))).toString();
        // Marks the line as used up; otherwise incorporateLine would open a paragraph with the
        // rest.
        offset_ = line_.size();
        container = h;
        return leaf;
      }
    }
    if (!indented_ && (c == u'`' || c == u'~')) {
      if (const qsizetype fence = mdblock::fenceOpening(rest())) {
        closeUnmatchedBlocks();
        Block* code = addChild(BlockType::codeBlock);
        code->fenced = true;
        code->fenceChar = c;
        code->fenceLength = int(fence);
        // Kept so that continueBlock can remove the same indentation from the code lines.
        code->fenceOffset = indent_;
        advanceNextNonspace();
        advanceOffset(code->fenceLength, false);
        container = code;
        return leaf;
      }
    }
    if (!indented_ && c == u'<') {
      for (int type = 1; type <= 7; ++type) {
        if (!mdblock::htmlBlockOpen(type).test(rest())) continue;
        // Kind 7 may not interrupt a paragraph, including one that the line would continue lazily:
        // after "> a", a line "<span>" stays text of the quoted paragraph.
        if (type == 7 && (container->type == BlockType::paragraph ||
                          (!allClosed_ && !blank_ && tip_->type == BlockType::paragraph)))
          continue;
        closeUnmatchedBlocks();
        Block* html = addChild(BlockType::htmlBlock);
        html->htmlType = type;
        container = html;
        return leaf;
      }
    }
    if (!indented_ && container->type == BlockType::paragraph && (c == u'=' || c == u'-')) {
      if (mdblock::isSetextUnderline(rest())) {
        closeUnmatchedBlocks();
        // Leading definitions are no heading text. If nothing else is left there is nothing to
        // underline, and the line goes on to the tests below, where "---" can still be a thematic
        // break.
        while (container->content.startsWith(u'[')) {
          const qsizetype n =
              MarkdownLinkReader::readReferenceDefinition(container->content, refs_);
          if (n == 0) break;
          container->content.remove(0, n);
        }
        if (!container->content.isEmpty()) {
          // The paragraph is turned into a heading in place, keeping its position and its lines.
          container->type = BlockType::heading;
          container->level = c == u'=' ? 1 : 2;
          offset_ = line_.size();
          return leaf;
        }
      }
    }
    if (!indented_ && (c == u'*' || c == u'_' || c == u'-') && mdblock::isThematicBreak(rest())) {
      closeUnmatchedBlocks();
      addChild(BlockType::thematicBreak);
      container = tip_;
      offset_ = line_.size();
      return leaf;
    }
    // A footnote definition interrupts a paragraph, as in cmark-gfm.
    if (ext_.githubFlavoured && !indented_ && c == u'[' && !deepEnough) {
      QStringView label;
      if (const qsizetype opening = mdblock::footnoteDefinitionOpening(rest(), &label)) {
        closeUnmatchedBlocks();
        Block* fn = addChild(BlockType::footnote);
        fn->footnoteLabel = label.toString();
        advanceNextNonspace();
        advanceOffset(int(opening), false);
        // All the space after the label is dropped, so wide spacing there does not make the text
        // indented code.
        while (isSpaceOrTab(peekAt(offset_)))
          advanceOffset(1, true);
        container = fn;
        return Start::container;
      }
    }
    // The cheap search for a pipe comes before the look at the next line. tableStarts must stay
    // the last test, because on success it already schedules the delimiter row to be skipped.
    if (ext_.githubFlavoured && !indented_ && rest().contains(u'|') && tableStarts(container)) {
      closeUnmatchedBlocks();
      Block* table = addChild(BlockType::table);
      advanceNextNonspace();
      container = table;
      return leaf;
    }
    if ((!indented_ || container->type == BlockType::list) && !deepEnough) {
      if (std::optional<ListData> data = listMarker(container)) {
        closeUnmatchedBlocks();
        const ListData& tipData = tip_->list;
        // A change of marker starts a new list: "* b" after "- a" does, "2." after "1." does not.
        // The list keeps the data of its first item, and so its start number.
        if (tip_->type != BlockType::list || tipData.ordered != data->ordered ||
            tipData.delimiter != data->delimiter || tipData.bulletChar != data->bulletChar) {
          Block* list = addChild(BlockType::list);
          list->list = *data;
        }
        Block* item = addChild(BlockType::item);
        // The item has its own copy because marker offset and padding can differ between items,
        // and continueBlock measures by them.
        item->list = *data;
        container = item;
        return Start::container;
      }
    }
    // Indented code cannot interrupt a paragraph. The tip is tested rather than the container so
    // that a lazily continued paragraph counts too.
    if (indented_ && tip_->type != BlockType::paragraph && !blank_) {
      advanceOffset(4, true);
      closeUnmatchedBlocks();
      addChild(BlockType::codeBlock);
      container = tip_;
      return leaf;
    }
    return none;
  }

  // A pipe-table header here: the next line continues the containers with a delimiter row of as
  // many cells. The delimiter row is then consumed with this line.
  bool tableStarts(Block* container) {
    if (lineNumber_ + 1 >= int(lines_.size())) return false;
    const std::optional<QString> next =
        continuedLine(lines_[std::size_t(lineNumber_ + 1)],
                      container->type == BlockType::paragraph ? container->parent : container);
    if (!next || !MarkdownPipeTable::isDelimiterRow(*next)) return false;
    // "a | b" above "--|--" has 2 cells in both rows and is a table; with unequal counts the line
    // stays text.
    if (MarkdownPipeTable::cells(rest()).size() != MarkdownPipeTable::cells(*next).size())
      return false;
    pendingDelimiter_ = *next;
    skipUntil_ = lineNumber_ + 2;
    return true;
  }

  // Reads a bullet or number marker and measures where the item's content begins. The cursor moves
  // only after the last check that can refuse, so a refusal leaves the line as it was.
  std::optional<ListData> listMarker(Block* container) {
    if (indent_ >= 4) return std::nullopt;
    const QStringView r = rest();
    if (r.isEmpty()) return std::nullopt;
    ListData data;
    data.markerOffset = indent_;
    qsizetype markerLen = 0;
    const char16_t c = r[0].unicode();
    if (c == u'*' || c == u'+' || c == u'-') {
      data.bulletChar = c;
      markerLen = 1;
    } else {
      qsizetype i = 0;
      // Nine digits at most, which keeps the number within an int.
      while (i < r.size() && i < 9 && isAsciiDigit(r[i].unicode()))
        ++i;
      if (i == 0 || i >= r.size() || (r[i] != u'.' && r[i] != u')')) return std::nullopt;
      data.ordered = true;
      data.start = r.first(i).toInt();
      data.delimiter = r[i].unicode();
      // Only a list starting at 1 may interrupt a paragraph, so a wrapped sentence whose next line
      // begins with "14. " stays text.
      if (container->type == BlockType::paragraph && data.start != 1) return std::nullopt;
      markerLen = i + 1;
    }
    const char16_t after = markerLen < r.size() ? r[markerLen].unicode() : 0;
    if (after != 0 && !isSpaceOrTab(after)) return std::nullopt;
    if (container->type == BlockType::paragraph && isBlankLine(r.sliced(markerLen)))
      return std::nullopt;
    advanceNextNonspace();
    advanceOffset(int(markerLen), true);
    const int spacesStartCol = column_;
    const qsizetype spacesStartOffset = offset_;
    // Measures the space after the marker one column at a time, up to 5, which also splits tabs:
    // in "-\tx" the tab gives 3 columns and the padding becomes 4.
    do {
      advanceOffset(1, true);
    } while (column_ - spacesStartCol < 5 && isSpaceOrTab(peekAt(offset_)));
    const bool blankItem = offset_ >= line_.size();
    const int spaces = column_ - spacesStartCol;
    // With 5 or more columns only one belongs to the marker and the rest is indentation: "-     x"
    // gets padding 2 and its content is indented code. An empty item gets the same padding,
    // whatever spaces trail it. The cursor goes back and takes that single column again.
    if (spaces >= 5 || spaces < 1 || blankItem) {
      data.padding = int(markerLen) + 1;
      column_ = spacesStartCol;
      offset_ = spacesStartOffset;
      if (isSpaceOrTab(peekAt(offset_))) advanceOffset(1, true);
    } else {
      data.padding = int(markerLen) + spaces;
    }
    return data;
  }

  // --- one line ------------------------------------------------------------------------------
  void incorporateLine(QStringView line) {
    line_ = line;
    offset_ = 0;
    column_ = 0;
    blank_ = false;
    partialTab_ = false;
    // Remembered before anything is closed: the blocks from here up to lastMatched_ are those the
    // line did not continue.
    oldTip_ = tip_;

    Block* container = doc_.get();
    // Only the last child of a block can still be open, so following last children visits the
    // whole open path.
    while (Block* last = container->lastChild()) {
      if (!last->open) break;
      container = last;
      findNextNonspace();
      const Continue r = continueBlock(container);
      if (r == consumedLine) return;
      if (r == failed) {
        container = container->parent;
        break;
      }
    }
    allClosed_ = container == oldTip_;
    lastMatched_ = container;

    // Paragraphs and tables end where another block starts, so starts are tried for them too.
    bool matchedLeaf = container->type != BlockType::paragraph &&
                       container->type != BlockType::table && acceptsLines(container->type);
    while (!matchedLeaf) {
      // Repeated in every round because each container marker moves the cursor: "> - # a" opens a
      // quote, a list item and then a heading.
      findNextNonspace();
      const Start s = tryStarts(container);
      if (s == consumedLines) return;
      if (s == leaf) {
        matchedLeaf = true;
        break;
      }
      if (s == none) {
        advanceNextNonspace();
        break;
      }
    }

    // For "> a" followed by "b", the quote failed but the open paragraph takes "b". Returning
    // before closeUnmatchedBlocks is what keeps the quote open.
    if (!allClosed_ && !blank_ && tip_->type == BlockType::paragraph) {
      addLine(); // lazy continuation
      return;
    }
    closeUnmatchedBlocks();
    if (blank_ && container->lastChild()) container->lastChild()->lastLineBlank = true;
    const BlockType t = container->type;
    // Quote lines are never blank, blank lines in fenced code do not loosen a list, and neither
    // does the line that opens an empty item. Only the innermost block takes the blank line: a
    // blank line inside a quote inside an item is no blank line of the item.
    const bool lastLineBlank = blank_ && !(t == BlockType::blockquote ||
                                           (t == BlockType::codeBlock && container->fenced) ||
                                           (t == BlockType::item && container->children.empty() &&
                                            container->startLine == lineNumber_));
    container->lastLineBlank = lastLineBlank;
    for (Block* b = container->parent; b; b = b->parent)
      b->lastLineBlank = false;

    if (t == BlockType::table && !pendingDelimiter_.isNull()) {
      // The header row, then the delimiter row that came with it.
      tip_->content = line_.sliced(std::min(offset_, line_.size())).toString() + u'\n' +
                      pendingDelimiter_ + u'\n';
      // Cleared so that the following rows are appended by addLine instead of replacing the
      // content.
      pendingDelimiter_ = QString();
    } else if (acceptsLines(t)) {
      if (t == BlockType::table) advanceNextNonspace();
      addLine();
      if (t == BlockType::htmlBlock && container->htmlType >= 1 && container->htmlType <= 5 &&
          mdblock::htmlBlockClose(container->htmlType)
              .test(line_.sliced(std::min(offset_, line_.size()))))
        finalize(container);
    } else if (offset_ < line_.size() && !blank_) {
      // The container holds blocks rather than text, so the remaining text opens a paragraph; if
      // the tip is a list, addChild closes it first.
      addChild(BlockType::paragraph);
      advanceNextNonspace();
      addLine();
    }
  }

  const MarkdownExtensionSet& ext_;
  MarkdownTextForm form_;
  std::vector<QStringView> lines_;
  std::unique_ptr<Block> doc_;
  // The deepest open block, which addLine writes to; null once everything is closed.
  Block* tip_ = nullptr;
  Block* oldTip_ = nullptr;
  Block* lastMatched_ = nullptr;
  bool allClosed_ = true;
  int lineNumber_ = 0;
  int skipUntil_ = 0;
  // Not null only between the recognition of a table's header and the storing of its first two
  // rows.
  QString pendingDelimiter_;

  QStringView line_;
  qsizetype offset_ = 0;
  int column_ = 0;
  qsizetype nextNonspace_ = 0;
  int nextNonspaceColumn_ = 0;
  int indent_ = 0;
  bool indented_ = false;
  bool blank_ = false;
  // Set while offset_ stands on a tab of which column_ has already passed a part.
  bool partialTab_ = false;

  QHash<QString, MarkdownLinkReference> refs_;
  QHash<QString, const Block*> footnotes_;
  LookAheadMemo lookAheads_;
};

} // namespace

// Keeps a reference, so the extension set must outlive the parser.
MarkdownBlockParser::MarkdownBlockParser(const MarkdownExtensionSet& extensions)
    : extensions_(extensions) {}

MarkdownElement::Children MarkdownBlockParser::parse(QStringView text,
                                                     MarkdownTextForm form) const {
  // NUL and broken surrogates read as the replacement character.
  if (const std::optional<QString> repaired = repairedText(text))
    return BlockRun(extensions_, *repaired, form).run();
  return BlockRun(extensions_, text, form).run();
}

void MarkdownBlockParser::parse(QStringView text, MarkdownTextForm form,
                                MarkdownElementSink& sink) const {
  // The repaired copy must live until run() returns, because BlockRun holds views of its lines.
  if (const std::optional<QString> repaired = repairedText(text)) {
    BlockRun(extensions_, *repaired, form).run(sink);
    return;
  }
  BlockRun(extensions_, text, form).run(sink);
}

} // namespace yorb::richtext
