/*
 * Builds Markdown from seeded generators, so runs with the same code parse the same text. corpus()
 * makes all the texts on its first call and keeps them; reply() strings blocks together, and
 * sentence() fills them from words(). The generator is passed along by reference, so one added or
 * removed draw changes the text that follows and makes older figures hard to compare.
 */
#pragma once

// The texts the parser benchmark and the node-tree dump share: long agent replies made of
// headings, code, lists, tables, quotes and paragraphs (24 of them, and 1 MB of them), and the
// hostile shapes (quotes nested thousands deep, unbalanced brackets, long emphasis runs, openers
// that never close) on which a parser must stay near linear.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <map>

namespace yorb::richtext::bench {

inline const QStringList& words() {
  static const QStringList w =
      QStringLiteral("the request handler retries after a timeout so that the client sees one "
                     "error instead of many and the cache stays warm while the worker restarts")
          .split(u' ');
  return w;
}

inline QString sentence(QRandomGenerator& rng) {
  QString s;
  // The upper bound is exclusive: 8 to 19 words.
  const int n = int(rng.bounded(8, 20));
  for (int i = 0; i < n; ++i) {
    if (i) s += u' ';
    const QString& w = words()[int(rng.bounded(words().size()))];
    // Seven of the 24 outcomes add markup or a link; the rest leave the word plain.
    switch (rng.bounded(24)) {
    case 0:
      s += u'`' + w + QStringLiteral("()`");
      break;
    case 1:
      // A single arg() call fills both %1 places with the word.
      s += QStringLiteral("[%1](https://docs.example.com/%1?ref=agent)").arg(w);
      break;
    case 2:
      s += QStringLiteral("**") + w + QStringLiteral("**");
      break;
    case 3:
      s += u'*' + w + u'*';
      break;
    case 4:
      s += QStringLiteral("$x_%1$").arg(rng.bounded(9));
      break;
    case 5:
      s += QStringLiteral("https://example.com/") + w;
      break;
    case 6:
      s += QStringLiteral("~~") + w + QStringLiteral("~~");
      break;
    default:
      s += w;
    }
  }
  return s + u'.';
}

// The size is a minimum, checked between blocks, so the last block is complete and the reply can
// be longer.
inline QString reply(QRandomGenerator& rng, int size) {
  QString s;
  while (s.size() < size) {
    switch (rng.bounded(8)) {
    case 0:
      s += QStringLiteral("## ") + words()[int(rng.bounded(words().size()))] + u'\n';
      break;
    case 1: {
      s += QStringLiteral("```python\n");
      // The line count, 4 to 15, is drawn once, in the loop's initializer.
      for (int i = int(rng.bounded(4, 16)); i > 0; --i)
        s += QStringLiteral("    result = handler.retry(timeout=%1, path=\"/v1/items\")  # <ok>\n")
                 .arg(rng.bounded(100));
      s += QStringLiteral("```\n");
      break;
    }
    case 2:
      for (int i = 0; i < 4; ++i)
        s += (i % 2 ? QStringLiteral("- [x] ") : QStringLiteral("1. ")) + sentence(rng) + u'\n';
      break;
    case 3:
      s += QStringLiteral("| key | value |\n|---|:-:|\n| `a` | 1 |\n| b | [x](y) |\n");
      break;
    case 4:
      s += QStringLiteral("> ") + sentence(rng) + QStringLiteral("\n> ") + sentence(rng) + u'\n';
      break;
    default:
      for (int i = 0; i < 3; ++i)
        s += sentence(rng) + u' ';
      s += u'\n';
    }
    // The blank line keeps a block from running into the next one.
    s += u'\n';
  }
  return s;
}

enum Corpus {
  replies,
  deepQuotes,
  brackets,
  emphasisRuns,
  openMath,
  openInlineMath,
  openMediaTags,
  openQuotedBold,
  // Replies of 2 to 12 KB until 1 MB of text: the size of a long agent conversation.
  megabyteOfReplies,
  // Equal to the last real entry, so a loop over the corpora has to include it. A new corpus also
  // needs its texts in corpus().
  lastCorpus = megabyteOfReplies
};

// The first call pays for building every corpus, whichever is asked for; later calls only look one
// up. A number without an entry makes at() throw.
inline const QStringList& corpus(int which) {
  static const std::map<int, QStringList> all = [] {
    std::map<int, QStringList> c;
    QRandomGenerator rng(11);
    // Each target size lies between 2000 and 11999 characters.
    for (int i = 0; i < 24; ++i)
      c[replies] << reply(rng, 2000 + int(rng.bounded(10000)));
    c[deepQuotes] << QStringLiteral("> ").repeated(20000) + QStringLiteral("deep");
    c[brackets] << QStringLiteral("[a](").repeated(5000) + QStringLiteral("[[[x").repeated(5000);
    // Each star run stands before a letter and after a space or the start, so it can open emphasis
    // but not close it. The closed _c_ pairs then follow 16000 such openers.
    c[emphasisRuns] << QStringLiteral("*a **b ").repeated(8000) +
                           QStringLiteral("_c_ ").repeated(8000);
    c[openMath] << QStringLiteral("$$ x\n").repeated(4000) +
                       QStringLiteral("\\begin{align}\n").repeated(4000);
    // 40 KB lines each: the sizes at which the openers' searches once took seconds.
    c[openInlineMath] << QStringLiteral("\\(").repeated(20000)
                      << QStringLiteral("\\[").repeated(20000)
                      << QStringLiteral("\\( x \\[ y $ ").repeated(5000);
    c[openMediaTags] << QStringLiteral("<video src=\"a\" ").repeated(8000)
                     << QStringLiteral("x <video src=\"a\" ").repeated(8000)
                     << QStringLiteral("x <audio src=\"a\">").repeated(8000)
                     << QStringLiteral("<audio ") + QStringLiteral("a").repeated(40000) + u'>';
    // Bold openers directly before a quotation mark, curly in the first text and straight in the
    // second, with nothing to close them.
    c[openQuotedBold] << QStringLiteral("**\u201Ca ").repeated(10000)
                      << QStringLiteral("**\"a ").repeated(10000);
    // A generator of its own keeps these replies independent of the draws made above.
    QRandomGenerator megabyteRng(13);
    qsizetype total = 0;
    // Counts QString characters, which equal UTF-8 bytes here because the replies are plain ASCII.
    // The last reply may carry the total past 1048576.
    while (total < (qsizetype(1) << 20)) {
      c[megabyteOfReplies] << reply(megabyteRng, 2000 + int(megabyteRng.bounded(10000)));
      total += c[megabyteOfReplies].back().size();
    }
    return c;
  }();
  return all.at(which);
}

} // namespace yorb::richtext::bench
