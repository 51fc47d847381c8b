// Expression trees of the arithmetic evaluator, and the records that name variables and
// functions for the compiler.
//
// A node is one malloc'ed block sized for its arity: the type word, the value (a constant,
// the address of a variable or the address of a function) and the argument subtrees, then,
// for a function with context, the context pointer. Every function here walks trees without
// recursion, so a tree of any depth is evaluated and freed with a bounded stack.
#pragma once

#include <cstdint>

// Type word: bits 0 to 4 the kind, bit 5 a pure function (its value depends only on its
// arguments, so it may be folded into a constant).
constexpr int EXPR_VARIABLE = 0;
constexpr int EXPR_CONSTANT = 1;
constexpr int EXPR_FUNCTION0 = 8;   // 8 + arity: a function of 0 to 7 arguments
constexpr int EXPR_CLOSURE0 = 16;   // 16 + arity: the same, called with its context first
constexpr int EXPR_FLAG_PURE = 32;
constexpr int EXPR_MAX_ARITY = 7;

constexpr int expr_kind(int type) { return type & 31; }
constexpr bool expr_is_function(int type) {
  return expr_kind(type) >= EXPR_FUNCTION0 && expr_kind(type) < EXPR_CLOSURE0 + EXPR_MAX_ARITY + 1;
}
constexpr bool expr_is_closure(int type) {
  return expr_kind(type) >= EXPR_CLOSURE0 && expr_kind(type) < EXPR_CLOSURE0 + EXPR_MAX_ARITY + 1;
}
// Arguments taken by a function kind; 0 for constants, variables and unknown kinds.
constexpr int expr_arity(int type) {
  if (!expr_is_function(type)) return 0;
  return expr_kind(type) - (expr_is_closure(type) ? EXPR_CLOSURE0 : EXPR_FUNCTION0);
}

// Any function's address; called through its real signature, which its kind gives:
// double(double...) with the arity's count of arguments, or double(void*, double...) for
// functions with context.
using ExprFn = void (*)();

struct ExprNode {
  int type;
  union {
    double value;           // EXPR_CONSTANT
    const double* bound;    // EXPR_VARIABLE
    ExprFn function;        // function kinds
    ExprNode* free_link;    // used only by expr_free while it takes the tree apart
  };
  // The argument subtrees (ExprNode*), then the context of a function with context.
  void* parameters[];
};

// A name the compiler knows: a variable (type EXPR_VARIABLE, `address`) or a function (a
// function kind, `function`, and `context` for functions with context).
struct ExprVariable {
  const char* name;
  const double* address;
  ExprFn function;
  int type;
  void* context;
};

// A node of `type` with its argument slots empty; nullptr when memory is exhausted.
ExprNode* expr_node_alloc(int type);
inline ExprNode* expr_child(const ExprNode* node, int i) {
  return static_cast<ExprNode*>(node->parameters[i]);
}

// The value of the tree: a constant gives its value, a variable reads its address, a
// function evaluates its arguments first to last and is called with their values. An empty
// tree, an unknown kind or a variable without an address gives NaN, as does exhausted memory.
double expr_eval(const ExprNode* tree);

// Frees every subtree, then the node. Allocates nothing.
void expr_free(ExprNode* tree);

// Replaces, depth first, every pure function whose arguments are all constants by the
// constant it gives. False when memory ran out; the tree is then still whole and valid.
bool expr_fold(ExprNode* tree);

// Owns a tree.
struct ExprTreeFree {
  void operator()(ExprNode* tree) const { expr_free(tree); }
};
