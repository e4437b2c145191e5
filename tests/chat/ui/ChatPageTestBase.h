// The chat page as the page tests open it: in a window with the window's overlay, over a fixture
// whose clock runs the chat's frames, with a few messages to act on.
#pragma once

#include "ChatTestSupport.h"
#include "FakeAnimationClock.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agentrun/ui/AgentQueueSheet.h"
#include "chat/ChatAttachmentDelegate.h"
#include "chat/composer/AttachmentSources.h"
#include "chat/composer/ChatAttachment.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/ui/ChatAttachmentMenuPanel.h"
#include "chat/composer/ui/ChatComposerArea.h"
#include "chat/composer/ui/ComposerTextField.h"
#include "chat/ui/AgentToolbarRow.h"
#include "chat/ui/ChatAppBar.h"
#include "chat/ui/ChatMessageActionSheet.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPage.h"
#include "chat/ui/CountdownRing.h"
#include "chat/ui/MessageAttachmentList.h"
#include "chat/ui/MessageBubbleBody.h"
#include "chat/ui/UsageDetailCard.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "records/MessageIdentityKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/QtTest>

namespace yorb::test::chat_page {

inline im::MessageModel text(const QString& id, const QString& sender, const QString& content) {
  im::MessageModel m;
  m.msgId = id;
  m.sessionId = QStringLiteral("s1");
  m.senderId = sender;
  m.senderType = 1;
  m.content = content;
  m.status = QStringLiteral("success");
  m.createdAt = QDateTime::currentMSecsSinceEpoch() - 3600000 + id.toLongLong() * 1000;
  return m;
}

// The chat page in a window of its own with the window's overlay, as the application shows it;
// the root router knows the picker page the remote-files entry opens.
struct PageWindow {
  QWidget root;
  chat::ChatPage* page;
  core::ServiceRegistry registry;
  core::Router router{registry, pickerRoutes()};

  explicit PageWindow(chat::ChatController& c) {
    core::OverlayHost::install(&root);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    page = new chat::ChatPage(c, &root);
    column->addWidget(page);
    router.toNamed(QStringLiteral("/chat"));
    core::Router::setRoot(&router);
  }
  ~PageWindow() { core::Router::setRoot(nullptr); }

  static QList<core::RouteDefinition> pickerRoutes() {
    QList<core::RouteDefinition> routes;
    for (const char* name : {"/chat", "/remote-file-picker"}) {
      core::RouteDefinition d;
      d.name = QString::fromLatin1(name);
      routes << d;
    }
    return routes;
  }
};

// What the page tests share: the fixture, opening the chat with messages, and showing a page.
class ChatPageTestBase : public QObject {
protected:
  std::unique_ptr<ChatFixture> f_;

  void openWith(int count) {
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    f_->user->nickname = QStringLiteral("Neo");
    f_->open();
    for (int i = 0; i < count; ++i)
      f_->add(text(QString::number(i + 1), i % 3 == 0 ? "1001" : "42",
                   i % 4 == 1 ? QStringLiteral("**Step %1**\n\n- read\n- write").arg(i)
                              : QStringLiteral("Message %1 with a few words").arg(i)));
  }

  void shown(chat::ChatPage& page, QSize size = {700, 800}) {
    page.resize(size);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::processEvents();
    // The viewport places the list on the chat's frames, which run on the fake clock.
    for (int i = 0; i < 4; ++i) {
      f_->h.clock->advance(16);
      QCoreApplication::processEvents();
    }
  }

  void shown(PageWindow& window) {
    window.root.resize(700, 800);
    window.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.root));
    QCoreApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
      f_->h.clock->advance(16);
      QCoreApplication::processEvents();
    }
  }
};

} // namespace yorb::test::chat_page
