#pragma once

// The demo conversation "Diagram review" of the development service's seed, read for the
// diagram screens tests, and the pages that show its messages as the chat does.

#include "ScreenGallery.h"

#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "diagrams/ui/ChatMermaidBlockView.h"
#include "richtext/ui/ChatMarkdownView.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>

namespace yorb::test {

struct DemoMessage {
  int id = 0;
  QString sender;
  QString content; // the whole message text, the diagram fence included
  QString text;    // before the diagram
  QString source;  // inside the mermaid fence; empty when the message has none
};

// Every message of the demo conversation, in seed order.
inline QList<DemoMessage> demoConversation() {
  using namespace Qt::StringLiterals;
  QFile file(QStringLiteral(YORB_SOURCE_DIR "/tools/devservice/demo-seed.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray raw = file.readAll();
  const auto seed = nlohmann::json::parse(raw.constData(), raw.constData() + raw.size());
  static const QRegularExpression fence(u"^(.*?)```mermaid\\n(.*?)\\n?```\\s*$"_s,
                                        QRegularExpression::DotMatchesEverythingOption);
  QList<DemoMessage> out;
  for (const auto& account : seed.at("accounts"))
    for (const auto& session : account.value("sessions", nlohmann::json::array())) {
      if (session.value("session_id", "") != "s_demo_diagrams") continue;
      for (const auto& m : session.at("messages")) {
        DemoMessage message;
        message.id = std::stoi(m.at("msg_id").get<std::string>());
        message.sender =
            m.at("sender_id").get<std::string>() == "100001" ? u"Demo User"_s : u"Ada"_s;
        message.content = QString::fromStdString(m.at("content").get<std::string>());
        if (const auto match = fence.match(message.content); match.hasMatch()) {
          message.text = match.captured(1).trimmed();
          message.source = match.captured(2);
        }
        out << message;
      }
    }
  return out;
}

// The demo messages that hold a diagram, in conversation order.
inline QList<DemoMessage> demoMessages() {
  QList<DemoMessage> out;
  for (const DemoMessage& m : demoConversation())
    if (!m.source.isEmpty()) out << m;
  return out;
}

// The demo messages whose id lies in [first, last], in conversation order.
inline QList<DemoMessage> demoMessagesById(int first, int last) {
  QList<DemoMessage> out;
  for (const DemoMessage& m : demoConversation())
    if (m.id >= first && m.id <= last) out << m;
  return out;
}

// The demo messages whose diagram is of one of the given kinds, in conversation order.
inline QList<DemoMessage>
demoOfKinds(std::initializer_list<diagrams::ChatMermaidDiagramKind> kinds) {
  QList<DemoMessage> out;
  for (const DemoMessage& m : demoMessages()) {
    const diagrams::ChatMermaidBlockView block(m.source);
    if (block.parseResult().ok() &&
        std::find(kinds.begin(), kinds.end(), block.parseResult().diagram()->kind()) != kinds.end())
      out << m;
  }
  return out;
}

// A column of chat messages, each a sender line, its text and its diagram block.
class DemoPage : public QWidget {
public:
  explicit DemoPage(const QList<DemoMessage>& messages) {
    setObjectName(QStringLiteral("demoPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    const theme::Theme& t = core::themeOf(this);
    for (const DemoMessage& m : messages) {
      auto* item = new QVBoxLayout;
      item->setSpacing(6);
      auto* sender = new QLabel(m.sender);
      core::applyTextStyle(sender, t.text.labelMedium.withColor(t.palette.secondaryText));
      auto* text = new QLabel(m.text);
      text->setWordWrap(true);
      core::applyTextStyle(text, t.text.bodyMedium);
      auto* block = new diagrams::ChatMermaidBlockView(m.source);
      blocks << block;
      item->addWidget(sender);
      item->addWidget(text);
      item->addWidget(block);
      column->addLayout(item);
    }
    column->addStretch(1);
  }
  QList<diagrams::ChatMermaidBlockView*> blocks;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), core::themeOf(this).palette.background);
  }
};

// A column of chat messages as the chat shows them: a sender line and the message's rich text,
// whose diagram fence becomes a diagram block.
class DemoMarkdownPage : public QWidget {
public:
  explicit DemoMarkdownPage(const QList<DemoMessage>& messages) {
    setObjectName(QStringLiteral("demoMarkdownPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    const theme::Theme& t = core::themeOf(this);
    for (const DemoMessage& m : messages) {
      auto* sender = new QLabel(m.sender);
      core::applyTextStyle(sender, t.text.labelMedium.withColor(t.palette.secondaryText));
      column->addWidget(sender);
      column->addWidget(new richtext::ChatMarkdownText(m.content));
    }
    column->addStretch(1);
  }
  QList<diagrams::ChatMermaidBlockView*> blocks() const {
    return findChildren<diagrams::ChatMermaidBlockView*>();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), core::themeOf(this).palette.background);
  }
};

// Lets the rich text lay out its blocks, whose sizes settle over a few rounds of layout.
inline void settleDemoPage(int rounds = 3) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
}

inline const QList<QSize> kDemoSizes{{1280, 800}, {700, 800}};

// Grabs the page `makePage` builds in every screen look at each of the demo sizes, after
// `prepare` (which may fail the test, and then nothing is grabbed). The page is built after the
// look is applied, since it reads the theme as it is built.
template <typename Page>
void grabDemoScreens(const QString& name, const std::function<std::unique_ptr<Page>()>& makePage,
                     const std::function<void(Page*)>& prepare = {}, int settleRounds = 1) {
  using namespace Qt::StringLiterals;
  for (const ScreenLook& look : allScreenLooks()) {
    applyScreenLook(look);
    for (const QSize& size : kDemoSizes) {
      const std::unique_ptr<Page> page = makePage();
      core::OverlayHost::install(page.get());
      page->resize(size);
      page->show();
      settleDemoPage(settleRounds);
      if (prepare) prepare(page.get());
      if (QTest::currentTestFailed()) return;
      const QString path =
          grabScreen(page.get(), u"diagrams"_s, screenName(name, look), size, look.dark);
      QVERIFY2(!path.isEmpty(), qPrintable(name));
    }
  }
}

} // namespace yorb::test
