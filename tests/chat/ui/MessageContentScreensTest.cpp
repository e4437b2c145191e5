// Pictures of message bodies and content views in the screens gallery: text, Markdown, quotes,
// streaming, a long message, cards, attachments of every kind, the status pill, and the two
// dialogs (all attachments, long message).
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "chat/ui/LongMessageViewer.h"
#include "chat/ui/MessageAttachmentList.h"
#include "chat/ui/MessageBubbleBody.h"
#include "chat/ui/MessageContentViews.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "im/messages/StreamingTextStore.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;

namespace {

// Renders chat content widgets into gallery pictures, once for each screen look. bodies() stacks
// them on a Page, one of three parts at two widths, and grabs the page, while dialogs() opens each
// dialog over a plain root widget and dismisses it after the grab. Both apply the look first and
// then choose the texts by its locale, because widgets take theme and language while they are
// built. Attachment images come from a source set for the whole run in initTestCase, so no picture
// depends on the network addresses in the samples.
QImage picture(int w, int h, QColor top, QColor bottom) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  // The fill covers every pixel, which matters because a new QImage starts with uninitialised
  // memory.
  p.fillRect(image.rect(), g);
  p.setBrush(QColor(0x3E, 0x7D, 0x4F));
  p.setPen(Qt::NoPen);
  // The ellipse runs past the left and bottom edges and is clipped there. At 640x400 it starts at
  // x -128 and y 240 and is 576 by 320, so it shows as a hill ending at x 448.
  p.drawEllipse(QRectF(-w * 0.2, h * 0.6, w * 0.9, h * 0.8));
  return image;
}

// Finds no message for any id, so a body that should show a quote must carry the quoted message in
// its inputs. The lambda captures nothing, so its coroutine does not depend on the lambda object
// staying alive.
MessageBodyState::QuotedLoader noQuotes() {
  return [](QString) -> core::Task<std::optional<im::MessageModel>> { co_return std::nullopt; };
}

// Type and address are read as Latin-1 and must stay plain ASCII. The name is a QString because it
// can be Chinese.
ChatAttachment item(const char* type, const QString& name, const char* url) {
  return ChatAttachment{QString::fromLatin1(url), QString::fromLatin1(type), name, QString()};
}

nlohmann::json extraOf(const QList<ChatAttachment>& list) {
  return attachmentsExtra(list);
}

// Filled by position in textsFor(). Since all members are QString, a swapped or inserted field
// still compiles and only shows up as wrong text in the pictures, so both language lists must
// follow this order.
struct Texts {
  QString plain, markdown, question, answer, streaming, longLine, card, caption, pill, pdf, sheet,
      clip, longSentence;
};

Texts textsFor(bool zh) {
  if (zh)
    return {QStringLiteral("明天上午十点开会，记得带上周报。"),
            QStringLiteral("**已完成**：\n\n1. 解析器\n2. 渲染器\n\n运行 `scripts/test` 验证。"),
            QStringLiteral("这个版本什么时候发布？"),
            QStringLiteral("计划在周五发布。"),
            QStringLiteral("正在整理今天的变更记录，稍等……"),
            QStringLiteral("日志第 %1 行：一切正常。\n"),
            QStringLiteral("yorb://card/thinking?content=%E6%80%9D%E8%80%83%E4%B8%AD"),
            QStringLiteral("看看这两张照片"),
            QStringLiteral("助手正在输入…"),
            QStringLiteral("季度报告.pdf"),
            QStringLiteral("预算表.xlsx"),
            QStringLiteral("演示视频.mp4"),
            QStringLiteral("这是一段很长的日志输出，被完整地粘贴进了对话里。")};
  // longLine is a pattern whose %1 dialogs() fills with the line number. longSentence ends with a
  // space here because it is repeated back to back.
  return {QStringLiteral("Meeting tomorrow at 10, bring the weekly report."),
          QStringLiteral("**Done**:\n\n1. The parser\n2. The renderer\n\nRun `scripts/test` to "
                         "check."),
          QStringLiteral("When does this release ship?"),
          QStringLiteral("We plan to ship it on Friday."),
          QStringLiteral("Collecting today's changes, one moment…"),
          QStringLiteral("Log line %1: all good.\n"),
          QStringLiteral("yorb://card/thinking?content=Thinking"),
          QStringLiteral("Have a look at these two photos"),
          QStringLiteral("The assistant is typing…"),
          QStringLiteral("Quarterly report.pdf"),
          QStringLiteral("Budget.xlsx"),
          QStringLiteral("Demo video.mp4"),
          QStringLiteral("This is a very long log output pasted into the chat as a whole. ")};
}

