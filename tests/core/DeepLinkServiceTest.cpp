/*
 * Drives DeepLinkService from a link's arrival to the page it opens, on a clock that moves only
 * when a test advances it. start() wires the service to a fake link source, two resolvers and a
 * route recorder, all backed by members of the fixture. A delivered link is matched against the
 * share site, resolved to a friend or group and opened as a route; the tests read the recorded
 * requests and routes, the pending link and the returned status. Sign-in state, resolve time and
 * clock are shared, so a test sets the first two before the step that depends on them. The last
 * tests cover the ways links reach the program: its arguments, the desktop entry and the default
 * site.
 */
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/async/Awaiters.h"
#include "core/links/DeepLinkService.h"
#include "core/links/DeepLinkSource.h"
#include "core/links/ShareSite.h"
#include "core/profile/LaunchArguments.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>

// Both types travel inside a QVariant: the result as a recorded argument of linkProcessed, the
// status as a data column.
Q_DECLARE_METATYPE(yorb::core::DeepLinkScanResult)
Q_DECLARE_METATYPE(yorb::core::DeepLinkScanStatus)

using namespace yorb::core;
using yorb::test::FakeTimerSource;
using yorb::test::LogCapture;

namespace {

// The initial link answers after `delayMs` on the test's clock.
class FakeLinkSource final : public DeepLinkSource {
public:
  // The clock is borrowed, not owned, and is used when the initial link is asked for, so it must
  // outlive the source.
  FakeLinkSource(FakeTimerSource* clock, std::optional<QString> link, int delayMs)
      : clock_(clock), link_(std::move(link)), delayMs_(delayMs) {}
  Task<std::optional<QString>> initialLink() override {
    co_await delay(delayMs_, *clock_);
    co_return link_;
  }
  // Plays a link that arrives while the program runs, as opposed to the one it was launched with.
  void deliver(const QString& link) { Q_EMIT linkReceived(link); }

private:
  FakeTimerSource* clock_;
  std::optional<QString> link_;
  int delayMs_;
};

} // namespace

class DeepLinkServiceTest : public QObject {
  Q_OBJECT
  std::unique_ptr<FakeTimerSource> clock_;
  // A QProperty and not a plain bool, because the service gets a binding to it: assigning true in
  // a test is itself the sign-in event. It is declared before links_, so it is destroyed after the
  // service that refers to it.
  QProperty<bool> signedIn_{true};
  QStringList opened_;
  // One entry for each resolve request, "u:" for a friend and "g:" for a group, so tests can tell
  // how many requests were made and in which order.
  QStringList resolved_;
  // Resolves answer after this long on the test clock.
  int resolveMs_ = 0;
  std::shared_ptr<FakeLinkSource> source_;
  std::unique_ptr<DeepLinkService> links_;

