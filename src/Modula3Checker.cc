#include "Modula3Checker.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "Modula3Tokens.h"
#include "NestingLimit.h"

namespace tessel::m3 {
namespace {

// Words apart by single blanks, as in "ELSIF ELSE END". A literal costs the
// descent no stack, where a list would be built in the frame of each level.
using Words = std::string_view;

// Calls each(word) for the words in turn until one returns true.
template <typename Each>
bool AnyWord(Words words, Each each) {
  // The last word has no blank after it, so find gives npos and min turns that into the size.
  // Without min, blank + 1 would wrap round to 0 and the loop would start again without end. An
  // empty list calls nothing and returns false.
  for (std::size_t from = 0; from < words.size();) {
    std::size_t blank = std::min(words.find(' ', from), words.size());
    if (each(words.substr(from, blank - from))) return true;
    from = blank + 1;
  }
  return false;
}

struct SyntaxError {
  UnitFault fault;
};

// An empty string is not digits. IsNumber relies on this to refuse "1.", ".5" and "16_", whose
// missing part arrives here as an empty view.
bool IsDigits(std::string_view s, int base) {
  auto isDigit = [base](char c) {
    if (std::isdigit(static_cast<unsigned char>(c))) return c - '0' < base;
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base == 16 && upper >= 'A' && upper <= 'F';
  };
  return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// Digits, Base_Digits, or Digits.Digits with an optional exponent.
bool IsNumber(std::string_view s) {
  if (std::size_t bar = s.find('_'); bar != std::string_view::npos) {
    return IsDigits(s.substr(0, bar), 10) && IsDigits(s.substr(bar + 1), 16);
  }
  std::size_t dot = s.find('.');
  if (dot == std::string_view::npos) return IsDigits(s, 10);
  std::string_view fraction = s.substr(dot + 1);
  // For "1.5E-3" the fraction is "5E-3" and exponent is 1: "1" and "5" are checked as digits, then
  // the sign is taken off "-3" and "3" is checked. Without an exponent letter, substr(0, npos)
  // takes the whole fraction.
  std::size_t exponent = fraction.find_first_of("EeDdXx");
  if (!IsDigits(s.substr(0, dot), 10) || !IsDigits(fraction.substr(0, exponent), 10)) return false;
  if (exponent == std::string_view::npos) return true;
  std::string_view power = fraction.substr(exponent + 1);
  if (!power.empty() && (power[0] == '+' || power[0] == '-')) power.remove_prefix(1);
  return IsDigits(power, 10);
}

// The length of the escape at the start of s (which follows a backslash), or 0.
std::size_t EscapeLength(std::string_view s) {
  // A single letter or quote counts 1 and three octal digits count 3, so "n" gives 1 and "101"
  // gives 3. With fewer than three octal digits, as in "10", the result is 0, which the caller
  // takes as a bad escape.
  if (s.empty()) return 0;
  if (std::string_view("ntrf\\'\"").find(s[0]) != std::string_view::npos) return 1;
  bool octal = s.size() >= 3 &&
               std::all_of(s.begin(), s.begin() + 3, [](char c) { return c >= '0' && c <= '7'; });
  return octal ? 3 : 0;
}

// The characters of a quoted literal, each a single character or an escape.
std::optional<int> CountCharacters(std::string_view quoted) {
  // The text comes with both its quotes, which are cut off here. For the body a\101b the count is
  // 3: the backslash at 1 has an escape of length 3, so i moves on to 5, where b stands.
  std::string_view body = quoted.substr(1, quoted.size() - 2);
  int count = 0;
  for (std::size_t i = 0; i < body.size(); ++count) {
    if (body[i] != '\\') {
      ++i;
      continue;
    }
    std::size_t length = EscapeLength(body.substr(i + 1));
    if (length == 0) return std::nullopt;
    i += 1 + length;
  }
  return count;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, std::string endName, bool checkPragmas = true)
      : tokens_(std::move(tokens)), endName_(std::move(endName)), checkPragmas_(checkPragmas) {
    // Scope 0 is the unit's top level. It must exist before the first declaration, since scope_
    // starts at 0 and Declare indexes the vector with it.
    scopes_.scopes.push_back({});
  }

  // What CompilationUnit found declared and used.
  UnitScopes TakeScopes() { return std::move(scopes_); }

  void CompilationUnit() {
    SkipPragmas();
    Accept("UNSAFE");
    if (Accept("INTERFACE")) {
      // Must be set before the declarations are read: ProcedureDecl looks at it to tell a bare
      // heading from a procedure with a body.
      interface_ = true;
    } else if (!Accept("MODULE")) {
      Fail("INTERFACE or MODULE");
    }
    std::string name = Name();
    scopes_.name = name;
    scopes_.isInterface = interface_;
    if (!interface_ && Accept("EXPORTS")) NameList();
    Expect(";");
    Imports();
    if (interface_) {
      Declarations();
      Expect("END");
    } else {
      Block();
    }
    EndName(name);
    Expect(".");
    if (!AtEnd()) Fail("nothing after the final '.'");
  }

  void PragmaBody() {
    std::string head = Name();
    if (head == "LL") {
      LockLevel();
    } else if (head == "PRAGMA") {
      NameList();
    } else if (head == "FATAL") {
      if (!Accept("ANY")) QualIdList();
    } else if (head == "ASSERT") {
      Expr();
    } else if (head != "NOWARN" && head != "UNUSED" && head != "INLINE") {
      FailAt("a known pragma", 0);
    }
    if (!AtEnd()) Fail("the end of the pragma");
  }

 private:
  using Item = void (Parser::*)();

  // Token access.

  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // Null past the last token. IsSymbol and AtKind turn that into false, so the methods built on
  // them can ask for any token ahead without a test for the end.
  const Token* Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < tokens_.size() ? &tokens_[pos_ + ahead] : nullptr;
  }
  static bool IsSymbol(const Token* token, std::string_view text) {
    return token && (token->kind == TokenKind::Keyword || token->kind == TokenKind::Operator) &&
           token->text == text;
  }
  bool At(std::string_view text) const { return IsSymbol(Peek(), text); }
  bool AtAnyOf(Words texts) const {
    return AnyWord(texts, [this](std::string_view t) { return At(t); });
  }
  bool AtKind(TokenKind kind, std::size_t ahead = 0) const {
    return Peek(ahead) && Peek(ahead)->kind == kind;
  }
  // Moves on only when the token matches, which lets callers try alternatives one after another at
  // the same position.
  bool Accept(std::string_view text) {
    if (!At(text)) return false;
    ++pos_;
    return true;
  }