// The returned widget has no parent yet; adding it to the page's layout hands it to the page. The
// margin is zeroed here, while bodies built directly from their inputs keep the default one.
MessageBubbleBody* body(const QString& id, const QString& text, bool self = false) {
  MessageBubbleBodyInputs in;
  in.body.messageId = id;
  in.body.displayText = text;
  in.body.self = self;
  in.margin = QMargins(0, 0, 0, 0);
  return new MessageBubbleBody(in, noQuotes());
}

// A chat-like page of bodies on the page background.
class Page : public QWidget {
public:
  // Part 0 holds text bodies and part 2 the long message; any other value gives the attachments.
  explicit Page(const Texts& t, int part) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The colour is read once, so a look applied after construction would not reach the page
    // background.
    pal.setColor(QPalette::Window, core::themeOf(this).palette.background);
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    if (part == 0) {
      column->addWidget(body(QStringLiteral("s1"), t.plain, true));
      column->addWidget(body(QStringLiteral("s2"), t.markdown));
      MessageBubbleBodyInputs quoted;
      quoted.body.messageId = QStringLiteral("s3");
      quoted.body.displayText = t.answer;
      quoted.body.quotedMessageId = QStringLiteral("q");
      im::MessageModel q;
      q.content = t.question;
      // The message is supplied along with its id because the loader would find nothing for "q".
      quoted.body.quotedMessage = q;
      column->addWidget(new MessageBubbleBody(quoted, noQuotes()));
      MessageBubbleBodyInputs waiting;
      waiting.body.messageId = QStringLiteral("screens-stream-wait");
      // Streaming with no text at all gives the state before the first words arrive.
      waiting.body.streaming = true;
      column->addWidget(new MessageBubbleBody(waiting, noQuotes()));
      // The counter lives across pages so that each one streams under a fresh id. With a fixed id
      // the shared store would append the same sentence again for each page; instead the first two
      // pages use the suffixes 1 and 2.
      static int pages = 0;
      const QString growing = QStringLiteral("screens-stream-grow-") + QString::number(++pages);
      // The store is filled before the body is built, with the same text the body gets as
      // displayText.
      im::StreamingTextStore::appendText(growing, t.streaming);
      MessageBubbleBodyInputs streaming;
      streaming.body.messageId = growing;
      streaming.body.displayText = t.streaming;
      streaming.body.streaming = true;
      column->addWidget(new MessageBubbleBody(streaming, noQuotes()));
      column->addWidget(body(QStringLiteral("s6"), t.card));
    } else if (part == 2) {
      QString longText;
      // The limit is on length, not on copies, so both languages end just above 100000 characters.
      // The English sentence has 64, so 1562 copies give 99968 and one more ends the loop at
      // 100032.
      for (int i = 1; longText.size() <= 100000; ++i)
        longText += t.longSentence;
      column->addWidget(body(QStringLiteral("s7"), longText));
    } else {
      // The endings matter: the image source answers b.png with a portrait picture and other paths
      // with a landscape one.
      const QList<ChatAttachment> two = {item("image", "a.png", "https://img.example/a.png"),
                                         item("image", "b.png", "https://img.example/b.png")};
      MessageBubbleBodyInputs photos;
      photos.body.messageId = QStringLiteral("a1");
      // The attachments appear twice, as Markdown after the caption and as structured data in
      // extra.
      photos.body.displayText = t.caption + u'\n' + attachmentsToMarkdown(two);
      photos.body.extra = extraOf(two);
      photos.body.self = true;
      column->addWidget(new MessageBubbleBody(photos, noQuotes()));
      const QList<ChatAttachment> one = {item("file", t.pdf, "https://cdn.example/r.pdf")};
      MessageBubbleBodyInputs doc;
      doc.body.messageId = QStringLiteral("a2");
      doc.body.displayText = attachmentsToMarkdown(one);
      doc.body.extra = extraOf(one);
      column->addWidget(new MessageBubbleBody(doc, noQuotes()));
      QList<ChatAttachment> many;
      for (int i = 0; i < 12; ++i) {
        // Indexes 1, 5 and 9 become videos, 3, 7 and 11 files, and the six even ones images. Index
        // 2 is the one item with an ftp address instead of https.
        if (i % 4 == 1)
          many.append(item("video", t.clip, "https://cdn.example/v.mp4"));
        else if (i % 4 == 3)
          many.append(item("file", t.sheet, "https://cdn.example/s.xlsx"));
        else
          many.append(item("image", QStringLiteral("p%1.png").arg(i),
                           i == 2 ? "ftp://img.example/x.png" : "https://img.example/p.png"));
      }
      MessageBubbleBodyInputs grid;
      grid.body.messageId = QStringLiteral("a3");
      // No displayText is set, so this body consists of attachments alone.
      grid.body.extra = extraOf(many);
      column->addWidget(new MessageBubbleBody(grid, noQuotes()));
      column->addWidget(new ActivityStatusPill(t.pill));
    }
    // Takes up the spare height, so short content stays at the top of a page stretched to the
    // minimum height.
    column->addStretch(1);
  }
};

} // namespace

class MessageContentScreensTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    // The requested size is ignored; the picture depends only on the path of the address.
    ChatAttachmentTile::setImageSource([](QUrl url, QSize) -> core::Task<QImage> {
      if (url.path().endsWith(u"b.png"))
        co_return picture(480, 640, QColor(0xF4, 0xD9, 0xA6), QColor(0xE8, 0x9F, 0x7F));
      co_return picture(640, 400, QColor(0x7F, 0xB8, 0xE8), QColor(0xF4, 0xD9, 0xA6));
    });
  }
  // The source is set through a static call and would otherwise outlast this test class.
  void cleanupTestCase() { ChatAttachmentTile::setImageSource({}); }

  void bodies() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      const Texts t = textsFor(look.locale.startsWith(u"zh"));
      for (int part : {0, 1, 2}) {
        for (int width : {480, 800}) {
          Page page(t, part);
          core::OverlayHost::install(&page);
          page.resize(width, 400);
          // Wrapped text makes the height depend on the width, so it is asked of the layout for
          // this width. Content needing 420 pixels still gets 600, while 2300 stays 2300.
          const int height = qMax(600, page.layout()->totalHeightForWidth(width));
          const QString name = part == 0   ? QStringLiteral("bodies")
                               : part == 1 ? QStringLiteral("attachments")
                                           : QStringLiteral("long-message");
          const QString path =
              test::grabScreen(&page, QStringLiteral("chat"), test::screenName(name, look),
                               QSize(width, height), look.dark);
          QVERIFY(!path.isEmpty());
        }
      }
    }
  }

  void dialogs() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      const Texts t = textsFor(look.locale.startsWith(u"zh"));
      {
        QWidget root;
        core::OverlayHost::install(&root);
        root.resize(1024, 768);
        root.show();
        QString text;
        // Numbered lines are added until the text passes 120000 characters, so its end can be told
        // from its beginning.
        for (int i = 1; text.size() <= 120000; ++i)
          text += t.longLine.arg(i);
        showLongMessageViewer(&root, text);
        // The entry may appear only after events have run, so it is polled for before the grab.
        QTRY_VERIFY(!core::OverlayHost::root()->entries().isEmpty());
        QVERIFY(!test::grabScreen(&root, QStringLiteral("chat"),
                                  test::screenName(QStringLiteral("long-message-viewer"), look),
                                  QSize(1024, 768), look.dark)
                     .isEmpty());
        // The route is dismissed while its root still exists; the root goes at the end of this
        // block, before the next dialog installs its own host.
        qobject_cast<core::ModalRoute*>(core::OverlayHost::root()->entries().last())->dismiss();
      }
      {
        QWidget root;
        core::OverlayHost::install(&root);
        root.resize(800, 900);
        root.show();
        QList<ChatAttachment> many;
        // Every third item is a file, at indexes 2, 5, 8 and 11, which leaves eight images.
        for (int i = 0; i < 12; ++i)
          many.append(i % 3 == 2 ? item("file", t.pdf, "https://cdn.example/r.pdf")
                                 : item("image", QStringLiteral("p.png"), "https://img.example/p"));
        auto* grid = new MessageAttachmentList(many, true, &root);
        // The root has no layout, so the list is placed by hand.
        grid->setGeometry(16, 16, 300, 300);
        // Opens the dialog by a direct call, without a click on the list.
        grid->openAllAttachments();
        QTRY_VERIFY(!core::OverlayHost::root()->entries().isEmpty());
        QVERIFY(!test::grabScreen(&root, QStringLiteral("chat"),
                                  test::screenName(QStringLiteral("all-attachments"), look),
                                  QSize(800, 900), look.dark)
                     .isEmpty());
        qobject_cast<core::ModalRoute*>(core::OverlayHost::root()->entries().last())->dismiss();
      }
    }
  }
};

YORB_TEST(MessageContentScreensTest)
#include "MessageContentScreensTest.moc"
