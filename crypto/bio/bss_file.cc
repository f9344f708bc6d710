// The file stream: AmigaOS files through dos.library's buffered calls.
// Files are named the AmigaOS way ("Volume:dir/file"); the handle is the
// BIO's method data.
#include <cstdint>
#include <cstring>

#include "include/internal/bio.h"
#include "include/internal/err.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// Carries a DOS file handle in method_data and passes reads, writes and seeks on to the runtime's
// file calls. A handle arrives either ready-made through BIO_C_SET_FILE_PTR, the way BIO_new_file
// and BIO_new_fp use, or by name through BIO_C_SET_FILENAME. Both first release the handle held
// before. The shutdown field decides whether the stream closes its handle, and this bit is the one
// that sets it when a handle is installed.
constexpr long kFileTypeBit = BIO_CLOSE;

rt_file handle_of(const BIO *b) { return reinterpret_cast<rt_file>(b->method_data); }

// Positions are 64-bit in DOS; the stream reports their low 32 bits.
long low_word(int64_t position) {
  // A position of 2^32 + 5 is reported as 5. Bit 31 becomes the sign of the result.
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(position))));
}

void record_dos_error(const char *name, const char *mode, int32_t dos_error) {
  ERR_raise_data(ERR_LIB_SYS, rt_dos_error_to_errno(dos_error), "FOpenFromMode('%s','%s')", name,
                 mode);
}

// Closes the handle when the stream owns it.
void release(BIO *b) {
  if (b->shutdown && b->init && handle_of(b) != 0) rt_file_close(handle_of(b));
  // Cleared for a borrowed handle too: the stream forgets it, but it stays open for its owner.
  b->method_data = nullptr;
  b->init = 0;
}

int file_new(BIO *b) {
  b->method_data = nullptr;
  b->init = 0;
  b->num = 0;
  return 1;
}

int file_free(BIO *b) {
  if (b == nullptr) return 0;
  if (b->shutdown) release(b);
  return 1;
}

int file_read(BIO *b, char *out, int n) {
  if (!b->init || out == nullptr || n <= 0 || handle_of(b) == 0) return 0;
  // Reset first, because a count of 0 means either the end of the file or a failure, and only the
  // error code tells them apart. At the end of the file the result is 0, on a failure -1.
  rt_set_io_error(0);
  const uint32_t got = rt_file_read(handle_of(b), out, static_cast<uint32_t>(n));
  if (got != 0) return static_cast<int>(got);
  const int32_t error = rt_io_error();
  if (error == 0) return 0;
  ERR_raise(ERR_LIB_SYS, rt_dos_error_to_errno(error));
  KRVN_RAISE_RETURN(ERR_LIB_BIO, ERR_R_SYS_LIB, -1);
}

int file_write(BIO *b, const char *in, int n) {
  if (!b->init || in == nullptr || n <= 0 || handle_of(b) == 0) return 0;
  return static_cast<int>(rt_file_write(handle_of(b), in, static_cast<uint32_t>(n)));
}

int file_puts(BIO *b, const char *text) {
  if (!b->init || text == nullptr || handle_of(b) == 0) return 0;
  const size_t length = std::strlen(text);
  return static_cast<int>(rt_file_write(handle_of(b), text, static_cast<uint32_t>(length)));
}

int file_gets(BIO *b, char *buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  // Done before the other checks so that the caller has a valid empty string even when the stream
  // has no file.
  buf[0] = '\0';
  if (!b->init || handle_of(b) == 0) return 0;
  if (rt_file_gets(handle_of(b), buf, static_cast<uint32_t>(size)) == nullptr) return 0;
  return static_cast<int>(std::strlen(buf));
}

long seek_to(rt_file file, long target) {
  const int64_t before = rt_file_position(file);
  if (before < 0) return -1;
  if (!rt_file_seek(file, static_cast<int64_t>(target), RT_SEEK_BEGINNING)) return -1;
  // The result is where the file stood before the move: going from 100 to 0 returns 100.
  return low_word(before);
}

// Finds out by moving to the end, comparing positions and moving back. A failed step gives 0, the
// same answer as not being at the end.
long at_end(rt_file file) {
  const int64_t here = rt_file_position(file);
  if (here < 0) return 0;
  if (!rt_file_seek(file, 0, RT_SEEK_END)) return 0;
  const int64_t end = rt_file_position(file);
  // The move back comes first in the condition, so the old position is restored even when the end
  // position could not be read.
  if (!rt_file_seek(file, here, RT_SEEK_BEGINNING) || end < 0) return 0;
  return static_cast<uint32_t>(here) == static_cast<uint32_t>(end) ? 1 : 0;
}

long tell(rt_file file) {
  const int64_t here = rt_file_position(file);
  if (here < 0) return -1;
  // A seek by nothing leaves the position alone; if the file refuses it, the result is -1.
  if (!rt_file_seek(file, 0, RT_SEEK_CURRENT)) return -1;
  return low_word(here);
}

