// Hexadecimal dumps (offset, values, printable characters per line, or a
// colon-separated string) and the test that tells a temporary failure of
// the stream library from a real one.
#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"

namespace {

// Turns bytes into readable text in two layouts and classifies error codes. The dump functions all
// end in BIO_dump_indent_cb, which composes each line in a local buffer and hands it to a
// callback; write_to_bio is the callback that sends it to a stream. BIO_hex_string prints straight
// to its stream instead.
constexpr int kMaxIndent = 64;
constexpr size_t kLineBuffer = 289;

// More than `n` bytes of the line buffer remain behind position `at`.
bool room_for(size_t at, size_t n) { return kLineBuffer - at > n; }

int write_to_bio(const void *data, size_t len, void *u) {
  return BIO_write(static_cast<BIO *>(u), data, static_cast<int>(len));
}

char printable(unsigned char c) { return (c >= 0x20 && c <= 0x7e) ? static_cast<char>(c) : '.'; }

}  // namespace

extern "C" {

int BIO_dump_indent_cb(BIO_dump_cb_fn cb, void *u, const void *s, int len, int indent) {
  const auto *bytes = static_cast<const unsigned char *>(s);
  if (indent < 0) indent = 0;
  if (indent > kMaxIndent) indent = kMaxIndent;
  // Beyond an indent of 6, each started group of four columns costs one byte per line. Indents 0
  // to 6 give 16 bytes, 7 gives 15, 11 gives 14, and the maximum of 64 still gives 1, so the
  // divisions below never meet a zero.
  const int per_line = 16 - (indent - (indent < 6 ? indent : 6) + 3) / 4;
  if (len <= 0 || bytes == nullptr) return 0;
  const int lines = len / per_line + (len % per_line != 0 ? 1 : 0);
  int total = 0;
  for (int line = 0; line < lines; ++line) {
    char buf[kLineBuffer];
    const int first = line * per_line;
    int head = BIO_snprintf(buf, sizeof buf, "%*s%04x - ", indent, "", static_cast<unsigned>(first));
    size_t n = head > 0 ? static_cast<size_t>(head) : 0;
    for (int j = 0; j < per_line; ++j) {
      if (!room_for(n, 3)) continue;
      // Missing bytes on the last line are filled with blanks of the same width, which keeps the
      // character column aligned. The copy of 4 includes the terminator, which the next cell
      // overwrites.
      if (first + j >= len)
        std::memcpy(buf + n, "   ", 4);
      else
        BIO_snprintf(buf + n, 4, "%02x%c", bytes[first + j], j == 7 ? '-' : ' ');
      n += 3;
    }
    if (room_for(n, 2)) {
      std::memcpy(buf + n, "  ", 3);
      n += 2;
    }
    for (int j = 0; j < per_line && first + j < len; ++j) {
      if (!room_for(n, 1)) continue;
      buf[n++] = printable(bytes[first + j]);
      buf[n] = '\0';
    }
    if (room_for(n, 1)) {
      buf[n++] = '\n';
      buf[n] = '\0';
    }
    const int got = krvn_call_or(-1, cb, static_cast<const void *>(buf), n, u);
    // A negative result ends the dump and is returned as it is, although earlier lines have
    // already gone out. Other results are summed, including 0.
    if (got < 0) return got;
    total += got;
  }
  return total;
}

int BIO_dump_cb(BIO_dump_cb_fn cb, void *u, const void *s, int len) {
  return BIO_dump_indent_cb(cb, u, s, len, 0);
}

int BIO_dump_indent(BIO *b, const void *bytes, int len, int indent) {
  return BIO_dump_indent_cb(write_to_bio, b, bytes, len, indent);
}

int BIO_dump(BIO *b, const void *bytes, int len) { return BIO_dump_indent(b, bytes, len, 0); }

// Lines after the first are indented; the first is left to the caller. Bytes 0A 0B 0C with width 2
// and indent 4 give "0A:0B:", a line break, four blanks and "0C", with no colon or line break at
// the end.
int BIO_hex_string(BIO *out, int indent, int width, const void *data, int datalen) {
  const auto *d = static_cast<const unsigned char *>(data);
  if (datalen < 1 || d == nullptr) return 1;
  int column = 0;
  int i = 0;
  for (; i < datalen - 1; ++i) {
    if (i != 0 && column == 0) BIO_printf(out, "%*s", indent, "");
    BIO_printf(out, "%02X:", d[i]);
    if (++column >= width) {
      column = 0;
      BIO_printf(out, "\n");
    }
  }
  if (i != 0 && column == 0) BIO_printf(out, "%*s", indent, "");
  BIO_printf(out, "%02X", d[datalen - 1]);
  return 1;
}

int BIO_err_is_non_fatal(uint32_t errcode) {
  // System errors are judged by the socket layer's set of retryable error numbers.
  if (ERR_SYSTEM_ERROR(errcode)) return BIO_sock_non_fatal_error(static_cast<int>(ERR_GET_REASON(errcode)));
  return ERR_GET_LIB(errcode) == ERR_LIB_BIO && ERR_GET_REASON(errcode) == 112 ? 1 : 0;
}

}  // extern "C"
