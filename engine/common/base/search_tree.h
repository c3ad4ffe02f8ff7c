// The links of a height-balanced (AVL) search tree. It knows neither keys nor ownership, so one
// copy of this code serves every mrblmap. Nodes never move.
#pragma once

#include "common/base/types.h"

namespace kx {

class SearchTree {
 public:
  enum Side { kLeft, kRight };

  struct Node {
    Node* child[2] = {};
    Node* parent = nullptr;
    int height = 1;
  };

  Node* root() const { return root_; }
  Node* First() const;
  static Node* Next(const Node* node);

  // Hangs a new node into the free place on `side` of `parent`; a null parent means the root.
  void Link(Node* node, Node* parent, Side side);
  void Unlink(Node* node);

 private:
  void PutInPlaceOf(Node* old_node, Node* new_node);
  Node* Rotate(Node* node, Side rising);
  void RebalanceUpFrom(Node* node);

  Node* root_ = nullptr;
};

}  // namespace kx