  static std::string Describe(std::string_view text) {
    bool word = std::isalpha(static_cast<unsigned char>(text[0])) != 0;
    if (word) return std::string(text);
    // Appended piece by piece: GCC 12 warns wrongly on a chain of "+" here.
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    return quoted;
  }

  [[noreturn]] void Fail(std::string_view expected) const { FailAt(expected, pos_); }

  // The index may lie past the last token: then endName_ stands for what was found, and LineAt
  // gives the line of the last token, or 1 for a text with no tokens.
  [[noreturn]] void FailAt(std::string_view expected, std::size_t index) const {
    std::string found = index < tokens_.size() ? "'" + tokens_[index].text + "'" : endName_;
    throw SyntaxError{{LineAt(index), "expected " + std::string(expected) + ", found " + found}};
  }

  [[noreturn]] void FailTooDeep() const { throw SyntaxError{{LineAt(pos_), NestingFault()}}; }

  int LineAt(std::size_t index) const {
    if (index < tokens_.size()) return tokens_[index].line;
    return tokens_.empty() ? 1 : tokens_.back().line;
  }

  // One level deeper while it lives. Every cycle of the descent passes
  // through one, so the limit bounds the stack the parser takes.
  class Level {
   public:
    explicit Level(Parser& parser) : parser_(parser) {
      // The test comes before the increment: when it throws, the constructor has not finished and
      // the destructor does not run, so depth_ must not have been raised yet.
      if (parser_.depth_ == kMaxNesting) parser_.FailTooDeep();
      ++parser_.depth_;
    }
    ~Level() { --parser_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    Parser& parser_;
  };

  void Expect(std::string_view text) {
    if (!Accept(text)) Fail(Describe(text));
  }

  std::string Name() {
    if (!AtKind(TokenKind::Identifier)) Fail("a name");
    return tokens_[pos_++].text;
  }

  void EndName(const std::string& name) {
    if (!AtKind(TokenKind::Identifier) || Peek()->text != name) Fail(name + " after END");
    ++pos_;
  }

  void NameList() {
    Name();
    while (Accept(",")) Name();
  }

  // Scopes.

  void Declare(std::string name, int line) {
    scopes_.scopes[static_cast<std::size_t>(scope_)].names.push_back({std::move(name), line});
  }

  std::string DeclaredName() {
    // The line is taken before Name moves on. The 0 for a missing token is never recorded, because
    // Name throws in that case.
    int line = Peek() ? Peek()->line : 0;
    std::string name = Name();
    Declare(name, line);
    return name;
  }

  void DeclaredNames() {
    DeclaredName();
    while (Accept(",")) DeclaredName();
  }

