// The statistics texts of a hash table. Only the first three figures are
// kept by the table; the counters of older designs print as constant zeros
// so that readers of the text find every line they expect.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "crypto/lhash/lhash_local.h"
#include "include/korvane/bio.h"

namespace {

// Turns a hash table's counts into text lines at the end of a growing buffer. The three entry
// points send each line through append, and the first failure makes them return 0 with the lines
// already written left in the buffer. Chain lengths are counted by walking the buckets during the
// call, without a lock, so the table must not change meanwhile.
__attribute__((format(printf, 2, 3))) int append(BUF_MEM *out, const char *fmt, ...) {
  char line[128];
  va_list ap;
  va_start(ap, fmt);
  const int n = BIO_vsnprintf(line, sizeof(line), fmt, ap);
  va_end(ap);
  // A line that does not fit with its terminator is refused whole, so the longest line is 127
  // characters.
  if (n < 0 || static_cast<size_t>(n) >= sizeof(line)) return 0;
  const uint32_t at = out->length;
  // The grow call returns the new length, so any other value means failure. Only the n characters
  // are copied, without the terminator, so that lines join up.
  if (BUF_MEM_grow(out, at + static_cast<uint32_t>(n)) != at + static_cast<uint32_t>(n)) return 0;
  std::memcpy(out->data + at, line, static_cast<size_t>(n));
  return 1;
}

constexpr const char *kZeroLines[] = {
    "num_expands           = 0\n", "num_expand_reallocs   = 0\n", "num_contracts         = 0\n",
    "num_contract_reallocs = 0\n", "num_hash_calls        = 0\n", "num_comp_calls        = 0\n",
    "num_insert            = 0\n", "num_replace           = 0\n", "num_delete            = 0\n",
    "num_no_delete         = 0\n", "num_retrieve          = 0\n", "num_retrieve_miss     = 0\n",
    "num_hash_comps        = 0\n",
};

uint32_t chain_length(const krvn_lhash_node *n) {
  uint32_t len = 0;
  for (; n != nullptr; n = n->next) ++len;
  return len;
}

}  // namespace

extern "C" {

int krvn_lh_stats_text(const KORVANE_LHASH *lh, BUF_MEM *out) {
  if (lh == nullptr) return 1;
  if (!append(out, "num_items             = %lu\n", static_cast<unsigned long>(lh->num_items)) ||
      !append(out, "num_nodes             = %u\n", static_cast<unsigned>(lh->num_nodes)) ||
      !append(out, "num_alloc_nodes       = %u\n", static_cast<unsigned>(lh->num_alloc_nodes)))
    return 0;
  for (const char *text : kZeroLines)
    if (!append(out, "%s", text)) return 0;
  return 1;
}

// Prints the buckets in use, not the allocated ones: a new table has 8 of 16 in use and gives 8
// lines.
int krvn_lh_node_stats_text(const KORVANE_LHASH *lh, BUF_MEM *out) {
  if (lh == nullptr) return 1;
  for (uint32_t i = 0; i < lh->num_nodes; ++i)
    if (!append(out, "node %6u -> %3u\n", static_cast<unsigned>(i), static_cast<unsigned>(chain_length(lh->b[i]))))
      return 0;
  return 1;
}

int krvn_lh_node_usage_stats_text(const KORVANE_LHASH *lh, BUF_MEM *out) {
  if (lh == nullptr) return 1;
  uint32_t total = 0;
  uint32_t used = 0;
  for (uint32_t i = 0; i < lh->num_nodes; ++i) {
    const uint32_t len = chain_length(lh->b[i]);
    total += len;
    if (len != 0) ++used;
  }
  if (!append(out, "%lu nodes used out of %u\n", static_cast<unsigned long>(used), static_cast<unsigned>(lh->num_nodes)) ||
      !append(out, "%lu items\n", static_cast<unsigned long>(total)))
    return 0;
  // An empty table stops here, since the actual load divides by `used`.
  if (used == 0) return 1;
  const uint32_t nodes = lh->num_nodes;
  // Two decimals by integer division, cut off rather than rounded: 10 items in 8 buckets, 6 of
  // them used, print as 1.25 and 1.66.
  return append(out, "load %d.%02d  actual load %d.%02d\n", static_cast<int>(total / nodes),
                static_cast<int>((total % nodes) * 100 / nodes), static_cast<int>(total / used),
                static_cast<int>((total % used) * 100 / used));
}

}  // extern "C"
