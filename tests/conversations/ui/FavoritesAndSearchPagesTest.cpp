// The favorites page and the local search page on screen: what each shows by state, the filter,
// the long-press removal of a favorite against the local service, the rows of session and message
// hits and what a tap opens; and their pictures, light and dark, in English and Chinese.
#include "ConversationListTestSupport.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "conversations/LocalSearchController.h"
#include "conversations/SessionFavoritesController.h"
#include "conversations/ui/ConversationSheets.h"
#include "conversations/ui/FavoritesPage.h"
#include "conversations/ui/LocalSearchPage.h"
#include "conversations/ui/SessionListRow.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/views/AvatarColor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::FavoriteSessionEntry;
using conversations::FavoritesPage;
using conversations::LocalSearchController;
using conversations::LocalSearchPage;
using conversations::LocalSearchResult;
using conversations::SessionFavoritesController;
using conversations::SessionListRow;
using im::SessionModel;

namespace {

// Names come in the order in which the rows were added below the content. Rows that are still
// children are included even if hidden, so callers poll until the list has settled.
QStringList rowNames(QWidget* content) {
  QStringList out;
  for (SessionListRow* row : content->findChildren<SessionListRow*>())
    out << row->content().name;
  return out;
}

// Each entry gives an id, a type, a title, a last message and, optionally, the peer's name. Type 1
// opens as a private chat and type 2 as a group. The third entry has neither title nor message,
// and the last is too long for its row.
QList<FavoriteSessionEntry> favoritesShowcase(bool zh) {
  const auto t = [zh](const char* en, const char* cn) {
    return zh ? QString::fromUtf8(cn) : QString::fromUtf8(en);
  };
  return {{"s1", 1, t("Alice Chen", "陈爱丽"), t("See you tomorrow", "明天见"), t("Alice", "爱丽")},
          {"g1", 2, t("Release team", "发布小组"), t("Notes are in the folder", "说明已放到文件夹"),
           std::nullopt},
          {"s_no_title", 1, QString(), QString(), std::nullopt},
          {"s4", 1,
           t("A favorite with a remarkably long name that cannot fit",
             "一个名字特别特别长以至于一行放不下的收藏会话"),
           t("A long last message that runs past the end of the row and is cut",
             "一条很长很长的最后消息，一直写到超出了这一行的宽度，所以会被截断"),
           std::nullopt}};
}

// Takes the result by value, so the coroutine owns its copy and a caller may change or drop the
// original afterwards.
core::Task<LocalSearchResult> answerWith(LocalSearchResult result) {
  co_return result;
}

// The three sessions are named in different ways: the first by its title, the second by its peer
// since it has no title, the third by its id since it has neither. Of the message hits, s_live is
// meant to be in the chat service's list and s_gone is not. The texts stay Chinese in every look.
LocalSearchResult searchShowcase() {
  LocalSearchResult r;
  r.sessions << store::LocalSessionHit{"g1", "发布小组", "group", "", "", "说明已放到共享文件夹"}
             << store::LocalSessionHit{"s2", "", "private", "Bob", "bob", "周五见"}
             << store::LocalSessionHit{"s3", "", "private", "", "", ""};
  r.messages << store::LocalMessageHit{"s_live",
                                       "发布说明的草稿已经写好了，请大家在周五之前看一下并"
                                       "留下意见，我们下周一发布"}
             << store::LocalMessageHit{"s_gone", "发布时间改到下午三点"};
  return r;
}

} // namespace

class FavoritesAndSearchPagesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> root_;

  // Takes ownership of the page and destroys the one shown before. The overlay host is installed
  // before the page is shown, so a sheet has somewhere to open from the start.
  void host(QWidget* page, QSize size) {
    root_.reset(page);
    root_->resize(size);
    core::OverlayHost::install(root_.get());
    root_->show();
    QCoreApplication::processEvents();
  }
  // Returns the entry opened last, or null when there is none or when it is not a modal route. A
  // test can therefore poll it until the sheet appears.
  core::ModalRoute* openSheet() {
    const QList<QWidget*> entries = core::OverlayHost::root()->entries();
    return entries.isEmpty() ? nullptr : qobject_cast<core::ModalRoute*>(entries.last());
  }

