// The stateless reset token manager.
//
// Each item sits on two chains: its owner's (sequence numbers descending),
// whose head is the forward table's entry for the owner, and its blinded
// token's (owners descending), whose head is the reverse table's entry.
// Every item is reachable through the forward table until it is freed, on
// every path, so freeing the manager through that table alone frees all.
#include "include/internal/quic_srtm.h"

#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/lhash.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"

struct SRTM_ITEM {
  SRTM_ITEM *next_by_srt_blinded;
  SRTM_ITEM *next_by_seq_num;
  void *opaque;
  uint64_t seq_num;
  unsigned char srt[KRVN_QUIC_STATELESS_RESET_TOKEN_LEN];
  unsigned char srt_blinded[KRVN_QUIC_STATELESS_RESET_TOKEN_LEN];
};

KRVN_DEFINE_LHASH_OF(SRTM_ITEM)

struct QUIC_SRTM {
  EVP_CIPHER_CTX *blind_ctx;
  KORVANE_LHASH_OF(SRTM_ITEM) * items_fwd;
  KORVANE_LHASH_OF(SRTM_ITEM) * items_rev;
  unsigned int alloc_failed : 1;
};

namespace {

constexpr size_t kTokenLen = KRVN_QUIC_STATELESS_RESET_TOKEN_LEN;
constexpr size_t kKeyLen = 16;

uintptr_t owner_value(const SRTM_ITEM *item) { return reinterpret_cast<uintptr_t>(item->opaque); }

uint32_t items_fwd_hash(const SRTM_ITEM *item) { return static_cast<uint32_t>(owner_value(item)); }

int items_fwd_cmp(const SRTM_ITEM *a, const SRTM_ITEM *b) { return a->opaque != b->opaque; }

// The blinding spreads these bytes evenly; read them the same way on
// every byte order so the tables are laid out alike.
uint32_t items_rev_hash(const SRTM_ITEM *item) { return krvn::load_be32(item->srt_blinded); }

int items_rev_cmp(const SRTM_ITEM *a, const SRTM_ITEM *b) {
  return std::memcmp(a->srt_blinded, b->srt_blinded, kTokenLen) != 0;
}

void item_free(SRTM_ITEM *item) { KRVN_clear_free(item, sizeof(*item)); }

int blind(QUIC_SRTM *srtm, const unsigned char *token, unsigned char *out) {
  int len = 0;
  return EVP_EncryptUpdate(srtm->blind_ctx, out, &len, token, static_cast<int>(kTokenLen)) == 1 &&
         len == static_cast<int>(kTokenLen);
}

SRTM_ITEM *fwd_head(QUIC_SRTM *srtm, void *opaque) {
  SRTM_ITEM key{};
  key.opaque = opaque;
  return lh_SRTM_ITEM_retrieve(srtm->items_fwd, &key);
}

SRTM_ITEM *rev_head(QUIC_SRTM *srtm, const unsigned char *blinded) {
  SRTM_ITEM key{};
  std::memcpy(key.srt_blinded, blinded, kTokenLen);
  return lh_SRTM_ITEM_retrieve(srtm->items_rev, &key);
}

// Makes item the table's entry for its key (a new entry or in place of
// the old head); a failure fails the manager for good.
int set_entry(QUIC_SRTM *srtm, KORVANE_LHASH_OF(SRTM_ITEM) * table, SRTM_ITEM *item) {
  lh_SRTM_ITEM_insert(table, item);
  if (lh_SRTM_ITEM_error(table) != 0) {
    srtm->alloc_failed = 1;
    return 0;
  }
  return 1;
}

// The item on the owner's chain with that sequence number, and the item
// before it (null when it is the head).
SRTM_ITEM *find_on_owner_chain(QUIC_SRTM *srtm, void *opaque, uint64_t seq_num, SRTM_ITEM **prev) {
  *prev = nullptr;
  for (SRTM_ITEM *item = fwd_head(srtm, opaque); item != nullptr; item = item->next_by_seq_num) {
    if (item->seq_num == seq_num) return item;
    *prev = item;
  }
  return nullptr;
}

// Chain orders: sequence numbers and owners, each highest first.
bool seq_num_before(const SRTM_ITEM *a, const SRTM_ITEM *b) { return a->seq_num > b->seq_num; }
bool owner_before(const SRTM_ITEM *a, const SRTM_ITEM *b) { return owner_value(a) > owner_value(b); }

using ChainLink = SRTM_ITEM *SRTM_ITEM::*;

// Links item into the chain headed by the table's entry for its key, after
// the items not behind it. A new head replaces the entry only once the old
// head is linked behind it, so a failed replacement leaves the chain as it
// was.
int link_sorted(QUIC_SRTM *srtm, KORVANE_LHASH_OF(SRTM_ITEM) * table, SRTM_ITEM *item, ChainLink next,
                bool (*before)(const SRTM_ITEM *, const SRTM_ITEM *)) {
  SRTM_ITEM *head = lh_SRTM_ITEM_retrieve(table, item);
  if (head == nullptr || before(item, head)) {
    item->*next = head;
    if (!set_entry(srtm, table, item)) {
      item->*next = nullptr;
      return 0;
    }
    return 1;
  }
  SRTM_ITEM *at = head;
  while (at->*next != nullptr && !before(item, at->*next)) at = at->*next;
  item->*next = at->*next;
  at->*next = item;
  return 1;
}

// Takes a chain's head out of its table: the next item becomes the entry,
// or the entry goes.
int unlink_head(QUIC_SRTM *srtm, KORVANE_LHASH_OF(SRTM_ITEM) * table, SRTM_ITEM *head, SRTM_ITEM *next) {
  if (next != nullptr) return set_entry(srtm, table, next);
  lh_SRTM_ITEM_delete(table, head);
  return 1;
}

int unlink_by_srt_blinded(QUIC_SRTM *srtm, SRTM_ITEM *item) {
  SRTM_ITEM *prev = nullptr;
  SRTM_ITEM *at = rev_head(srtm, item->srt_blinded);
  while (at != nullptr && at != item) {
    prev = at;
    at = at->next_by_srt_blinded;
  }
  if (at == nullptr) return 1;
  if (prev == nullptr) {
    if (!unlink_head(srtm, srtm->items_rev, item, item->next_by_srt_blinded)) return 0;
  } else {
    prev->next_by_srt_blinded = item->next_by_srt_blinded;
  }
  item->next_by_srt_blinded = nullptr;
  return 1;
}

void free_owner_chain(SRTM_ITEM *head) {
  for (SRTM_ITEM *item = head, *next; item != nullptr; item = next) {
    next = item->next_by_seq_num;
    item_free(item);
  }
}

}  // namespace

