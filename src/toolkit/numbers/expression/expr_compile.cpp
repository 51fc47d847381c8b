/*
 * Turns expression text into a tree of nodes by recursive descent, computing constant operations
 * on the way. next_token keeps one token of look-ahead in the Parser; each parse function starts
 * with its first token already read and, on success, leaves the first one it does not use. Binding
 * grows tighter from parse_list (commas) through parse_expression, parse_term and parse_factor to
 * parse_power (signs) and parse_base. A null tree means failure and is handed straight up, while
 * unique pointers free what was built. expr_compile then tells a memory failure from a syntax
 * error.
 */
#include "toolkit/numbers/expression/expr_compile.h"

#include <locale.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "toolkit/numbers/expression/expr_builtins.h"

namespace {

using Tree = std::unique_ptr<ExprNode, ExprTreeFree>;

enum class Token { End, Error, Separator, Open, Close, Number, Variable, Infix, Function };

// The tokenizer's and parser's state over one text.
struct Parser {
  const char* start;
  const char* next;  // read position
  const char* end;   // a zero byte follows it (strtod needs one)
  const ExprVariable* variables;
  int variable_count;

  Token token = Token::End;
  double number = 0.0;        // Token::Number
  const double* bound = nullptr;  // Token::Variable
  char infix = 0;             // Token::Infix: + - * / ^ %
  ExprFn function = nullptr;  // Token::Function
  int function_type = 0;
  void* context = nullptr;