  // Returns the scope that was current, for CloseScope.
  int OpenScope(std::string owner) {
    // Scopes are not removed when they close. They stay in the vector for the scope pass and for
    // the indices held by uses and parents; closing just sets scope_ back to an earlier index.
    scopes_.scopes.push_back({scope_, std::move(owner), {}});
    return std::exchange(scope_, static_cast<int>(scopes_.scopes.size()) - 1);
  }

  void CloseScope(int outer) { scope_ = outer; }

  // The identifier at the current token starts a designator; consumes it.
  void RecordUse() {
    // The current token must be an identifier, which callers test first. The member is looked at
    // but not consumed: for "Fmt.Int" the record is head "Fmt" with member "Int", and pos_ is left
    // at the dot for the caller to read on.
    const Token& head = tokens_[pos_++];
    bool dotted = IsSymbol(Peek(), ".") && AtKind(TokenKind::Identifier, 1);
    scopes_.uses.push_back({head.text, dotted ? Peek(1)->text : "", head.line, scope_});
  }

  void QualId() {
    // The call of Name in the other branch is there for its fault, as the token is known to be no
    // identifier.
    if (AtKind(TokenKind::Identifier))
      RecordUse();
    else
      Name();
    if (Accept(".")) Name();
  }

  void QualIdList() {
    QualId();
    while (Accept(",")) QualId();
  }

  // A pragma may stand before and after declarations, statements, formals,
  // fields, methods and overrides; its own text must be well-formed too.
  void SkipPragmas() {
    for (; AtKind(TokenKind::Pragma); ++pos_) {
      if (checkPragmas_) CheckPragma(tokens_[pos_]);
    }
  }

  void CheckPragma(const Token& pragma) const {
    std::string_view text = pragma.text;
    // Three characters are cut from each end below, and with fewer than six the subtraction would
    // wrap round.
    if (text.size() < 6) FailInPragma(pragma, "empty pragma");
    Tokens inner = Tokenize(text.substr(3, text.size() - 6));
    if (inner.error) FailInPragma(pragma, inner.error->text);
    for (Token& token : inner.tokens) token.line = pragma.line;
    Parser body(std::move(inner.tokens), "the end of the pragma");
    body.depth_ = depth_;  // its text nests inside the construct around it
    try {
      body.PragmaBody();
    } catch (SyntaxError& error) {
      error.fault.text += " in " + pragma.text;
      throw;
    }
  }

  [[noreturn]] static void FailInPragma(const Token& pragma, const std::string& fault) {
    throw SyntaxError{{pragma.line, fault + " in " + pragma.text}};
  }

  // "LL = Pane.mu", "LL.sup < Pane.mu", "LL <= {}".
  void LockLevel() {
    if (Accept(".")) Name();
    if (!AtAnyOf("= # < <= > >=")) Fail("a relation");
    ++pos_;
    if (!Accept("{")) {
      Designator();
      return;
    }
    if (Accept("}")) return;
    Designator();
    while (Accept(",")) Designator();
    Expect("}");
  }

  void Designator() {
    Name();
    while (Accept(".")) Name();
  }

  // [ item { ";" item } [ ";" ] ] up to one of ends, which is left unread.
  void Sequence(Item item, Words ends) {
    // The ends are tested twice: before an item for an empty sequence or a final ";", after it for
    // a last item without one. An item reads at least one token or throws, so the loop ends. It
    // also means that ";;" is a fault, since the second ";" starts no item.
    for (;;) {
      SkipPragmas();
      if (AtAnyOf(ends)) return;
      (this->*item)();
      SkipPragmas();
      if (Accept(";")) continue;
      if (AtAnyOf(ends)) return;
      FailInSequence(ends);
    }
  }

  [[noreturn]] void FailInSequence(Words ends) const {
    std::string expected = "';'";
    // The callback returns false so that AnyWord goes through all the words. The ends "ELSIF ELSE
    // END" give "';' or ELSIF or ELSE or END".
    AnyWord(ends, [&expected](std::string_view end) {
      expected += " or " + Describe(end);
      return false;
    });
    Fail(expected);
  }

  // Units and declarations.

  void Imports() {
    for (;;) {
      SkipPragmas();
      if (Accept("IMPORT")) {
        ImportItem();
        while (Accept(",")) ImportItem();
      } else if (Accept("FROM")) {
        Name();
        Expect("IMPORT");
        DeclaredNames();
      } else {
        return;
      }
      Expect(";");
    }
  }

  void ImportItem() {
    int line = Peek() ? Peek()->line : 0;
    std::string name = Name();
    // The module's own name goes into imports, while the name that the unit can use is declared:
    // "IMPORT A AS B" records A and declares B.
    scopes_.imports.push_back(name);
    if (Accept("AS")) {
      DeclaredName();
    } else {
      Declare(name, line);
    }
  }