QUIC_SRTM *krvn_quic_srtm_new(KRVN_LIB_CTX *libctx, const char *propq) {
  unsigned char key[kKeyLen];
  if (RAND_priv_bytes_ex(libctx, key, sizeof key, 128) != 1) return nullptr;
  krvn::Owned<QUIC_SRTM, krvn_quic_srtm_free> srtm(static_cast<QUIC_SRTM *>(KRVN_zalloc(sizeof(QUIC_SRTM))));
  if (!srtm) {
    KORVANE_cleanse(key, sizeof key);
    return nullptr;
  }
  krvn::Owned<EVP_CIPHER, EVP_CIPHER_free> cipher(EVP_CIPHER_fetch(libctx, "AES-128-ECB", propq));
  srtm->blind_ctx = cipher ? EVP_CIPHER_CTX_new() : nullptr;
  const bool keyed = srtm->blind_ctx != nullptr &&
                     EVP_EncryptInit_ex2(srtm->blind_ctx, cipher.get(), key, nullptr, nullptr) == 1;
  KORVANE_cleanse(key, sizeof key);
  if (!keyed) return nullptr;
  srtm->items_fwd = lh_SRTM_ITEM_new(items_fwd_hash, items_fwd_cmp);
  srtm->items_rev = lh_SRTM_ITEM_new(items_rev_hash, items_rev_cmp);
  if (srtm->items_fwd == nullptr || srtm->items_rev == nullptr) return nullptr;
  return srtm.release();
}

