// Sparse array. Each level takes 4 bits of the index; the root covers the
// highest group the current depth reaches, so growing the tree only puts
// the old root under slot 0 of a new one.

#include "include/internal/sparse_array.h"

#include "runtime/runtime.h"
#include "include/korvane/crypto.h"

namespace {

constexpr int kBitsPerLevel = 4;
constexpr int kSlots = 1 << kBitsPerLevel;
constexpr uint64_t kSlotMask = kSlots - 1;
constexpr int kMaxLevels = 64 / kBitsPerLevel;

struct SaNode {
  void *slot[kSlots];
};

}  // namespace

struct sparse_array_st {
  int32_t levels;
  uint64_t top;
  uint32_t nelem;
  SaNode *nodes;
};

namespace {

int levels_needed(uint64_t n) {
  int levels = 1;
  while (levels < kMaxLevels && (n >> (kBitsPerLevel * levels)) != 0) ++levels;
  return levels;
}

unsigned group(uint64_t n, int level) { return static_cast<unsigned>((n >> (kBitsPerLevel * level)) & kSlotMask); }

// Depth first with an explicit path: leaves are reported with their full
// index in ascending order, and each node is handed to `on_node` after all
// of its children, so a freeing walk frees the root last.
template <class Leaf, class OnNode>
void sa_doall(const SPARSE_ARRAY *sa, Leaf leaf, OnNode on_node) {
  if (sa == nullptr || sa->levels == 0) return;
  SaNode *path[kMaxLevels];
  int next[kMaxLevels];
  uint64_t index = 0;
  int depth = 0;
  path[0] = sa->nodes;
  next[0] = 0;
  while (depth >= 0) {
    const int i = next[depth];
    if (i >= kSlots) {
      on_node(path[depth]);
      --depth;
      continue;
    }
    next[depth] = i + 1;
    void *p = path[depth]->slot[i];
    if (p == nullptr) continue;
    const int shift = kBitsPerLevel * (sa->levels - 1 - depth);
    // Each level owns its bits of the index, so clearing and setting them
    // rebuilds the index along the path.
    index = (index & ~(kSlotMask << shift)) | (static_cast<uint64_t>(i) << shift);
    if (depth == sa->levels - 1) {
      leaf(index, p);
    } else {
      ++depth;
      path[depth] = static_cast<SaNode *>(p);
      next[depth] = 0;
    }
  }
}

void free_node(SaNode *node) { KRVN_free(node); }
void no_node(SaNode *) {}

}  // namespace

extern "C" {

SPARSE_ARRAY *krvn_sa_new(void) { return static_cast<SPARSE_ARRAY *>(KRVN_zalloc(sizeof(SPARSE_ARRAY))); }

void krvn_sa_free(SPARSE_ARRAY *sa) {
  if (sa == nullptr) return;
  sa_doall(sa, [](uint64_t, void *) {}, free_node);
  KRVN_free(sa);
}

void krvn_sa_free_leaves(SPARSE_ARRAY *sa) {
  if (sa == nullptr) return;
  sa_doall(sa, [](uint64_t, void *p) { KRVN_free(p); }, free_node);
  KRVN_free(sa);
}

uint32_t krvn_sa_num(const SPARSE_ARRAY *sa) { return sa == nullptr ? 0 : sa->nelem; }

void krvn_sa_doall(const SPARSE_ARRAY *sa, void (*leaf)(uint64_t, void *)) {
  sa_doall(sa, [leaf](uint64_t n, void *p) { krvn_call(leaf, n, p); }, no_node);
}

void krvn_sa_doall_arg(const SPARSE_ARRAY *sa, void (*leaf)(uint64_t, void *, void *), void *arg) {
  sa_doall(sa, [leaf, arg](uint64_t n, void *p) { krvn_call(leaf, n, p, arg); }, no_node);
}

void *krvn_sa_get(const SPARSE_ARRAY *sa, uint64_t n) {
  if (sa == nullptr || sa->nelem == 0 || n > sa->top) return nullptr;
  const SaNode *node = sa->nodes;
  for (int level = sa->levels - 1; level > 0 && node != nullptr; --level)
    node = static_cast<const SaNode *>(node->slot[group(n, level)]);
  return node == nullptr ? nullptr : node->slot[n & kSlotMask];
}

int krvn_sa_set(SPARSE_ARRAY *sa, uint64_t n, void *val) {
  if (sa == nullptr) return 0;
  const int needed = levels_needed(n);
  while (sa->levels < needed) {
    auto *root = static_cast<SaNode *>(KRVN_zalloc(sizeof(SaNode)));
    if (root == nullptr) return 0;
    root->slot[0] = sa->nodes;
    sa->nodes = root;
    sa->levels++;
  }
  if (n > sa->top) sa->top = n;

  SaNode *node = sa->nodes;
  for (int level = sa->levels - 1; level > 0; --level) {
    void *&child = node->slot[group(n, level)];
    if (child == nullptr) {
      child = KRVN_zalloc(sizeof(SaNode));
      if (child == nullptr) return 0;
    }
    node = static_cast<SaNode *>(child);
  }
  void *&slot = node->slot[n & kSlotMask];
  if (val == nullptr && slot != nullptr)
    sa->nelem--;
  else if (val != nullptr && slot == nullptr)
    sa->nelem++;
  slot = val;
  return 1;
}

}  // extern "C"
