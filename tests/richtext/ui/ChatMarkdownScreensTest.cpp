/*
 * Renders sample chat messages and saves a picture of them for each screen look at two widths. The
 * samples are chosen by the look's language, and Page runs each through a pipeline and sets the
 * resulting view in a Bubble. For the length of the run the shared embed factory makes painted
 * landscapes in place of loaded images; initTestCase keeps the former maker and cleanupTestCase
 * puts it back. The pictures are not compared with anything: the check is that each grab returns a
 * path.
 */
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"
#include "richtext/ui/ChatMarkdownImage.h"
#include "richtext/ui/ChatMarkdownView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::richtext;

namespace {

// A picture to stand for a downloaded one: the gallery has no network.
QImage landscape(int w, int h) {
  // A new QImage has undefined content, but the gradient below covers the full area, so no
  // clearing is needed first.
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(0x7F, 0xB8, 0xE8));
  sky.setColorAt(1, QColor(0xF4, 0xD9, 0xA6));
  p.fillRect(image.rect(), sky);
  p.setBrush(QColor(0x3E, 0x7D, 0x4F));
  p.setPen(Qt::NoPen);
  // The hills reach past the edges, where the painter cuts them off. At 640 by 400 this ellipse
  // starts at x -128 and y 240 and measures 576 by 320, so only its upper part shows.
  p.drawEllipse(QRectF(-w * 0.2, h * 0.6, w * 0.9, h * 0.8));
  p.setBrush(QColor(0x2F, 0x5E, 0x3C));
  p.drawEllipse(QRectF(w * 0.4, h * 0.55, w * 0.9, h * 0.9));
  return image;
}

// The two sets are not translations of each other: the table, the formula and the JSON sample are
// in the English one only, and the SQL sample is in the Chinese one only. The spaces after the def
// line stand inside a fence, so they are part of the code.
QStringList messages(bool chinese) {
  if (chinese)
    return {
        QStringLiteral(
            "# 发布说明\n\n本周的**重点**：渲染器、*代码高亮*和 `inline code`。"
            "详见[文档](https://docs.example.com/zh)或[本页标题](#top)。\n\n"
            "## 待办\n\n- [x] 标题和列表\n- [ ] 表格\n- 嵌套：\n  1. 第一步\n  2. 第二步\n"
            "     - 更深一层\n\n> 引用：先让它正确，再让它更快。\n\n---\n\n"
            "脚注引用[^1]。\n\n[^1]: 这是脚注。"),
        QStringLiteral(
            "```python\ndef 问候(名字):   \n    # 打招呼\n    return f\"你好，{名字}\"\n```\n\n"
            "```sql\nSELECT id, 名称 FROM 用户 WHERE 年龄 > 18;\n```"),
        QStringLiteral("图片：\n\n![风景](https://img.example/a.png)\n\n行内小图 "
                       "![小图](https://img.example/b.png) 跟着文字。"),
        QStringLiteral("```mermaid\ngraph TD\n  A[开始] --> B{检查}\n  B -->|通过| C[发布]\n"
                       "  B -->|失败| D[修复]\n```"),
    };
  return {
      QStringLiteral("# Release notes\n\nThis week's **focus**: the renderer, *code highlighting* "
                     "and `inline code`. See [the docs](https://docs.example.com) or "
                     "[this heading](#top). A ~~removed~~ word and a [script](javascript:x) link."
                     "\n\n## To do\n\n- [x] Headings and lists\n- [ ] Tables\n- Nested:\n"
                     "  1. First step\n  2. Second step\n     - one level deeper\n\n"
                     "> Quote: make it right, then make it fast.\n\n---\n\nA footnote "
                     "reference[^1].\n\n[^1]: This is the footnote."),
      QStringLiteral("```python\ndef greet(name):   \n    # say hello\n    return f\"Hello, "
                     "{name}\" if name else None\n```\n\n```javascript\nconst total = items."
                     "reduce((a, b) => a + b.price, 0); // sum\n```\n\n```json\n{\"id\": 42, "
                     "\"tags\": [\"a\", \"b\"], \"ok\": true}\n```\n\n```\nplain block, no "
                     "language\n```"),
      QStringLiteral("A picture:\n\n![landscape](https://img.example/a.png)\n\nAn inline one "
                     "![thumb](https://img.example/b.png) inside the text.\n\n| Name | Role |\n"
                     "|---|---|\n| Ada | Engineer |\n\n$$E = mc^2$$"),
      QStringLiteral("```mermaid\ngraph TD\n  A[Start] --> B{Check}\n  B -->|pass| C[Ship]\n"
                     "  B -->|fail| D[Fix]\n```"),
  };
}

