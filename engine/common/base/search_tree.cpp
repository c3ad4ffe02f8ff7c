#include "common/base/search_tree.h"

#include <algorithm>
#include <cstdlib>

namespace kx {
namespace {

using Node = SearchTree::Node;
using Side = SearchTree::Side;
using enum SearchTree::Side;

Side Opposite(Side side) { return side == kLeft ? kRight : kLeft; }

int Height(const Node* node) { return node != nullptr ? node->height : 0; }

void UpdateHeight(Node* node) {
  node->height = 1 + std::max(Height(node->child[kLeft]), Height(node->child[kRight]));
}

void Attach(Node* parent, Side side, Node* child) {
  parent->child[side] = child;
  if (child != nullptr) child->parent = parent;
}

Node* Leftmost(Node* node) {
  while (node->child[kLeft] != nullptr) node = node->child[kLeft];
  return node;
}

}  // namespace

Node* SearchTree::First() const { return root_ != nullptr ? Leftmost(root_) : nullptr; }

Node* SearchTree::Next(const Node* node) {
  if (node->child[kRight] != nullptr) return Leftmost(node->child[kRight]);
  while (node->parent != nullptr && node->parent->child[kRight] == node) node = node->parent;
  return node->parent;
}

void SearchTree::Link(Node* node, Node* parent, Side side) {
  if (parent == nullptr) {
    root_ = node;
    return;
  }
  Attach(parent, side, node);
  RebalanceUpFrom(parent);
}

void SearchTree::Unlink(Node* node) {
  if (node->child[kLeft] == nullptr || node->child[kRight] == nullptr) {
    PutInPlaceOf(node, node->child[node->child[kLeft] != nullptr ? kLeft : kRight]);
    RebalanceUpFrom(node->parent);
    return;
  }
  // The successor is relinked, not copied, so that pointers to it stay valid.
  Node* successor = Leftmost(node->child[kRight]);
  Node* lowest_changed = successor->parent == node ? successor : successor->parent;
  PutInPlaceOf(successor, successor->child[kRight]);
  PutInPlaceOf(node, successor);
  Attach(successor, kLeft, node->child[kLeft]);
  Attach(successor, kRight, node->child[kRight]);
  RebalanceUpFrom(lowest_changed);
}

void SearchTree::PutInPlaceOf(Node* old_node, Node* new_node) {
  if (Node* parent = old_node->parent) {
    Attach(parent, parent->child[kLeft] == old_node ? kLeft : kRight, new_node);
    return;
  }
  root_ = new_node;
  if (new_node != nullptr) new_node->parent = nullptr;
}

// Lifts the child on the `rising` side above `node` and returns it.
Node* SearchTree::Rotate(Node* node, Side rising) {
  Node* top = node->child[rising];
  PutInPlaceOf(node, top);
  Attach(node, rising, top->child[Opposite(rising)]);
  Attach(top, Opposite(rising), node);
  UpdateHeight(node);
  UpdateHeight(top);
  return top;
}

void SearchTree::RebalanceUpFrom(Node* node) {
  for (; node != nullptr; node = node->parent) {
    UpdateHeight(node);
    const int lean = Height(node->child[kRight]) - Height(node->child[kLeft]);
    if (std::abs(lean) <= 1) continue;
    const Side heavy = lean > 0 ? kRight : kLeft;
    Node* child = node->child[heavy];
    if (Height(child->child[Opposite(heavy)]) > Height(child->child[heavy])) {
      Rotate(child, Opposite(heavy));
    }
    node = Rotate(node, heavy);
  }
}

}  // namespace kx
