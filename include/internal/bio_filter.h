// What the filter kinds share: the buffer filter's state (the read buffer
// uses its input half) and the rule for a failed call on the next BIO.
#ifndef QUORIX_CRYPTO_BIO_FILTER_LOCAL_H
#define QUORIX_CRYPTO_BIO_FILTER_LOCAL_H

#include <cstdint>

#include "include/internal/bio.h"

struct BIO_F_BUFFER_CTX {
  int32_t ibuf_size;
  int32_t obuf_size;
  char *ibuf;
  int32_t ibuf_len;
  int32_t ibuf_off;
  char *obuf;
  int32_t obuf_len;
  int32_t obuf_off;
};

namespace krvn::bio {

constexpr int32_t kDefaultBufferSize = 4096;

// After a failed call on the next BIO: its retry state is copied, and the
// caller learns what was delivered so far, or the failure when nothing was.
inline int after_next_failure(BIO *b, int delivered, int result) {
  if (b->next_bio != nullptr) BIO_copy_next_retry(b);
  return (delivered == 0 && result < 0) ? result : delivered;
}

// Runs the state-machine command on the next BIO and takes over its retry
// state; every filter handles the command this way.
inline long pass_state_machine(BIO *b, int cmd, long num, void *ptr) {
  if (b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  const long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
  BIO_copy_next_retry(b);
  return ret;
}

inline long pass_on(BIO *b, int cmd, long num, void *ptr) {
  return b->next_bio == nullptr ? 0 : BIO_ctrl(b->next_bio, cmd, num, ptr);
}

// Every filter's create ends by attaching its state, and its destroy by
// forgetting it.
inline int attach_state(BIO *b, void *state) {
  b->method_data = state;
  b->init = 1;
  b->flags = 0;
  return 1;
}

inline int detach_state(BIO *b) {
  b->method_data = nullptr;
  b->init = 0;
  b->flags = 0;
  return 1;
}

// Control of the filters that keep no settings worth duplicating: the
// state-machine command as every filter runs it, the rest passed on.
inline long pass_ctrl_without_dup(BIO *b, int cmd, long num, void *ptr) {
  if (b->next_bio == nullptr) return 0;
  if (cmd == BIO_C_DO_STATE_MACHINE) return pass_state_machine(b, cmd, num, ptr);
  if (cmd == BIO_CTRL_DUP) return 0;
  return BIO_ctrl(b->next_bio, cmd, num, ptr);
}

inline int pass_gets(BIO *b, char *buf, int size) {
  return b->next_bio == nullptr ? 0 : BIO_gets(b->next_bio, buf, size);
}

inline int pass_puts(BIO *b, const char *str) {
  return b->next_bio == nullptr ? 0 : BIO_puts(b->next_bio, str);
}

inline long pass_callback_ctrl(BIO *b, int cmd, BIO_info_cb *fp) {
  return b->next_bio == nullptr ? 0 : BIO_callback_ctrl(b->next_bio, cmd, fp);
}

}  // namespace krvn::bio

#endif
