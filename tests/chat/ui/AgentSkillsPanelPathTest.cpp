// The agent toolbar's command list item opens the agent skills panel over the chat; a command
// chosen there is recorded as used and lands in the composer.
#include "ChatTestSupport.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/composer/ui/ChatComposerArea.h"
#include "chat/composer/ui/ComposerTextField.h"
#include "chat/ui/AgentToolbarRow.h"
#include "chat/ui/ChatPage.h"
#include "connector/ui/ChatSkillsPanel.h"
#include "core/appearance/ChatSkillUsageService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/OverlayHost.h"

#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// One button whose local_action is handled in the client. The two commands differ in form,
// "code-review" without a slash and "/lint" with one, and one library skill stands beside them.
Json skillsToolbar() {
  return Json{{"session_id", "s1"},
              {"agent_id", "a7"},
              {"toolbar_id", "agent-toolbar:demo:v1"},
              {"revision", 1},
              {"visible", true},
              {"items",
               {{{"item_id", "skills"},
                 {"kind", "button"},
                 {"action_id", "skills"},
                 {"local_action", "client:command_list"},
                 {"label", "Skills"},
                 {"icon", "terminal"},
                 {"commands",
                  {{{"id", "review"}, {"name", "Review"}, {"exec", "code-review"}},
                   {{"id", "lint"}, {"name", "Lint"}, {"exec", "/lint"}}}}}}},
              {"library_skills", {{{"name", "notes"}}}}};
}

// The first T found among the overlay's entries, or null. Looked up anew on each call, as the
// panel comes and goes with its entry.
template <class T> T* inOverlay() {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (overlay)
    for (QWidget* e : overlay->entries())
      if (auto* found = e->findChild<T*>()) return found;
  return nullptr;
}

} // namespace

class AgentSkillsPanelPathTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  std::unique_ptr<QWidget> root_;
  // A child of root_, which owns and deletes it.
  chat::ChatPage* page_ = nullptr;

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() {
    // The page works on the fixture's controller, so the window is deleted first.
    root_.reset();
    f_.reset();
    // This service sits in the process-wide registry and not in the fixture, so it would stay
    // there for later tests.
    core::ServiceRegistry::instance().remove<core::ChatSkillUsageService>({}, true);
  }

  void theCommandListItemOpensTheSkillsPanel() {
    // Registered before the page is built, so that the choice made in the panel is recorded in the
    // instance read at the end.
    auto* usage = core::ServiceRegistry::instance().put(new core::ChatSkillUsageService);
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    f_->open();
    QVERIFY(f_->h.connectAndAuthenticate());
    // Given straight to the message service, under the ids s1 and a7 that the panel is later
    // expected to carry.
    f_->h.im->applyAgentToolbarSnapshot(skillsToolbar());
    root_ = std::make_unique<QWidget>();
    core::OverlayHost::install(root_.get());
    auto* column = new QVBoxLayout(root_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new chat::ChatPage(*f_->c, root_.get());
    column->addWidget(page_);
    root_->resize(1280, 800);
    root_->show();
    QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
    auto* row = page_->findChild<chat::AgentToolbarRow*>();
    QVERIFY(row);
    // Builds the item views at once, so the lookup on the next line does not depend on when a
    // scheduled rebuild runs.
    row->rebuildNow();
    QWidget* item = row->itemView(QStringLiteral("skills"));
    QVERIFY(item && clickAsUser(item));
    connector::ChatSkillsPanel* panel = nullptr;
    // The assignment sits inside the condition so that each retry searches again; the panel
    // appears some time after the click.
    QTRY_VERIFY((panel = inOverlay<connector::ChatSkillsPanel>()) && panel->isVisible());
    QCOMPARE(panel->state().inputs().agentId, QStringLiteral("a7"));
    QCOMPARE(panel->state().inputs().sessionId, QStringLiteral("s1"));
    QCOMPARE(panel->state().libraryList().size(), 1);
    // The row of the list shown now (the list is rebuilt when the panel settles).
    QWidget* review = nullptr;
    // Only for the failure message: names the widget that really lies under the click point. It
    // captures the pointer by reference and so sees the row found by the latest retry.
    const auto under = [&review] {
      QWidget* w = review ? widgetUnderPointer(review, {20, 12}) : nullptr;
      return w ? QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName()
               : QStringLiteral("none");
    };
    // Searches again on each retry, because a row found earlier may have been replaced by a
    // rebuild. The click follows at the same point, 20,12, that was tested here.
    QTRY_VERIFY2((review = panel->list()->findChild<QWidget*>(
                      QStringLiteral("chatSkillCommand_code-review"))) &&
                     review->isVisible() && pointerReaches(review, {20, 12}),
                 qPrintable(under()));
    QVERIFY(clickAsUser(review, {20, 12}));
    QTRY_VERIFY(!inOverlay<connector::ChatSkillsPanel>());
    // "code-review" is entered with a slash in front and a blank behind, ready for arguments to be
    // typed.
    QTRY_COMPARE(page_->composerArea()->textField()->toPlainText(),
                 QStringLiteral("/code-review "));
    // Recorded without the slash. On an empty list value(0) gives an empty string, so the check
    // fails instead of reading out of range.
    QCOMPARE(usage->recent().value(0), QStringLiteral("code-review"));
  }
};

YORB_TEST(AgentSkillsPanelPathTest)
#include "AgentSkillsPanelPathTest.moc"
