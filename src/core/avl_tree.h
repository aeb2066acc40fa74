// An intrusive height-balanced (AVL) binary search tree. The nodes are the owner's own records,
// each beginning with a WBTreeNode header; the tree only links them and never allocates or
// frees one, so every operation is allocation-free and O(log n).
#pragma once

#include <cstdint>

namespace rip {

// The header at the start of every node. Written by the tree while the node is linked.
struct WBTreeNode {
  // 1 for a leaf, else 1 + the height of the higher child; a missing child counts 0.
  std::uint32_t height = 0;
  WBTreeNode* left = nullptr;   // smaller keys
  WBTreeNode* right = nullptr;  // greater keys
};

// Called once per node by WBTreeNA::Traverse; answering false ends the walk at once.
class WBTreeVisitor {
 public:
  virtual ~WBTreeVisitor() = default;
  virtual bool Visit(WBTreeNode& node) = 0;
};

// The base of the library's ordered trees. A derived tree supplies the order through Compare.
// Not locked: each owner guards its tree with its own lock.
//
// Equal keys are allowed. An equal key goes towards the lower subtree of the node it meets, and
// on equal heights alternately right and left (the tie toggle), so that many equal keys stay
// balanced. Removal of a node with two children picks its successor's side the same way. These
// placements are deterministic, and owners may depend on which of several equal nodes Remove
// finds first.
class WBTreeNA {
 public:
  WBTreeNA() = default;
  // Forgets the nodes without touching them; they stay with their owner.
  virtual ~WBTreeNA() = default;
  WBTreeNA(const WBTreeNA&) = delete;
  WBTreeNA& operator=(const WBTreeNA&) = delete;

  // > 0 when `a` orders after `b`, < 0 when before, 0 when they are equal.
  virtual int Compare(const WBTreeNode& a, const WBTreeNode& b) const = 0;

  // Links `node`, overwriting its header; false only for a null node. A node met on the search
  // path is never linked twice: inserting it again changes nothing and answers true.
  bool Insert(WBTreeNode* node);

  // Unlinks the first node met that is `key` itself or compares equal to it, and answers it;
  // null (and the tree unchanged) when no node does. The removed node's header is stale.
  WBTreeNode* Remove(const WBTreeNode& key);

  // Unlinks and answers the smallest node; null when the tree is empty.
  WBTreeNode* RemoveMin();

  // Forgets every node at once; they may then be reused or freed by their owner.
  void Clear() { root_ = nullptr; }

  // Visits the nodes in one of four orders:
  //   reverse  post_order
  //   false    false       left, node, right (ascending)
  //   false    true        node, left, right (pre-order)
  //   true     false       right, node, left (descending)
  //   true     true        right, left, node (a node after both its subtrees)
  // Answers true when every node was visited, false when the visitor stopped the walk. The
  // last order never touches a node after visiting it, so its visitor may free the node.
  bool Traverse(WBTreeVisitor& visitor, bool reverse, bool post_order) const;

  WBTreeNode* Root() const { return root_; }
  bool Empty() const { return root_ == nullptr; }

 private:
  void InsertAt(WBTreeNode*& link, WBTreeNode& node);
  WBTreeNode* RemoveAt(WBTreeNode*& link, const WBTreeNode& key);
  void UnlinkAt(WBTreeNode*& link);
  // Flips the tie toggle and answers its new state.
  bool FlipTie() { return tie_toggle_ = !tie_toggle_; }

  WBTreeNode* root_ = nullptr;
  // Flips on every tie between two subtrees of equal height.
  bool tie_toggle_ = false;
};

}  // namespace rip
