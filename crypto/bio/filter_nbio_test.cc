// The non-blocking test filter: random short reads and writes, and now and
// then a refusal with the retry flags, as a non-blocking peer would give.
// A refused write is offered again with the same length.
#include <cstdint>
#include <cstring>

#include "include/internal/bio_filter.h"
#include "include/korvane/rand.h"
#include "runtime/runtime.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"

namespace {

struct NBIO_TEST {
  int32_t lrn;
  int32_t lwn;
};

// One byte of the private generator per call decides the next count.
int draw_byte(unsigned char *out) { return RAND_priv_bytes(out, 1); }

NBIO_TEST *ctx_of(BIO *b) { return static_cast<NBIO_TEST *>(b->method_data); }

int nbio_new(BIO *b) {
  auto *nt = static_cast<NBIO_TEST *>(KRVN_zalloc(sizeof(NBIO_TEST)));
  if (nt == nullptr) return 0;
  nt->lrn = -1;
  nt->lwn = -1;
  return krvn::bio::attach_state(b, nt);
}

int nbio_free(BIO *b) {
  if (b == nullptr) return 0;
  KRVN_free(b->method_data);
  return krvn::bio::detach_state(b);
}

int nbio_read(BIO *b, char *out, int outl) {
  if (out == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  unsigned char n;
  if (draw_byte(&n) <= 0) return -1;
  int count = n & 7;
  if (count == 0) {
    BIO_set_retry_read(b);
    return -1;
  }
  if (count > outl) count = outl;
  const int ret = BIO_read(b->next_bio, out, count);
  if (ret < 0) BIO_copy_next_retry(b);
  return ret;
}

int nbio_write(BIO *b, const char *in, int inl) {
  if (in == nullptr || inl <= 0) return 0;
  NBIO_TEST *nt = ctx_of(b);
  if (nt == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  int count;
  if (nt->lwn > 0) {
    count = nt->lwn;
    nt->lwn = 0;
  } else {
    unsigned char n;
    if (draw_byte(&n) <= 0) return -1;
    count = n & 7;
  }
  if (count == 0) {
    BIO_set_retry_write(b);
    return -1;
  }
  if (count > inl) count = inl;
  const int ret = BIO_write(b->next_bio, in, count);
  if (ret < 0) {
    BIO_copy_next_retry(b);
    nt->lwn = count;
  }
  return ret;
}

constexpr BIO_METHOD kNbioMethod = {
    BIO_TYPE_NBIO_TEST,
    "non-blocking IO test filter",
    bwrite_conv,
    nbio_write,
    bread_conv,
    nbio_read,
    krvn::bio::pass_puts,
    krvn::bio::pass_gets,
    krvn::bio::pass_ctrl_without_dup,
    nbio_new,
    nbio_free,
    krvn::bio::pass_callback_ctrl,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_f_nbio_test(void) { return &kNbioMethod; }
