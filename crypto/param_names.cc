// The fixed index of every parameter name, so that parameter functions can
// switch on a small integer instead of comparing texts record by record.
// The lookup walks a decision tree built from the table at compile time:
// one character at a time, each node's branches in a short run of its own,
// until only one name can still match, whose rest is then compared whole.
// No hashing, no search of the whole table and no allocation.
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "include/internal/param_index.h"
#include "include/internal/params.h"

namespace {

using krvn::param_index::kCount;
using krvn::param_index::kNames;
static_assert(kCount == 329, "the index table holds 329 names");

constexpr size_t total_chars() {
  size_t n = 0;
  for (size_t i = 0; i < kCount; ++i) n += kNames[i].size();
  return n;
}

// A node is the set of names sharing the prefix that leads to it. `only`
// is the one name left below it, or -1 while several are; `ends` the name
// that ends exactly here. A node's branches are a run of `edges`.
struct Node {
  short only = -1;
  short ends = -1;
  unsigned short first = 0;
  unsigned char count = 0;
};
struct Edge {
  char c = 0;
  unsigned short to = 0;
};

constexpr size_t kMaxNodes = total_chars() + 1;

struct Tree {
  std::array<Node, kMaxNodes> nodes{};
  std::array<Edge, kMaxNodes> edges{};
  size_t used = 1;
  size_t edge_count = 0;
  bool twice = false;  // a name listed twice
};

// Built breadth first, so that each node's branches are laid out together:
// every node at depth d becomes the names of its set split by their
// character at d.
constexpr Tree build() {
  Tree t;
  // The set of names of each node, as a run of this ordering.
  std::array<short, kCount> order{};
  std::array<unsigned short, kMaxNodes> from{}, to{}, depth{};
  for (size_t i = 0; i < kCount; ++i) order[i] = static_cast<short>(i);
  from[0] = 0;
  to[0] = kCount;
  depth[0] = 0;
  size_t next_edge = 0;
  for (size_t n = 0; n < t.used; ++n) {
    const size_t d = depth[n];
    if (to[n] - from[n] == 1) {
      t.nodes[n].only = order[from[n]];
      continue;
    }
    // The name ending here, if any, is the node's own; the rest go to the
    // children by their character at d, in order of first appearance.
    std::array<short, kCount> sorted{};
    size_t k = from[n];
    for (size_t i = from[n]; i < to[n]; ++i) {
      if (kNames[order[i]].size() != d) continue;
      t.twice = t.twice || t.nodes[n].ends >= 0;
      t.nodes[n].ends = order[i];
    }
    t.nodes[n].first = static_cast<unsigned short>(next_edge);
    for (size_t i = from[n]; i < to[n]; ++i) {
      const std::string_view name = kNames[order[i]];
      if (name.size() == d) continue;
      const char c = name[d];
      bool seen = false;
      for (size_t e = t.nodes[n].first; e < next_edge; ++e) seen = seen || t.edges[e].c == c;
      if (seen) continue;
      const size_t child = t.used++;
      t.edges[next_edge++] = {c, static_cast<unsigned short>(child)};
      ++t.nodes[n].count;
      from[child] = static_cast<unsigned short>(k);
      for (size_t j = i; j < to[n]; ++j) {
        const std::string_view other = kNames[order[j]];
        if (other.size() > d && other[d] == c) sorted[k++] = order[j];
      }
      to[child] = static_cast<unsigned short>(k);
      depth[child] = static_cast<unsigned short>(d + 1);
    }
    for (size_t i = from[n]; i < k; ++i) order[i] = sorted[i];
  }
  t.edge_count = next_edge;
  return t;
}

// The tree as built holds room for every character of the table; only
// the nodes and branches it uses are kept in the library.
constexpr Tree kBuilt = build();
static_assert(!kBuilt.twice, "no two parameter names share an index");

template <size_t N, size_t E>
struct CompactTree {
  std::array<Node, N> nodes{};
  std::array<Edge, E> edges{};
};

constexpr auto compact() {
  CompactTree<kBuilt.used, kBuilt.edge_count> c;
  for (size_t i = 0; i < kBuilt.used; ++i) c.nodes[i] = kBuilt.nodes[i];
  for (size_t i = 0; i < kBuilt.edge_count; ++i) c.edges[i] = kBuilt.edges[i];
  return c;
}

constexpr auto kTree = compact();

// The first character has the most branches (a name may start with almost
// any letter): it takes its node from a table of its own.
constexpr std::array<unsigned short, 128> root_branches() {
  std::array<unsigned short, 128> r{};
  const Node &root = kTree.nodes[0];
  for (size_t e = root.first; e < size_t{root.first} + root.count; ++e)
    r[static_cast<unsigned char>(kTree.edges[e].c) & 127] = kTree.edges[e].to;
  return r;
}
constexpr std::array<unsigned short, 128> kRootBranches = root_branches();
static_assert(kTree.nodes[0].only < 0 && kTree.nodes[0].ends < 0, "the root holds many names and none ends there");

}  // namespace

extern "C" {

int krvn_param_find_pidx(const char *s) {
  if (s == nullptr) return -1;
  const auto first = static_cast<unsigned char>(s[0]);
  if (first >= 128 || kRootBranches[first] == 0) return -1;
  const Node *node = &kTree.nodes[kRootBranches[first]];
  for (size_t d = 1;; ++d) {
    if (node->only >= 0) {
      const std::string_view name = kNames[node->only];
      return std::strcmp(s + d, name.data() + d) == 0 ? node->only : -1;
    }
    const char c = s[d];
    if (c == '\0') return node->ends;
    const Edge *e = &kTree.edges[node->first];
    const Edge *end = e + node->count;
    while (e != end && e->c != c) ++e;
    if (e == end) return -1;
    node = &kTree.nodes[e->to];
  }
}

const char *krvn_param_pidx_name(int idx) {
  return idx >= 0 && static_cast<size_t>(idx) < kCount ? kNames[idx].data() : nullptr;
}

}  // extern "C"
