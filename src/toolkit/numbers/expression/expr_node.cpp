#include "toolkit/numbers/expression/expr_node.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

double leaf_value(const ExprNode* node) {
  if (!node) return NAN;
  switch (expr_kind(node->type)) {
    case EXPR_CONSTANT:
      return node->value;
    case EXPR_VARIABLE:
      return node->bound ? *node->bound : NAN;
    default:
      return NAN;
  }
}

using F0 = double (*)();
using F1 = double (*)(double);
using F2 = double (*)(double, double);
using F3 = double (*)(double, double, double);
using F4 = double (*)(double, double, double, double);
using F5 = double (*)(double, double, double, double, double);
using F6 = double (*)(double, double, double, double, double, double);
using F7 = double (*)(double, double, double, double, double, double, double);
using C0 = double (*)(void*);
using C1 = double (*)(void*, double);
using C2 = double (*)(void*, double, double);
using C3 = double (*)(void*, double, double, double);
using C4 = double (*)(void*, double, double, double, double);
using C5 = double (*)(void*, double, double, double, double, double);
using C6 = double (*)(void*, double, double, double, double, double, double);
using C7 = double (*)(void*, double, double, double, double, double, double, double);

// Calls the function of `node` with the values of its arguments.
double call(const ExprNode* node, const double* a) {
  const ExprFn f = node->function;
  if (!f) return NAN;
  if (expr_is_closure(node->type)) {
    void* ctx = node->parameters[expr_arity(node->type)];
    switch (expr_arity(node->type)) {
      case 0: return reinterpret_cast<C0>(f)(ctx);
      case 1: return reinterpret_cast<C1>(f)(ctx, a[0]);
      case 2: return reinterpret_cast<C2>(f)(ctx, a[0], a[1]);
      case 3: return reinterpret_cast<C3>(f)(ctx, a[0], a[1], a[2]);
      case 4: return reinterpret_cast<C4>(f)(ctx, a[0], a[1], a[2], a[3]);
      case 5: return reinterpret_cast<C5>(f)(ctx, a[0], a[1], a[2], a[3], a[4]);
      case 6: return reinterpret_cast<C6>(f)(ctx, a[0], a[1], a[2], a[3], a[4], a[5]);
      case 7: return reinterpret_cast<C7>(f)(ctx, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    }
    return NAN;
  }
  switch (expr_arity(node->type)) {
    case 0: return reinterpret_cast<F0>(f)();
    case 1: return reinterpret_cast<F1>(f)(a[0]);
    case 2: return reinterpret_cast<F2>(f)(a[0], a[1]);
    case 3: return reinterpret_cast<F3>(f)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<F4>(f)(a[0], a[1], a[2], a[3]);
    case 5: return reinterpret_cast<F5>(f)(a[0], a[1], a[2], a[3], a[4]);
    case 6: return reinterpret_cast<F6>(f)(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7: return reinterpret_cast<F7>(f)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  }
  return NAN;
}

// A function node whose arguments are being visited.
struct Pending {
  ExprNode* node;
  int next;  // the next argument to visit
};

// Visits the function nodes of the tree after their arguments, without recursion; `leaf`
// sees every other node (and empty argument slots), `done` every function node once its
// arguments are done. Throws std::bad_alloc.
template <class Leaf, class Done>
void post_order(ExprNode* root, Leaf leaf, Done done) {
  if (!root || !expr_is_function(root->type)) {
    leaf(root);
    return;
  }
  std::vector<Pending> pending;
  pending.push_back({root, 0});
  while (!pending.empty()) {
    Pending& top = pending.back();
    if (top.next < expr_arity(top.node->type)) {
      ExprNode* child = expr_child(top.node, top.next++);
      if (child && expr_is_function(child->type)) {
        pending.push_back({child, 0});  // `top` is not used past this point
      } else {
        leaf(child);
      }
      continue;
    }
    ExprNode* node = top.node;
    pending.pop_back();
    done(node);
  }
}

}  // namespace

ExprNode* expr_node_alloc(int type) {
  const int slots = expr_arity(type) + (expr_is_closure(type) ? 1 : 0);
  const size_t size = offsetof(ExprNode, parameters) + sizeof(void*) * static_cast<size_t>(slots);
  void* block = std::calloc(1, size < sizeof(ExprNode) ? sizeof(ExprNode) : size);
  if (!block) return nullptr;
  ExprNode* node = static_cast<ExprNode*>(block);
  node->type = type;
  return node;
}

double expr_eval(const ExprNode* tree) {
  // The values of visited subtrees, in order; a function takes its arguments off the end.
  std::vector<double> values;
  try {
    post_order(
        const_cast<ExprNode*>(tree), [&](const ExprNode* leaf) { values.push_back(leaf_value(leaf)); },
        [&](const ExprNode* node) {
          const int arity = expr_arity(node->type);
          double args[EXPR_MAX_ARITY];
          const size_t first = values.size() - static_cast<size_t>(arity);
          for (int i = 0; i < arity; ++i) args[i] = values[first + static_cast<size_t>(i)];
          values.resize(first);
          values.push_back(call(node, args));
        });
  } catch (const std::bad_alloc&) {
    return NAN;
  }
  return values.empty() ? NAN : values.back();
}

void expr_free(ExprNode* tree) {
  // Nodes whose arguments are being freed, chained through the value slot, which is no
  // longer needed: the walk takes no memory of its own.
  ExprNode* parent = nullptr;
  ExprNode* node = tree;
  while (node) {
    ExprNode* child = nullptr;
    const int arity = expr_arity(node->type);
    for (int i = 0; i < arity && !child; ++i) {
      child = expr_child(node, i);
      node->parameters[i] = nullptr;
    }
    if (child) {
      node->free_link = parent;
      parent = node;
      node = child;
      continue;
    }
    std::free(node);
    node = parent;
    if (node) parent = node->free_link;
  }
}

bool expr_fold(ExprNode* tree) {
  try {
    post_order(
        tree, [](ExprNode*) {},
        [](ExprNode* node) {
          if (!(node->type & EXPR_FLAG_PURE)) return;
          const int arity = expr_arity(node->type);
          double args[EXPR_MAX_ARITY];
          for (int i = 0; i < arity; ++i) {
            const ExprNode* arg = expr_child(node, i);
            if (!arg || expr_kind(arg->type) != EXPR_CONSTANT) return;
            args[i] = arg->value;
          }
          const double value = call(node, args);
          for (int i = 0; i < arity; ++i) {
            std::free(node->parameters[i]);
            node->parameters[i] = nullptr;
          }
          // The block keeps its size; a constant uses only its type and value.
          node->type = EXPR_CONSTANT;
          node->value = value;
        });
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
