// The debug callbacks: one line per stream call, written to the stream held
// in the callback argument.

#include "include/internal/bio.h"

namespace {

// Formats one stream event into a fixed buffer and writes it to the stream held in cb_arg, if
// there is one. BIO_debug_callback_ex does the work: a prefix naming the stream comes first, then
// text chosen by the operation code, with separate cases for before and after the call.
// BIO_debug_callback translates the older argument form and forwards to it.
constexpr size_t kLineSize = 256;

// A failed or cut format leaves nothing behind the prefix.
size_t advance(int n, size_t room) {
  if (n <= 0) return 0;
  // A count that does not fit is cut to the place of the terminator: with 256 bytes of room, 300
  // becomes 255.
  return static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
}

}  // namespace

extern "C" {

long BIO_debug_callback_ex(BIO *bio, int oper, const char *argp, size_t len, int argi, long,
                           int ret, size_t *processed) {
  char buf[kLineSize];
  size_t used = advance(BIO_snprintf(buf, sizeof buf, "BIO[%p]: ", static_cast<void *>(bio)), sizeof buf);
  char *p = buf + used;
  size_t left = sizeof buf - used;
  const char *name = bio->method->name;
  bool descriptor = (bio->method->type & BIO_TYPE_DESCRIPTOR) != 0;
  // argp has this type only for the batch operations; in other cases it is the caller's data, so
  // args may be used only under the two batch codes that come before the call.
  const auto *args = reinterpret_cast<const BIO_MMSG_CB_ARGS *>(argp);
  size_t count = processed != nullptr ? *processed : 0;
  int n;
  switch (oper) {
    case BIO_CB_FREE:
      n = BIO_snprintf(p, left, "Free - %s\n", name);
      break;
    case BIO_CB_READ:
    case BIO_CB_WRITE: {
      const char *what = oper == BIO_CB_READ ? "read" : "write";
      // Descriptor streams keep their descriptor in num, which is why it is shown as fd.
      n = descriptor ? BIO_snprintf(p, left, "%s(%d,%zu) - %s fd=%d\n", what, bio->num, len, name, bio->num)
                     : BIO_snprintf(p, left, "%s(%d,%zu) - %s\n", what, bio->num, len, name);
      break;
    }
    case BIO_CB_PUTS:
      n = BIO_snprintf(p, left, "puts() - %s\n", name);
      break;
    case BIO_CB_GETS:
      n = BIO_snprintf(p, left, "gets(%zu) - %s\n", len, name);
      break;
    case BIO_CB_CTRL:
      n = BIO_snprintf(p, left, "ctrl(%d) - %s\n", argi, name);
      break;
    case BIO_CB_RECVMMSG:
      n = BIO_snprintf(p, left, "recvmmsg(%zu) - %s", static_cast<size_t>(args->num_msg), name);
      break;
    case BIO_CB_SENDMMSG:
      n = BIO_snprintf(p, left, "sendmmsg(%zu) - %s", static_cast<size_t>(args->num_msg), name);
      break;
    case BIO_CB_return(BIO_CB_READ):
      n = BIO_snprintf(p, left, "read return %d processed: %zu\n", ret, count);
      break;
    case BIO_CB_return(BIO_CB_WRITE):
      n = BIO_snprintf(p, left, "write return %d processed: %zu\n", ret, count);
      break;
    case BIO_CB_return(BIO_CB_PUTS):
      n = BIO_snprintf(p, left, "puts return %d processed: %zu\n", ret, count);
      break;
    case BIO_CB_return(BIO_CB_GETS):
      n = BIO_snprintf(p, left, "gets return %d processed: %zu\n", ret, count);
      break;
    case BIO_CB_return(BIO_CB_CTRL):
      n = BIO_snprintf(p, left, "ctrl return %d\n", ret);
      break;
    case BIO_CB_return(BIO_CB_RECVMMSG):
      n = BIO_snprintf(p, left, "recvmmsg processed: %zu\n", len);
      break;
    case BIO_CB_return(BIO_CB_SENDMMSG):
      n = BIO_snprintf(p, left, "sendmmsg processed: %zu\n", len);
      break;
    default:
      n = BIO_snprintf(p, left, "bio callback - unknown type (%d)\n", oper);
      break;
  }
  used += advance(n, left);
  auto *out = reinterpret_cast<BIO *>(bio->cb_arg);
  // The output stream must not log to itself through this same callback, or each line written
  // would produce another.
  if (out != nullptr) BIO_write(out, buf, static_cast<int>(used));
  if (oper == BIO_CB_return(BIO_CB_RECVMMSG) || oper == BIO_CB_return(BIO_CB_SENDMMSG))
    return static_cast<long>(len);
  // Before a call ret is 1, so returning it unchanged lets the operation proceed; after a call it
  // preserves the result.
  return ret;
}

long BIO_debug_callback(BIO *bio, int cmd, const char *argp, int argi, long argl, long ret) {
  // The older form carries a byte count in ret, the newer one a success flag plus a separate
  // count. A read result of 12 becomes ret 1 with 12 processed, and -1 stays -1 with 0 processed.
  size_t processed = ret > 0 ? static_cast<size_t>(ret) : 0;
  BIO_debug_callback_ex(bio, cmd, argp, static_cast<size_t>(argi), argi, argl,
                        ret > 0 ? 1 : static_cast<int>(ret), &processed);
  return ret;
}

}  // extern "C"
