/*
 * Builds the rule set of each supported language once and serves them through a hash from name or
 * alias to rules. The word lists are plain string constants with spaces between the words; words()
 * turns them into sets, cLike() fills in what the C family shares, and scanned() makes entries
 * that differ by scan mode alone. buildTable() starts from one of these or from an empty rule set,
 * adjusts the fields and moves the result into the table. The table owns the rule objects and the
 * hash holds bare pointers to them, so both live in function statics, and the table must be built
 * first.
 */
#include "richtext/ChatCodeLanguage.h"

#include <QHash>

#include <memory>
#include <vector>

namespace yorb::richtext {

namespace {

using Scan = ChatCodeLanguage::Scan;

// Splits at spaces and drops empty parts, so "" gives an empty set and a doubled space does no
// harm. Adjacent string literals are joined without a separator: a piece that goes on in the next
// line must end with a space, or its last word fuses with the first word of the next piece.
QSet<QString> words(const char* list) {
  QSet<QString> out;
  for (const QString& w : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts))
    out.insert(w);
  return out;
}

// In C "auto" is a storage class and stands here; for C++ it is listed in kCppTypes instead.
const char* const kCKeywords =
    "auto break case const continue default do else enum extern for goto if inline register "
    "restrict return sizeof static struct switch typedef union volatile while _Alignas _Alignof "
    "_Atomic _Generic _Noreturn _Static_assert _Thread_local";
const char* const kCTypes = "char double float int long short signed unsigned void bool size_t "
                            "int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t "
                            "ptrdiff_t intptr_t uintptr_t wchar_t FILE";
// "override" and "final" are ordinary names to a C++ compiler outside certain positions, but a
// word list cannot see position, so they count as keywords wherever they stand.
const char* const kCppKeywords =
    "alignas alignof and asm break case catch class co_await co_return co_yield concept const "
    "consteval constexpr constinit const_cast continue decltype default delete do dynamic_cast "
    "else enum explicit export extern for friend goto if inline mutable namespace new noexcept "
    "not operator or private protected public register reinterpret_cast requires return sizeof "
    "static static_assert static_cast struct switch template this thread_local throw try typedef "
    "typeid typename union using virtual volatile while override final";
// Library names stand beside the built-in types without their "std::", since "std" is a word of
// its own in kCppBuiltins.
const char* const kCppTypes = "auto bool char char8_t char16_t char32_t double float int long "
                              "short signed unsigned void wchar_t size_t string vector map set "
                              "unique_ptr shared_ptr optional";
const char* const kCppBuiltins = "std cout cin cerr endl printf malloc free memcpy strlen "
                                 "make_unique make_shared move forward";
// Includes words that Java reserves only in some positions, such as "record", "sealed", "permits",
// "yield" and "var".
const char* const kJavaKeywords =
    "abstract assert break case catch class const continue default do else enum extends final "
    "finally for goto if implements import instanceof interface native new package private "
    "protected public return static strictfp super switch synchronized this throw throws "
    "transient try volatile while var record sealed permits yield";
const char* const kJavaTypes = "boolean byte char double float int long short void String "
                               "Integer Long Object List Map";
// Accessor words such as "get", "set" and "init" are included, although C# allows them as names
// elsewhere.
const char* const kCsKeywords =
    "abstract as base break case catch checked class const continue default delegate do else "
    "enum event explicit extern finally fixed for foreach goto if implicit in interface internal "
    "is lock namespace new operator out override params private protected public readonly ref "
    "return sealed sizeof stackalloc static struct switch this throw try typeof unchecked unsafe "
    "using virtual volatile while async await var record get set init yield";
const char* const kCsTypes = "bool byte char decimal double float int long object sbyte short "
                             "string uint ulong ushort void dynamic";
// "set" here and "Set" in kKotlinTypes are different words, because the Kotlin entry leaves
// caseInsensitive off.
const char* const kKotlinKeywords =
    "abstract annotation as break by catch class companion const constructor continue data do "
    "else enum external final finally for fun get if import in infix init inline inner interface "
    "internal is lateinit noinline object open operator out override package private protected "
    "public reified return sealed set super suspend tailrec this throw try typealias val var "
    "vararg when where while";
const char* const kKotlinTypes = "Any Boolean Byte Char Double Float Int Long Nothing Short "
                                 "String Unit List Map Set Array";
// "self" and "Self" are both listed: case matters in Swift, and the first is the instance while
// the second is its type.
const char* const kSwiftKeywords =
    "associatedtype class deinit enum extension fileprivate func import init inout internal let "
    "open operator private protocol public rethrows static struct subscript typealias var break "
    "case continue default defer do else fallthrough for guard if in repeat return switch where "
    "while as catch is super self Self throw throws try async await some any";
const char* const kSwiftTypes = "Int Double Float Bool String Character Array Dictionary Set "
                                "Optional Void";
const char* const kGoKeywords =
    "break case chan const continue default defer else fallthrough for func go goto if import "
    "interface map package range return select struct switch type var";
const char* const kGoTypes = "bool byte complex64 complex128 error float32 float64 int int8 int16 "
                             "int32 int64 rune string uint uint8 uint16 uint32 uint64 uintptr any";
// Predeclared functions of Go, which can be called without importing a package. Its predeclared
// constants are passed as literals in buildTable().
const char* const kGoBuiltins =
    "append cap close complex copy delete imag len make new panic print println real recover";
const char* const kRustKeywords =
    "as async await break const continue crate dyn else enum extern fn for if impl in let loop "
    "match mod move mut pub ref return self Self static struct super trait type unsafe use where "
    "while";
const char* const kRustTypes = "i8 i16 i32 i64 i128 isize u8 u16 u32 u64 u128 usize f32 f64 bool "
                               "char str String Vec Option Result Box";
// Macros such as println are listed without their "!". The variants Some, None, Ok and Err are
// here too, so the literals of Rust are just true and false.
const char* const kRustBuiltins = "println print eprintln format vec panic assert assert_eq Some "
                                  "None Ok Err";
const char* const kDartKeywords =
    "abstract as assert async await break case catch class const continue covariant default "
    "deferred do dynamic else enum export extends extension external factory final finally for "
    "get hide if implements import in interface is late library mixin new on operator part "
    "required rethrow return sealed set show static super switch sync this throw try typedef var "
    "when while with yield base";
const char* const kDartTypes = "int double num bool String List Map Set Future Stream void "
                               "Object dynamic Never Iterable";
// "void" is an operator in JavaScript and so a keyword here, while kTsTypes lists it as a type as
// well.
const char* const kJsKeywords =
    "as async await break case catch class const continue debugger default delete do else export "
    "extends finally for from function get if import in instanceof let new of return set static "
    "super switch this throw try typeof var void while with yield";
const char* const kJsBuiltins = "console window document Math JSON Object Array Promise String "
                                "Number Boolean Date Error Map Set Symbol require module exports "
                                "process globalThis";
// Just what TypeScript adds: buildTable() appends this to kJsKeywords, so a word both languages
// share belongs in that list.
const char* const kTsExtra = "abstract declare enum implements interface keyof namespace private "
                             "protected public readonly type satisfies";
const char* const kTsTypes = "any boolean never number object string symbol unknown void bigint";
// True, False and None are left out because the Python entry holds them as literals.
const char* const kPyKeywords =
    "and as assert async await break class continue def del elif else except finally for from "
    "global if import in is lambda nonlocal not or pass raise return try while with yield match "
    "case";
// "self" and "cls" are parameter names by convention and no builtins, but they are coloured along
// with them.
const char* const kPyBuiltins =
    "abs all any bin bool bytes callable chr dict dir divmod enumerate eval exec filter float "
    "format frozenset getattr globals hasattr hash help hex id input int isinstance issubclass "
    "iter len list locals map max min next object oct open ord pow print property range repr "
    "reversed round set setattr slice sorted staticmethod str sum super tuple type vars zip self "
    "cls";
// "require", "puts" and the attr_ words are methods in Ruby. They are listed here because the Ruby
// entry has no builtins set.
const char* const kRubyKeywords =
    "alias and begin break case class def defined? do else elsif end ensure for if in module next "
    "not or redo rescue retry return self super then undef unless until when while yield "
    "require attr_accessor attr_reader puts";
const char* const kPhpKeywords =
    "abstract and array as break callable case catch class clone const continue declare default "
    "do echo else elseif empty enddeclare endfor endforeach endif endswitch endwhile extends "
    "final finally fn for foreach function global goto if implements include include_once "
    "instanceof insteadof interface isset list match namespace new or print private protected "
    "public readonly require require_once return static switch throw trait try unset use var "
    "while xor yield";
const char* const kLuaKeywords = "and break do else elseif end for function goto if in local not "
                                 "or repeat return then until while";
const char* const kLuaBuiltins = "print pairs ipairs require type tostring tonumber table string "
                                 "math os io pcall error setmetatable getmetatable";
const char* const kScalaKeywords =
    "abstract case catch class def do else extends final finally for forSome if implicit import "
    "lazy match new object override package private protected return sealed super this throw "
    "trait try type val var while with yield given using enum then";
// Mixes the reserved words of the shell grammar with builtins that steer scope and flow, such as
// "local", "export" and "shift".
const char* const kShellKeywords = "if then else elif fi case esac for select while until do done "
                                   "in function return time local export readonly declare "
                                   "unset shift break continue";
// Real builtins such as "cd" and "read" stand next to separate programs such as "git" and "curl",
// as both are written in the command position.
const char* const kShellBuiltins =
    "echo printf cd pwd ls cat grep sed awk find xargs mkdir rm cp mv chmod chown source exit "
    "test read eval exec set trap kill sudo apt apt-get git curl wget npm pip docker make tar";
// Written in lower case throughout, like the other SQL lists and the Dockerfile list, whose
// entries set caseInsensitive. A new word should follow suit.
const char* const kSqlKeywords =
    "select from where and or not insert into values update set delete create table drop alter "
    "add column index primary key foreign references join inner left right full outer on as "
    "group by order having limit offset distinct union all exists in is like between case when "
    "then else end view trigger begin commit rollback transaction if default unique check "
    "returning with asc desc cascade replace pragma";
const char* const kSqlTypes = "int integer bigint smallint text varchar char boolean real double "
                              "float decimal numeric date time timestamp blob serial json jsonb";
const char* const kSqlBuiltins = "count sum avg min max coalesce now lower upper length substr "
                                 "cast round ifnull nullif";
// "as" is here for the stage name in "FROM image AS name".
const char* const kDockerKeywords = "from run cmd label maintainer expose env add copy entrypoint "
                                    "volume user workdir arg onbuild stopsignal healthcheck shell "
                                    "as";
const char* const kMakeKeywords = "ifeq ifneq ifdef ifndef else endif include define endef export "
                                  "override";
// Shared by the C and C++ entries, so a change shows in both.
const char* const kCLiterals = "true false NULL nullptr";
// Shared by the JavaScript and TypeScript entries. "undefined", "NaN" and "Infinity" are global
// names in the language, yet they are treated as fixed values.
const char* const kJsLiterals = "true false null undefined NaN Infinity";

// `names` holds the aliases with spaces between them and points at a string literal, so it needs
// no owner. The rules sit behind a unique_ptr so that their address stays the same when the vector
// grows and moves its entries; the hash relies on that address.
struct Entry {
  const char* names;
  std::unique_ptr<ChatCodeLanguage> language;
};

// Takes lists in the format words() reads; "" leaves a set empty. Fields not set here keep their
// defaults, which means generic scanning, the double and single quote, and every flag off. Callers
// change those afterwards.
std::unique_ptr<ChatCodeLanguage> cLike(const char* keywords, const char* types,
                                        const char* builtins, const char* literals) {
  auto l = std::make_unique<ChatCodeLanguage>();
  l->keywords = words(keywords);
  l->types = words(types);
  l->builtins = words(builtins);
  l->literals = words(literals);
  l->lineComments = {QStringLiteral("//")};
  l->blockOpen = QStringLiteral("/*");
  l->blockClose = QStringLiteral("*/");
  // One union for the whole family: "fn" serves Rust, "fun" Kotlin, "func" Go and Swift, "def"
  // Scala. The price is that a word such as "record" or "type" also counts as a declarator in a
  // language that gives it no such meaning.
  l->declarators = words("class struct enum interface union namespace trait impl fn func fun "
                         "function def record object protocol extension mixin typedef type");
  return l;
}

// The word sets stay empty, so an entry made this way gives the tokenizer nothing but its scan
// mode and the field defaults.
std::unique_ptr<ChatCodeLanguage> scanned(Scan scan) {
  auto l = std::make_unique<ChatCodeLanguage>();
  l->scan = scan;
  return l;
}

// Each block must finish its settings before push_back, since the move leaves `l` null. Names must
// be in lower case, and no name may appear in two entries: the hash keeps one value per key, so
// the later entry would take the name from the earlier one.
std::vector<Entry> buildTable() {
  std::vector<Entry> t;
  {
    auto l = cLike(kCKeywords, kCTypes, "printf malloc free memcpy strlen", kCLiterals);
    l->preprocessor = true;
    t.push_back({"c h", std::move(l)});
  }
  {
    auto l = cLike(kCppKeywords, kCppTypes, kCppBuiltins, kCLiterals);
    l->preprocessor = true;
    t.push_back({"cpp c++ cc cxx hpp hxx hh h++ ino", std::move(l)});
  }
  {
    auto l = cLike(kCsKeywords, kCsTypes, "Console Math List Dictionary Task", "true false null");
    l->preprocessor = true;
    // In C# "@" introduces verbatim strings and names and not annotations, which are written in
    // square brackets.
    l->decorators = false;
    t.push_back({"csharp cs c#", std::move(l)});
  }
  {
    auto l = cLike(kJavaKeywords, kJavaTypes, "System Math", "true false null");
    l->decorators = true;
    t.push_back({"java jsp", std::move(l)});
  }
  {
    auto l =
        cLike(kKotlinKeywords, kKotlinTypes, "println print listOf mapOf setOf", "true false null");
    l->decorators = true;
    // For string templates such as "$name" and "${a.b}", which Kotlin expands inside strings.
    l->dollarVariables = true;
    t.push_back({"kotlin kt kts", std::move(l)});
  }
  {
    auto l = cLike(kSwiftKeywords, kSwiftTypes, "print debugPrint", "true false nil");
    l->decorators = true;
    t.push_back({"swift", std::move(l)});
  }
  {
    auto l = cLike(kGoKeywords, kGoTypes, kGoBuiltins, "true false nil iota");
    // The back quote is added for Go's raw strings.
    l->quotes = QStringLiteral("\"'`");
    t.push_back({"go golang", std::move(l)});
  }
  {
    auto l = cLike(kRustKeywords, kRustTypes, kRustBuiltins, "true false");
    t.push_back({"rust rs", std::move(l)});
  }
  {
    auto l = cLike(kDartKeywords, kDartTypes, "print", "true false null");
    l->decorators = true;
    l->dollarVariables = true;
    t.push_back({"dart", std::move(l)});
  }
  {
    auto l = cLike(kScalaKeywords, "Int Long Double Float Boolean String Unit Any List Map Option",
                   "println", "true false null");
    l->decorators = true;
    t.push_back({"scala sc", std::move(l)});
  }
  {
    // JavaScript has no type names to list, so the types set is left empty.
    auto l = cLike(kJsKeywords, "", kJsBuiltins, kJsLiterals);
    // The back quote opens template literals.
    l->quotes = QStringLiteral("\"'`");
    // In JavaScript "$" is an ordinary name character, so "$el" is one name. That is why this flag
    // is set and dollarVariables is not.
    l->dollarInNames = true;
    l->decorators = true;
    t.push_back({"javascript js jsx mjs cjs", std::move(l)});
  }
  {
    // The joined byte array is a temporary that lives until the end of this statement. That is
    // long enough because words() copies the text into its own strings, but the pointer must not
    // be kept beyond the call. The ' ' keeps the last JavaScript word apart from the first
    // TypeScript one.
    auto l = cLike((QByteArray(kJsKeywords) + ' ' + kTsExtra).constData(), kTsTypes, kJsBuiltins,
                   kJsLiterals);
    l->quotes = QStringLiteral("\"'`");
    l->dollarInNames = true;
    l->decorators = true;
    t.push_back({"typescript ts tsx mts cts", std::move(l)});
  }
  {
    // PHP accepts these constants in any letter case, but the entry matches case exactly, so the
    // two usual spellings are both given.
    auto l = cLike(kPhpKeywords, "int float bool string void mixed", "echo print_r var_dump",
                   "true false null TRUE FALSE NULL");
    // Replaces the list cLike() set, so "//" has to be named again beside "#". The block comment
    // marks stay as they were.
    l->lineComments = {QStringLiteral("//"), QStringLiteral("#")};
    l->dollarVariables = true;
    t.push_back({"php", std::move(l)});
  }
  {
    // Does not start from cLike(), because "//" is floor division in Python: in "7 // 2" the rest
    // of the line must not become a comment. With blockOpen left empty there is no block comment
    // either.
    auto l = std::make_unique<ChatCodeLanguage>();
    l->keywords = words(kPyKeywords);
    l->builtins = words(kPyBuiltins);
    l->literals = words("True False None");
    l->lineComments = {QStringLiteral("#")};
    // The letters are compared as they stand, so each prefix is given in both cases.
    l->stringPrefixes = QStringLiteral("rRbBfFuU");
    l->decorators = true;
    // Shorter than the list in cLike(): "type" would be wrong here, as type(x) is a call and
    // declares nothing.
    l->declarators = words("def class");
    t.push_back({"python py gyp ipython python3", std::move(l)});
  }
  {
    auto l = std::make_unique<ChatCodeLanguage>();
    l->keywords = words(kRubyKeywords);
    l->literals = words("true false nil");
    l->lineComments = {QStringLiteral("#")};
    // In Ruby the back quote encloses a shell command, which reads like a string.
    l->quotes = QStringLiteral("\"'`");
    // For global variables such as "$stdout".
    l->dollarVariables = true;
    l->declarators = words("def class module");
    t.push_back({"ruby rb gemspec podspec thor irb", std::move(l)});
  }
  {
    auto l = std::make_unique<ChatCodeLanguage>();
    l->keywords = words(kLuaKeywords);
    l->builtins = words(kLuaBuiltins);
    l->literals = words("true false nil");
    l->lineComments = {QStringLiteral("--")};
    l->declarators = words("function");
    t.push_back({"lua", std::move(l)});
  }
  {
    auto l = std::make_unique<ChatCodeLanguage>();
    l->keywords = words(kShellKeywords);
    l->builtins = words(kShellBuiltins);
    l->literals = words("true false");
    l->lineComments = {QStringLiteral("#")};
    // Covers "$HOME", "${HOME}" and "$(date)" alike.
    l->dollarVariables = true;
    t.push_back({"bash sh zsh shell ksh", std::move(l)});
  }
  {
    auto l = std::make_unique<ChatCodeLanguage>();
    l->keywords = words(kSqlKeywords);
    l->types = words(kSqlTypes);
    l->builtins = words(kSqlBuiltins);
    l->literals = words("true false null");
    l->lineComments = {QStringLiteral("--")};
    l->blockOpen = QStringLiteral("/*");
    l->blockClose = QStringLiteral("*/");
    // SQL is commonly written in either case, so SELECT and select must find the same entry.
    l->caseInsensitive = true;
    t.push_back({"sql mysql postgresql postgres sqlite plsql", std::move(l)});
  }
  {
    auto l = std::make_unique<ChatCodeLanguage>();
    l->literals = words("true false null");
    // Drops the single quote that the default would also accept as the start of a string.
    l->quotes = QStringLiteral("\"");
    // Tells the two uses of a string apart: in {"id": "x"} the first is a key and the second a
    // value.
    l->objectKeys = true;
    // Strict JSON has no comments; the marks are there for jsonc and json5, which share this
    // entry.
    l->lineComments = {QStringLiteral("//")};
    l->blockOpen = QStringLiteral("/*");
    l->blockClose = QStringLiteral("*/");
    t.push_back({"json jsonc json5", std::move(l)});
  }
  {
    auto l = std::make_unique<ChatCodeLanguage>();
    l->keywords = words(kDockerKeywords);
    l->lineComments = {QStringLiteral("#")};
    // Instructions are usually written in capitals (FROM, RUN), while kDockerKeywords is in lower
    // case.
    l->caseInsensitive = true;
    l->dollarVariables = true;
    t.push_back({"dockerfile docker", std::move(l)});
  }
  {
    auto l = std::make_unique<ChatCodeLanguage>();
    l->keywords = words(kMakeKeywords);
    l->lineComments = {QStringLiteral("#")};
    // Make writes its variables as "$(CC)" or "${CC}".
    l->dollarVariables = true;
    t.push_back({"makefile make mk mak", std::move(l)});
  }
  // From here on the scan mode alone tells the entries apart, so formats that look alike share one
  // entry: a vue file is scanned as markup, and an ini file like YAML.
  t.push_back({"html xml xhtml svg rss atom xsd xsl plist vue", scanned(Scan::markup)});
  t.push_back({"css scss less sass", scanned(Scan::css)});
  t.push_back({"diff patch", scanned(Scan::diff)});
  t.push_back({"yaml yml toml ini cfg conf properties", scanned(Scan::keyValue)});
  t.push_back({"markdown md mkdown mkd", scanned(Scan::markdown)});
  // An entry that colours nothing still makes the name a known one, which differs from a name that
  // is missing from the table.
  t.push_back({"plaintext text txt", scanned(Scan::plain)});
  return t;
}

} // namespace

// Keys are stored exactly as written in the table and nothing here folds case, so a caller must
// lower the name before the lookup. The returned reference and the pointers in it stay valid until
// the statics are destroyed at program exit.
const QHash<QString, const ChatCodeLanguage*>& chatCodeLanguages() {
  // Both statics are initialised once, on the first call, and the language makes that step
  // thread-safe. The order matters: the lambda below reads `table`, and destruction runs in
  // reverse, so the hash goes before the objects it points to.
  static const std::vector<Entry> table = buildTable();
  static const QHash<QString, const ChatCodeLanguage*> byName = [] {
    QHash<QString, const ChatCodeLanguage*> map;
    for (const Entry& e : table) {
      // Each alias becomes a key of its own with the same pointer: "cpp", "c++" and "cc" lead to
      // one shared rule object.
      for (const QString& name : QString::fromLatin1(e.names).split(u' ', Qt::SkipEmptyParts))
        map.insert(name, e.language.get());
    }
    return map;
  }();
  return byName;
}

} // namespace yorb::richtext
