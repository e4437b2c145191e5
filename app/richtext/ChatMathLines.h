#pragma once

// The lines that open and close display math and TeX environments, recognised by hand: the
// block parser asks about them on every line of a paragraph, where patterns cost a match object
// each. Each one names the pattern (ECMAScript) it stands for. Used by ChatMarkdownSyntaxes.

#include <QStringView>

#include <optional>

namespace yorb::richtext::mathlines {

// "^\s*(\$\$|\\\[)"
bool opensDisplayMath(QStringView line);
// "^\s*\$\$(.+?)\$\$\s*$" (`brackets` false) or "^\s*\\\[(.+?)\\\]\s*$" (true): the first group.
std::optional<QStringView> oneLineDisplayMath(QStringView line, bool brackets);
// "^\s*\$\$(.+)$": the first group.
std::optional<QStringView> openingWithText(QStringView line);
// "^(.*)\$\$\s*$": the first group.
std::optional<QStringView> closingWithText(QStringView line);
// "^\s*M\s*$" for the two-character marker M ("$$", "\[" or "\]").
bool isBareMarker(QStringView line, QStringView marker);

// "^\s*\\begin\{([A-Za-z*]+)\}(.*)$": the first and second groups.
struct EnvironmentOpening {
  QStringView name;
  QStringView rest;
};
std::optional<EnvironmentOpening> environmentOpening(QStringView line);

} // namespace yorb::richtext::mathlines