  void Declarations() {
    for (;;) {
      SkipPragmas();
      if (Accept("CONST")) {
        Section(&Parser::ConstDecl);
      } else if (Accept("TYPE")) {
        Section(&Parser::TypeDecl);
      } else if (Accept("VAR")) {
        Section(&Parser::VariableDecl);
      } else if (Accept("EXCEPTION")) {
        Section(&Parser::ExceptionDecl);
      } else if (Accept("REVEAL")) {
        Section(&Parser::Revelation);
      } else if (At("PROCEDURE")) {
        ProcedureDecl();
      } else {
        return;
      }
    }
  }

  // { decl ";" }, as long as a name starts the next declaration.
  void Section(Item decl) {
    // The section ends at the first token that is no identifier, such as the keyword of the next
    // section, and may hold no declaration at all.
    for (SkipPragmas(); AtKind(TokenKind::Identifier); SkipPragmas()) {
      (this->*decl)();
      SkipPragmas();
      Expect(";");
    }
  }

  void ConstDecl() {
    DeclaredName();
    if (Accept(":")) Type();
    Expect("=");
    Expr();
  }

  void TypeDecl() {
    // The first scope that the type opens takes owner_ with std::exchange and leaves it empty, so
    // scopes nested deeper do not get the same owner. It is cleared afterwards because a type such
    // as REF INTEGER opens no scope and would hand the name to a later one.
    owner_ = DeclaredName();
    Subtyping();
    owner_.clear();
  }

  void Subtyping() {
    if (!Accept("=") && !Accept("<:")) Fail("'=' or '<:'");
    Type();
  }

  void VariableDecl() {
    DeclaredNames();
    TypeOrValue();
  }

  void ExceptionDecl() {
    DeclaredName();
    if (!Accept("(")) return;
    Type();
    Expect(")");
  }

  void Revelation() {
    owner_ = Peek() ? Peek()->text : "";
    QualId();
    Subtyping();
    owner_.clear();
  }

  // (":" Type & ":=" Expr): either or both.
  void TypeOrValue() {
    bool typed = Accept(":");
    if (typed) Type();
    if (Accept(":=")) {
      Expr();
    } else if (!typed) {
      Fail("':' or ':='");
    }
  }

  // The formals and the local declarations share one scope.
  void ProcedureDecl() {
    Level level(*this);
    Expect("PROCEDURE");
    std::string name = DeclaredName();
    // DeclaredName has just put the name at the back of the surrounding scope. This must come
    // before OpenScope, which makes another scope the current one.
    scopes_.scopes[static_cast<std::size_t>(scope_)].names.back().procedure = true;
    int outer = OpenScope(name);
    Signature(false);
    SkipPragmas();
    if (interface_) {
      CloseScope(outer);
      Expect(";");
      return;
    }
    Expect("=");
    // A procedure can be declared in a block inside a loop, but an EXIT in its body cannot leave
    // that loop, so the count starts again at 0 and is put back after the body.
    int outerLoops = std::exchange(loopDepth_, 0);
    Block();
    loopDepth_ = outerLoops;
    CloseScope(outer);
    EndName(name);
    Expect(";");
  }

  void BlockStatement() {
    int outer = OpenScope("");
    Block();
    CloseScope(outer);
  }

  void Block() {
    Declarations();
    Expect("BEGIN");
    Statements("END");
    Expect("END");
  }

  // Types.

  void Type() {
    Level level(*this);
    bool mayBeSupertype = false;
    if (Accept("(")) {
      Type();
      Expect(")");
    } else if (At("ARRAY")) {
      ArrayType();
    } else if (Accept("BITS")) {
      Expr();
      Expect("FOR");
      Type();
    } else if (Accept("{")) {
      // The elements of an enumeration go into a scope of their own: after "TYPE C = {Red}" the
      // surrounding scope holds C but not Red, so another type there may have a Red too.
      int outer = OpenScope(std::exchange(owner_, ""));
      if (!Accept("}")) {
        DeclaredNames();
        Expect("}");
      }
      CloseScope(outer);
    } else if (Accept("[")) {
      Expr();
      Expect("..");
      Expr();
      Expect("]");
    } else if (Accept("RECORD")) {
      int outer = OpenScope(std::exchange(owner_, ""));
      Sequence(&Parser::Field, "END");
      CloseScope(outer);
      Expect("END");
    } else if (Accept("SET")) {
      Expect("OF");
      Type();
    } else if (Accept("PROCEDURE")) {
      Signature(true);
    } else if (Accept("UNTRACED")) {
      mayBeSupertype = Accept("ROOT") || BrandedRef();
    } else if (At("REF") || At("BRANDED")) {
      mayBeSupertype = BrandedRef();
    } else if (At("OBJECT")) {
      ObjectBody();
      mayBeSupertype = true;
    } else {
      if (!Accept("ROOT")) QualId();
      mayBeSupertype = true;
    }
    // An object type can itself be the supertype of the next, as in "T OBJECT ... END OBJECT ...
    // END", so this goes on while another body or brand follows. A type that cannot be a
    // supertype, such as a record, leaves the token to the caller.
    while (mayBeSupertype && (At("OBJECT") || At("BRANDED"))) {
      if (At("BRANDED")) Brand();
      ObjectBody();
    }
  }

