// Singly linked lists and the MFS stack of the kernel layer. Nodes are
// allocated with CreateMemoryEx and released with DestroyMemory. Nothing is
// locked: a list or stack belongs to one caller at a time. Adding returns 0
// (and changes nothing) when a node cannot be allocated.
//
// MFS: NqkMFSAdd on a stack whose nodes have all been popped makes the new node
// the newest; the control record keeps the first node ever pushed, as it was.
#pragma once
#include <cstdint>

#include "nqbundle.h"

namespace nqk {

void InitLinkedList(NqkListNode* node, uintptr_t item, uint32_t key);
int16_t AddLinkedList(NqkListNode** list, uintptr_t item, uint32_t key);
uintptr_t FindKeyLinkedList(NqkListNode** list, uint32_t key, int16_t remove);
uintptr_t DeleteLinkedList(NqkListNode** list);
NqkListNode* DeleteLinkedListRecv(NqkListNode* first);
uintptr_t GetLinkedListItem(NqkListNode* first);
uintptr_t GetLinkedListItemRecv(NqkListNode* first);
int16_t MFSAdd(NqkMFSControl** stack, uint32_t data1, uint32_t data2, uint32_t data3,
               uint32_t data4);
NqkMFSNode* MFSPopItem(NqkMFSControl** stack);

}  // namespace nqk
