#include "core/textdoc/ui/TextDocumentMarkdownPreview.h"

#include "core/links/LinkOpener.h"
#include "core/ui/ThemeScope.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace yorb::core {

namespace {

// Draws what the text says and nothing else: pictures and other resources the Markdown names
// are not fetched, neither from the network nor from local files.
class MarkdownPreview : public QTextBrowser {
public:
  explicit MarkdownPreview(QWidget* parent) : QTextBrowser(parent) {}
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The reader leaves every block flush against the next; headings, paragraphs, list items and
// code get the room that makes a document readable.
void spaceBlocks(QTextDocument* document, const theme::Theme& t) {
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    QTextCursor at(block);
    if (at.currentTable()) continue; // cells keep the table's own spacing
    QTextBlockFormat format = block.blockFormat();
    const bool code = format.hasProperty(QTextFormat::BlockCodeFence) ||
                      format.hasProperty(QTextFormat::BlockCodeLanguage);
    if (format.headingLevel() > 0) {
      format.setTopMargin(format.headingLevel() <= 2 ? 18 : 12);
      format.setBottomMargin(6);
    } else if (code) {
      format.setBackground(t.palette.inputFill);
      const bool last = !block.next().isValid() ||
                        !block.next().blockFormat().hasProperty(QTextFormat::BlockCodeFence);
      format.setBottomMargin(last ? 12 : 0);
    } else if (block.textList()) {
      format.setBottomMargin(4);
    } else {
      format.setBottomMargin(10);
    }
    at.setBlockFormat(format);
  }
}

} // namespace

QWidget* createTextDocumentMarkdownPreview(const QString& markdown, QWidget* parent) {
  auto* view = new MarkdownPreview(parent);
  view->setObjectName(QStringLiteral("markdownPreview"));
  view->setFrameShape(QFrame::NoFrame);
  view->setOpenLinks(false);
  view->setOpenExternalLinks(false);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const theme::Theme& t = themeOf(view);
  view->document()->setDefaultFont(t.font(t.text.bodyLarge));
  view->document()->setDocumentMargin(0);
  {
    // Inside one edit block the reader's many insertions skip placing the cursor each time,
    // which is quadratic in the length of a paragraph (seconds for 100 KB, minutes for 2 MB).
    QTextCursor batch(view->document());
    batch.beginEditBlock();
    view->document()->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    spaceBlocks(view->document(), t);
    batch.endEditBlock();
  }
  // The space around the text scrolls with it.
  QTextFrameFormat frame = view->document()->rootFrame()->frameFormat();
  frame.setLeftMargin(20);
  frame.setRightMargin(20);
  frame.setTopMargin(16);
  frame.setBottomMargin(40);
  view->document()->rootFrame()->setFrameFormat(frame);
  QObject::connect(view, &QTextBrowser::anchorClicked, view,
                   [](const QUrl& link) { openLinkWithSafetyCheck(link.toString()); });
  return view;
}

} // namespace yorb::core
