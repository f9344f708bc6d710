// The memory stream: a growable buffer written at the end and read from the
// front, or a read-only view of the caller's bytes; and its secure variant.

#include <climits>
#include <cstring>

#include "include/internal/bio.h"
#include "include/internal/err.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// buf owns the allocation. On a writable stream readp is the read position
// inside it; on a read-only one buf moves and readp keeps the start.
struct BIO_BUF_MEM {
  BUF_MEM *buf;
  BUF_MEM *readp;  // points at read_state: a stream is made per decode level
  BUF_MEM read_state;
  // A view of the caller's bytes owns nothing, so its buf needs no block of
  // its own: it starts out pointing here.
  BUF_MEM view;
};

BIO_BUF_MEM *state(BIO *b) { return static_cast<BIO_BUF_MEM *>(b->method_data); }
bool read_only(const BIO *b) { return (b->flags & BIO_FLAGS_MEM_RDONLY) != 0; }
BUF_MEM *current(BIO *b) { return read_only(b) ? state(b)->buf : state(b)->readp; }
BUF_MEM *base(BIO *b) { return read_only(b) ? state(b)->readp : state(b)->buf; }

bool buf_is_view(const BIO_BUF_MEM *bb) { return bb->buf == &bb->view; }

// A view's buf is set up by its maker; the other streams own theirs.
int create_with(BIO *b, uint32_t flags, bool view) {
  auto *bb = b->state_in_record ? state(b) : static_cast<BIO_BUF_MEM *>(KRVN_zalloc(sizeof(BIO_BUF_MEM)));
  if (bb == nullptr) return 0;
  bb->buf = view ? &bb->view : BUF_MEM_new_ex(flags);
  if (bb->buf == nullptr) {
    if (!b->state_in_record) KRVN_free(bb);
    return 0;
  }
  bb->readp = &bb->read_state;
  *bb->readp = *bb->buf;
  b->shutdown = 1;
  b->init = 1;
  b->num = -1;
  b->method_data = bb;
  return 1;
}

int mem_new(BIO *b) { return create_with(b, 0, false); }
int secmem_new(BIO *b) { return create_with(b, BUF_MEM_FLAG_SECURE, false); }
int view_new(BIO *b) { return create_with(b, 0, true); }

// Caller-owned bytes of a read-only stream are never freed.
void free_owned_buffer(BIO *b) {
  BIO_BUF_MEM *bb = state(b);
  if (b->shutdown == 0 || b->init == 0 || bb == nullptr || bb->buf == nullptr) return;
  if (buf_is_view(bb)) {
    bb->view = BUF_MEM{};
  } else {
    if (read_only(b)) bb->buf->data = nullptr;
    BUF_MEM_free(bb->buf);
  }
  bb->buf = nullptr;
}

int mem_free(BIO *b) {
  if (b == nullptr) return 0;
  free_owned_buffer(b);
  if (!b->state_in_record) KRVN_free(state(b));
  b->method_data = nullptr;
  return 1;
}

// Moves the unread bytes of a writable stream to the start of the allocation.
void compact(BIO *b) {
  BIO_BUF_MEM *bb = state(b);
  if (read_only(b) || bb->readp->data == bb->buf->data) return;
  std::memmove(bb->buf->data, bb->readp->data, bb->readp->length);
  bb->buf->length = bb->readp->length;
  bb->readp->data = bb->buf->data;
  bb->readp->max = bb->buf->max;
}

void advance(BUF_MEM *bm, uint32_t n) {
  bm->data += n;
  bm->length -= n;
  bm->max -= n;
}

int mem_read(BIO *b, char *out, int outl) {
  BUF_MEM *bm = current(b);
  BIO_clear_retry_flags(b);
  int ret = outl >= 0 && static_cast<uint32_t>(outl) > bm->length ? static_cast<int>(bm->length) : outl;
  if (out != nullptr && ret > 0) {
    std::memcpy(out, bm->data, static_cast<size_t>(ret));
    advance(bm, static_cast<uint32_t>(ret));
  } else if (bm->length == 0) {
    ret = b->num;
    if (ret != 0) BIO_set_retry_read(b);
  }
  return ret;
}

