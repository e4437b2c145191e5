#pragma once

#include <QStringView>

namespace yorb::richtext {

// The classes of TeX's math atoms, which set the spaces between them.
enum class TexClass : quint8 { ord, op, bin, rel, open, close, punct, inner };

// A symbol command of the formula language: its character, class and whether it is a large
// operator (drawn larger in display style, with its limits above and below for `limits`).
struct TexSymbol {
  char32_t code = 0;
  TexClass cls = TexClass::ord;
  bool largeOperator = false;
  bool limits = false;
};

// The symbol named by a command (without its backslash), or none.
const TexSymbol* texSymbol(QStringView command);
// The class of a character written as itself in a formula.
TexClass texClassOfCharacter(char32_t c);

} // namespace yorb::richtext