private Q_SLOTS:
  void init() { applyScreenLook({}); }
  // Runs after a failed test too, so no page or overlay host is carried into the next one.
  void cleanup() { root_.reset(); }

  void favoritesShowByStateAndFilter() {
    core::ServiceRegistry registry;
    // There is no service behind this controller: the test writes its entries and loading flag
    // itself and watches the page follow.
    SessionFavoritesController controller(nullptr, &registry);
    QStringList opened;
    auto* page =
        new FavoritesPage(controller, nullptr, [&opened](QString id, QString title, QString type) {
          opened << id + u'|' + title + u'|' + type;
        });
    host(page, {400, 720});
    QCOMPARE(page->shownState(), 0); // loading at start
    controller.entries = favoritesShowcase(false);
    controller.loading = false;
    // The page takes up changes in its own time, so states are polled. State 0 is loading, 1 shows
    // the rows and 2 says there is nothing to show.
    QTRY_COMPARE_WITH_TIMEOUT(page->shownState(), 1, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(page->listContent()).size(), 4, 2000);
    // Without a title, a peer name or a chat service to ask, the row falls back to the session id.
    QVERIFY(rowNames(page->listContent()).contains("s_no_title"));

    // Lower-case letters must find the capital one: "ali" leaves only Alice Chen of the four. Then
    // "zz" matches nothing and gives the empty state, and clearing the field brings the rows back.
    QTest::keyClicks(page->searchField(), QStringLiteral("ali"));
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(page->listContent()), QStringList{"Alice Chen"}, 2000);
    page->searchField()->setText(QStringLiteral("zz"));
    QTRY_COMPARE_WITH_TIMEOUT(page->shownState(), 2, 2000);
    page->searchField()->clear();
    QTRY_COMPARE_WITH_TIMEOUT(page->shownState(), 1, 2000);

    // An entry without a title opens with an empty title; a group as "group".
    QTRY_VERIFY_WITH_TIMEOUT(
        page->listContent()->findChild<SessionListRow*>(QStringLiteral("favoriteRow_g1")), 2000);
    // The row shows its id as a name, but what is passed on is the entry's real, empty title. The
    // id must not be taken for one.
    QTest::mouseClick(
        page->listContent()->findChild<SessionListRow*>(QStringLiteral("favoriteRow_s_no_title")),
        Qt::LeftButton, {}, QPoint(200, 20));
    QTest::mouseClick(
        page->listContent()->findChild<SessionListRow*>(QStringLiteral("favoriteRow_g1")),
        Qt::LeftButton, {}, QPoint(200, 20));
    QCOMPARE(opened, (QStringList{"s_no_title||private", "g1|Release team|group"}));
  }

  // A favourite the chat service lists takes its tile's avatar colour: a private chat's from
  // its peer (an agent's marked as one), not from the session id; one without a title is named
  // by its peer, not by its id.
  void favoriteRowsTakeTheirTilesAvatarColour() {
    // Three of the four favourites below are known to the chat service. The fourth, s_gone, is
    // left out on purpose to try the fallback.
    ListHarness h;
    SessionModel person = SessionOf("s_person").type("private").peer("u7");
    SessionModel agent = SessionOf("s_agent").type("private").peer("a9", 2);
    h.setSessions({person, agent, SessionOf("g2").group()});
    h.start();
    core::ServiceRegistry registry;
    SessionFavoritesController controller(nullptr, &registry);
    auto* page = new FavoritesPage(controller, h.chat.im.get(), [](QString, QString, QString) {});
    host(page, {400, 720});
    // The service gives a private chat no title but its peer's name: the row reads as the tile.
    controller.entries = QList<FavoriteSessionEntry>{{"s_person", 1, "", "", "Person"},
                                                     {"s_agent", 1, "Agent", "", std::nullopt},
                                                     {"g2", 2, "Group", "", std::nullopt},
                                                     {"s_gone", 1, "Gone", "", std::nullopt}};
    controller.loading = false;
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(page->listContent()).size(), 4, 2000);
    // A row that is absent gives an invalid colour, so the comparison fails with a message and no
    // null pointer is followed.
    const auto colourOf = [page](const char* id) {
      auto* row = page->listContent()->findChild<SessionListRow*>(QStringLiteral("favoriteRow_") +
                                                                  QString::fromLatin1(id));
      return row ? row->content().avatar.color : QColor();
    };
    // The colour is looked up by a text: the peer's id for a person, the id with "agent:" before
    // it for an agent, the session id for a group or for a session the service does not know.
    QCOMPARE(colourOf("s_person"), core::avatarColorFor(QStringLiteral("u7")));
    QCOMPARE(rowNames(page->listContent()), (QStringList{"Person", "Agent", "Group", "Gone"}));
    auto* personRow = page->listContent()->findChild<SessionListRow*>("favoriteRow_s_person");
    QCOMPARE(personRow->content().avatar.name, QStringLiteral("Person"));
    QCOMPARE(colourOf("s_agent"), core::avatarColorFor(QStringLiteral("agent:a9")));
    QCOMPARE(colourOf("g2"), core::avatarColorFor(QStringLiteral("g2")));
    QCOMPARE(colourOf("s_gone"), core::avatarColorFor(QStringLiteral("s_gone")));
    // Two texts may happen to share a colour. If both pairs did, the checks above would pass even
    // for rows coloured by session id, so at least one pair has to differ.
    QVERIFY(core::avatarColorFor(QStringLiteral("u7")) !=
                core::avatarColorFor(QStringLiteral("s_person")) ||
            core::avatarColorFor(QStringLiteral("agent:a9")) !=
                core::avatarColorFor(QStringLiteral("s_agent")));
  }

  void longPressRemovesTheFavorite() {
    SignedInService env;
    QVERIFY(env.ready());
    auto bind = env.binder();
    // The service calls this function to prepare its HTTP client with the signed-in user's data;
    // returning true reports that this was done.
    conversations::UserSessionFavoriteService service([bind](http::HttpClient* client) {
      bind(client);
      return true;
    });
    // The favourite is first added on the service and then loaded by the controller, so the row
    // stands for something that can really be removed.
    QVERIFY(finish(service.add("s_alice_bob")));
    core::ServiceRegistry registry;
    SessionFavoritesController controller(&service, &registry);
    auto* page = new FavoritesPage(controller, nullptr, [](QString, QString, QString) {});
    host(page, {400, 720});
    QVERIFY(finish(controller.loadFavorites()));
    SessionListRow* row = nullptr;
    // The assignment is part of the polled condition: it runs again at each try, and row ends up
    // with the widget that was found.
    QTRY_VERIFY_WITH_TIMEOUT(row = page->listContent()->findChild<SessionListRow*>(
                                 QStringLiteral("favoriteRow_s_alice_bob")),
                             2000);
    // A right click opens the same sheet as a long press and spares the test the holding time.
    QTest::mouseClick(row, Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 2000);
    openSheet()
        ->findChild<conversations::ConversationSheetRow*>(QStringLiteral("sheetRow0"))
        ->click();
    // The removal has to travel to the service, so this waits longer than the other checks.
    QTRY_COMPARE_WITH_TIMEOUT(page->shownState(), 2, 5000);
    // Asks the service itself, as an empty page alone would not prove the removal. The expected
    // value is a list that is present and empty, so a failed request does not pass for one.
    QCOMPARE(finish(service.listIds()), std::optional<QStringList>(QStringList()));
  }

  void searchShowsSectionsAndOpensHits() {
    ListHarness h;
    SessionModel live = SessionOf("s_live").group();
    live.title = QStringLiteral("Live group");
    h.setSessions({live});
    h.start();
    LocalSearchResult answer = searchShowcase();
    // The answer is captured by reference and copied at each call, so changing the variable
    // between searches changes what the next search finds.
    LocalSearchController controller({}, [&answer](QStringList) { return answerWith(answer); });
    QStringList opened;
    LocalSearchPage::Hooks hooks;
    hooks.openChat = [&opened](QString id, QString title, QString type) {
      opened << id + u'|' + title + u'|' + type;
    };
    auto* page = new LocalSearchPage(controller, h.chat.im.get(), nullptr, hooks);
    host(page, {400, 720});
    // State 1 is the page before a search, 2 a search without hits and 3 the results.
    QCOMPARE(page->shownState(), 1);
    // The field's focus border keeps clear of the window's top edge.
    QCOMPARE(page->searchField()->placeholderText(), i18n::tr(u"local_search_hint"));
    QVERIFY(page->searchField()->mapTo(page, QPoint(0, 0)).y() >= 2);
    page->searchField()->setText(QStringLiteral("发布"));
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(page->shownState(), 3, 2000);
    // Session hits come first, then message hits. The hit in s_live takes its name from the live
    // list, not from the search result; s_gone is unknown there and shows its id.
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(page->listContent()),
                              (QStringList{"发布小组", "Bob", "s3", "Live group", "s_gone"}), 2000);
    QTest::mouseClick(
        page->listContent()->findChild<SessionListRow*>(QStringLiteral("localSearchRow_s_gone")),
        Qt::LeftButton, {}, QPoint(200, 20));
    // For a session the chat service does not know, the id serves as the title and the type is
    // taken as private.
    QCOMPARE(opened, QStringList{"s_gone|s_gone|private"});
    QVERIFY(page->listContent()
                ->findChild<SessionListRow*>(QStringLiteral("localSearchRow_s_gone"))
                ->content()
                .avatar.imageUrl.isEmpty());

    // Sessions only: no message header.
    answer.messages.clear();
    // Runs the same query again through the controller. Five rows become three once the message
    // hits are gone.
    QVERIFY(finish(controller.search()));
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(page->listContent()).size(), 3, 2000);
    QStringList headers;
    // The section headers are the only labels expected in the content, so one text in this list
    // means one section.
    for (QLabel* label : page->listContent()->findChildren<QLabel*>())
      headers << label->text();
    QCOMPARE(headers, QStringList{"Conversations (3)"});
    answer = {};
    QVERIFY(finish(controller.search()));
    QTRY_COMPARE_WITH_TIMEOUT(page->shownState(), 2, 2000);
    // A query of nothing but spaces counts as no query: the page returns to its first state and
    // does not report an empty result.
    page->searchField()->setText(QStringLiteral("  "));
    QVERIFY(finish(controller.search()));
    QTRY_COMPARE_WITH_TIMEOUT(page->shownState(), 1, 2000);
  }

  // Typed into through the window, the bar's field shows its whole line: the ink of its text in a
  // grab reaches as far down as the same text drawn with room around it.
  void theSearchFieldShowsItsWholeLine() {
    ListHarness h;
    h.start();
    LocalSearchController controller({}, [](QStringList) { return answerWith({}); });
    auto* page = new LocalSearchPage(controller, h.chat.im.get(), nullptr, {});
    host(page, {400, 720});
    QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
    QLineEdit* field = page->searchField();
    QVERIFY(clickAsUser(field));
    // Grabbing the keyboard focus takes a moment after the click, and the next step types into
    // whichever widget has it.
    QTRY_VERIFY(field->hasFocus());
    // The letters have parts below the baseline, which are the first to be lost if the field is
    // too low for its line.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("gjpqy"));
    // Chinese characters have no key of their own to click, so they are added through the field's
    // text.
    field->setText(field->text() + QStringLiteral(" 发布"));
    QCOMPARE(field->text(), QStringLiteral("gjpqy 发布"));
    field->clearFocus(); // no caret line among the ink
    QCoreApplication::processEvents();
    const QImage shot = field->grab().toImage();
    const QColor ink = field->palette().color(QPalette::Text);
    // The first and last rows holding text-coloured pixels right of `fromX`.
    const auto inkRows = [&ink](const QImage& image, int fromX) {
      // Without any ink both stay at -1 and the result is 1, not 0. That is why the reference
      // drawing is checked to be more than 4 rows high before it is compared.
      int top = -1;
      int bottom = -1;
      for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          // The three colour differences are added up, so the softer edge pixels of a letter count
          // only when close to the ink: with black ink, a grey of 29 gives 87 and counts, one of
          // 30 gives 90 and does not.
          if (qAbs(c.red() - ink.red()) + qAbs(c.green() - ink.green()) +
                  qAbs(c.blue() - ink.blue()) <
              90) {
            if (top < 0) top = y;
            bottom = y;
          }
        }
      return bottom - top + 1;
    };
    // The same line drawn with room around it.
    QImage free(400, 80, QImage::Format_ARGB32);
    free.fill(field->palette().color(QPalette::Base));
    {
      // The inner block ends the painter before the image is read.
      QPainter p(&free);
      p.setFont(field->font());
      p.setPen(ink);
      p.drawText(QPoint(8, 20 + QFontMetrics(field->font()).ascent()), field->text());
    }
    const int whole = inkRows(free, 0);
    QVERIFY(whole > 4);
    // Right of the leading search icon.
    QCOMPARE(inkRows(shot, 40), whole);
  }

  void gallery() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      const bool zh = look.locale.startsWith(u"zh");
      for (const QSize size : {QSize(400, 720), QSize(900, 700)}) {
        core::ServiceRegistry registry;
        SessionFavoritesController controller(nullptr, &registry);
        // Entries are set and loading is ended before the page exists, so it opens with its rows
        // and the picture does not catch the loading state.
        controller.entries = favoritesShowcase(zh);
        controller.loading = false;
        host(new FavoritesPage(controller, nullptr), size);
        QVERIFY(!grabScreen(root_.get(), QStringLiteral("conversations"),
                            screenName(QStringLiteral("favorites"), look), size, look.dark)
                     .isEmpty());
        // The page goes before its controller, which ends with this round of the loop.
        root_.reset();

        ListHarness h;
        SessionModel live = SessionOf("s_live").group();
        live.title = zh ? QStringLiteral("发布小组") : QStringLiteral("Release team");
        h.setSessions({live});
        h.start();
        const LocalSearchResult answer = searchShowcase();
        LocalSearchController search({}, [answer](QStringList) { return answerWith(answer); });
        // The query is set and the search finished before the page is built, so the page starts
        // out with the results.
        search.query = QStringLiteral("发布");
        QVERIFY(finish(search.search()));
        host(new LocalSearchPage(search, h.chat.im.get(), nullptr), size);
        QVERIFY(!grabScreen(root_.get(), QStringLiteral("conversations"),
                            screenName(QStringLiteral("local-search"), look), size, look.dark)
                     .isEmpty());
        root_.reset();
      }
    }
    // The look belongs to the whole process, so the default is put back after the last one.
    applyScreenLook({});
  }
};

YORB_TEST(FavoritesAndSearchPagesTest)
#include "FavoritesAndSearchPagesTest.moc"