int mem_write(BIO *b, const char *in, int inl) {
  KRVN_RAISE_RETURN_IF(read_only(b), ERR_LIB_BIO, BIO_R_WRITE_TO_READ_ONLY_BIO, -1);
  BIO_clear_retry_flags(b);
  if (inl == 0) return 0;
  KRVN_RAISE_RETURN_IF(in == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(inl < 0, ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, -1);
  BIO_BUF_MEM *bb = state(b);
  uint32_t unread = bb->readp->length;
  auto n = static_cast<uint32_t>(inl);
  if (n > UINT32_MAX - unread) return -1;
  compact(b);
  if (BUF_MEM_grow_clean(bb->buf, unread + n) != unread + n) return -1;
  std::memcpy(bb->buf->data + unread, in, n);
  *bb->readp = *bb->buf;
  return inl;
}

int mem_puts(BIO *b, const char *str) {
  return mem_write(b, str, static_cast<int>(std::strlen(str)));
}

int mem_gets(BIO *b, char *buf, int size) {
  BUF_MEM *bm = current(b);
  BIO_clear_retry_flags(b);
  long limit = static_cast<long>(bm->length);
  if (static_cast<long>(size) - 1 < limit) limit = static_cast<long>(size) - 1;
  if (limit < 1) {
    if (size >= 1 && buf != nullptr) buf[0] = '\0';
    return 0;
  }
  const char *nl = static_cast<const char *>(std::memchr(bm->data, '\n', static_cast<size_t>(limit)));
  auto count = nl != nullptr ? static_cast<int>(nl - bm->data + 1) : static_cast<int>(limit);
  int ret = mem_read(b, buf, count);
  if (ret > 0) buf[ret] = '\0';
  return ret;
}

long offset_of(const BUF_MEM *cur, const BUF_MEM *start) {
  return cur->data == nullptr || start->data == nullptr ? 0 : static_cast<long>(cur->data - start->data);
}

long mem_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_BUF_MEM *bb = state(b);
  BUF_MEM *bm = current(b);
  BUF_MEM *bo = base(b);
  switch (cmd) {
    case BIO_CTRL_RESET:
      if (bo->data != nullptr) {
        if (read_only(b)) {
          *bb->buf = *bb->readp;
        } else {
          if ((b->flags & BIO_FLAGS_NONCLEAR_RST) == 0) {
            std::memset(bb->buf->data, 0, bb->buf->max);
            bb->buf->length = 0;
          }
          *bb->readp = *bb->buf;
        }
      }
      return 1;
    case BIO_CTRL_EOF:
      return bm->length == 0 ? 1 : 0;
    case BIO_CTRL_INFO:
      if (ptr != nullptr) *static_cast<char **>(ptr) = bm->data;
      return static_cast<long>(bm->length);
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int32_t>(num);
      return 1;
    case BIO_CTRL_PENDING:
      return static_cast<long>(bm->length);
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    case BIO_CTRL_WPENDING:
      return 0;
    case BIO_C_SET_BUF_MEM:
      free_owned_buffer(b);
      b->shutdown = static_cast<int32_t>(num);
      bb->buf = static_cast<BUF_MEM *>(ptr);
      *bb->readp = *bb->buf;
      return 1;
    case BIO_C_GET_BUF_MEM_PTR:
      if (ptr != nullptr) {
        compact(b);
        *static_cast<BUF_MEM **>(ptr) = bb->buf;
      }
      return 1;
    case BIO_C_FILE_SEEK: {
      long limit = offset_of(bm, bo) + static_cast<long>(bm->length);
      if (num < 0 || num > limit) return -1;
      auto p = static_cast<uint32_t>(num);
      bm->data = bo->data != nullptr ? bo->data + p : nullptr;
      bm->length = bo->length - p;
      bm->max = bo->max - p;
      return num;
    }
    case BIO_C_SET_BUF_MEM_EOF_RETURN:
      b->num = static_cast<int32_t>(num);
      return 1;
    case BIO_C_FILE_TELL:
      return offset_of(bm, bo);
    default:
      return 0;
  }
}

constexpr BIO_METHOD kMemMethod = {
    BIO_TYPE_MEM, "memory buffer", bwrite_conv, mem_write, bread_conv, mem_read, mem_puts,
    mem_gets,     mem_ctrl,        mem_new,     mem_free,  nullptr,    nullptr,  nullptr,
};

// The memory stream as BIO_new_mem_buf makes it: the same operations, but
// its buf starts out as the state's own view record.
constexpr BIO_METHOD kMemViewMethod = {
    BIO_TYPE_MEM, "memory buffer", bwrite_conv, mem_write, bread_conv, mem_read, mem_puts,
    mem_gets,     mem_ctrl,        view_new,    mem_free,  nullptr,    nullptr,  nullptr,
};

constexpr BIO_METHOD kSecMemMethod = {
    BIO_TYPE_MEM, "secure memory buffer", bwrite_conv, mem_write, bread_conv, mem_read, mem_puts,
    mem_gets,     mem_ctrl,               secmem_new,  mem_free,  nullptr,    nullptr,  nullptr,
};

// A stream of these methods with no callback to see its controls: what a
// control would tell of it may be read from its state directly.
bool plain_memory(const BIO *b) {
  return (b->method == &kMemViewMethod || b->method == &kMemMethod || b->method == &kSecMemMethod) &&
         b->callback == nullptr && b->callback_ex == nullptr;
}

}  // namespace

extern "C" {

long bio_mem_left(BIO *b, const char **left) {
  if (!plain_memory(b)) return BIO_get_mem_data(b, left);
  const BUF_MEM *bm = current(b);
  *left = bm->data;
  return static_cast<long>(bm->length);
}

bool bio_mem_skip(BIO *b, long n) {
  if (n < 0) return false;
  if (!plain_memory(b)) {
    const long at = BIO_tell(b);
    return at >= 0 && n <= LONG_MAX - at && BIO_seek(b, at + n) == at + n;
  }
  BUF_MEM *bm = current(b);
  if (static_cast<unsigned long>(n) > bm->length) return false;
  // What a seek to the same place would set: the read position, the bytes
  // left and the capacity left move together.
  if (n != 0) advance(bm, static_cast<uint32_t>(n));
  return true;
}

const BIO_METHOD *BIO_s_mem(void) { return &kMemMethod; }
const BIO_METHOD *BIO_s_secmem(void) { return &kSecMemMethod; }

BIO *BIO_new_mem_buf(const void *buf, int len) {
  KRVN_RAISE_RETURN_IF(buf == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  auto size = len < 0 ? static_cast<uint32_t>(std::strlen(static_cast<const char *>(buf)))
                      : static_cast<uint32_t>(len);
  // The view and its state are one block: a stream is made per decode level.
  BIO *b = bio_new_with_state(&kMemViewMethod, sizeof(BIO_BUF_MEM));
  if (b == nullptr) return nullptr;
  BIO_BUF_MEM *bb = state(b);
  // The stream never writes through this pointer: writes are refused first.
  bb->buf->data = static_cast<char *>(const_cast<void *>(buf));
  bb->buf->length = size;
  bb->buf->max = size;
  *bb->readp = *bb->buf;
  b->flags |= BIO_FLAGS_MEM_RDONLY;
  b->num = 0;
  return b;
}

}  // extern "C"
