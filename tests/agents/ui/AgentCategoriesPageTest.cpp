// The category management page against the local service: the empty state, creating, nesting,
// renaming and deleting through the row menus and the form sheet, as a user presses and types;
// the form's check; which controller the page uses and removes; and the screens of a three-level
// tree and of the form sheet, wide and narrow.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "agents/AgentCategoriesController.h"
#include "agents/AgentCategoryService.h"
#include "agents/ui/AgentCategoriesPage.h"
#include "agents/ui/AgentCategoryFormSheet.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using agents::AgentCategoriesController;
using agents::AgentCategoriesPage;
using Json = nlohmann::json;

namespace {

// The widget of that object name on the overlay (a sheet or a dialog), or none.
template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

QStringList rowNames(const AgentCategoriesPage& page) {
  QStringList out;
  for (const agents::AgentCategoryNode& n : page.controller()->categoryRows())
    out << QString(n.depth * 2, u' ') + n.category.name;
  return out;
}

} // namespace

class AgentCategoriesPageTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  agents::AgentCategoryService* service_ = nullptr;
  std::unique_ptr<QWidget> window_;
  AgentCategoriesPage* page_ = nullptr;

  // The page in a window of `size` with the dialogs' overlay.
  void showPage(QSize size = QSize(1280, 800)) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new AgentCategoriesPage(*registry_, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Types `name` into the open form sheet and saves it with the pointer.
  void fillSheet(const QString& name) {
    QLineEdit* field = nullptr;
    QTRY_VERIFY((field = onOverlay<QLineEdit>(QStringLiteral("agentCategoryNameField"))));
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, name);
    auto* save = onOverlay<QPushButton>(QStringLiteral("agentCategorySave"));
    QVERIFY(save);
    QTRY_VERIFY(test::pointerReaches(save));
    QVERIFY(test::clickAsUser(save));
  }
  // Opens the row menu of the category and presses one of its entries.
  void pressMenu(const QString& categoryId, const char* entry) {
    QWidget* button = nullptr;
    QTRY_VERIFY((button = page_->rowMenuButton(categoryId)));
    QTRY_VERIFY(test::pointerReaches(button));
    QVERIFY(test::clickAsUser(button));
    QWidget* row = nullptr;
    QTRY_VERIFY((row = onOverlay(QStringLiteral("categoryMenu_") + QLatin1String(entry))));
    QTRY_VERIFY(test::pointerReaches(row));
    QVERIFY(test::clickAsUser(row));
  }
  QString idOf(const QString& name) const {
    for (const agents::AgentCategory& c : service_->categories.value())
      if (c.name == name) return c.id;
    return {};
  }

