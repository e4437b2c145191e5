#pragma once

// The block tree that the block phase of MarkdownBlockParser builds before the inline phase
// turns it into elements. Private to the parser.

#include "richtext/MarkdownElement.h"
#include "richtext/MarkdownInlineParser.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace yorb::richtext::mdblock {

enum class BlockType {
  document,
  blockquote,
  list,
  item,
  footnote,
  paragraph,
  heading,
  thematicBreak,
  codeBlock,
  htmlBlock,
  table,
  prebuilt,
};

struct ListData {
  bool ordered = false;
  char16_t bulletChar = 0;
  char16_t delimiter = 0;
  int start = 1;
  int padding = 0;
  int markerOffset = 0;
  bool tight = true;
};

struct Block {
  explicit Block(BlockType t, int line) : type(t), startLine(line) {}

  BlockType type;
  int startLine;
  Block* parent = nullptr;
  std::vector<std::unique_ptr<Block>> children;
  bool open = true;
  bool lastLineBlank = false;
  bool lastLineChecked = false;
  int depth = 0; // containers above this block

  QString content; // lines of paragraphs, code, HTML blocks and table rows
  ListData list;
  bool fenced = false;
  char16_t fenceChar = 0;
  int fenceLength = 0;
  int fenceOffset = 0;
  QString info;
  int level = 0;
  int htmlType = 0;
  QString footnoteLabel;
  std::optional<MarkdownElement> element; // what an application syntax built

  Block* lastChild() const { return children.empty() ? nullptr : children.back().get(); }
};

// Turns a finished block tree into elements, running the inline phase over every leaf.
MarkdownElement::Children blocksToElements(const Block& document, const MarkdownExtensionSet& ext,
                                           const QHash<QString, MarkdownLinkReference>& refs,
                                           const QHash<QString, const Block*>& footnotes,
                                           MarkdownTextForm form);
// The same, each top-level element handed to `sink` as soon as it is built.
void blocksToElements(const Block& document, const MarkdownExtensionSet& ext,
                      const QHash<QString, MarkdownLinkReference>& refs,
                      const QHash<QString, const Block*>& footnotes, MarkdownTextForm form,
                      MarkdownElementSink& sink);

} // namespace yorb::richtext::mdblock
