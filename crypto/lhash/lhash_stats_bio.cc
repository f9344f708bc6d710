// The hash table's statistics written to a stream: the texts are made once,
// in lhash_stats.cc, and only copied out here.
#include "crypto/lhash/lhash_local.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/lhash.h"

namespace {

void write_text(const KORVANE_LHASH *lh, BIO *out, int (*make)(const KORVANE_LHASH *, BUF_MEM *)) {
  BUF_MEM *text = BUF_MEM_new();
  if (text == nullptr) return;
  if (make(lh, text) != 0 && text->length > 0) BIO_write(out, text->data, static_cast<int>(text->length));
  BUF_MEM_free(text);
}

}  // namespace

extern "C" {

void KORVANE_LH_stats_bio(const KORVANE_LHASH *lh, BIO *out) { write_text(lh, out, krvn_lh_stats_text); }

void KORVANE_LH_node_stats_bio(const KORVANE_LHASH *lh, BIO *out) {
  write_text(lh, out, krvn_lh_node_stats_text);
}

void KORVANE_LH_node_usage_stats_bio(const KORVANE_LHASH *lh, BIO *out) {
  write_text(lh, out, krvn_lh_node_usage_stats_text);
}

}  // extern "C"