// The mode text for the open-mode bits of the set-file-name command.
const char *mode_of_bits(long bits) {
  // Append is tested first and wins over the write bit. Read and write together give "r+", which
  // in the C convention keeps the existing contents, where "w" would empty the file. With none of
  // the three bits the result is null.
  if (bits & BIO_FP_APPEND) return (bits & BIO_FP_READ) ? "a+" : "a";
  if ((bits & BIO_FP_READ) && (bits & BIO_FP_WRITE)) return "r+";
  if (bits & BIO_FP_WRITE) return "w";
  if (bits & BIO_FP_READ) return "r";
  return nullptr;
}

long file_ctrl(BIO *b, int cmd, long num, void *ptr) {
  const rt_file file = handle_of(b);
  switch (cmd) {
    case BIO_CTRL_RESET:
    case BIO_C_FILE_SEEK:
      // Reset shares this branch, so it also goes to num rather than to a fixed 0.
      return file == 0 ? -1 : seek_to(file, num);
    case BIO_CTRL_EOF:
      return file == 0 ? 0 : at_end(file);
    case BIO_CTRL_INFO:
    case BIO_C_FILE_TELL:
      return file == 0 ? -1 : tell(file);
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int32_t>(num);
      return 1;
    case BIO_CTRL_FLUSH:
      if (file != 0) rt_file_flush(file);
      return 1;
    case BIO_CTRL_DUP:
      return 1;
    case BIO_C_SET_FILE_PTR:
      // Comes before the new fields are stored, because the old shutdown value says whether the
      // old handle must be closed. A null ptr is accepted and still sets init, so the transfer
      // functions test the handle as well.
      release(b);
      b->method_data = ptr;
      b->init = 1;
      b->shutdown = static_cast<int32_t>(num & kFileTypeBit);
      return 1;
    case BIO_C_GET_FILE_PTR:
      if (ptr != nullptr) *static_cast<void **>(ptr) = b->method_data;
      return 1;
    case BIO_C_SET_FILENAME: {
      // The old file is let go before the mode and name are checked, so a failure below leaves the
      // stream without a file.
      release(b);
      b->shutdown = static_cast<int32_t>(num & kFileTypeBit);
      const char *mode = mode_of_bits(num);
      KRVN_RAISE_RETURN_IF(mode == nullptr, ERR_LIB_BIO, BIO_R_BAD_FOPEN_MODE, 0);
      const char *name = static_cast<const char *>(ptr);
      KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, 0);
      const rt_file opened = rt_file_open(name, mode);
      if (opened == 0) {
        record_dos_error(name, mode, rt_io_error());
        KRVN_RAISE_RETURN(ERR_LIB_BIO, ERR_R_SYS_LIB, 0);
      }
      b->method_data = reinterpret_cast<void *>(opened);
      b->init = 1;
      return 1;
    }
    default:
      return 0;
  }
}

constexpr BIO_METHOD kFileMethod = {
    BIO_TYPE_FILE, "FILE pointer (Amiga)", bwrite_conv, file_write, bread_conv, file_read,
    file_puts,     file_gets,              file_ctrl,   file_new,   file_free,  nullptr,
    nullptr,       nullptr,
};

}  // namespace

extern "C" {

const BIO_METHOD *BIO_s_file(void) { return &kFileMethod; }

BIO *BIO_new_file(const char *filename, const char *mode) {
  KRVN_RAISE_RETURN_IF(filename == nullptr || mode == nullptr,
                       ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // The command keeps only the close bit of these, so the text bit has no effect on this stream.
  const long bits = BIO_CLOSE | (std::strchr(mode, 'b') == nullptr ? BIO_FP_TEXT : 0);
  const rt_file file = rt_file_open(filename, mode);
  if (file == 0) {
    // Kept in a variable so that the system record and the choice of the library's reason use the
    // same code.
    const int32_t error = rt_io_error();
    record_dos_error(filename, mode, error);
    if (error == RT_DOS_ERROR_OBJECT_NOT_FOUND)
      ERR_raise(ERR_LIB_BIO, BIO_R_NO_SUCH_FILE);
    else
      ERR_raise(ERR_LIB_BIO, ERR_R_SYS_LIB);
    return nullptr;
  }
  BIO *b = BIO_new(BIO_s_file());
  if (b == nullptr) {
    // Nobody else holds the handle: it must not stay open.
    rt_file_close(file);
    return nullptr;
  }
  // From here on the BIO owns the handle and closes it when freed.
  BIO_ctrl(b, BIO_C_SET_FILE_PTR, bits, reinterpret_cast<void *>(file));
  return b;
}

BIO *BIO_new_fp(void *handle, int close_flag) {
  BIO *b = BIO_new(BIO_s_file());
  // The handle still belongs to the caller here and stays open, unlike in BIO_new_file, which
  // opened its own.
  if (b == nullptr) return nullptr;
  BIO_ctrl(b, BIO_C_SET_FILE_PTR, close_flag, handle);
  return b;
}

// There is no log stream here, so callers must be ready for null.
const BIO_METHOD *BIO_s_log(void) { return nullptr; }

}  // extern "C"
