/*
 * Keeps singly linked lists of key/item nodes and the MFS stack, with nodes allocated zero-filled
 * by CreateMemoryEx and freed by DestroyMemory. Functions that may change the head take its
 * address and walk link pointers, so the head needs no special case. The MFS stack hangs doubly
 * linked nodes off a control record that MFSAdd creates on the first push; MFSPopItem detaches the
 * newest node and hands it to the caller.
 */
#include "nqlinkedlist.h"

#include "nqmemory.h"

namespace nqk {

void InitLinkedList(NqkListNode* node, uintptr_t item, uint32_t key) {
  if (node == nullptr) return;
  node->key = key;
  node->item = item;
  node->next = nullptr;
}

int16_t AddLinkedList(NqkListNode** list, uintptr_t item, uint32_t key) {
  if (list == nullptr) return 0;
  auto* node = static_cast<NqkListNode*>(CreateMemoryEx(sizeof(NqkListNode), __FILE__, __LINE__));
  if (node == nullptr) return 0;
  InitLinkedList(node, item, key);
  // Walking the link pointers appends at the tail, costing one pass over the list; the head is
  // written only when the list is empty.
  NqkListNode** link = list;
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
  return 1;
}

// Returns the item of the first node with the key; a missing key gives 0, the same as a matching
// item of 0.
uintptr_t FindKeyLinkedList(NqkListNode** list, uint32_t key, int16_t remove) {
  if (list == nullptr) return 0;
  for (NqkListNode** link = list; *link != nullptr; link = &(*link)->next) {
    NqkListNode* node = *link;
    if (node->key != key) continue;
    const uintptr_t item = node->item;
    // Unlinking through link works for the head as well as for later nodes.
    if (remove != 0) {
      *link = node->next;
      DestroyMemory(node);
    }
    return item;
  }
  return 0;
}

uintptr_t DeleteLinkedList(NqkListNode** list) {
  if (list == nullptr || *list == nullptr) return 0;
  NqkListNode* node = *list;
  *list = node->next;
  const uintptr_t item = node->item;
  DestroyMemory(node);
  return item;
}

NqkListNode* DeleteLinkedListRecv(NqkListNode* first) {
  // Removes the last node; a list of one node is returned unchanged, its node kept.
  if (first == nullptr || first->next == nullptr) return first;
  NqkListNode* before_last = first;
  while (before_last->next->next != nullptr) before_last = before_last->next;
  DestroyMemory(before_last->next);
  before_last->next = nullptr;
  return first;
}

uintptr_t GetLinkedListItem(NqkListNode* first) { return first != nullptr ? first->item : 0; }

uintptr_t GetLinkedListItemRecv(NqkListNode* first) {
  if (first == nullptr) return 0;
  while (first->next != nullptr) first = first->next;
  return first->item;
}

int16_t MFSAdd(NqkMFSControl** stack, uint32_t data1, uint32_t data2, uint32_t data3,
               uint32_t data4) {
  if (stack == nullptr) return 0;
  auto* node = static_cast<NqkMFSNode*>(CreateMemoryEx(sizeof(NqkMFSNode), __FILE__, __LINE__));
  if (node == nullptr) return 0;
  node->data4 = data4;
  node->data2 = data2;
  node->data3 = data3;
  node->data1 = data1;
  // The first push creates the control record with newest, first and first_again all on this node;
  // its older and newer are already null from the zero-filled allocation.
  if (*stack == nullptr) {
    auto* control =
        static_cast<NqkMFSControl*>(CreateMemoryEx(sizeof(NqkMFSControl), __FILE__, __LINE__));
    if (control == nullptr) {
      DestroyMemory(node);
      return 0;
    }
    control->newest = control->first = control->first_again = node;
    *stack = control;
    return 1;
  }
  NqkMFSControl* control = *stack;
  // After every node has been popped newest is null, so the new node is linked to nothing.
  if (control->newest != nullptr) {
    control->newest->newer = node;
    node->older = control->newest;
  }
  control->newest = node;
  return 1;
}

NqkMFSNode* MFSPopItem(NqkMFSControl** stack) {
  // Only newest moves; the node is detached on both sides and the caller now owns it.
  if (stack == nullptr || *stack == nullptr || (*stack)->newest == nullptr) return nullptr;
  NqkMFSControl* control = *stack;
  NqkMFSNode* node = control->newest;
  control->newest = node->older;
  if (control->newest != nullptr) control->newest->newer = nullptr;
  node->older = nullptr;
  node->newer = nullptr;
  return node;
}

}  // namespace nqk