  void ArrayType() {
    Expect("ARRAY");
    if (!Accept("OF")) {
      Type();
      while (Accept(",")) Type();
      Expect("OF");
    }
    Type();
  }

  // [Brand] REF Type, or [Brand] OBJECT ...; true for an object type.
  bool BrandedRef() {
    if (At("BRANDED")) Brand();
    if (At("OBJECT")) {
      ObjectBody();
      return true;
    }
    Expect("REF");
    Type();
    return false;
  }

  void Brand() {
    Expect("BRANDED");
    // The brand's text is optional. OBJECT and REF have to be ruled out first, because they are
    // also type starts and Expr would read the type itself as the brand.
    if (!At("OBJECT") && !At("REF")) Expr();
  }

  // Fields and methods share one scope.
  void ObjectBody() {
    Expect("OBJECT");
    int outer = OpenScope(std::exchange(owner_, ""));
    Sequence(&Parser::Field, "METHODS OVERRIDES END");
    if (Accept("METHODS")) Sequence(&Parser::Method, "OVERRIDES END");
    if (Accept("OVERRIDES")) Sequence(&Parser::Override, "END");
    CloseScope(outer);
    Expect("END");
  }

  void Field() {
    DeclaredNames();
    TypeOrValue();
  }

  void Method() {
    owner_ = DeclaredName();
    Signature(true);
    SkipPragmas();
    if (Accept(":=")) Expr();
  }

  void Override() {
    Name();
    Expect(":=");
    Expr();
  }

  // The formals get a scope of their own unless the caller opened one.
  void Signature(bool ownScope) {
    // Without a scope of its own, outer is the current scope and the CloseScope below changes
    // nothing, so a procedure's formals stay visible to its body. The result type and the
    // exceptions are read after the close, and their uses belong to the scope then current.
    int outer = ownScope ? OpenScope(std::exchange(owner_, "")) : scope_;
    Expect("(");
    Sequence(&Parser::Formal, ")");
    Expect(")");
    CloseScope(outer);
    if (Accept(":")) Type();
    if (!Accept("RAISES") || Accept("ANY")) return;
    Expect("{");
    if (Accept("}")) return;
    QualIdList();
    Expect("}");
  }

  void Formal() {
    if (Accept("VALUE") || Accept("VAR") || Accept("READONLY")) SkipPragmas();
    DeclaredNames();
    TypeOrValue();
  }

  // Statements.

  void Statements(Words ends) { Sequence(&Parser::Statement, ends); }

  void Statement() {
    Level level(*this);
    if (Accept("IF")) {
      IfRest();
    } else if (Accept("WHILE")) {
      Expr();
      Expect("DO");
      LoopBody("END");
      Expect("END");
    } else if (Accept("REPEAT")) {
      LoopBody("UNTIL");
      Expect("UNTIL");
      Expr();
    } else if (Accept("LOOP")) {
      LoopBody("END");
      Expect("END");
    } else if (Accept("FOR")) {
      ForRest();
    } else if (Accept("EXIT")) {
      // The keyword has been consumed, so the fault points one token back to it.
      if (loopDepth_ == 0) FailAt("EXIT inside a loop", pos_ - 1);
    } else if (Accept("CASE")) {
      ExprOf();
      Arms(&Parser::CaseArm);
    } else if (Accept("TYPECASE")) {
      ExprOf();
      Arms(&Parser::TypeArm);
    } else if (Accept("TRY")) {
      TryRest();
    } else if (Accept("LOCK")) {
      Expr();
      Expect("DO");
      Statements("END");
      Expect("END");
    } else if (Accept("WITH")) {
      WithRest();
    } else if (Accept("RETURN")) {
      if (AtExpressionStart()) Expr();
    } else if (Accept("RAISE")) {
      QualId();
      if (!Accept("(")) return;
      Expr();
      Expect(")");
    } else if (Accept("EVAL")) {
      Expr();
    } else if (AtAnyOf("CONST TYPE VAR EXCEPTION PROCEDURE REVEAL BEGIN")) {
      // Looked at without consuming, since Declarations and Block read these keywords themselves.
      BlockStatement();
    } else {
      AssignmentOrCall();
    }
  }

