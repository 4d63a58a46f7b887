// dBase key expressions: a small compiler to a tree and an evaluator over raw records.
//
// Supported: field names (any letter case), string literals in '...', "..." or [...],
// numbers, .T./.F.; '+' and '-' on strings (concatenation), numbers and dates; * / ^;
// comparisons, '$' (contained in), .AND. .OR. .NOT.; and the functions UPPER, LOWER, LEFT,
// RIGHT, SUBSTR, TRIM, RTRIM, LTRIM, ALLTRIM, LEN, AT, STR, VAL, DTOS, DTOC, CTOD, YEAR,
// MONTH, DAY, INT, ABS, ROUND and IIF (names without regard to case). The grammar is in
// Expression.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/FieldCodec.h"
#include "dbase/Value.h"

namespace dbase {

class Expression {
 public:
  // Compiles `text` against a table's fields. A bad expression throws DatabaseError whose
  // message quotes the expression and names the 1-based position of the fault.
  static Expression Compile(std::string_view text, const std::vector<FieldDef>& fields);

  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  // The form in which an expression is stored in an index: names of functions and fields
  // in upper case (some dBase readers match them case-sensitively), text inside quotes or
  // brackets as written.
  static std::string Canonical(std::string_view text);
  // Whether two expressions are the same but for the letter case of their names.
  static bool Same(std::string_view a, std::string_view b) { return Canonical(a) == Canonical(b); }

  // Evaluates over one raw record (deletion flag byte first, as stored in the .DBF).
  Value Evaluate(const char* record) const;

  const std::string& text() const { return text_; }
  Value::Kind result_kind() const;
  // Width of a text result as dBase sizes it from the fields' widths (the key length of an
  // index on the expression); 0 for other kinds.
  int result_width() const;

  struct Node;

 private:
  Expression(std::string text, std::unique_ptr<Node> root);
  std::string text_;
  std::unique_ptr<Node> root_;
};

}  // namespace dbase