  // Builds and initialises the service; fields such as signedIn_ and resolveMs_ can be set before
  // it. The default site has capitals in its host while the tests' links are lower case, so those
  // links open only if the host is matched without regard to case.
  void start(std::optional<QString> initial = std::nullopt, int initialDelayMs = 0,
             QString site = QStringLiteral("https://Share.Example/")) {
    source_ = std::make_shared<FakeLinkSource>(clock_.get(), std::move(initial), initialDelayMs);
    DeepLinkService::Environment env;
    env.isLoggedIn = QBindable<bool>(&signedIn_);
    env.resolveFriend = [this](QString code) { return resolveFriend(code); };
    env.resolveGroup = [this](QString code) { return resolveGroup(code); };
    env.openRoute = [this](const QString& route, const QVariantMap& args) {
      QStringList parts;
      // A QVariantMap iterates in key order, so the recorded text does not depend on the order in
      // which the service inserted the arguments.
      for (auto it = args.begin(); it != args.end(); ++it)
        parts << it.key() + '=' + it.value().toString();
      opened_ << route + ' ' + parts.join(',');
    };
    env.source = source_;
    env.shareSiteUrl = site;
    env.timers = clock_.get();
    links_ = std::make_unique<DeepLinkService>(std::move(env));
    links_->init();
  }
  // The code is taken by value because the coroutine may suspend: its frame then holds its own
  // copy. Two codes choose a failure, "nobody" an invalid code and "down" an error message; others
  // are found, so "bob" gives the id "id-bob" and the nickname "Nick bob".
  Task<LinkLookup<FriendLinkInfo>> resolveFriend(QString code) {
    // Recorded before the wait, so a request counts from its start and not from its answer.
    resolved_ << "u:" + code;
    // With no delay set the coroutine never suspends here, which lets tests look at the outcome
    // without advancing the clock.
    if (resolveMs_ > 0) co_await delay(resolveMs_, *clock_);
    LinkLookup<FriendLinkInfo> lookup;
    if (code == QLatin1String("nobody"))
      lookup.invalidCode = true;
    else if (code == QLatin1String("down"))
      lookup.message = QStringLiteral("service down");
    else
      lookup.info = FriendLinkInfo{"id-" + code, code, "Nick " + code, ""};
    co_return lookup;
  }
  Task<LinkLookup<GroupLinkInfo>> resolveGroup(QString code) {
    resolved_ << "g:" + code;
    if (resolveMs_ > 0) co_await delay(resolveMs_, *clock_);
    LinkLookup<GroupLinkInfo> lookup;
    lookup.info = GroupLinkInfo{code, "s-" + code, "Team", "Ada", 12, true};
    co_return lookup;
  }

private Q_SLOTS:
  void init() {
    clock_ = std::make_unique<FakeTimerSource>();
    signedIn_ = true;
    opened_.clear();
    resolved_.clear();
    resolveMs_ = 0;
  }
  // The service holds a plain pointer to the clock, so it has to go before the next init()
  // replaces that clock.
  void cleanup() { links_.reset(); }