  void AssignmentOrCall() {
    if (!AtKind(TokenKind::Identifier)) Fail("a statement");
    RecordUse();
    // What counts is the last selector: "a.b(1)" may stand alone as a call, but "a(1).x" ends in a
    // field and needs ":=".
    bool isCall = Selectors();
    if (Accept(":=")) {
      Expr();
    } else if (!isCall) {
      Fail("':=' or a call");
    }
  }

  void IfRest() {
    Expr();
    Expect("THEN");
    Statements("ELSIF ELSE END");
    while (Accept("ELSIF")) {
      Expr();
      Expect("THEN");
      Statements("ELSIF ELSE END");
    }
    if (Accept("ELSE")) Statements("END");
    Expect("END");
  }

  void ForRest() {
    int outer = OpenScope("");
    DeclaredName();
    Expect(":=");
    Expr();
    Expect("TO");
    Expr();
    if (Accept("BY")) Expr();
    Expect("DO");
    LoopBody("END");
    CloseScope(outer);
    Expect("END");
  }

  void LoopBody(Words ends) {
    // A count and not a flag, so that after an inner loop has ended EXIT is still accepted in the
    // rest of the outer one.
    ++loopDepth_;
    Statements(ends);
    --loopDepth_;
  }

  void ExprOf() {
    Expr();
    Expect("OF");
  }

  // [arm] { "|" arm } [ELSE S] END, for CASE, TYPECASE and TRY EXCEPT.
  void Arms(Item arm) {
    SkipPragmas();
    // The first arm may be left out or follow a "|" of its own. ArmBody stops at "|", ELSE or END,
    // which are the tokens looked for here.
    if (!AtAnyOf("| ELSE END")) (this->*arm)();
    while (Accept("|")) (this->*arm)();
    if (Accept("ELSE")) Statements("END");
    Expect("END");
  }

  void CaseArm() {
    do {
      Expr();
      if (Accept("..")) Expr();
    } while (Accept(","));
    ArmBody();
  }

  void TypeArm() {
    Type();
    while (Accept(",")) Type();
    ArmVariable();
  }

  void Handler() {
    QualIdList();
    ArmVariable();
  }

  void ArmVariable() {
    // Saved whether or not a variable opens a scope; without one, the CloseScope at the end
    // changes nothing.
    int outer = scope_;
    if (Accept("(")) {
      OpenScope("");
      DeclaredName();
      Expect(")");
    }
    ArmBody();
    CloseScope(outer);
  }

  void ArmBody() {
    Expect("=>");
    Statements("| ELSE END");
  }

  void TryRest() {
    Statements("EXCEPT FINALLY");
    if (Accept("FINALLY")) {
      Statements("END");
      Expect("END");
      return;
    }
    Expect("EXCEPT");
    Arms(&Parser::Handler);
  }

  // Each binding opens a scope inside the one before.
  void WithRest() {
    // One saved index closes all the scopes that the bindings open. In "WITH a = x, b = a.y DO"
    // the use of a is recorded in b's scope, whose parent is a's, so the scope pass finds it.
    int outer = scope_;
    do {
      OpenScope("");
      DeclaredName();
      Expect("=");
      Expr();
    } while (Accept(","));
    Expect("DO");
    Statements("END");
    CloseScope(outer);
    Expect("END");
  }

  // Expressions.

  bool AtTypeStart() const {
    return AtAnyOf("ARRAY BITS RECORD SET PROCEDURE UNTRACED REF BRANDED OBJECT ROOT");
  }

  bool AtExpressionStart() const {
    // Must accept the tokens that Expr, Signed and Primary can start with, because RETURN decides
    // by it whether a value follows. "{" is not among them: a constructor needs its type in front.
    return AtKind(TokenKind::Identifier) || AtKind(TokenKind::Number) || AtKind(TokenKind::Text) ||
           AtKind(TokenKind::Char) || AtAnyOf("( + - NOT") || AtTypeStart();
  }

