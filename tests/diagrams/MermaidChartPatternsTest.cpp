/*
 * Holds hand-written matchers against the regular expressions they are meant to equal. A table
 * pairs each matcher with its pattern, and both results are brought into one form, a list of
 * captured groups or no match, so that they can be compared directly. One test runs chosen texts
 * through all pairs, the other runs random edits of a text known to match. The pattern is taken as
 * the truth: if the two differ, the test fails and prints both results.
 */
#include "TestRegistry.h"

#include "core/text/EcmaRegex.h"
#include "diagrams/parse/MermaidChartPatterns.h"

#include <QRandomGenerator>
#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace P = yorb::diagrams::MermaidChartPatterns;
using yorb::text::EcmaRegex;

namespace {

// The groups a match found, in the pattern's numbering; an optional group that took no part is
// nullopt.
using Group = std::optional<QString>;
using Groups = std::optional<QList<Group>>;

// Copies the characters, so a group does not depend on the subject text staying alive.
Group view(QStringView s) {
  return s.toString();
}
// Keeps a label that is absent apart from one that is present but empty.
Group optionalView(const std::optional<QStringView>& s) {
  return s ? view(*s) : Group();
}

Groups regexGroups(const EcmaRegex& re, const QString& subject) {
  const QRegularExpressionMatch m = re.match(subject);
  if (!m.hasMatch()) return std::nullopt;
  QList<Group> out;
  // Group 0 is the whole match, so the list starts at 1. A start below 0 marks a group that took
  // no part; its captured text alone would look the same as an empty capture.
  for (int i = 1; i <= re.native().captureCount(); ++i)
    out.append(m.capturedStart(i) < 0 ? Group() : Group(m.captured(i)));
  return out;
}

// Describes one pair to compare. The lambdas in the table capture nothing, which is what lets them
// convert to the plain function pointer in run.
struct Matcher {
  const char* name;
  const char16_t* pattern;
  Groups (*run)(QStringView);
  const char* seed;      // a text the pattern matches, which random edits start from
  const char* fragments; // what the edits insert, separated by "|"
};

// Each run must list its groups in the order in which the pattern numbers them. Values a matcher
// has already turned into a number are converted back to text, because the pattern yields text. A
// new pair needs only an entry here, as both tests loop over the table.
const Matcher kMatchers[] = {
    {"quadrant caption", P::quadrantCaptionPattern,
     [](QStringView s) -> Groups {
       const auto m = P::matchQuadrantCaption(s);
       if (!m) return std::nullopt;
       return QList<Group>{QString::number(m->quadrant), view(m->caption)};
     },
     "quadrant-2 Need to promote", "quadrant-1|quadrant-|4|5| |  |\r|\u2028|a|x y"},
    {"quadrant point", P::quadrantPointPattern,
     [](QStringView s) -> Groups {
       const auto m = P::matchQuadrantPoint(s);
       if (!m) return std::nullopt;
       return QList<Group>{view(m->label), view(m->x), view(m->y)};
     },
     "Campaign A: [0.3, -.6]", "A|a b| |:|: [|[|1|-.5|.|, |,|]|2]|\r|\u2028|x"},
    {"radar axis", P::radarAxisPattern,
     [](QStringView s) -> Groups {
       const auto m = P::matchRadarAxis(s);
       if (!m) return std::nullopt;
       return QList<Group>{view(m->id), optionalView(m->label)};
     },
     "speed [\"Top speed\"]", "a|b c| |  |[|]|\"|\r|\u2028|,"},
    {"radar curve", P::radarCurvePattern,
     [](QStringView s) -> Groups {
       const auto m = P::matchRadarCurve(s);
       if (!m) return std::nullopt;
       return QList<Group>{view(m->id), optionalView(m->label), view(m->body)};
     },
     "c1 [\"Car\"] {a: 1, b: 2}", "c|d e| |  |[|]|{|}|1|:|,|\r|\u2028|\""},
    {"journey task", P::journeyTaskPattern,
     [](QStringView s) -> Groups {
       const auto m = P::matchJourneyTask(s);
       if (!m) return std::nullopt;
       return QList<Group>{view(m->name), QString::number(m->digit), view(m->actors)};
     },
     "Make tea: 5: Me, Cat", "T|a b|:| |  |3|12|\r|\u2028|,"},
};

// Quotes make blanks at the ends of a group visible in a failure message, and <absent> cannot be
// mistaken for an empty group, which prints as "".
QString describe(const Groups& g) {
  if (!g) return u"no match"_s;
  QStringList parts;
  for (const Group& s : *g)
    parts.append(s ? u"\""_s + *s + u"\""_s : u"<absent>"_s);
  return parts.join(u", "_s);
}

} // namespace

class MermaidChartPatternsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Hand-picked texts where a matcher is easy to get wrong: lazy and greedy group ends, blank
  // runs that hold line terminators, brackets inside labels, a missing optional part.
  void agreesWithPatternOnTrickyTexts() {
    // The whole list goes to every matcher, including texts written with another pattern in mind,
    // so refusing a text is checked as well as matching it.
    const QStringList samples = {
        u"quadrant-1 Expand"_s,
        u"quadrant-4  \r x"_s,
        u"quadrant-2 a\rb"_s,
        u"quadrant-3   "_s,
        u"quadrant-3 \r"_s,
        u"quadrant-5 x"_s,
        u"quadrant-1x"_s,
        u"A: [0.3, 0.6]"_s,
        u"A : [ -.5 , 1 ]"_s,
        u"A: [1., 2]"_s,
        u"A: [1,2,3]"_s,
        u"a: [1,2]: [3, 4]"_s,
        u" : [1,2]"_s,
        u": [1,2]"_s,
        u"A\r: [1,2]"_s,
        u"A\u2028B: [1,2]"_s,
        u"A:[1,2] "_s,
        u"A [x]"_s,
        u"A[x [y] z]"_s,
        u"A ]"_s,
        u"[x]"_s,
        u"A [x\ry]"_s,
        u"A\rB"_s,
        u"A   "_s,
        u"c1{1, 2}"_s,
        u"c1 [Lab] {a: 1}"_s,
        u"c1[a]b]{1}"_s,
        u"c1[a] x]{1}"_s,
        u"c1[a]\r{1}"_s,
        u"c1{1\r}"_s,
        u"c1[x]{"_s,
        u"{1}"_s,
        u"c1 [a] {x}}"_s,
        u"Make tea: 5: Me, Cat"_s,
        u"A: B: 3: Me"_s,
        u"Task: 10: Me"_s,
        u"T: 3:  "_s,
        u"T: 3: \rMe"_s,
        u"T:3:a:4:b"_s,
        u"T\r: 3: a"_s,
        u"T: 3 : a\r"_s,
        u"T: 3: a: 4: \r"_s,
    };
    for (const Matcher& matcher : kMatchers) {
      const EcmaRegex re(matcher.pattern);
      // A pattern that does not compile would match nothing, and agreement with it would prove
      // nothing.
      QVERIFY(re.isValid());
      for (const QString& s : samples) {
        // Equal means that both found no match, or that both found the same groups with the same
        // ones absent.
        const Groups want = regexGroups(re, s), got = matcher.run(s);
        if (want != got)
          QFAIL(qPrintable(QString::fromLatin1(matcher.name) + u" on "_s + s + u": pattern "_s +
                           describe(want) + u", matcher "_s + describe(got)));
      }
    }
  }

  // Random edits of a matching text, with the characters each pattern cares about.
  void agreesWithPatternOnRandomTexts() {
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    QRandomGenerator rng(20261221);
    for (const Matcher& matcher : kMatchers) {
      const EcmaRegex re(matcher.pattern);
      // The bar is the separator, so it cannot itself be used as a fragment.
      const QStringList fragments = QString::fromUtf8(matcher.fragments).split(u'|');
      int matches = 0;
      for (int round = 0; round < 20000; ++round) {
        // One to four edits: delete a character, insert a fragment or overwrite with one.
        QString s = QString::fromUtf8(matcher.seed);
        // bounded(4) gives 0 to 3, hence one to four edits. They build on each other, so a text
        // can drift further from the seed than one edit allows.
        for (int edits = 1 + int(rng.bounded(4)); edits > 0; --edits) {
          // The upper bound of bounded is exclusive, so adding 1 makes the end of the text a
          // possible position for an insertion.
          const qsizetype at = rng.bounded(int(s.size()) + 1);
          const QString& fragment = fragments[int(rng.bounded(fragments.size()))];
          switch (rng.bounded(3)) {
          case 0:
            // At the end of the text there is no character to delete, and the edit is spent
            // without effect.
            if (at < s.size()) s.remove(at, 1);
            break;
          case 1:
            s.insert(at, fragment);
            break;
          default:
            s.replace(at, 1, fragment);
            break;
          }
        }
        const Groups want = regexGroups(re, s), got = matcher.run(s);
        if (want != got)
          QFAIL(qPrintable(QString::fromLatin1(matcher.name) + u" on \""_s + s + u"\": pattern "_s +
                           describe(want) + u", matcher "_s + describe(got)));
        // Counts matches of the pattern, not of the matcher. The check after the loop wants at
        // least 200 of the 20000 rounds, or 1 percent; without it two sides that refuse everything
        // would pass.
        matches += want.has_value();
      }
      // Enough texts must match for the comparison to mean anything.
      QVERIFY2(matches >= 200, matcher.name);
    }
  }
};

YORB_TEST(MermaidChartPatternsTest)
#include "MermaidChartPatternsTest.moc"
