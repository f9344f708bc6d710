// Reading one PEM block: the BEGIN line, the header lines, the base64 body
// and the END line, line by line, each line cleaned up before it is judged.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/evp_encode.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/pem.h"

namespace {

// A line is read into 256 bytes, asking for at most 254 characters, so the
// clean-up can always append a line feed and a terminator.
constexpr int kLineBuffer = 256;
constexpr int kLineRead = 255;
constexpr int kLinePiece = kLineRead - 1;
// A body line after headers: 64 characters and its line feed.
constexpr int kBodyLine = 65;
// The most text one block may gather, as a memory buffer would hold.
constexpr size_t kTextLimit = 0x5FFFFFFC;
// A first text block that holds a P-256 or RSA-2048 key's lines at once.
constexpr size_t kFirstText = 512;

constexpr char kBegin[] = "-----BEGIN ";
constexpr char kEnd[] = "-----END ";
constexpr char kTail[] = "-----\n";
constexpr size_t kBeginLen = sizeof(kBegin) - 1;
constexpr size_t kEndLen = sizeof(kEnd) - 1;
constexpr size_t kTailLen = sizeof(kTail) - 1;

enum class State { kMaybeHeader, kInHeader, kPostHeader };

bool begins_with(const char *line, const char *prefix, size_t n) { return strncmp(line, prefix, n) == 0; }

bool is_base64_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

bool is_control(unsigned char c) { return c < 32 || c == 127; }

// Cleans up a line of `len` bytes in place and ends it with a line feed and
// a terminator; the new length counts the line feed.
int clean_line(char *line, int len, unsigned int flags, bool first_line) {
  if (first_line && len > 3 && memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
    memmove(line, line + 3, static_cast<size_t>(len - 3));
    len -= 3;
  }
  if ((flags & PEM_FLAG_COMPATIBLE) != 0) {
    while (len > 0 && static_cast<unsigned char>(line[len - 1]) <= ' ') --len;
  } else if ((flags & PEM_FLAG_ONLY_B64) != 0) {
    int i = 0;
    while (i < len && line[i] != '\r' && line[i] != '\n' && is_base64_char(static_cast<unsigned char>(line[i])))
      ++i;
    len = i;
  } else {
    int i = 0;
    for (; i < len && line[i] != '\r' && line[i] != '\n'; ++i) {
      if (is_control(static_cast<unsigned char>(line[i]))) line[i] = ' ';
    }
    len = i;
  }
  line[len] = '\n';
  line[len + 1] = '\0';
  return len + 1;
}

// Every block of one read comes from the secure allocator under the secure
// flag; all are wiped when freed.
struct Allocator {
  bool secure;
  char *get(size_t n) const {
    return static_cast<char *>(secure ? KRVN_secure_malloc(static_cast<uint32_t>(n))
                                      : KRVN_malloc(static_cast<uint32_t>(n)));
  }
  void put(void *p, size_t n) const {
    if (p == nullptr) return;
    if (secure)
      KRVN_secure_clear_free(p, static_cast<uint32_t>(n));
    else
      KRVN_clear_free(p, static_cast<uint32_t>(n));
  }
};

// Lines gathered as one text, in blocks of the read's allocator; a block
// that is outgrown is wiped as it is let go.
struct Text {
  char *data = nullptr;
  size_t len = 0;
  size_t cap = 0;
};

bool append(const Allocator &alloc, Text &t, const char *p, size_t n) {
  if (n > kTextLimit - t.len) return false;
  if (t.len + n > t.cap) {
    size_t cap = t.cap < kFirstText ? kFirstText : t.cap;
    while (cap < t.len + n) cap = cap > kTextLimit / 2 ? kTextLimit : cap * 2;
    char *grown = alloc.get(cap);
    if (grown == nullptr) return false;
    if (t.len != 0) memcpy(grown, t.data, t.len);
    alloc.put(t.data, t.cap);
    t.data = grown;
    t.cap = cap;
  }
  memcpy(t.data + t.len, p, n);
  t.len += n;
  return true;
}

// What one read holds until it hands its results over.
struct Read {
  explicit Read(unsigned int f) : flags(f), alloc{(f & PEM_FLAG_SECURE) != 0} {}
  ~Read() {
    KORVANE_cleanse(line, sizeof(line));
    alloc.put(name, name_len + 1);
    alloc.put(header.data, header.cap);
    alloc.put(body.data, body.cap);
  }
  Read(const Read &) = delete;
  Read &operator=(const Read &) = delete;