void krvn_quic_srtm_free(QUIC_SRTM *srtm) {
  if (srtm == nullptr) return;
  lh_SRTM_ITEM_free(srtm->items_rev);
  if (srtm->items_fwd != nullptr) {
    lh_SRTM_ITEM_doall(srtm->items_fwd, free_owner_chain);
    lh_SRTM_ITEM_free(srtm->items_fwd);
  }
  EVP_CIPHER_CTX_free(srtm->blind_ctx);
  KRVN_free(srtm);
}

int krvn_quic_srtm_add(QUIC_SRTM *srtm, void *opaque, uint64_t seq_num, const unsigned char *token) {
  SRTM_ITEM *prev;
  if (srtm->alloc_failed || find_on_owner_chain(srtm, opaque, seq_num, &prev) != nullptr) return 0;
  auto *item = static_cast<SRTM_ITEM *>(KRVN_zalloc(sizeof(SRTM_ITEM)));
  if (item == nullptr) return 0;
  item->opaque = opaque;
  item->seq_num = seq_num;
  std::memcpy(item->srt, token, kTokenLen);
  if (!blind(srtm, item->srt, item->srt_blinded) ||
      !link_sorted(srtm, srtm->items_fwd, item, &SRTM_ITEM::next_by_seq_num, seq_num_before)) {
    item_free(item);
    return 0;
  }
  // Not found by its token from here on, the item is still freed with
  // the manager through its owner's chain.
  return link_sorted(srtm, srtm->items_rev, item, &SRTM_ITEM::next_by_srt_blinded, owner_before);
}

// Out of the token's chain first: should the owner's chain then fail to
// let go, the item stays on it and is freed with the manager.
int krvn_quic_srtm_remove(QUIC_SRTM *srtm, void *opaque, uint64_t seq_num) {
  SRTM_ITEM *prev;
  if (srtm->alloc_failed) return 0;
  SRTM_ITEM *item = find_on_owner_chain(srtm, opaque, seq_num, &prev);
  if (item == nullptr || !unlink_by_srt_blinded(srtm, item)) return 0;
  if (prev == nullptr) {
    if (!unlink_head(srtm, srtm->items_fwd, item, item->next_by_seq_num)) return 0;
  } else {
    prev->next_by_seq_num = item->next_by_seq_num;
  }
  item_free(item);
  return 1;
}

// Nothing is freed until every item has left its token's chain, so a
// failure part way leaves the owner's chain whole for the manager's free.
int krvn_quic_srtm_cull(QUIC_SRTM *srtm, void *opaque) {
  if (srtm->alloc_failed) return 0;
  SRTM_ITEM *head = fwd_head(srtm, opaque);
  if (head == nullptr) return 1;
  for (SRTM_ITEM *item = head; item != nullptr; item = item->next_by_seq_num)
    if (!unlink_by_srt_blinded(srtm, item)) return 0;
  lh_SRTM_ITEM_delete(srtm->items_fwd, head);
  free_owner_chain(head);
  return 1;
}

int krvn_quic_srtm_lookup(QUIC_SRTM *srtm, const unsigned char *token, size_t idx, void **opaque,
                          uint64_t *seq_num) {
  unsigned char blinded[kTokenLen];
  if (srtm->alloc_failed || !blind(srtm, token, blinded)) return 0;
  SRTM_ITEM *item = rev_head(srtm, blinded);
  for (; item != nullptr && idx > 0; --idx) item = item->next_by_srt_blinded;
  if (item == nullptr) return 0;
  if (opaque != nullptr) *opaque = item->opaque;
  if (seq_num != nullptr) *seq_num = item->seq_num;
  return 1;
}

void krvn_quic_srtm_check(const QUIC_SRTM *) {}
