#pragma once

// What the walk types: short words most of the time, now and then a long text (up to 5 000
// characters) in one of the shapes that bite buffers and parsers (prose, one word, a list, a
// table, a formula, emoji, right-to-left script).

#include <QString>

#include <random>

namespace yorb::test {

QString walkText(std::mt19937_64& rng);

} // namespace yorb::test
