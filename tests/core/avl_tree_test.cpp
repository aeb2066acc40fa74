/*
 * Tests a balanced tree that links nodes owned by the caller, with int keys supplied by IntNode
 * and ordered by IntTree::Compare. Small trees pin down exact shapes, including the side a toggle
 * picks when two subtrees are equally high. Check recounts heights, balance and order from the
 * links, while Collector records the order of visits. A long random run then compares the tree
 * with a std::multiset after each operation. Nodes must stay at their addresses while linked,
 * since the tree refers to them by pointer.
 */
#include "core/avl_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace rip {
namespace {

struct IntNode : WBTreeNode {
  int key = 0;
};

// The cast is unchecked: it holds because every node linked in these tests is an IntNode.
int KeyOf(const WBTreeNode* node) { return static_cast<const IntNode*>(node)->key; }

class IntTree : public WBTreeNA {
 public:
  int Compare(const WBTreeNode& a, const WBTreeNode& b) const override {
    const int ka = static_cast<const IntNode&>(a).key;
    const int kb = static_cast<const IntNode&>(b).key;
    // Gives -1, 0 or 1 without subtracting the keys, which could overflow. For 5 and 7 it is 0 - 1
    // = -1.
    return (ka > kb) - (ka < kb);
  }
};

// Collects the visited nodes; answers false at visit number `stop_at` (0: never).
class Collector : public WBTreeVisitor {
 public:
  explicit Collector(int stop_at = 0) : stop_at_(stop_at) {}
  bool Visit(WBTreeNode& node) override {
    nodes.push_back(&node);
    // The node is stored before the test, so a stop at 3 leaves three nodes collected. The size is
    // at least 1 here and can never equal a stop_at_ of 0.
    return static_cast<int>(nodes.size()) != stop_at_;
  }
  std::vector<int> Keys() const {
    std::vector<int> keys;
    for (const WBTreeNode* node : nodes) keys.push_back(KeyOf(node));
    return keys;
  }
  std::vector<WBTreeNode*> nodes;

 private:
  int stop_at_;
};

// The defaults describe an empty subtree: valid, height 0, size 0. min and max mean something only
// when size is above 0, so readers must look at size first.
struct SubtreeFacts {
  bool ok = true;
  std::uint32_t height = 0;
  std::size_t size = 0;
  int min = 0;
  int max = 0;
};

// Checks the stored heights, the balance and the order of a subtree against a recount.
SubtreeFacts Check(const WBTreeNode* node) {
  SubtreeFacts facts;
  if (node == nullptr) return facts;
  const SubtreeFacts left = Check(node->left);
  const SubtreeFacts right = Check(node->right);
  const int key = KeyOf(node);
  facts.height = std::max(left.height, right.height) + 1;
  facts.size = left.size + right.size + 1;
  facts.min = left.size > 0 ? left.min : key;
  facts.max = right.size > 0 ? right.max : key;
  // The heights are unsigned, so the smaller is taken from the larger; 1 - 2 would wrap to a huge
  // gap.
  const std::uint32_t gap =
      left.height > right.height ? left.height - right.height : right.height - left.height;
  // Comparing with the extremes of whole subtrees also catches a misplaced grandchild, which a
  // look at the direct children would miss. Equal keys are allowed on both sides, because
  // insertion places them by height and rotations may move them across.
  facts.ok = left.ok && right.ok && node->height == facts.height && gap <= 1 &&
             (left.size == 0 || left.max <= key) && (right.size == 0 || right.min >= key);
  return facts;
}

std::vector<int> InOrderKeys(const WBTreeNA& tree) {
  Collector collector;
  // EXPECT is used because a fatal ASSERT returns without a value and so compiles only in void
  // functions.
  EXPECT_TRUE(tree.Traverse(collector, false, false));
  return collector.Keys();
}

// Links nodes with the given keys in the given order.
class TreeTest : public ::testing::Test {
 protected:
  void Build(std::initializer_list<int> keys) {
    // The vector gets its full size before the first insert, because growing it later could move
    // nodes the tree already points to. For the same reason a second Build needs an empty tree.
    nodes_.resize(keys.size());
    std::size_t i = 0;
    for (int key : keys) {
      // The key must be in place before Insert, which compares by it.
      nodes_[i].key = key;
      ASSERT_TRUE(tree_.Insert(&nodes_[i]));
      ++i;
    }
  }
  IntNode& Node(std::size_t i) { return nodes_[i]; }

