// The null filter: everything passes straight through to the next BIO.
#include "include/internal/bio_filter.h"
#include "include/korvane/bio.h"

namespace {

// Forwards reads, writes and the remaining calls of its method table to the next BIO, keeping no
// state of its own beyond the retry flags it copies back.
int null_read(BIO *b, char *out, int outl) {
  if (out == nullptr || b->next_bio == nullptr) return 0;
  const int ret = BIO_read(b->next_bio, out, outl);
  // The old flags are cleared before the copy, so a retry left from an earlier call is not
  // reported for this one.
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return ret;
}

int null_write(BIO *b, const char *in, int inl) {
  if (in == nullptr || inl <= 0 || b->next_bio == nullptr) return 0;
  const int ret = BIO_write(b->next_bio, in, inl);
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return ret;
}

// No state: no create or destroy.
constexpr BIO_METHOD kNullFilterMethod = {
    BIO_TYPE_NULL_FILTER,
    "NULL filter",
    bwrite_conv,
    null_write,
    bread_conv,
    null_read,
    krvn::bio::pass_puts,
    krvn::bio::pass_gets,
    krvn::bio::pass_ctrl_without_dup,
    nullptr,
    nullptr,
    krvn::bio::pass_callback_ctrl,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_f_null(void) { return &kNullFilterMethod; }
