// The kernel layer's lists and MFS stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nqbundle.h"

namespace {

// Follows next pointers from the given node until null and collects each key in list order, so a
// list's shape can be compared with one vector.
std::vector<uint32_t> Keys(const NqkListNode* node) {
  std::vector<uint32_t> keys;
  for (; node != nullptr; node = node->next) keys.push_back(node->key);
  return keys;
}

// Each NqkDeleteLinkedList call removes the head node and moves the head to the next one, so
// looping until the head is null empties any list.
void FreeList(NqkListNode** list) {
  while (*list != nullptr) NqkDeleteLinkedList(list);
}

// Runs as one sequence on a single list: the empty-list calls come first, and then the table
// cases, which each start from the list the previous case left. Nodes are appended at the tail, so
// adding keys 1 to 4 and then 2 gives 1,2,3,4,2. The plain getter returns the head's item (100),
// and the Recv getter returns the tail's item (999).
TEST(LinkedList, AddFindDelete) {
  NqkListNode* list = nullptr;
  EXPECT_EQ(NqkDeleteLinkedList(&list), 0u) << "empty";
  EXPECT_EQ(NqkGetLinkedListItem(list), 0u);
  EXPECT_EQ(NqkGetLinkedListItemRecv(list), 0u);
  EXPECT_EQ(NqkDeleteLinkedListRecv(list), nullptr);
  // Each item is key times 100, so key 3 carries 300, which the final delete returns. Every
  // successful add returns 1.
  for (uint32_t key = 1; key <= 4; ++key) ASSERT_EQ(NqkAddLinkedList(&list, key * 100, key), 1);
  NqkAddLinkedList(&list, 999, 2);  // a second node with key 2
  EXPECT_EQ(Keys(list), (std::vector<uint32_t>{1, 2, 3, 4, 2}));
  EXPECT_EQ(NqkGetLinkedListItem(list), 100u);
  EXPECT_EQ(NqkGetLinkedListItemRecv(list), 999u);

  const struct {
    uint32_t key;
    int16_t remove;
    uintptr_t item;
    std::vector<uint32_t> after;
  } cases[] = {
      {7, 1, 0, {1, 2, 3, 4, 2}},   // absent: nothing changes
      {2, 0, 200, {1, 2, 3, 4, 2}}, // found, kept
      {2, 1, 200, {1, 3, 4, 2}},    // the first match goes
      {1, 1, 100, {3, 4, 2}},       // the first node: the list variable moves
      {2, 1, 999, {3, 4}},          // the last node
  };
  // The head is passed by address so that removing the first node, as in the key-1 case, can move
  // the caller's list variable.
  for (const auto& c : cases) {
    EXPECT_EQ(NqkFindKeyLinkedList(&list, c.key, c.remove), c.item) << "key " << c.key;
    EXPECT_EQ(Keys(list), c.after) << "key " << c.key;
  }
  // With 3,4 left, DeleteLinkedListRecv drops the tail and returns the head unchanged. On a
  // one-node list it removes nothing.
  EXPECT_EQ(NqkDeleteLinkedListRecv(list), list);
  EXPECT_EQ(Keys(list), (std::vector<uint32_t>{3}));
  EXPECT_EQ(NqkDeleteLinkedListRecv(list), list) << "one node: unchanged";
  EXPECT_EQ(Keys(list), (std::vector<uint32_t>{3}));
  EXPECT_EQ(NqkDeleteLinkedList(&list), 300u);
  EXPECT_EQ(list, nullptr);
  // The list is already null here, so the loop body does not run.
  FreeList(&list);
}

// The item field is a uintptr_t, so a pointer stored with add comes back from find as the same
// address.
TEST(LinkedList, ItemsArePointerSized) {
  NqkListNode* list = nullptr;
  std::string payload = "held by pointer";
  NqkAddLinkedList(&list, reinterpret_cast<uintptr_t>(&payload), 5);
  EXPECT_EQ(reinterpret_cast<std::string*>(NqkFindKeyLinkedList(&list, 5, 0)), &payload);
  FreeList(&list);
}

// next is set to a non-null value first so that the test proves Init clears it. Init takes the
// item before the key.
TEST(LinkedList, InitFillsACallersNode) {
  NqkListNode node;
  node.next = reinterpret_cast<NqkListNode*>(&node);
  NqkInitLinkedList(&node, 42, 7);
  EXPECT_EQ(node.key, 7u);
  EXPECT_EQ(node.item, 42u);
  EXPECT_EQ(node.next, nullptr);
}

// The stack pointer starts null, and the first push allocates the control record. first and
// first_again both record the first node pushed and keep it across later pushes. Pop hands back
// the newest node, unlinked, and the caller frees it with NqkDestroyMemory.
TEST(MFSStack, PushPopAndTheControlRecord) {
  NqkMFSControl* stack = nullptr;
  EXPECT_EQ(NqkMFSPopItem(&stack), nullptr);
  ASSERT_EQ(NqkMFSAdd(&stack, 1, 2, 3, 4), 1);
  ASSERT_NE(stack, nullptr);
  NqkMFSNode* first = stack->newest;
  EXPECT_EQ(stack->first, first);
  EXPECT_EQ(stack->first_again, first);
  EXPECT_EQ(first->data1, 1u);
  EXPECT_EQ(first->data2, 2u);
  EXPECT_EQ(first->data3, 3u);
  EXPECT_EQ(first->data4, 4u);
  // Stored order: fourth, second, third, first.
  const uint32_t* words = &first->data4;
  // Reading four consecutive words from &data4 depends on NqkMFSNode's field layout, so reordering
  // its fields breaks these four checks.
  EXPECT_EQ(words[0], 4u);
  EXPECT_EQ(words[1], 2u);
  EXPECT_EQ(words[2], 3u);
  EXPECT_EQ(words[3], 1u);

  NqkMFSAdd(&stack, 5, 6, 7, 8);
  NqkMFSNode* second = stack->newest;
  EXPECT_EQ(second->older, first);
  EXPECT_EQ(first->newer, second);
  EXPECT_EQ(stack->first, first) << "set once";

  // Pop clears both links of the popped node and the newer link of the node that becomes newest.
  NqkMFSNode* popped = NqkMFSPopItem(&stack);
  EXPECT_EQ(popped, second);
  EXPECT_EQ(popped->older, nullptr);
  EXPECT_EQ(popped->newer, nullptr);
  EXPECT_EQ(stack->newest, first);
  EXPECT_EQ(first->newer, nullptr);
  NqkDestroyMemory(popped);
  popped = NqkMFSPopItem(&stack);
  EXPECT_EQ(popped, first);
  NqkDestroyMemory(popped);
  EXPECT_EQ(NqkMFSPopItem(&stack), nullptr);

  // All popped: a new push becomes the newest; the control record stays.
  NqkMFSControl* control = stack;
  // The control record survives the stack emptying, so this push reuses it instead of allocating
  // another, and stack keeps its value.
  ASSERT_EQ(NqkMFSAdd(&stack, 9, 9, 9, 9), 1);
  EXPECT_EQ(stack, control);
  EXPECT_NE(stack->newest, nullptr);
  EXPECT_EQ(stack->newest->older, nullptr);
  NqkDestroyMemory(NqkMFSPopItem(&stack));
  // Pops never free the control record, so it is released on its own after the last node.
  NqkDestroyMemory(stack);
}

}  // namespace