  IntTree tree_;
  std::vector<IntNode> nodes_;
};

TEST_F(TreeTest, AscendingInsertsRotateToTheMiddle) {
  Build({1, 2, 3});
  // Inserting 3 below 2 leaves node 1 with a right side two higher than its left. One rotation
  // lifts 2 to the root, and a leaf counts as height 1.
  ASSERT_EQ(tree_.Root(), &Node(1));
  EXPECT_EQ(Node(1).height, 2u);
  EXPECT_EQ(Node(1).left, &Node(0));
  EXPECT_EQ(Node(1).right, &Node(2));
  EXPECT_EQ(Node(0).height, 1u);
  EXPECT_EQ(Node(2).height, 1u);
  EXPECT_FALSE(tree_.Insert(nullptr));
}

TEST_F(TreeTest, TraverseOrders) {
  Build({1, 2, 3, 4, 5, 6, 7});  // the perfect tree with root 4
  struct Case {
    bool reverse;
    bool post_order;
    std::vector<int> keys;
  };
  // With post_order alone a node comes before its subtrees: 4, then 2 1 3, then 6 5 7. Each
  // reversed row is the row with the same post_order read backwards, so in the last one a node
  // follows both its subtrees.
  const Case cases[] = {
      {false, false, {1, 2, 3, 4, 5, 6, 7}},
      {false, true, {4, 2, 1, 3, 6, 5, 7}},
      {true, false, {7, 6, 5, 4, 3, 2, 1}},
      {true, true, {7, 5, 6, 3, 1, 2, 4}},
  };
  for (const Case& c : cases) {
    Collector all;
    EXPECT_TRUE(tree_.Traverse(all, c.reverse, c.post_order));
    EXPECT_EQ(all.Keys(), c.keys) << c.reverse << c.post_order;

    // The third node is still recorded, and the false answer must travel out through all levels of
    // the traversal.
    Collector stopped(3);
    EXPECT_FALSE(tree_.Traverse(stopped, c.reverse, c.post_order));
    EXPECT_EQ(stopped.Keys(), std::vector<int>(c.keys.begin(), c.keys.begin() + 3))
        << c.reverse << c.post_order;
  }
  IntTree empty;
  // This collector would stop at its first visit, so the true answer also shows that there was
  // none.
  Collector none(1);
  EXPECT_TRUE(empty.Traverse(none, false, false));
  EXPECT_TRUE(none.nodes.empty());
}

TEST_F(TreeTest, EqualKeysGoToTheLowerSideAndAlternateOnTies) {
  Build({5, 5, 5, 5});
  // The second meets a leaf: the toggle turns to 1, right. The third goes to the lower (left)
  // side. The fourth meets equal heights at the root (toggle back to 0: left), then a leaf
  // (toggle 1: right).
  ASSERT_EQ(tree_.Root(), &Node(0));
  EXPECT_EQ(Node(0).right, &Node(1));
  EXPECT_EQ(Node(0).left, &Node(2));
  EXPECT_EQ(Node(2).right, &Node(3));
  EXPECT_EQ(Node(2).left, nullptr);
  EXPECT_TRUE(Check(tree_.Root()).ok);
}

TEST_F(TreeTest, ManyEqualKeysStayBalancedAndAllComeBack) {
  constexpr int kCount = 1000;
  std::vector<IntNode> nodes(kCount);
  for (IntNode& node : nodes) {
    node.key = 7;
    tree_.Insert(&node);
  }
  const SubtreeFacts facts = Check(tree_.Root());
  EXPECT_TRUE(facts.ok);
  EXPECT_EQ(facts.size, static_cast<std::size_t>(kCount));
  // A separate node serves as the search key and is never linked; Remove hands back one of the
  // linked nodes with an equal key.
  IntNode key;
  key.key = 7;
  // With all keys equal only the addresses tell nodes apart. A node returned twice would not
  // enlarge the set, so a size of 1000 proves that each came back once.
  std::set<WBTreeNode*> removed;
  while (WBTreeNode* node = tree_.Remove(key)) {
    removed.insert(node);
    ASSERT_TRUE(Check(tree_.Root()).ok);
  }
  EXPECT_EQ(removed.size(), static_cast<std::size_t>(kCount));
  EXPECT_TRUE(tree_.Empty());
}

TEST_F(TreeTest, RemovingAnInnerNodeTakesTheSideOfTheToggle) {
  Build({1, 2, 3, 4, 5, 6, 7});
  // Both subtrees of 4 have height 2: the toggle turns to 1 and the greatest of the left side,
  // 3, takes its place.
  ASSERT_EQ(tree_.Remove(Node(3)), &Node(3));
  // Node numbers are one below the keys here: Node(2) holds 3 and Node(5) holds 6.
  ASSERT_EQ(tree_.Root(), &Node(2));
  EXPECT_EQ(Node(2).left, &Node(1));
  EXPECT_EQ(Node(2).right, &Node(5));
  // Again equal heights: the toggle turns to 0 and the smallest of the right side, 5, comes up.
  ASSERT_EQ(tree_.Remove(Node(2)), &Node(2));
  ASSERT_EQ(tree_.Root(), &Node(4));
  EXPECT_EQ(Node(4).left, &Node(1));
  EXPECT_EQ(Node(4).right, &Node(5));
  // Key 5 was the left leaf of 6; after it moves up, 6 keeps only 7.
  EXPECT_EQ(Node(5).left, nullptr);
  EXPECT_EQ(InOrderKeys(tree_), (std::vector<int>{1, 2, 5, 6, 7}));
  EXPECT_TRUE(Check(tree_.Root()).ok);
}

TEST_F(TreeTest, MissingKeysAndEmptyTrees) {
  EXPECT_EQ(tree_.RemoveMin(), nullptr);
  Build({10, 20, 30, 40});
  Collector before;
  // This order visits a node before its subtrees, and for distinct keys that sequence fixes the
  // shape of a search tree. Equal node lists before and after therefore show that the failed
  // removal changed no link.
  tree_.Traverse(before, false, true);
  IntNode missing;
  missing.key = 25;
  EXPECT_EQ(tree_.Remove(missing), nullptr);
  Collector after;
  tree_.Traverse(after, false, true);
  EXPECT_EQ(after.nodes, before.nodes);

  std::vector<int> drained;
  while (WBTreeNode* node = tree_.RemoveMin()) drained.push_back(KeyOf(node));
  EXPECT_EQ(drained, (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(tree_.RemoveMin(), nullptr);
}

TEST_F(TreeTest, ClearLeavesTheNodesToTheirOwner) {
  Build({3, 1, 2});
  tree_.Clear();
  EXPECT_TRUE(tree_.Empty());
  // Build writes only the keys, so links and heights from the first tree must not show through in
  // the second.
  Build({4, 5});  // the same records may be linked again
  EXPECT_EQ(InOrderKeys(tree_), (std::vector<int>{4, 5}));
}

TEST(TreeModelTest, AgreesWithAMultisetOverRandomOperations) {
  constexpr int kNodes = 512;
  constexpr int kOperations = 100000;
  constexpr int kKeyRange = 300;  // small enough for many equal keys
  std::mt19937 random(20240611);
  std::vector<IntNode> nodes(kNodes);
  // Each node is either in the tree or in this list, never both; every removal below returns its
  // node here.
  std::vector<IntNode*> unlinked;
  for (IntNode& node : nodes) unlinked.push_back(&node);
  std::multiset<int> model;
  IntTree tree;

  for (int op = 0; op < kOperations; ++op) {
    // Four of eight kinds insert, three remove by key and one removes the smallest. When no node
    // is free, an insert falls through to a removal by key.
    const unsigned kind = random() % 8;
    if (kind < 4 && !unlinked.empty()) {
      IntNode* node = unlinked.back();
      unlinked.pop_back();
      // A key may change only while its node is unlinked; changing it inside the tree would break
      // the order.
      node->key = static_cast<int>(random() % kKeyRange);
      ASSERT_TRUE(tree.Insert(node));
      model.insert(node->key);
    } else if (kind < 7) {
      IntNode key;
      key.key = static_cast<int>(random() % kKeyRange);
      WBTreeNode* removed = tree.Remove(key);
      auto it = model.find(key.key);
      if (it == model.end()) {
        ASSERT_EQ(removed, nullptr) << "op " << op;
      } else {
        ASSERT_NE(removed, nullptr) << "op " << op;
        ASSERT_EQ(KeyOf(removed), key.key);
        // Erasing by iterator drops one entry; erasing by value would drop all equal keys while
        // the tree loses one node.
        model.erase(it);
        unlinked.push_back(static_cast<IntNode*>(removed));
      }
    } else {
      WBTreeNode* removed = tree.RemoveMin();
      if (model.empty()) {
        ASSERT_EQ(removed, nullptr) << "op " << op;
      } else {
        ASSERT_NE(removed, nullptr) << "op " << op;
        ASSERT_EQ(KeyOf(removed), *model.begin());
        model.erase(model.begin());
        unlinked.push_back(static_cast<IntNode*>(removed));
      }
    }
    const SubtreeFacts facts = Check(tree.Root());
    ASSERT_TRUE(facts.ok) << "op " << op;
    ASSERT_EQ(facts.size, model.size()) << "op " << op;
    // Check sees order and size but not whether the keys are the right ones, so the full sequences
    // are compared every 1000th operation and once at the end.
    if (op % 1000 == 0) {
      ASSERT_EQ(InOrderKeys(tree), std::vector<int>(model.begin(), model.end()));
    }
  }
  EXPECT_EQ(InOrderKeys(tree), std::vector<int>(model.begin(), model.end()));
}

}  // namespace
}  // namespace rip