  // How tightly the operators bind does not change whether a text parses, so
  // one loop takes the operands of all of them; only NOT is confined to the
  // start of an operand of OR and AND. A frame per operand, not one per
  // binding level, keeps nested parentheses cheap on the stack.
  void Expr() {
    // For "NOT a AND b + 1 < c" the inner loop takes b, 1 and c in a row and the outer loop goes
    // round at AND. "a = NOT b" fails, as the operand after "=" is read by Signed, which knows no
    // NOT.
    Level level(*this);
    do {
      while (Accept("NOT")) {
      }
      Signed();
      while (AtAnyOf("= # < <= > >= IN + - & * / DIV MOD")) {
        ++pos_;
        Signed();
      }
    } while (Accept("OR") || Accept("AND"));
  }

  void Signed() {
    while (Accept("+") || Accept("-")) {
    }
    // Primary reads the type of a constructor as if it were an operand, and the "{" after it shows
    // what it was. Selectors runs a second time for what may follow the braces, as in "T{1,
    // 2}[0]".
    Primary();
    Selectors();
    if (!At("{")) return;
    Constructor();
    Selectors();
  }

  void Primary() {
    if (Accept("(")) {
      Expr();
      Expect(")");
    } else if (AtTypeStart()) {
      Type();
    } else if (AtKind(TokenKind::Number)) {
      if (!IsNumber(Peek()->text)) Fail("a number");
      ++pos_;
    } else if (AtKind(TokenKind::Text) || AtKind(TokenKind::Char)) {
      Literal();
    } else {
      if (!AtKind(TokenKind::Identifier)) Fail("an expression");
      RecordUse();
    }
  }

  void Literal() {
    // A text literal may have any number of characters, none included. A character literal needs
    // exactly one after escapes are counted, so '\n' passes and 'ab' does not.
    std::optional<int> characters = CountCharacters(Peek()->text);
    if (!characters) Fail("a literal with valid escapes");
    if (AtKind(TokenKind::Char) && *characters != 1) Fail("a single character");
    ++pos_;
  }

  // ^, .name, [index], (actuals); true when the last one is a call.
  bool Selectors() {
    // The flag outlives a round of the loop: a call sets it and goes on, any other selector clears
    // it. "f(1)(2)" gives true, "f(1)^" gives false. Names after a dot are read with Name, so they
    // are not recorded as uses.
    for (bool isCall = false;;) {
      if (Accept("(")) {
        Actuals();
        isCall = true;
        continue;
      }
      if (Accept(".")) {
        Name();
      } else if (Accept("[")) {
        Expr();
        while (Accept(",")) Expr();
        Expect("]");
      } else if (!Accept("^")) {
        return isCall;
      }
      isCall = false;
    }
  }

  void Actuals() {
    if (Accept(")")) return;
    do {
      Actual();
    } while (Accept(","));
    Expect(")");
  }

  // A type, a keyword binding "name := e", or an expression.
  void Actual() {
    // Has to come before the plain expression, which would take the name as an operand and stop at
    // ":=". Skipping both tokens also keeps the name of the formal from being recorded as a use.
    if (AtKind(TokenKind::Identifier) && IsSymbol(Peek(1), ":=")) {
      pos_ += 2;
      Expr();
    } else if (AtNamedObjectType()) {
      Type();
    } else {
      Expr();
    }
  }

  // "T OBJECT ..." or "M.T BRANDED OBJECT ...", as in NEW(T OBJECT ... END).
  bool AtNamedObjectType() const {
    if (!AtKind(TokenKind::Identifier)) return false;
    // The type's name takes one token, or three for "M.T". Without this look ahead, Expr would
    // read the name as an operand and leave OBJECT unread.
    std::size_t after = IsSymbol(Peek(1), ".") && AtKind(TokenKind::Identifier, 2) ? 3 : 1;
    return IsSymbol(Peek(after), "OBJECT") || IsSymbol(Peek(after), "BRANDED");
  }

  // {elements}: set, record (with "name := e") or array (ending ", ..").
  void Constructor() {
    Expect("{");
    if (Accept("}")) return;
    bool first = true;
    do {
      // After a comma, ".." ends the list, as in "{1, 2, ..}", and only "}" may follow. It is
      // refused as the first element. The ".." after an expression is a range instead, as in
      // "{0..9}".
      if (!first && Accept("..")) break;
      first = false;
      if (AtKind(TokenKind::Identifier) && IsSymbol(Peek(1), ":=")) pos_ += 2;
      Expr();
      if (Accept("..")) Expr();
    } while (Accept(","));
    Expect("}");
  }

