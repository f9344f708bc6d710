// Control commands and message batches through the generic layer, with the
// convenience forms built on BIO_ctrl.

#include "runtime/runtime.h"
#include "include/internal/bio.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"

namespace {

// Passes commands and message batches to a stream's method, with the user callback called before
// and after when one is set. The first call can stop the operation and the second one's result
// replaces the method's, so callers see what the callback returns. BIO_sendmmsg and BIO_recvmmsg
// share batch, while the typed helpers at the end wrap BIO_ctrl and adapt its argument or result.
bool has_callback(const BIO *b) { return b->callback != nullptr || b->callback_ex != nullptr; }

using MmsgFn = int (*)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *);

void set_processed(size_t *msgs_processed) {
  if (msgs_processed != nullptr) *msgs_processed = 0;
}

int batch(BIO *b, bool send, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags,
          size_t *msgs_processed) {
  if (b == nullptr) {
    set_processed(msgs_processed);
    KRVN_RAISE_RETURN(ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, 0);
  }
  MmsgFn fn = b->method == nullptr ? nullptr : send ? b->method->bsendmmsg : b->method->brecvmmsg;
  if (fn == nullptr) {
    set_processed(msgs_processed);
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD, 0);
  }
  int oper = send ? BIO_CB_SENDMMSG : BIO_CB_RECVMMSG;
  BIO_MMSG_CB_ARGS args = {msg, static_cast<uint32_t>(stride), static_cast<uint32_t>(num_msg),
                           flags, msgs_processed};
  const char *argp = reinterpret_cast<const char *>(&args);
  // A negative answer lets the batch go ahead, unlike in BIO_ctrl, where anything not above 0
  // stops the command.
  if (has_callback(b)) {
    // Only an outright 0 vetoes a batch.
    if (bio_call_callback(b, oper, argp, 0, 0, 0L, 1L, nullptr) == 0) return 0;
  }
  if (b->init == 0) {
    set_processed(msgs_processed);
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNINITIALIZED, 0);
  }
  // The method sets the count; a call that cannot be made leaves it at 0.
  set_processed(msgs_processed);
  int ret = krvn_call(fn, b, msg, stride, num_msg, flags, msgs_processed);
  // The method's result is passed both as len and as the return value; BIO_debug_callback_ex, for
  // one, hands back len for batches.
  if (has_callback(b))
    ret = static_cast<int>(bio_call_callback(b, BIO_CB_return(oper), argp,
                                             static_cast<size_t>(ret), 0, 0L, ret, nullptr));
  return ret;
}

}  // namespace

extern "C" {

int BIO_sendmmsg(BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags,
                 size_t *msgs_processed) {
  return batch(b, true, msg, stride, num_msg, flags, msgs_processed);
}

int BIO_recvmmsg(BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags,
                 size_t *msgs_processed) {
  return batch(b, false, msg, stride, num_msg, flags, msgs_processed);
}

// Returns -1 for a null stream and -2 for a method without controls. init is not tested here, so
// commands also reach a stream that is not yet initialized.
long BIO_ctrl(BIO *b, int cmd, long larg, void *parg) {
  if (b == nullptr) return -1;
  KRVN_RAISE_RETURN_IF(b->method == nullptr || b->method->ctrl == nullptr,
                       ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD, -2);
  const auto *argp = static_cast<const char *>(parg);
  long ret;
  if (has_callback(b)) {
    // The command number travels in argi and larg in argl, and a result of 0 or less is returned
    // in place of the method's.
    ret = bio_call_callback(b, BIO_CB_CTRL, argp, 0, cmd, larg, 1L, nullptr);
    if (ret <= 0) return ret;
  }
  ret = krvn_call(b->method->ctrl, b, cmd, larg, parg);
  if (has_callback(b))
    ret = bio_call_callback(b, BIO_CB_return(BIO_CB_CTRL), argp, 0, cmd, larg, ret, nullptr);
  return ret;
}

long BIO_callback_ctrl(BIO *b, int cmd, BIO_info_cb *fp) {
  if (b == nullptr) return -2;
  if (b->method == nullptr || b->method->callback_ctrl == nullptr ||
      cmd != BIO_CTRL_SET_CALLBACK) {
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD, -2);
  }
  // The callback gets the address of the local fp, not the function itself, so argp is valid only
  // during the call.
  const auto *argp = reinterpret_cast<const char *>(&fp);
  long ret;
  if (has_callback(b)) {
    ret = bio_call_callback(b, BIO_CB_CTRL, argp, 0, cmd, 0L, 1L, nullptr);
    if (ret <= 0) return ret;
  }
  ret = krvn_call(b->method->callback_ctrl, b, cmd, fp);
  if (has_callback(b))
    ret = bio_call_callback(b, BIO_CB_return(BIO_CB_CTRL), argp, 0, cmd, 0L, ret, nullptr);
  return ret;
}

// The method receives a pointer to a local copy, so it must not keep that pointer, and a value
// written through it is lost.
long BIO_int_ctrl(BIO *b, int cmd, long larg, int iarg) {
  int i = iarg;
  return BIO_ctrl(b, cmd, larg, &i);
}

// The method is expected to store its pointer through parg. Null is returned both when the command
// fails and when the stored pointer is null.
void *BIO_ptr_ctrl(BIO *b, int cmd, long larg) {
  void *p = nullptr;
  if (BIO_ctrl(b, cmd, larg, &p) <= 0) return nullptr;
  return p;
}

size_t BIO_ctrl_pending(BIO *b) {
  long ret = BIO_ctrl(b, BIO_CTRL_PENDING, 0, nullptr);
  // Error codes become 0: a stream answering -2 for an unsupported command looks the same as one
  // with nothing pending.
  return ret < 0 ? 0 : static_cast<size_t>(ret);
}

size_t BIO_ctrl_wpending(BIO *b) {
  long ret = BIO_ctrl(b, BIO_CTRL_WPENDING, 0, nullptr);
  return ret < 0 ? 0 : static_cast<size_t>(ret);
}

int BIO_get_rpoll_descriptor(BIO *b, BIO_POLL_DESCRIPTOR *desc) {
  return static_cast<int>(BIO_ctrl(b, BIO_CTRL_GET_RPOLL_DESCRIPTOR, 0, desc));
}

int BIO_get_wpoll_descriptor(BIO *b, BIO_POLL_DESCRIPTOR *desc) {
  return static_cast<int>(BIO_ctrl(b, BIO_CTRL_GET_WPOLL_DESCRIPTOR, 0, desc));
}

}  // extern "C"
