/*
 * Feeds small git graph sources to the Mermaid parser and compares the outcome with expected text.
 * For valid input, describe() flattens the events and branch list into one string, so a single
 * comparison covers ids, branches, merge sources and tags. The error rows go through errorOf
 * instead and compare its message, with "<ok>" for input that must parse, and they sit on both
 * sides of the commit and branch limits.
 */
#include "TestRegistry.h"

#include "MermaidTestSupport.h"
#include "diagrams/parse/MermaidGitGraph.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

namespace {

// "id@branch", with "<merged" for a merge and "#tag" for a tag; joined with " ".
QString describe(const ChatMermaidGitGraph& g) {
  QStringList out;
  for (const auto& e : g.events) {
    QString s = e.id + u'@' + e.branch;
    if (e.mergedBranch) s += u'<' + *e.mergedBranch;
    if (e.tag) s += u'#' + *e.tag;
    out.append(s);
  }
  // The branch list is printed even for branches without a commit, so a row also shows that "main"
  // exists undeclared and in which order the others were added.
  return out.join(u' ') + u" | "_s + g.branches.join(u',');
}

} // namespace

class MermaidGitGraphTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void history_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("history");
    QTest::newRow("branch, work, merge back")
        << "commit\ncommit\nbranch develop\ncheckout develop\ncommit\ncheckout main\nmerge develop"
        << "c0@main c1@main c2@develop c3@main<develop | main,develop";
    // Only a commit without a written id takes a number, so the second commit is c0 and not c1.
    QTest::newRow("written id leaves the counter alone") << "commit id: \"alpha\"\ncommit"
                                                         << "alpha@main c0@main | main";
    // f is never checked out, so the commit lands on main as c0. The merge takes c1 from the
    // counter although it has id "m", but keeps its tag.
    QTest::newRow("merge ignores id, reads tag")
        << "branch f\ncommit\nmerge f id: \"m\" tag: \"v1.0\""
        << "c0@main c1@main<f#v1.0 | main,f";
    QTest::newRow("branch does not switch") << "branch feature\ncommit"
                                            << "c0@main | main,feature";
    // Checking out an unknown name adds it to the branch list, after "main".
    QTest::newRow("checkout of an undeclared branch") << "checkout hotfix\ncommit tag:\"fix\""
                                                      << "c0@hotfix#fix | main,hotfix";
    // The attributes may come in either order. "committed" still counts as a commit, and gets c0
    // because x used no number.
    QTest::newRow("commit attributes and prefix")
        << "commit type: HIGHLIGHT id: \"x\" tag:  \"t\"\ncommitted"
        << "x@main#t c0@main | main";
    QTest::newRow("empty quoted values are not read") << "commit id: \"\" tag: \"\""
                                                      << "c0@main | main";
    QTest::newRow("branch name up to a blank, mentioned once")
        << "branch dev order: 2\nbranch dev\ncheckout dev\ncommit"
        << "c0@dev | main,dev";
    // Keywords are case-sensitive here, so "Commit" makes no event, and "switch dev" neither adds
    // nor enters a branch.
    QTest::newRow("ignored lines") << "%% note\ncherry-pick id: \"x\"\nCommit\nswitch dev\ncommit"
                                   << "c0@main | main";
  }
  void history() {
    QFETCH(QString, body);
    QFETCH(QString, history);
    QString error;
    const auto g = parseAs<ChatMermaidGitGraph>(u"gitGraph\n"_s + body, &error);
    QVERIFY2(g, qPrintable(error));
    QCOMPARE(describe(*g), history);
  }

  void errors_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("only branches") << u"branch a\ncheckout a"_s << u"git graph has no commits"_s;
    QTest::newRow("most commits") << QString(u"commit\n"_s).repeated(MP::kMaxGitEvents)
                                  << u"<ok>"_s;
    QTest::newRow("too many commits") << QString(u"commit\n"_s).repeated(MP::kMaxGitEvents + 1)
                                      << u"git graph has too many commits"_s;
    // Counts "main" in n: branches(3) writes only b1 and b2. The leading commit keeps the "no
    // commits" error from hiding the branch limit.
    auto branches = [](int n) {
      QString s = u"commit\n"_s;
      for (int i = 1; i < n; ++i) // "main" is the first
        s += u"branch b"_s + QString::number(i) + u'\n';
      return s;
    };
    QTest::newRow("most branches") << branches(MP::kMaxGitBranches) << u"<ok>"_s;
    QTest::newRow("too many branches")
        << branches(MP::kMaxGitBranches + 1) << u"git graph has too many branches"_s;
  }
  void errors() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    // The header is written in capitals, so these rows also show that its case does not matter,
    // unlike that of "commit".
    QCOMPARE(errorOf(u"GITGRAPH\n"_s + body), error);
  }
};

YORB_TEST(MermaidGitGraphTest)
#include "MermaidGitGraphTest.moc"