  int depth = 0;
  // Set beside Token::Error so that expr_compile can report -1 instead of a position.
  bool out_of_memory = false;
};

locale_t c_locale() {
  // Made once and kept for the whole run; a failed creation is kept as well and leads read_number
  // to its fallback each time.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Reads a number at p the way strtod does in the "C" locale; answers where it stopped,
// p itself when nothing was accepted.
const char* read_number(const char* p, double* value) {
  char* stop = const_cast<char*>(p);
  const locale_t loc = c_locale();
  // Without a locale object (memory exhausted) the program's own numeric locale, which
  // the application sets to "C" at start-up.
  *value = loc ? strtod_l(p, &stop, loc) : std::strtod(p, &stop);
  return stop;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The caller's variables are searched first, so they hide built-ins of the same name, and the
// first of two equal names wins. Lengths are compared because the name in the text has no zero
// byte of its own after it.
const ExprVariable* find_name(const Parser& s, const char* name, size_t length) {
  for (int i = 0; i < s.variable_count; ++i) {
    const char* v = s.variables[i].name;
    if (v && std::strlen(v) == length && std::memcmp(v, name, length) == 0) return &s.variables[i];
  }
  return expr_find_builtin(name, length);
}

void next_token(Parser& s) {
  for (;;) {
    if (s.next == s.end) {
      s.token = Token::End;
      return;
    }
    const char c = *s.next;
    if (is_digit(c) || c == '.') {
      s.token = Token::Number;
      s.number = 0.0;
      double value = 0.0;
      const char* stop = read_number(s.next, &value);
      // strtod accepts nothing from a lone ".": the token is then Number 0 with the read position
      // unmoved. The following read yields Number again, which no rule takes after a number, so
      // parsing ends in an error.
      if (stop != s.next) {
        s.number = value;
        s.next = stop;
      }
      return;
    }
    if (is_letter(c)) {
      const char* name = s.next;
      while (s.next != s.end && (is_letter(*s.next) || is_digit(*s.next) || *s.next == '_')) ++s.next;
      const ExprVariable* found = find_name(s, name, static_cast<size_t>(s.next - name));
      if (!found) {
        s.token = Token::Error;
      } else if (expr_kind(found->type) == EXPR_VARIABLE) {
        s.token = Token::Variable;
        s.bound = found->address;
      } else if (expr_is_function(found->type)) {
        s.token = Token::Function;
        s.function = found->function;
        s.function_type = found->type;
        s.context = found->context;
      } else {
        s.token = Token::Error;
      }
      return;
    }
    ++s.next;
    switch (c) {
      case '+': case '-': case '*': case '/': case '^': case '%':
        s.token = Token::Infix;
        s.infix = c;
        return;
      case '(': s.token = Token::Open; return;
      case ')': s.token = Token::Close; return;
      case ',': s.token = Token::Separator; return;
      case ' ': case '\t': case '\n': case '\r':
        continue;
      default:
        // Any other byte, a zero byte inside the text included.
        s.token = Token::Error;
        return;
    }
  }
}

// Stops parsing at the current token.
Tree syntax_error(Parser& s) {
  s.token = Token::Error;
  return nullptr;
}

Tree out_of_memory(Parser& s) {
  s.out_of_memory = true;
  s.token = Token::Error;
  return nullptr;
}

Tree make_constant(Parser& s, double value) {
  Tree node(expr_node_alloc(EXPR_CONSTANT));
  if (!node) return out_of_memory(s);
  node->value = value;
  return node;
}

bool is_constant(const Tree& node) { return node && expr_kind(node->type) == EXPR_CONSTANT; }

// A pure function node of the operator over its operands. Constant operands are folded at
// once, into the first operand's node: a long chain of numbers never grows a tree.
Tree make_operator(Parser& s, double (*f1)(double), double (*f2)(double, double), Tree a, Tree b = nullptr) {
  // For "1+2+3" the node of 1 becomes 3 and then 6, and the second operands are freed on return.
  // In "x+1+2", with x a variable, the left operand is not constant, so both additions get nodes.
  if (is_constant(a) && (!f2 || is_constant(b))) {
    a->value = f2 ? f2(a->value, b->value) : f1(a->value);
    return a;
  }
  const int type = (EXPR_FUNCTION0 + (f2 ? 2 : 1)) | EXPR_FLAG_PURE;
  Tree node(expr_node_alloc(type));
  if (!node) return out_of_memory(s);
  node->function = f2 ? reinterpret_cast<ExprFn>(f2) : reinterpret_cast<ExprFn>(f1);
  node->parameters[0] = a.release();
  if (f2) node->parameters[1] = b.release();
  return node;
}

double (*infix_function(char op))(double, double) {
  switch (op) {
    case '+': return expr_add;
    case '-': return expr_sub;
    case '*': return expr_mul;
    case '/': return expr_divide;
    case '%': return expr_remainder;
    default: return expr_power;
  }
}

// Counts one level of nesting while it lives.
class Nesting {
 public:
  explicit Nesting(Parser& s) : s_(s) { ++s_.depth; }
  ~Nesting() { --s_.depth; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  // Asked after the count has been raised, so exactly EXPR_MAX_NESTING levels pass. The limit
  // bounds the parser's recursion.
  bool too_deep() const { return s_.depth > EXPR_MAX_NESTING; }

 private:
  Parser& s_;
};

Tree parse_list(Parser& s);
Tree parse_expression(Parser& s);
Tree parse_power(Parser& s);

Tree parse_function(Parser& s) {
  // Type, address and context are taken from the Parser before another token is read, as a
  // function named in the argument overwrites them there.
  const int type = s.function_type;
  const int arity = expr_arity(type);
  Tree node(expr_node_alloc(type));
  if (!node) return out_of_memory(s);
  node->function = s.function;
  // The context sits in the slot after the last argument: parameters[2] for a function of two.
  if (expr_is_closure(type)) node->parameters[arity] = s.context;

  if (arity == 0) {
    next_token(s);
    // The brackets are optional here: "pi" and "pi()" both work, "pi(1)" is an error.
    if (s.token == Token::Open) {
      next_token(s);
      if (s.token != Token::Close) return syntax_error(s);
      next_token(s);
    }
    return node;
  }

  Nesting nesting(s);
  if (nesting.too_deep()) return syntax_error(s);
  next_token(s);
  if (arity == 1) {
    // A single argument is read as a signed base, so brackets are optional and "sqrt 4^2" is (sqrt
    // 4)^2 = 4. With brackets parse_base reads a whole list: "abs(1,-2)" gives 2.
    Tree arg = parse_power(s);
    if (!arg) return nullptr;
    node->parameters[0] = arg.release();
    return node;
  }
  if (s.token != Token::Open) return syntax_error(s);
  for (int i = 0; i < arity; ++i) {
    next_token(s);  // past "(" or ","
    Tree arg = parse_expression(s);
    if (!arg) return nullptr;
    node->parameters[i] = arg.release();
    // A wrong number of arguments is caught here: "pow(2)" meets ")" where a comma is due,
    // "pow(2,3,4)" a comma where ")" is due.
    const Token expected = i + 1 < arity ? Token::Separator : Token::Close;
    if (s.token != expected) return syntax_error(s);
  }
  next_token(s);  // past ")"
  return node;
}

Tree parse_base(Parser& s) {
  switch (s.token) {
    case Token::Number: {
      Tree node = make_constant(s, s.number);
      if (node) next_token(s);
      return node;
    }
    case Token::Variable: {
      Tree node(expr_node_alloc(EXPR_VARIABLE));
      if (!node) return out_of_memory(s);
      // The address is stored, not the number behind it, so make_operator does not fold a variable
      // as a constant.
      node->bound = s.bound;
      next_token(s);
      return node;
    }
    case Token::Function:
      return parse_function(s);
    case Token::Open: {
      Nesting nesting(s);
      if (nesting.too_deep()) return syntax_error(s);
      next_token(s);
      Tree inner = parse_list(s);
      if (!inner) return nullptr;
      if (s.token != Token::Close) return syntax_error(s);
      next_token(s);
      return inner;
    }
    default:
      return syntax_error(s);
  }
}

Tree parse_power(Parser& s) {
  // Signs in any number; pairs of minus signs cancel, so no run of signs deepens the tree.
  bool negate = false;
  while (s.token == Token::Infix && (s.infix == '+' || s.infix == '-')) {
    if (s.infix == '-') negate = !negate;
    next_token(s);
  }
  // Signs bind tighter than "^", so "-2^2" is (-2)^2 = 4.
  Tree base = parse_base(s);
  if (!base || !negate) return base;
  return make_operator(s, expr_negate, nullptr, std::move(base));
}

Tree parse_factor(Parser& s) {
  Tree left = parse_power(s);
  while (left && s.token == Token::Infix && s.infix == '^') {
    next_token(s);
    Tree right = parse_power(s);
    if (!right) return nullptr;
    // Powers group from the left: "2^3^2" is (2^3)^2 = 64.
    left = make_operator(s, nullptr, expr_power, std::move(left), std::move(right));
  }
  return left;
}

Tree parse_term(Parser& s) {
  Tree left = parse_factor(s);
  while (left && s.token == Token::Infix && (s.infix == '*' || s.infix == '/' || s.infix == '%')) {
    // Saved because reading the right operand can overwrite infix.
    const char op = s.infix;
    next_token(s);
    Tree right = parse_factor(s);
    if (!right) return nullptr;
    left = make_operator(s, nullptr, infix_function(op), std::move(left), std::move(right));
  }
  return left;
}

Tree parse_expression(Parser& s) {
  Tree left = parse_term(s);
  while (left && s.token == Token::Infix && (s.infix == '+' || s.infix == '-')) {
    const char op = s.infix;
    next_token(s);
    Tree right = parse_term(s);
    if (!right) return nullptr;
    left = make_operator(s, nullptr, infix_function(op), std::move(left), std::move(right));
  }
  return left;
}

Tree parse_list(Parser& s) {
  Tree left = parse_expression(s);
  while (left && s.token == Token::Separator) {
    next_token(s);
    Tree right = parse_expression(s);
    if (!right) return nullptr;
    left = make_operator(s, nullptr, expr_comma, std::move(left), std::move(right));
  }
  return left;
}

// Position reported for a syntax error: how far the tokenizer had read, at least 1 because 0 means
// success. "1 2" gives 3, as the second number has been read when it is refused; empty text gives
// 1.
int characters_read(const Parser& s) {
  const auto count = s.next - s.start;
  if (count < 1) return 1;
  return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

}  // namespace

ExprNode* expr_compile(std::string_view text, const ExprVariable* variables, int variable_count,
                       int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  // strtod reads up to a zero byte: the text gets one after its end.
  std::string terminated;
  try {
    terminated.assign(text);
  } catch (const std::bad_alloc&) {
    *error = -1;
    return nullptr;
  }
  // The Parser points into terminated, which must stay unchanged until parsing is over; the nodes
  // hold no pointer into it.
  Parser s{terminated.data(), terminated.data(), terminated.data() + terminated.size(),
           variables, variables ? variable_count : 0};
  next_token(s);
  Tree root = parse_list(s);
  if (s.out_of_memory) {
    *error = -1;
    return nullptr;
  }
  // A tree alone is not enough: text left over after a complete expression is an error too.
  if (!root || s.token != Token::End) {
    *error = characters_read(s);
    return nullptr;
  }
  if (!expr_fold(root.get())) {
    *error = -1;
    return nullptr;
  }
  *error = 0;
  return root.release();
}

double expr_evaluate_text(std::string_view text, int* error) {
  Tree root(expr_compile(text, nullptr, 0, error));
  // NaN can also be a valid result, as for "0/0", so only the error code tells a failure from an
  // answer.
  if (!root) return NAN;
  return expr_eval(root.get());
}