private Q_SLOTS:
  void initTestCase() { test::applyScreenLook({}); }

  void init() {
    core::Preferences::resetForTesting();
    env_ = std::make_unique<test::SignedInService>();
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    registry_ = std::make_unique<core::ServiceRegistry>();
    service_ = registry_->put(new agents::AgentCategoryService);
    service_->bindAuth(env_->binder(), [] { return QStringLiteral("1001"); });
    service_->setPreferencesSource([] {
      return core::Preferences::Opened{nullptr, QStringLiteral("none")};
    });
  }
  void cleanup() {
    window_.reset();
    page_ = nullptr;
    registry_.reset();
    env_.reset();
    test::applyScreenLook({});
  }

  // A new user's path: the empty state, then a tree made, renamed and cut back from the menus.
  void createNestRenameDelete() {
    test::ToastCapture toasts;
    showPage();
    QTRY_COMPARE(page_->shownState(), 2);
    auto* create = page_->findChild<QPushButton*>(QStringLiteral("agentCategoryEmptyCreate"));
    QVERIFY(create && create->isVisible());
    QVERIFY(test::clickAsUser(create));
    fillSheet(QStringLiteral("  Work "));
    QTRY_COMPARE(rowNames(*page_), QStringList{"Work"});
    QCOMPARE(page_->shownState(), 1);
    const QString work = idOf(QStringLiteral("Work"));
    const Json created = env_->requests(QStringLiteral("/agents/categories/create"));
    QCOMPARE(created.size(), size_t(1));
    QCOMPARE(created[0]["body"], (Json{{"name", "Work"}, {"parent_id", "0"}}));

    pressMenu(work, "add_child");
    fillSheet(QStringLiteral("Bots"));
    QTRY_COMPARE(rowNames(*page_), (QStringList{"Work", "  Bots"}));
    const QString bots = idOf(QStringLiteral("Bots"));
    pressMenu(bots, "add_child");
    fillSheet(QStringLiteral("Night shift"));
    QTRY_COMPARE(rowNames(*page_), (QStringList{"Work", "  Bots", "    Night shift"}));

    // Renaming keeps the parent and sends no sort order; the field starts with the name.
    env_->clearRequests();
    pressMenu(bots, "edit");
    QTRY_VERIFY(onOverlay<QLineEdit>(QStringLiteral("agentCategoryNameField")));
    QCOMPARE(onOverlay<QLineEdit>(QStringLiteral("agentCategoryNameField"))->text(),
             QStringLiteral("Bots"));
    fillSheet(QStringLiteral("Robots"));
    QTRY_COMPARE(rowNames(*page_), (QStringList{"Work", "  Robots", "    Night shift"}));
    const Json renamed = env_->requests(QStringLiteral("/agents/categories/") + bots);
    QCOMPARE(renamed.size(), size_t(1));
    QCOMPARE(renamed[0]["body"], (Json{{"name", "Robots"}, {"parent_id", work.toStdString()}}));

    // Deleting asks first; the categories below drop out until the next load.
    pressMenu(work, "delete");
    QPushButton* confirm = nullptr;
    QTRY_VERIFY((confirm = onOverlay<QPushButton>(QStringLiteral("confirmButton"))));
    QTRY_VERIFY(test::pointerReaches(confirm));
    QVERIFY(test::clickAsUser(confirm));
    QTRY_COMPARE(page_->shownState(), 2);
    QCOMPARE(env_->requests(QStringLiteral("/agents/categories/") + work).size(), size_t(1));
    QCOMPARE(env_->requests(QStringLiteral("/agents/categories/list")).size(), size_t(0));

    QStringList texts;
    for (const QVariantList& t : toasts.toasts)
      texts << t[0].toString() + (t[1].toBool() ? QStringLiteral(" (error)") : QString());
    const QString made = i18n::tr(u"ai_agent_category_create_success");
    QCOMPARE(texts, (QStringList{made, made, made, i18n::tr(u"ai_agent_category_update_success"),
                                 i18n::tr(u"ai_agent_category_delete_success")}));
  }

  // A blank name is refused under the field, the sheet stays and nothing is sent; a refused
  // create shows the service's message.
  void formCheckAndRefusal() {
    test::ToastCapture toasts;
    showPage();
    QTRY_COMPARE(page_->shownState(), 2);
    QVERIFY(test::clickAsUser(page_->addButton()));
    fillSheet(QStringLiteral("   "));
    auto* error = onOverlay<QLabel>(QStringLiteral("agentCategoryNameError"));
    QVERIFY(error && error->isVisible());
    QCOMPARE(error->text(), i18n::tr(u"ai_agent_category_name_required"));
    QCOMPARE(env_->requests(QStringLiteral("/agents/categories/create")).size(), size_t(0));

    QVERIFY(env_->service.failNext(QStringLiteral("/agents/categories/create"),
                                   Json{{"code", 40001}, {"msg", "Name taken"}}));
    fillSheet(QStringLiteral("Work"));
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("Name taken"), true}));
    // The page rebuilds on the next turn once the request has ended.
    QTRY_COMPARE(page_->shownState(), 2);
  }

  // The page uses a registered controller and leaves it; it removes only the one it made.
  void controllerOwnership() {
    auto* shared = registry_->put(new AgentCategoriesController(*registry_));
    showPage();
    QCOMPARE(page_->controller(), shared);
    window_.reset();
    QVERIFY(registry_->isCreated<AgentCategoriesController>());
    QVERIFY(registry_->remove<AgentCategoriesController>());

    showPage();
    QPointer<AgentCategoriesController> own = page_->controller();
    QVERIFY(own && registry_->find<AgentCategoriesController>() == own.data());
    window_.reset();
    QVERIFY(!own);
    QVERIFY(!registry_->isRegistered<AgentCategoriesController>());
  }

  void screens() {
    for (const char* name : {"Work", "Home"})
      QVERIFY(test::finish(service_->createCategory(QString::fromLatin1(name), "0")));
    QVERIFY(test::finish(service_->createCategory("Writing assistants", idOf("Work"))));
    QVERIFY(test::finish(service_->createCategory("Code review", idOf("Work"))));
    QVERIFY(test::finish(
        service_->createCategory("Night shift and weekend on-call", idOf("Writing assistants"))));
    QVERIFY(test::finish(service_->createCategory("Family", idOf("Home"))));
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        showPage(size);
        QTRY_COMPARE(page_->shownState(), 1);
        QCOMPARE(page_->controller()->categoryRows().size(), 6);
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agent-categories"), look), size,
                                  look.dark)
                     .isEmpty());
        QVERIFY(test::clickAsUser(page_->addButton()));
        QTRY_VERIFY(onOverlay(QStringLiteral("agentCategoryFormSheet")));
        QTRY_VERIFY(test::pointerReaches(onOverlay(QStringLiteral("agentCategorySave"))));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agent-category-form"), look),
                                  size, look.dark)
                     .isEmpty());
        window_.reset();
      }
    }
  }
};

YORB_TEST(AgentCategoriesPageTest)
#include "AgentCategoriesPageTest.moc"
