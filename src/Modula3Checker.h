// A checker for whole Modula-3 compilation units. No Modula-3 compiler is at
// hand, so the tests prove the generated units well-formed with this, and the
// event-file check learns from it what the units declare.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UnitFault.h"

namespace tessel::m3 {

// Nothing when unit is a well-formed interface or module, whose END names
// match its own name and those of its procedures, and whose names pass the
// scope pass: no name declared twice in one scope (a procedure's formals and
// its local declarations are one scope), no reserved identifier declared, and
// no qualified name X.Y whose X is neither imported nor declared in a scope
// around it. Otherwise the first fault, at its line, such as "expected X,
// found Y"; syntax faults come before scope faults.
// A module is checked with the declarations of the interface that it exports,
// when given: it may not declare their names again, except for a procedure
// of the interface that it implements.
std::optional<UnitFault> CheckModula3(std::string_view unit,
                                      std::string_view exportedInterface = {});

struct Declaration {
  std::string name;
  int line;
  bool procedure = false;
};

// The names one scope declares, in order. The unit's own scope is number 0
// and holds the imported names too.
struct Scope {
  int parent = -1;    // the scope around this one; -1 for the unit's own
  std::string owner;  // the procedure, method or type the scope belongs to, or ""
  std::vector<Declaration> names;
};

// Where a designator starts: "Fmt" and "Int" for Fmt.Int(x), "x" alone for x.
struct Use {
  std::string head;
  std::string member;  // empty when no "." follows the head
  int line;
  int scope;
};

struct UnitScopes {
  std::string name;  // the interface's or module's own
  bool isInterface = false;
  std::vector<std::string> imports;  // the interfaces of IMPORT, each once per statement
  std::vector<Scope> scopes;
  std::vector<Use> uses;
};

// The scopes and uses of a unit; nothing when it is not well-formed syntax.
// The texts of pragmas are not looked at, which keeps this fast.
std::optional<UnitScopes> ScopesOf(std::string_view unit);

}  // namespace tessel::m3
