// The contacts tab, the friend requests page and the two contacts dialogs as a user sees them:
// the gallery pictures of each state, and the entry card's add-friend row opening its dialog.
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "contacts/ContactsController.h"
#include "contacts/FriendRequestsController.h"
#include "contacts/FriendService.h"
#include "contacts/ui/ContactDialogs.h"
#include "contacts/ui/ContactWidgets.h"
#include "contacts/ui/ContactsPage.h"
#include "contacts/ui/FriendRequestsPage.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/DialogParts.h"
#include "core/ui/OverlayHost.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

using namespace yorb;
using namespace yorb::contacts;

namespace {

// Each string is decoded as Latin-1, so pass ASCII literals. An empty nickname is allowed, and the
// "grace" entry below relies on it to show a friend who has only a username.
Friend person(const char* id, const char* username, const char* nickname) {
  Friend f;
  f.userId = QString::fromLatin1(id);
  f.username = QString::fromLatin1(username);
  f.nickname = QString::fromLatin1(nickname);
  return f;
}

// A status of 0 is a request still waiting for an answer: badgesCountPendingRequests() expects a
// badge of 1 from a list with statuses 0, 1 and 3.
FriendRequest asked(const char* id, const char* username, const char* nickname, qint64 status,
                    const char* message = "") {
  FriendRequest r;
  r.id = QString::fromLatin1(id);
  r.username = QString::fromLatin1(username);
  r.nickname = QString::fromLatin1(nickname);
  r.status = status;
  r.message = QString::fromLatin1(message);
  return r;
}

} // namespace

// Each test calls seed() for the services and the controller, then show() to put a page in a real
// window, since pages hold a reference to the controller. The members are declared so that reverse
// destruction takes the window first, then the controller, then the registry, the same order
// cleanup() uses.
class ContactsScreensTest : public QObject {
  Q_OBJECT
  std::unique_ptr<core::ServiceRegistry> registry_;
  // Borrowed pointer, set again by each seed(). It must not be used once the registry is gone, so
  // cleanup() sets it to null.
  FriendService* friends_ = nullptr;
  std::unique_ptr<ContactsController> controller_;
  std::unique_ptr<QWidget> window_;

  // Run cleanup() before seeding a second time. The first line replaces the registry, and a
  // controller left from the previous seed was built on the old one.
  void seed(bool withFriends) {
    registry_ = std::make_unique<core::ServiceRegistry>();
    friends_ = registry_->put(new FriendService);
    if (withFriends)
      friends_->friends.replaceAll({person("1002", "ada", "Ada Lovelace"),
                                    person("1003", "grace", ""), person("1004", "linus", "Linus")});
    // The three requests differ on purpose: one pending with a message, one without a message, and
    // one whose nickname is only spaces.
    friends_->friendRequests.replaceAll(
        {asked("fr_1", "margaret", "Margaret", 0, "Hi from the chess club"),
         asked("fr_2", "alan", "Alan", 1), asked("fr_3", "barbara", "  ", 3, "Old colleague")});
    controller_ =
        std::make_unique<ContactsController>(*registry_, ContactsController::Environment{});
  }

  // The layout makes the content a child of the window, so the window deletes it. The returned
  // pointer is valid until window_ is reset or the next show() replaces the window.
  QWidget* show(QWidget* content, QSize size) {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    return content;
  }

  // A failing QVERIFY returns from this helper only. The test is marked as failed, but its loop
  // goes on and still takes the remaining pictures.
  void grab(const QString& name, QSize size, const test::ScreenLook& look) {
    QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("contacts"),
                              test::screenName(name, look), size, look.dark)
                 .isEmpty());
  }