  unsigned int flags;
  Allocator alloc;
  char line[kLineBuffer] = {};
  char *name = nullptr;
  size_t name_len = 0;
  Text header;
  Text body;
};

// Skips lines up to a BEGIN line and keeps its type name.
int find_begin(BIO *bp, Read &r) {
  for (bool first = true;; first = false) {
    int len = BIO_gets(bp, r.line, kLineRead);
    KRVN_RAISE_RETURN_IF(len <= 0, ERR_LIB_PEM, PEM_R_NO_START_LINE, 0);
    len = clean_line(r.line, len, r.flags & ~PEM_FLAG_ONLY_B64, first);
    const auto n = static_cast<size_t>(len);
    if (n < kBeginLen + kTailLen || !begins_with(r.line, kBegin, kBeginLen) ||
        memcmp(r.line + n - kTailLen, kTail, kTailLen) != 0)
      continue;
    r.name_len = n - kBeginLen - kTailLen;
    r.name = r.alloc.get(r.name_len + 1);
    if (r.name == nullptr) return 0;
    memcpy(r.name, r.line + kBeginLen, r.name_len);
    r.name[r.name_len] = '\0';
    return 1;
  }
}

bool is_end_line_of(const Read &r, int len) {
  const auto n = static_cast<size_t>(len);
  return n == kEndLen + r.name_len + kTailLen && memcmp(r.line + kEndLen, r.name, r.name_len) == 0 &&
         memcmp(r.line + kEndLen + r.name_len, kTail, kTailLen) == 0;
}

// Sorts the lines up to the END line into header text and body text.
int read_header_and_body(BIO *bp, Read &r) {
  State state = State::kMaybeHeader;
  Text *target = &r.header;
  bool prev_partial = false;
  bool body_ended = false;
  for (;;) {
    int len = BIO_gets(bp, r.line, kLineRead);
    KRVN_RAISE_RETURN_IF(len <= 0, ERR_LIB_PEM, PEM_R_BAD_END_LINE, 0);
    const bool partial = len == kLinePiece && r.line[kLinePiece - 1] != '\n';
    if (state == State::kMaybeHeader && memchr(r.line, ':', static_cast<size_t>(len)) != nullptr)
      state = State::kInHeader;
    const bool is_end = begins_with(r.line, kEnd, kEndLen);
    unsigned int line_flags = r.flags;
    if (is_end || state == State::kInHeader) line_flags &= ~PEM_FLAG_ONLY_B64;
    len = clean_line(r.line, len, line_flags, false);
    if (len == 1) {
      // The line feed that follows a full piece ends a long line.
      if (prev_partial) {
        prev_partial = false;
        continue;
      }
      KRVN_RAISE_RETURN_IF(state == State::kPostHeader, ERR_LIB_PEM, PEM_R_BAD_END_LINE, 0);
      state = State::kPostHeader;
      target = &r.body;
      continue;
    }
    if (is_end) {
      KRVN_RAISE_RETURN_IF(!is_end_line_of(r, len), ERR_LIB_PEM, PEM_R_BAD_END_LINE, 0);
      // Without a blank line everything read was body.
      if (state == State::kMaybeHeader) {
        const Text t = r.header;
        r.header = r.body;
        r.body = t;
      }
      return 1;
    }
    KRVN_RAISE_RETURN_IF(body_ended, ERR_LIB_PEM, PEM_R_BAD_END_LINE, 0);
    if (!append(r.alloc, *target, r.line, static_cast<size_t>(len))) return 0;
    if (state == State::kPostHeader) {
      if (len > kBodyLine) return 0;
      if (len < kBodyLine) body_ended = true;
    }
    prev_partial = partial;
  }
}

// Decodes the body text in place; the decoded length, or -1.
long decode_body(Text &text) {
  auto *data = reinterpret_cast<unsigned char *>(text.data);
  const int len = evp_decode_text(data, data, static_cast<int>(text.len));
  KRVN_RAISE_RETURN_IF(len < 0, ERR_LIB_PEM, PEM_R_BAD_BASE64_DECODE, -1);
  return len;
}

}  // namespace

extern "C" {

int PEM_read_bio_ex(BIO *bp, char **name_out, char **header_out, unsigned char **data_out, long *len_out,
                    unsigned int flags) {
  KRVN_RAISE_RETURN_IF(name_out == nullptr || header_out == nullptr || data_out == nullptr || len_out == nullptr,
                       ERR_LIB_PEM, ERR_R_PASSED_NULL_PARAMETER, 0);
  *name_out = nullptr;
  *header_out = nullptr;
  *data_out = nullptr;
  *len_out = 0;
  KRVN_RAISE_RETURN_IF((flags & PEM_FLAG_COMPATIBLE) != 0 && (flags & PEM_FLAG_ONLY_B64) != 0, ERR_LIB_PEM,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  Read r(flags);
  if (!find_begin(bp, r) || !read_header_and_body(bp, r)) return 0;
  if (r.body.len == 0) return 0;
  const long len = decode_body(r.body);
  if (len < 0) return 0;
  const size_t header_len = r.header.len;
  char *header = r.alloc.get(header_len + 1);
  if (header == nullptr) return 0;
  if (header_len != 0) memcpy(header, r.header.data, header_len);
  header[header_len] = '\0';
  // The body's own block is handed out: the caller wipes the decoded
  // bytes when freeing them, so the text after them is wiped here.
  auto *data = reinterpret_cast<unsigned char *>(r.body.data);
  KORVANE_cleanse(data + len, r.body.cap - static_cast<size_t>(len));
  r.body = Text{};
  *name_out = r.name;
  r.name = nullptr;
  *header_out = header;
  *data_out = data;
  *len_out = len;
  return 1;
}

int PEM_read_bio(BIO *bp, char **name, char **header, unsigned char **data, long *len) {
  return PEM_read_bio_ex(bp, name, header, data, len, PEM_FLAG_COMPATIBLE);
}

}  // extern "C"