  void matchesShareLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("code");
    QTest::newRow("user link") << "https://share.example/u/abc"
                               << "abc";
    QTest::newRow("scheme and host in any case") << "HTTPS://SHARE.example/u/abc"
                                                 << "abc";
    QTest::newRow("query and fragment ignored") << "https://share.example/u/abc?x=1#f"
                                                << "abc";
    QTest::newRow("empty segments dropped") << "https://share.example//u//abc/"
                                            << "abc";
    // The path has to be split into segments before it is percent-decoded; decoded first, this
    // would be the two segments a and b and would match nothing.
    QTest::newRow("encoded slash stays in the code") << "https://share.example/u/a%2Fb"
                                                     << "a/b";
    // An empty expected code means no match. The base names no port, and a written port counts as
    // a difference even where it is the scheme's default.
    QTest::newRow("explicit default port") << "https://share.example:443/u/abc"
                                           << "";
    QTest::newRow("other host") << "https://evil.example/u/abc"
                                << "";
    QTest::newRow("other scheme") << "yorb://share.example/u/abc"
                                  << "";
    QTest::newRow("no code") << "https://share.example/u/"
                             << "";
    QTest::newRow("two segments") << "https://share.example/u/abc/def"
                                  << "";
    QTest::newRow("prefix is case-sensitive") << "https://share.example/U/abc"
                                              << "";
  }
  void matchesShareLinks() {
    QFETCH(QString, link);
    // The blanks around the base are deliberate: parsing has to trim them, or no row would get as
    // far as matching.
    const std::optional<QUrl> base =
        DeepLinkService::parseShareBaseUrl(QStringLiteral(" https://share.example/u/ "));
    QVERIFY(base);
    QTEST(DeepLinkService::matchShareLink(QUrl(link), base), "code");
  }

  // A dot segment in either kind of link is no code: resolving it would request the parent path.
  void dotSegmentsAreNoCode_data() {
    QTest::addColumn<QString>("link");
    QTest::newRow("user ..") << "https://share.example/u/..";
    QTest::newRow("group .") << "https://share.example/g/.";
    QTest::newRow("user encoded ..") << "https://share.example/u/%2E%2E";
    // Decoded, this segment is two dots with a blank on each side, so the check must look past
    // both the encoding and the padding.
    QTest::newRow("group padded ..") << "https://share.example/g/%20..%20";
  }
  void dotSegmentsAreNoCode() {
    QFETCH(QString, link);
    start();
    // Both entrances are tried, the direct call and the source's signal. The fixture is signed in,
    // so an accepted link would leave a request in resolved_ straight away.
    QVERIFY(!links_->parsePendingLink(QUrl(link)));
    source_->deliver(link);
    QVERIFY(resolved_.isEmpty());
    QVERIFY(opened_.isEmpty());
  }

  void shareBaseNeedsSchemeAndHost() {
    QVERIFY(!DeepLinkService::parseShareBaseUrl(QStringLiteral("/u/")));
    // Without a scheme the host name is merely the start of a relative path, so this text has no
    // host either.
    QVERIFY(!DeepLinkService::parseShareBaseUrl(QStringLiteral("share.example/u/")));
    // A blank setting falls back to the application's own scheme.
    QCOMPARE(shareSiteBaseUrlFrom(QStringLiteral("  ")), QStringLiteral("yorb://share"));
  }

  // A user link opens the account page, a group link the invitation page, with their arguments.
  void linksOpenTheirPages() {
    start();
    source_->deliver(QStringLiteral("https://share.example/u/bob"));
    source_->deliver(QStringLiteral("https://share.example/g/team"));
    // The prefix x belongs to neither kind of link, so this one must add nothing to the two routes
    // expected below.
    source_->deliver(QStringLiteral("https://share.example/x/team"));
    // Arguments appear sorted by key. is_member reads 1 and not true, so it is handed over as a
    // number: a bool in a QVariant would print as "true".
    QCOMPARE(opened_,
             (QStringList{"/account-info avatar_url=,nickname=Nick bob,peer_id=id-bob,peer_type=1,"
                          "username=bob",
                          "/group-invite code=team,group_name=Team,is_member=1,member_count=12,"
                          "owner_nickname=Ada,session_id=s-team"}));
    QVERIFY(links_->pendingLink().isEmpty());
  }

  void outcomes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<DeepLinkScanStatus>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("found") << "bob" << DeepLinkScanStatus::handled << "";
    QTest::newRow("invalid code") << "nobody" << DeepLinkScanStatus::invalidCode << "";
    QTest::newRow("resolve failed")
        << "down" << DeepLinkScanStatus::resolveFailed << "service down";
  }
  void outcomes() {
    QFETCH(QString, code);
    start();
    // Parsing only stores the link as pending; processPendingLink() then resolves it and reports
    // the status.
    QVERIFY(links_->parsePendingLink(QUrl("https://share.example/u/" + code)));
    const auto result = yorb::test::finish(links_->processPendingLink());
    QVERIFY(result);
    QTEST(result->status, "status");
    QTEST(result->message, "message");
    // The link is dropped after a failure too, so a code that cannot be resolved is not tried
    // again at the next processing.
    QVERIFY(links_->pendingLink().isEmpty());
  }

  // Before sign-in a link waits, and the sign-in opens it.
  void linkBeforeSignInWaits() {
    // Set before start(), because init() has already signed the fixture in.
    signedIn_ = false;
    start();
    source_->deliver(QStringLiteral("https://share.example/u/bob"));
    // Processing while signed out reports queued and keeps the link, in contrast to the failures
    // in outcomes(), which clear it.
    const auto queued = yorb::test::finish(links_->processPendingLink());
    QCOMPARE(queued->status, DeepLinkScanStatus::queued);
    QCOMPARE(links_->pendingLink().code, QStringLiteral("bob"));
    QVERIFY(opened_.isEmpty());
    signedIn_ = true;
    QCOMPARE(opened_.size(), 1);
    QVERIFY(opened_[0].startsWith("/account-info"));
  }

  // While one link resolves, another is queued; it is opened once the first has ended, not lost.
  void secondLinkWaitsForTheFirst() {
    resolveMs_ = 100;
    start();
    source_->deliver(QStringLiteral("https://share.example/u/bob"));
    QVERIFY(links_->isBusy());
    // Created after the first delivery, so the single signal expected below belongs to the second
    // link.
    QSignalSpy processed(links_.get(), &DeepLinkService::linkProcessed);
    source_->deliver(QStringLiteral("https://share.example/g/team"));
    QCOMPARE(processed.size(), 1);
    QCOMPARE(processed[0][0].value<DeepLinkScanResult>().status, DeepLinkScanStatus::queued);
    // At 100 ms bob is opened and only then does the group's resolve begin; its own 100 ms end at
    // 200. The two therefore run one after the other, never side by side.
    clock_->advance(100);
    QCOMPARE(opened_.size(), 1);
    clock_->advance(100);
    QCOMPARE(resolved_, (QStringList{"u:bob", "g:team"}));
    QCOMPARE(opened_.size(), 2);
    QVERIFY(opened_[1].startsWith("/group-invite"));
    QVERIFY(links_->pendingLink().isEmpty());
  }

  // A scanned text is acted on only as a link of the share site's two bases.
  void scannedLinks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<DeepLinkScanStatus>("status");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("trailing slash") << "https://h/u/bob/" << DeepLinkScanStatus::handled << "u:bob";
    QTest::newRow("group") << " https://h/g/team " << DeepLinkScanStatus::handled << "g:team";
    QTest::newRow("http scheme") << "http://h/u/bob" << DeepLinkScanStatus::unsupported << "";
    QTest::newRow("upper-case host") << "https://H/u/bob" << DeepLinkScanStatus::handled << "u:bob";
    QTest::newRow("upper-case path") << "https://h/U/bob" << DeepLinkScanStatus::unsupported << "";
    QTest::newRow("two extra segments")
        << "https://h/u/bob/more" << DeepLinkScanStatus::unsupported << "";
    QTest::newRow("explicit port")
        << "https://h:443/u/bob" << DeepLinkScanStatus::unsupported << "";
    QTest::newRow("plain text") << "hello there" << DeepLinkScanStatus::unsupported << "";
    QTest::newRow("other site") << "https://evil.example/u/bob" << DeepLinkScanStatus::unsupported
                                << "";
    QTest::newRow("script") << "javascript:alert(1)" << DeepLinkScanStatus::unsupported << "";
    QTest::newRow("blank") << "   " << DeepLinkScanStatus::unsupported << "";
    // The link has the right form, so it is resolved; the refusal comes from the resolver. The
    // rows marked unsupported must not cause a request at all.
    QTest::newRow("expired") << "https://h/u/nobody" << DeepLinkScanStatus::invalidCode
                             << "u:nobody";
  }
  void scannedLinks() {
    QFETCH(QString, text);
    QFETCH(QString, resolved);
    // The site is given without a trailing slash here and with one in other tests; both spellings
    // have to produce the same bases.
    start(std::nullopt, 0, QStringLiteral("https://h"));
    const auto result = yorb::test::finish(links_->handleScannedLink(text));
    QVERIFY(result);
    QTEST(result->status, "status");
    QCOMPARE(resolved_.join(','), resolved);
    // Resolving alone is not enough to open a page: the expired row makes a request and still
    // opens nothing.
    QCOMPARE(opened_.size(), result->status == DeepLinkScanStatus::handled ? 1 : 0);
    QVERIFY(links_->pendingLink().isEmpty());
  }

  // Scanned while signed out, the link waits; signing in opens it, and nothing is left to open.
  void scanWhileSignedOutOpensAfterSignIn() {
    signedIn_ = false;
    start(std::nullopt, 0, QStringLiteral("https://h/"));
    const auto queued = yorb::test::finish(links_->handleScannedLink("https://h/u/bob"));
    QCOMPARE(queued->status, DeepLinkScanStatus::queued);
    QVERIFY(resolved_.isEmpty());
    signedIn_ = true;
    QCOMPARE(opened_.size(), 1);
    QVERIFY(opened_[0].startsWith("/account-info"));
    // A further processing finds no pending link, which is reported as unsupported; had the link
    // been kept, it would open a second time.
    QCOMPARE(yorb::test::finish(links_->processPendingLink())->status,
             DeepLinkScanStatus::unsupported);
  }

  // A scan of the link that the processing after sign-in still resolves shares that resolve:
  // one request, one page, and the scan learns that it was handled.
  void overlappingProcessingsShareOneResolve() {
    resolveMs_ = 100;
    start(std::nullopt, 0, QStringLiteral("https://h"));
    source_->deliver(QStringLiteral("https://h/u/bob"));
    QVERIFY(links_->isBusy());
    // The trailing slash makes the text differ from the delivered link while the code stays bob,
    // so the two must be recognised as the same link by what they were parsed into.
    yorb::core::Task<DeepLinkScanResult> scan = links_->handleScannedLink("https://h/u/bob/");
    QVERIFY(!scan.isFinished());
    clock_->advance(100);
    const auto result = yorb::test::finish(scan);
    QCOMPARE(result->status, DeepLinkScanStatus::handled);
    QCOMPARE(resolved_, QStringList{"u:bob"});
    QCOMPARE(opened_.size(), 1);
    QVERIFY(links_->pendingLink().isEmpty());
  }

  void initialLinkIsOpened() {
    // Answered at 2900 ms, just inside the three seconds the service waits; the blanks around the
    // link must be trimmed.
    start(QStringLiteral(" https://share.example/g/team "), 2900);
    clock_->advance(3000);
    QCOMPARE(opened_.size(), 1);
    QVERIFY(opened_[0].startsWith("/group-invite code=team"));
  }

  void initialLinkWaitIsLimited() {
    LogCapture log;
    start(QStringLiteral("https://share.example/g/team"), 5000);
    clock_->advance(3000);
    QCOMPARE(log.count("[DeepLinkService] no initial link within 3s"), 1);
    // The clock now stands at 6000 ms, past the source's answer at 5000. An answer after the limit
    // is dropped, not opened late.
    clock_->advance(3000);
    QVERIFY(opened_.isEmpty());
  }

  // What the command line hands over: operands that are links, not options, their values or
  // files.
  void launchLinksFromArguments() {
    // The first yorb link is the value of -platform and is skipped with it, whereas --profile=work
    // carries its value itself and takes no further argument. The file URL has a scheme but names
    // a file, so it is left out as well.
    const QStringList arguments{
        "--profile=work", "-platform",        "yorb://share/u/x",           "yorb://share/g/team",
        "notes.md",       "file:///tmp/a.md", "https://share.example/u/bob"};
    QCOMPARE(launchLinks(arguments),
             (QStringList{"yorb://share/g/team", "https://share.example/u/bob"}));
  }

  // The user's desktop entry hands "yorb:" links to the program as its argument; installing it
  // writes below the given data folder only.
  void desktopEntryHandsYorbLinksOver() {
    QTemporaryDir home;
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both XDG folders point into the temporary directory, which keeps the script away from the
    // real user's entries; the rest of the environment is passed on unchanged.
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    install.setProcessEnvironment(env);
    install.start(QStringLiteral(YORB_SOURCE_DIR "/scripts/install-desktop-entry"),
                  {QStringLiteral("/opt/Yorb Apps/yorb")});
    QVERIFY(install.waitForFinished(10000));
    QCOMPARE(install.exitCode(), 0);
    QFile entry(home.filePath("data/applications/yorb.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    // The program path contains a blank, so it must be quoted in the entry; %u stays outside the
    // quotes as the field that is replaced by the link.
    QVERIFY(lines.contains("Exec=\"/opt/Yorb Apps/yorb\" %u"));
    QVERIFY(lines.contains("MimeType=x-scheme-handler/yorb;"));
  }

  // The default share site is the application's own scheme, which a desktop entry hands over.
  void defaultSiteTakesTheSchemeHandlersLinks() {
    const auto base = DeepLinkService::parseShareBaseUrl(QString::fromLatin1(kDefaultShareSiteUrl) +
                                                         QStringLiteral("/u/"));
    QCOMPARE(DeepLinkService::matchShareLink(QUrl("yorb://share/u/abc"), base),
             QStringLiteral("abc"));
  }
};

YORB_TEST(DeepLinkServiceTest)
#include "DeepLinkServiceTest.moc"