private Q_SLOTS:
  // QtTest runs this before each test, so a test that stopped halfway through the looks cannot
  // pass its last look on to the next one.
  void init() { test::applyScreenLook({}); }
  // The order matters: the dialog and the page refer to the controller, and the controller to the
  // registry, so users go before what they use. screens() also calls this by hand, so it has to
  // work when there is nothing left to close or reset.
  void cleanup() {
    closeOpenContactsDialog();
    window_.reset();
    controller_.reset();
    registry_.reset();
    friends_ = nullptr;
  }

  void badgesCountPendingRequests() {
    seed(true);
    auto* page = static_cast<ContactsPage*>(show(new ContactsPage(*controller_), {1280, 800}));
    auto* requests = page->findChild<CountBadge*>(QStringLiteral("contactsRequestsBadge"));
    auto* header = page->findChild<CountBadge*>(QStringLiteral("contactsHeaderBadge"));
    QVERIFY(requests && header);
    QCOMPARE(requests->count(), 1);
    QCOMPARE(header->count(), 1);
    QVERIFY(header->isVisible());
    // Only an answered request is left, so the count drops from 1 to 0 and the header badge hides.
    // The checks don't wait, so the badges must follow the list at once.
    friends_->friendRequests.replaceAll({asked("fr_2", "alan", "Alan", 1)});
    QCOMPARE(requests->count(), 0);
    QVERIFY(!header->isVisible());
  }

  void addFriendEntryOpensTheDialogAndClearsTheSearch() {
    seed(true);
    auto* page = static_cast<ContactsPage*>(show(new ContactsPage(*controller_), {1280, 800}));
    // The search state is written straight to the controller instead of being typed, so the test
    // needs no search to run and the results are known.
    controller_->searchText = QStringLiteral("ab");
    controller_->searchActive = true;
    controller_->searchResults = QList<UserSearchResult>{{"7", "abe", "Abe", {}}};
    auto* body = page->findChild<QStackedWidget*>();
    QVERIFY(body);
    // Page 1 of the stack holds the search results and page 0 the friends.
    QCOMPARE(body->currentIndex(), 1);
    // Clearing the field by typing returns to the friends.
    page->searchField()->setFocus();
    // With the whole text selected, one Backspace empties the field. Without the selection "ab"
    // would become "a" and the search would still be on.
    page->searchField()->selectAll();
    QTest::keyClick(page->searchField(), Qt::Key_Backspace);
    QCOMPARE(body->currentIndex(), 0);
    QVERIFY(controller_->searchResults.value().isEmpty());

    QWidget* entry = page->findChild<QWidget*>(QStringLiteral("contactsEntryAddFriend"));
    QVERIFY(entry);
    QVERIFY(test::clickAsUser(entry));
    QTRY_VERIFY(window_->findChild<QWidget*>(QStringLiteral("addFriendDialog")));
  }

  // A page built again (the tab came back) opens its list where the user left it.
  void friendsListKeepsItsScrollPosition() {
    // Seeded without friends because the test fills in its own longer list, enough rows to scroll
    // well past 300 pixels in a window 500 high.
    seed(false);
    QList<Friend> many;
    for (int i = 0; i < 40; ++i) {
      const QByteArray id = QByteArray::number(2000 + i);
      const QByteArray name = "user" + QByteArray::number(i);
      many << person(id.constData(), name.constData(), name.constData());
    }
    friends_->friends.replaceAll(many);
    show(new ContactsPage(*controller_), {700, 500});
    auto* scroll = window_->findChild<QScrollArea*>(QStringLiteral("contactsScroll"));
    QVERIFY(scroll);
    // A scroll bar clamps its value to its maximum, which stays small until the rows are laid out.
    // Setting 300 before that would store a lower offset.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 300);
    scroll->verticalScrollBar()->setValue(300);
    QCOMPARE(controller_->scrollOffsets.value(QString(kContactsScrollKey)), 300);

    // Only the window goes; the controller stays and carries the saved offset over to the new
    // page. Resetting both would lose it.
    window_.reset();
    show(new ContactsPage(*controller_), {700, 500});
    scroll = window_->findChild<QScrollArea*>(QStringLiteral("contactsScroll"));
    QVERIFY(scroll);
    // The new page can reach 300 only after its own layout has given the bar enough range, so this
    // waits.
    QTRY_COMPARE(scroll->verticalScrollBar()->value(), 300);
  }

  void contactDialogsAre460Wide() {
    seed(true);
    show(new ContactsPage(*controller_), {1280, 800});
    openAddFriendDialog(window_.get(), *controller_);
    QWidget* dialog = nullptr;
    // The assignment is inside the condition so that the lookup runs again on each try and the
    // last result stays in dialog.
    QTRY_VERIFY((dialog = window_->findChild<QWidget*>(QStringLiteral("addFriendDialog"))));
    QWidget* panel = dialog;
    // The named widget need not be the panel itself, so the search climbs through its parents. It
    // ends with null when there is no panel, which the check after it reports.
    while (panel && !qobject_cast<core::DialogPanel*>(panel))
      panel = panel->parentWidget();
    QVERIFY(panel);
    QTRY_COMPARE(panel->width(), 460);
  }

  // Takes six pictures for each look and size: four with friends seeded and two without.
  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        seed(true);
        show(new ContactsPage(*controller_), size);
        grab(QStringLiteral("contacts_friends"), size, look);

        // One picture covers three kinds of result: ada is already a friend, alan is in the set of
        // sent requests, and amelia is neither and has no nickname.
        controller_->searchText = QStringLiteral("a");
        controller_->searchActive = true;
        controller_->sentRequestUsernames = QSet<QString>{QStringLiteral("alan")};
        controller_->searchResults = QList<UserSearchResult>{{"1002", "ada", "Ada Lovelace", {}},
                                                             {"1006", "alan", "Alan", {}},
                                                             {"1008", "amelia", "", {}}};
        grab(QStringLiteral("contacts_search"), size, look);

        // The dialog is given the same controller as the page, so the search is filled in after it
        // opens and the picture doesn't depend on what opening does to the old text.
        openAddFriendDialog(window_.get(), *controller_);
        controller_->searchText = QStringLiteral("a");
        controller_->searchResults = QList<UserSearchResult>{{"1002", "ada", "Ada Lovelace", {}},
                                                             {"1008", "amelia", "", {}}};
        grab(QStringLiteral("add_friend_dialog"), size, look);
        // Closed first so that the next picture shows the group dialog alone.
        closeOpenContactsDialog();
        openNewGroupDialog(window_.get(), *controller_);
        grab(QStringLiteral("new_group_dialog"), size, look);
        // QtTest calls cleanup() only after the whole test, so each pass has to tear down by
        // itself before seeding again.
        cleanup();

        seed(false);
        show(new ContactsPage(*controller_), size);
        grab(QStringLiteral("contacts_empty"), size, look);
        // This controller is local to the loop body. The cleanup() at the end of the pass destroys
        // the page while the controller is still alive; without it the page would keep a reference
        // to a dead object.
        FriendRequestsController requests(friends_, {});
        show(new FriendRequestsPage(requests), size);
        grab(QStringLiteral("friend_requests"), size, look);
        cleanup();
      }
    }
    test::applyScreenLook({});
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here or
// the test won't link.
YORB_TEST(ContactsScreensTest)
#include "ContactsScreensTest.moc"