  std::vector<Token> tokens_;
  std::string endName_;
  bool checkPragmas_;
  std::size_t pos_ = 0;
  bool interface_ = false;
  // Loops around the current statement within the same procedure body.
  int loopDepth_ = 0;
  int depth_ = 0;  // the levels open, see Level
  UnitScopes scopes_;
  // An index into scopes_.scopes, not a pointer, since the vector may move its elements when a
  // scope is added.
  int scope_ = 0;
  std::string owner_;  // the declaration whose type is being read
};

bool DeclaredAround(const UnitScopes& unit, int scope, const std::string& name) {
  // Goes outwards by the parents until a negative index. The parse is over by then, so a name
  // declared further down in a scope counts as well.
  for (; scope >= 0; scope = unit.scopes[static_cast<std::size_t>(scope)].parent) {
    const std::vector<Declaration>& names = unit.scopes[static_cast<std::size_t>(scope)].names;
    auto same = [&name](const Declaration& d) { return d.name == name; };
    if (std::any_of(names.begin(), names.end(), same)) return true;
  }
  return false;
}

// The earliest fault of the scope pass. A module sees the declarations of its
// interface, which holds no imports that it sees.
std::optional<UnitFault> ScopeFault(const UnitScopes& unit, const UnitScopes* exported) {
  std::optional<std::pair<int, std::string>> first;
  auto note = [&first](int line, std::string text) {
    if (!first || line < first->first) first.emplace(line, std::move(text));
  };
  // The keys are views into the names held by exported, which must outlive the map.
  std::map<std::string_view, bool> inherited;  // whether a procedure
  if (exported) {
    for (const Declaration& d : exported->scopes[0].names) {
      auto imported = std::find(exported->imports.begin(), exported->imports.end(), d.name);
      if (imported == exported->imports.end()) inherited.emplace(d.name, d.procedure);
    }
  }
  for (const Declaration& d : unit.scopes[0].names) {
    auto known = inherited.find(d.name);
    // A module may declare a procedure of its interface again, to give it a body. For a name that
    // is not a procedure on both sides this is a fault.
    if (known != inherited.end() && !(known->second && d.procedure)) {
      note(d.line, d.name + " is declared in the interface " + exported->name + " already");
    }
  }
  for (const Scope& scope : unit.scopes) {
    // A new map for each scope, so an inner scope may reuse an outer name. emplace keeps the first
    // entry: a third declaration is also reported against the line of the first.
    std::map<std::string_view, int> seen;
    for (const Declaration& d : scope.names) {
      if (IsReservedIdentifier(d.name)) {
        note(d.line, d.name + " is a reserved identifier and cannot be declared");
      }
      auto [earlier, isNew] = seen.emplace(d.name, d.line);
      if (!isNew) {
        note(d.line, d.name + " is declared twice in one scope (first on line " +
                         std::to_string(earlier->second) + ")");
      }
    }
  }
  for (const Use& use : unit.uses) {
    // Names without a member are passed over, so INTEGER, which no scope declares, is no fault.
    // For "Fmt.Int" the head Fmt must be found in a scope around the use or among the names
    // inherited from the interface.
    if (use.member.empty() || DeclaredAround(unit, use.scope, use.head)) continue;
    if (inherited.count(use.head)) continue;
    note(use.line,
         use.head + "." + use.member + ": " + use.head + " is neither imported nor declared");
  }
  if (!first) return std::nullopt;
  return UnitFault{first->first, std::move(first->second)};
}

// When fault is set, scopes is empty: no half-read unit is handed on.
struct Parsed {
  std::optional<UnitFault> fault;
  UnitScopes scopes;
};

Parsed Parse(std::string_view unit, bool checkPragmas) {
  Tokens split = Tokenize(unit);
  if (split.error) return {split.error, {}};
  Parser parser(std::move(split.tokens), "the end of the text", checkPragmas);
  try {
    parser.CompilationUnit();
  } catch (const SyntaxError& error) {
    return {error.fault, {}};
  }
  return {std::nullopt, parser.TakeScopes()};
}

}  // namespace

std::optional<UnitFault> CheckModula3(std::string_view unit, std::string_view exportedInterface) {
  Parsed parsed = Parse(unit, true);
  if (parsed.fault) return parsed.fault;
  // An interface, or a module given without one, is checked by itself. The unit's own syntax
  // faults have been returned before this, ahead of those of the interface.
  if (exportedInterface.empty() || parsed.scopes.isInterface) {
    return ScopeFault(parsed.scopes, nullptr);
  }
  Parsed exported = Parse(exportedInterface, true);
  if (exported.fault) {
    // Tells the caller that the line belongs to the interface's text and not to the unit's.
    exported.fault->inInterface = true;
    return exported.fault;
  }
  return ScopeFault(parsed.scopes, &exported.scopes);
}

std::optional<UnitScopes> ScopesOf(std::string_view unit) {
  Parsed parsed = Parse(unit, false);
  if (parsed.fault) return std::nullopt;
  return std::move(parsed.scopes);
}

}  // namespace tessel::m3
