// Chains of streams: filters stacked in front of a source or sink through
// next/previous links.

#include "include/internal/bio.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"

extern "C" {

// Builds, takes apart, searches and duplicates doubly linked chains of streams. BIO_push links
// append behind the last stream of b and returns the head, so either argument may be null and
// BIO_dup_chain can grow its copy from nothing. Streams learn of changes through control commands,
// sent after linking but before unlinking.
BIO *BIO_push(BIO *b, BIO *append) {
  if (b == nullptr) return append;
  BIO *last = b;
  while (last->next_bio != nullptr) last = last->next_bio;
  last->next_bio = append;
  if (append != nullptr) append->prev_bio = last;
  BIO_ctrl(b, BIO_CTRL_PUSH, 0, last);
  return b;
}

BIO *BIO_pop(BIO *b) {
  if (b == nullptr) return nullptr;
  BIO *ret = b->next_bio;
  // The stream is told while its links are still in place, so its method can still reach its
  // neighbours. The popped stream is not freed.
  BIO_ctrl(b, BIO_CTRL_POP, 0, b);
  if (b->prev_bio != nullptr) b->prev_bio->next_bio = b->next_bio;
  if (b->next_bio != nullptr) b->next_bio->prev_bio = b->prev_bio;
  b->next_bio = nullptr;
  b->prev_bio = nullptr;
  return ret;
}

BIO *BIO_find_type(BIO *b, int bio_type) {
  KRVN_RAISE_RETURN_IF(b == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // Without an index only the class bits count.
  bool exact = (bio_type & BIO_TYPE_MASK) != 0;
  for (; b != nullptr; b = b->next_bio) {
    if (b->method == nullptr) continue;
    int mt = b->method->type;
    if (exact ? mt == bio_type : (mt & bio_type) != 0) return b;
  }
  return nullptr;
}

// Follows the chain while each stream asks for a retry and returns the last that does, the one
// nearest the cause. If the first does not ask, bio itself is returned.
BIO *BIO_get_retry_BIO(BIO *bio, int *reason) {
  BIO *last = bio;
  for (BIO *b = bio; b != nullptr; b = b->next_bio) {
    if (!BIO_should_retry(b)) break;
    last = b;
  }
  if (reason != nullptr && last != nullptr) *reason = last->retry_reason;
  return last;
}

// Precondition: b has a next stream.
void BIO_copy_next_retry(BIO *b) {
  BIO_set_flags(b, BIO_get_retry_flags(b->next_bio));
  b->retry_reason = b->next_bio->retry_reason;
}

BIO *BIO_dup_chain(BIO *in) {
  BIO *ret = nullptr;
  for (BIO *bio = in; bio != nullptr; bio = bio->next_bio) {
    BIO *nb = BIO_new(bio->method);
    if (nb == nullptr) goto err;
    nb->callback = bio->callback;
    nb->callback_ex = bio->callback_ex;
    nb->cb_arg = bio->cb_arg;
    nb->init = bio->init;
    nb->shutdown = bio->shutdown;
    nb->flags = bio->flags;
    nb->num = bio->num;
    // The plain fields are copied first, so the method's duplicate command finds them already set
    // in nb.
    if (BIO_ctrl(bio, BIO_CTRL_DUP, 0, nb) <= 0) {
      // nb is not yet part of ret, so freeing the chain at err would not reach it.
      BIO_free(nb);
      goto err;
    }
    if (!CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_BIO, &nb->ex_data, &bio->ex_data)) {
      BIO_free(nb);
      goto err;
    }
    ret = BIO_push(ret, nb);
  }
  return ret;
err:
  BIO_free_all(ret);
  return nullptr;
}

}  // extern "C"
