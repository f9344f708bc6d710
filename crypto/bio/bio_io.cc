// The generic I/O entry points: each runs the user callback before and
// after the method, so a callback can veto a call or rewrite its result.

#include <climits>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/bio.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"

namespace {

// Runs reads, writes and line operations on a stream in one fixed order: check the method, ask the
// callback, check init, call the method, update the byte totals, then let the callback see or
// change the result. Success and byte count are kept apart inside, as a positive ret and a
// separate size, and the int-returning functions join them again at the end. bio_call_callback
// hides which of the two callback forms the stream uses, and BIO_ctrl and the batch calls use it
// too.
constexpr size_t kIntMax = static_cast<size_t>(INT_MAX);

bool has_callback(const BIO *b) { return b->callback != nullptr || b->callback_ex != nullptr; }

// The return flag is stripped first, so an operation matches both before and after its call. Puts
// is left out because its callback is given no length.
bool counts_bytes(int oper) {
  int bare = oper & ~BIO_CB_RETURN;
  return bare == BIO_CB_READ || bare == BIO_CB_WRITE || bare == BIO_CB_GETS;
}

}  // namespace

extern "C" {

// At least one callback must be set, which callers establish with has_callback. If both are, the
// extended form wins and the old one is not called.
long bio_call_callback(BIO *b, int oper, const char *argp, size_t len, int argi, long argl,
                       long inret, size_t *processed) {
  if (b->callback_ex != nullptr)
    return krvn_call(b->callback_ex, b, oper, argp, len, argi, argl, static_cast<int>(inret),
                     processed);

  // The old form carries byte counts as ints: in argi before, in ret after.
  if (counts_bytes(oper)) {
    if (len > kIntMax) return -1;
    argi = static_cast<int>(len);
  }
  // Batches and controls have no count behind processed.
  bool after_count = (oper & BIO_CB_RETURN) != 0 && oper != BIO_CB_return(BIO_CB_CTRL) &&
                     processed != nullptr;
  // For the old form the count takes the place of the success flag and is split off again
  // afterwards. If a read of 100 bytes yields 12, the callback sees argi 100 and ret 12; if it
  // answers 5, processed becomes 5, ret becomes 1 and BIO_read returns 5.
  if (after_count && inret > 0) {
    if (*processed > kIntMax) return -1;
    inret = static_cast<long>(*processed);
  }
  long ret = krvn_call(b->callback, b, oper, argp, argi, argl, inret);
  if (after_count && ret > 0) {
    *processed = static_cast<size_t>(ret);
    ret = 1;
  }
  return ret;
}

int bio_read_intern(BIO *b, void *data, size_t dlen, size_t *readbytes) {
  KRVN_RAISE_RETURN_IF(b == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(b->method == nullptr || b->method->bread == nullptr,
                       ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD, -2);
  auto *buf = static_cast<char *>(data);
  int ret;
  if (has_callback(b)) {
    ret = static_cast<int>(bio_call_callback(b, BIO_CB_READ, buf, dlen, 0, 0L, 1L, nullptr));
    if (ret <= 0) return ret;
  }
  KRVN_RAISE_RETURN_IF(b->init == 0, ERR_LIB_BIO, BIO_R_UNINITIALIZED, -1);
  *readbytes = 0;
  ret = krvn_call(b->method->bread, b, buf, dlen, readbytes);
  // Counted before the callback runs, so the total reflects what the method delivered even if the
  // callback then changes the count.
  if (ret > 0) b->num_read += *readbytes;
  if (has_callback(b))
    ret = static_cast<int>(bio_call_callback(b, BIO_CB_return(BIO_CB_READ), buf, dlen, 0, 0L,
                                             ret, readbytes));
  // The callback may have raised the count; a value above dlen would make the caller believe in
  // bytes its buffer cannot hold.
  KRVN_RAISE_RETURN_IF(ret > 0 && *readbytes > dlen, ERR_LIB_BIO, ERR_R_INTERNAL_ERROR, -1);
  return ret;
}

int bio_write_intern(BIO *b, const void *data, size_t dlen, size_t *written) {
  *written = 0;
  if (b == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(b->method == nullptr || b->method->bwrite == nullptr,
                       ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD, -2);
  const auto *buf = static_cast<const char *>(data);
  int ret;
  if (has_callback(b)) {
    ret = static_cast<int>(bio_call_callback(b, BIO_CB_WRITE, buf, dlen, 0, 0L, 1L, nullptr));
    if (ret <= 0) return ret;
  }
  KRVN_RAISE_RETURN_IF(b->init == 0, ERR_LIB_BIO, BIO_R_UNINITIALIZED, -1);
  ret = krvn_call(b->method->bwrite, b, buf, dlen, written);
  if (ret > 0) b->num_write += *written;
  if (has_callback(b))
    ret = static_cast<int>(bio_call_callback(b, BIO_CB_return(BIO_CB_WRITE), buf, dlen, 0, 0L,
                                             ret, written));
  return ret;
}

int BIO_read(BIO *b, void *data, int dlen) {
  if (dlen < 0) return 0;
  size_t readbytes = 0;
  int ret = bio_read_intern(b, data, static_cast<size_t>(dlen), &readbytes);
  // The cast cannot overflow, since bio_read_intern refuses a count above dlen, which itself came
  // from an int.
  return ret > 0 ? static_cast<int>(readbytes) : ret;
}

int BIO_read_ex(BIO *b, void *data, size_t dlen, size_t *readbytes) {
  size_t count = 0;
  int ret = bio_read_intern(b, data, dlen, &count);
  if (readbytes != nullptr) *readbytes = ret > 0 ? count : 0;
  return ret > 0 ? 1 : 0;
}

int BIO_write(BIO *b, const void *data, int dlen) {
  // A length of 0 ends here without reaching the callback or the method, whereas BIO_read passes 0
  // on and BIO_write_ex does too.
  if (dlen <= 0) return 0;
  size_t written = 0;
  int ret = bio_write_intern(b, data, static_cast<size_t>(dlen), &written);
  return ret > 0 ? static_cast<int>(written) : ret;
}

int BIO_write_ex(BIO *b, const void *data, size_t dlen, size_t *written) {
  size_t count = 0;
  int ret = bio_write_intern(b, data, dlen, &count);
  if (written != nullptr) *written = count;
  // Writing nothing to an existing stream counts as success, whatever the method answered.
  return ret > 0 || (b != nullptr && dlen == 0) ? 1 : 0;
}

int BIO_puts(BIO *b, const char *buf) {
  KRVN_RAISE_RETURN_IF(b == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(b->method == nullptr || b->method->bputs == nullptr,
                       ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD, -2);
  long ret;
  if (has_callback(b)) {
    ret = bio_call_callback(b, BIO_CB_PUTS, buf, 0, 0, 0L, 1L, nullptr);
    if (ret <= 0) return static_cast<int>(ret);
  }
  KRVN_RAISE_RETURN_IF(b->init == 0, ERR_LIB_BIO, BIO_R_UNINITIALIZED, -1);
  size_t written = 0;
  ret = krvn_call(b->method->bputs, b, buf);
  // The method reports a byte count, so it is split into flag and size to give the callback the
  // same form as a read or write.
  if (ret > 0) {
    b->num_write += static_cast<uint64_t>(ret);
    written = static_cast<size_t>(ret);
    ret = 1;
  }
  if (has_callback(b))
    ret = bio_call_callback(b, BIO_CB_return(BIO_CB_PUTS), buf, 0, 0, 0L, ret, &written);
  if (ret > 0) {
    KRVN_RAISE_RETURN_IF(written > kIntMax, ERR_LIB_BIO, BIO_R_LENGTH_TOO_LONG, -1);
    return static_cast<int>(written);
  }
  return static_cast<int>(ret);
}

int BIO_gets(BIO *b, char *buf, int size) {
  KRVN_RAISE_RETURN_IF(b == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(b->method == nullptr || b->method->bgets == nullptr,
                       ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD, -2);
  KRVN_RAISE_RETURN_IF(size < 0, ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, -1);
  long ret;
  if (has_callback(b)) {
    ret = bio_call_callback(b, BIO_CB_GETS, buf, static_cast<size_t>(size), 0, 0L, 1L, nullptr);
    if (ret <= 0) return static_cast<int>(ret);
  }
  KRVN_RAISE_RETURN_IF(b->init == 0, ERR_LIB_BIO, BIO_R_UNINITIALIZED, -1);
  size_t readbytes = 0;
  ret = krvn_call(b->method->bgets, b, buf, size);
  if (ret > 0) {
    readbytes = static_cast<size_t>(ret);
    ret = 1;
  }
  if (has_callback(b))
    ret = bio_call_callback(b, BIO_CB_return(BIO_CB_GETS), buf, static_cast<size_t>(size), 0, 0L,
                            ret, &readbytes);
  // A count above size, possible once a callback has changed it, is reported as -1.
  if (ret > 0) return readbytes > static_cast<size_t>(size) ? -1 : static_cast<int>(readbytes);
  return static_cast<int>(ret);
}

// Reads up to and including a newline, which is kept. size includes the terminator: with size 4
// and "abcdef" waiting, the buffer gets "abc", 3 is returned and "def" stays in the stream.
int BIO_get_line(BIO *bio, char *buf, int size) {
  KRVN_RAISE_RETURN_IF(buf == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(size < 1, ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, -1);
  // Done before the stream is checked, so the buffer holds an empty string even when those checks
  // fail.
  buf[0] = '\0';
  KRVN_RAISE_RETURN_IF(bio == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(bio->init == 0, ERR_LIB_BIO, BIO_R_UNINITIALIZED, -1);
  // One byte at a time: what follows the line stays in the stream.
  char *ptr = buf;
  int ret = 0;
  while (size-- > 1) {
    ret = BIO_read(bio, ptr, 1);
    if (ret <= 0) break;
    if (*ptr++ == '\n') break;
  }
  *ptr = '\0';
  auto stored = static_cast<int>(ptr - buf);
  // At the end of the stream a partial line is still returned with its length; on other failures
  // the read's own result is returned instead.
  return ret > 0 || BIO_eof(bio) != 0 ? stored : ret;
}

// The indent is limited to the range 0 to max, so 10 with a max of 4 writes four blanks. A
// negative max writes nothing and still succeeds.
int BIO_indent(BIO *b, int indent, int max) {
  if (indent < 0) indent = 0;
  if (max < 0) return 1;
  if (indent > max) indent = max;
  while (indent-- > 0) {
    if (BIO_puts(b, " ") != 1) return 0;
  }
  return 1;
}

}  // extern "C"
