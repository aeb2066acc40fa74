#include "core/avl_tree.h"

#include <algorithm>

namespace rip {
namespace {

std::uint32_t Height(const WBTreeNode* node) { return node != nullptr ? node->height : 0; }

void UpdateHeight(WBTreeNode& node) { node.height = std::max(Height(node.left), Height(node.right)) + 1; }

// The right child takes the place of the node at `link`.
void RotateLeft(WBTreeNode*& link) {
  WBTreeNode* node = link;
  WBTreeNode* right = node->right;
  node->right = right->left;
  right->left = node;
  UpdateHeight(*node);
  UpdateHeight(*right);
  link = right;
}

// The left child takes the place of the node at `link`.
void RotateRight(WBTreeNode*& link) {
  WBTreeNode* node = link;
  WBTreeNode* left = node->left;
  node->left = left->right;
  left->right = node;
  UpdateHeight(*node);
  UpdateHeight(*left);
  link = left;
}

// Restores the balance of the node at a non-empty `link` whose subtrees are balanced and differ in
// height by at most 2, and brings its stored height up to date.
void Rebalance(WBTreeNode*& link) {
  WBTreeNode& node = *link;
  const std::uint32_t left_height = Height(node.left);
  const std::uint32_t right_height = Height(node.right);
  if (left_height > right_height + 1) {
    if (Height(node.left->right) > Height(node.left->left)) RotateLeft(node.left);
    RotateRight(link);
  } else if (right_height > left_height + 1) {
    if (Height(node.right->left) > Height(node.right->right)) RotateRight(node.right);
    RotateLeft(link);
  } else {
    node.height = std::max(left_height, right_height) + 1;
  }
}

// Unlinks the greatest node of the non-empty subtree at `link`.
WBTreeNode* DetachMax(WBTreeNode*& link) {
  WBTreeNode* node = link;
  if (node->right == nullptr) {
    link = node->left;
    return node;
  }
  WBTreeNode* max = DetachMax(node->right);
  Rebalance(link);
  return max;
}

// Unlinks the smallest node of the non-empty subtree at `link`.
WBTreeNode* DetachMin(WBTreeNode*& link) {
  WBTreeNode* node = link;
  if (node->left == nullptr) {
    link = node->right;
    return node;
  }
  WBTreeNode* min = DetachMin(node->left);
  Rebalance(link);
  return min;
}

bool Walk(WBTreeNode* node, WBTreeVisitor& visitor, bool reverse, bool post_order) {
  if (node == nullptr) return true;
  if (!reverse && !post_order) {
    return Walk(node->left, visitor, reverse, post_order) && visitor.Visit(*node) &&
           Walk(node->right, visitor, reverse, post_order);
  }
  if (!reverse) {
    return visitor.Visit(*node) && Walk(node->left, visitor, reverse, post_order) &&
           Walk(node->right, visitor, reverse, post_order);
  }
  if (!post_order) {
    return Walk(node->right, visitor, reverse, post_order) && visitor.Visit(*node) &&
           Walk(node->left, visitor, reverse, post_order);
  }
  return Walk(node->right, visitor, reverse, post_order) && Walk(node->left, visitor, reverse, post_order) &&
         visitor.Visit(*node);
}

}  // namespace

bool WBTreeNA::Insert(WBTreeNode* node) {
  if (node == nullptr) return false;
  InsertAt(root_, *node);
  return true;
}

void WBTreeNA::InsertAt(WBTreeNode*& link, WBTreeNode& node) {
  WBTreeNode* existing = link;
  if (existing == nullptr) {
    node.height = 1;
    node.left = nullptr;
    node.right = nullptr;
    link = &node;
    return;
  }
  if (existing == &node) return;
  const int order = Compare(*existing, node);
  bool go_left;
  if (order != 0) {
    go_left = order > 0;
  } else {
    // An equal key joins the lower subtree; on a tie the toggle alternates the sides.
    const std::uint32_t left_height = Height(existing->left);
    const std::uint32_t right_height = Height(existing->right);
    if (left_height != right_height) {
      go_left = left_height < right_height;
    } else {
      go_left = !FlipTie();
    }
  }
  InsertAt(go_left ? existing->left : existing->right, node);
  Rebalance(link);
}

WBTreeNode* WBTreeNA::Remove(const WBTreeNode& key) { return RemoveAt(root_, key); }

WBTreeNode* WBTreeNA::RemoveAt(WBTreeNode*& link, const WBTreeNode& key) {
  WBTreeNode* node = link;
  if (node == nullptr) return nullptr;
  const int order = node == &key ? 0 : Compare(*node, key);
  if (order == 0) {
    UnlinkAt(link);
    return node;
  }
  WBTreeNode* removed = RemoveAt(order > 0 ? node->left : node->right, key);
  if (removed != nullptr) Rebalance(link);
  return removed;
}

void WBTreeNA::UnlinkAt(WBTreeNode*& link) {
  WBTreeNode* node = link;
  if (node->left == nullptr) {
    link = node->right;
    return;
  }
  if (node->right == nullptr) {
    link = node->left;
    return;
  }
  // The replacement comes from the higher subtree; on a tie the toggle alternates the sides.
  const std::uint32_t left_height = Height(node->left);
  const std::uint32_t right_height = Height(node->right);
  bool from_left;
  if (left_height != right_height) {
    from_left = left_height > right_height;
  } else {
    from_left = FlipTie();
  }
  WBTreeNode* replacement = from_left ? DetachMax(node->left) : DetachMin(node->right);
  replacement->left = node->left;
  replacement->right = node->right;
  replacement->height = node->height;
  link = replacement;
  Rebalance(link);
}

WBTreeNode* WBTreeNA::RemoveMin() {
  if (root_ == nullptr) return nullptr;
  return DetachMin(root_);
}

bool WBTreeNA::Traverse(WBTreeVisitor& visitor, bool reverse, bool post_order) const {
  return Walk(root_, visitor, reverse, post_order);
}

}  // namespace rip