// A chat-like column: each message in a rounded bubble on the page background.
class Bubble : public QWidget {
public:
  explicit Bubble(QWidget* content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    // The layout makes the content a child of the bubble, which then deletes it.
    layout->addWidget(content);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The theme is looked up at each paint, so the bubble follows a change of theme, unlike the
    // page background, which is fixed in the constructor.
    const theme::Theme& t = core::themeOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(t.palette.surface);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
  }
};

class Page : public QWidget {
public:
  explicit Page(const QStringList& texts) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The colour is read once, so the look must be applied before a Page is made; renderedMessages
    // keeps that order.
    pal.setColor(QPalette::Window, core::themeOf(this).palette.background);
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // One pipeline serves all pages. Its callback is empty, as the result is taken directly from
    // prepare.
    static ChatMarkdownPipeline pipeline([](const QString&, const ChatMarkdownPrepared&) {});
    for (const QString& text : texts) {
      ChatMarkdownViewInputs in = ChatMarkdownViewInputs::of(*pipeline.prepare(text));
      in.policy.plainTextWhenHtml = true;
      column->addWidget(new Bubble(new ChatMarkdownView(in)));
    }
    column->addStretch(1);
  }
};

} // namespace

class ChatMarkdownScreensTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    ChatMarkdownEmbedFactory& factory = ChatMarkdownEmbedFactory::shared();
    // The factory is shared, so its maker has to be saved before the next statement overwrites it.
    defaultImage_ = factory.image;
    factory.image = [](const ChatMarkdownEmbed& e, bool isInline) -> QWidget* {
      auto* image = new ChatMarkdownImage(e.src, e.alt, isInline);
      // The picture is set directly, so the address in the sample need not exist. An inline one is
      // 160 by 120, a block one 640 by 400.
      image->setImage(isInline ? landscape(160, 120) : landscape(640, 400));
      return image;
    };
  }
  void cleanupTestCase() { ChatMarkdownEmbedFactory::shared().image = defaultImage_; }

  void renderedMessages() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      // Testing only the start of the name covers every Chinese locale, zh_CN among them.
      const QStringList texts = messages(look.locale.startsWith(u"zh"));
      for (int width : {360, 720}) {
        Page page(texts);
        core::OverlayHost::install(&page);
        // Text wraps into more lines on a narrow page, so the height is asked for at this very
        // width, with 640 as the least. A layout that needs 500 is grabbed at 640, and one that
        // needs 1800 at 1800.
        const int height = qMax(640, page.layout()->totalHeightForWidth(width));
        const QString path = test::grabScreen(&page, QStringLiteral("richtext"),
                                              test::screenName(QStringLiteral("messages"), look),
                                              QSize(width, height), look.dark);
        QVERIFY(!path.isEmpty());
      }
    }
  }

private:
  // Keeps the factory's own maker from initTestCase until cleanupTestCase.
  std::function<QWidget*(const ChatMarkdownEmbed&, bool)> defaultImage_;
};

YORB_TEST(ChatMarkdownScreensTest)
#include "ChatMarkdownScreensTest.moc"
