// Bytes to and from hexadecimal text, with an optional separator between
// the bytes (the usual form of fingerprints and serial numbers: "01:AB").
#include <cstdint>
#include <cstring>

#include "include/internal/str_util.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"

namespace {

// Converts both ways in two layers. The _ex functions work on the caller's buffer and can also
// just report the size needed when that buffer is null; the others allocate a result, call the _ex
// function to fill it, and free it again if that fails. The caller owns a returned buffer. A
// separator of '\0' means none, and the shortest forms use a colon.
constexpr char kDefaultSeparator = ':';
constexpr char kDigits[] = "0123456789ABCDEF";

// Room for n bytes as text: two digits each, a separator after all but the
// last and the terminator; 0 when that does not fit the size type.
size_t hex_text_need(size_t n, bool separated) {
  if (n == 0) return 1;
  size_t per = separated ? 3 : 2;
  if (n > (SIZE_MAX - 1) / per) return 0;
  // With separators the last one's place serves the terminator: two bytes as "01:AB" need 6, as
  // "01AB" need 5.
  return separated ? per * n : per * n + 1;
}

}  // namespace

extern "C" {

int KORVANE_hexchar2int(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

size_t krvn_to_hex(char *out, uint8_t c) {
  out[0] = kDigits[c >> 4];
  out[1] = kDigits[c & 0x0F];
  return 2;
}

// Separators are skipped wherever a new byte could start, so repeated or leading ones do no harm,
// but one between the two digits of a byte is an illegal digit. On failure *buflen is left alone,
// though buf may already hold the bytes decoded so far.
int KORVANE_hexstr2buf_ex(unsigned char *buf, size_t buf_n, size_t *buflen, const char *str,
                          const char sep) {
  size_t count = 0;
  for (const char *p = str; *p != '\0';) {
    if (sep != '\0' && *p == sep) {
      ++p;
      continue;
    }
    KRVN_RAISE_RETURN_IF(p[1] == '\0', ERR_LIB_CRYPTO, CRYPTO_R_ODD_NUMBER_OF_DIGITS, 0);
    int hi = KORVANE_hexchar2int(static_cast<unsigned char>(p[0]));
    int lo = KORVANE_hexchar2int(static_cast<unsigned char>(p[1]));
    KRVN_RAISE_RETURN_IF(hi < 0 || lo < 0, ERR_LIB_CRYPTO, CRYPTO_R_ILLEGAL_HEX_DIGIT, 0);
    p += 2;
    if (buf != nullptr) {
      // Checked per byte, since separators make the final count unknown until the text is read;
      // with a null buf, buf_n is not looked at.
      KRVN_RAISE_RETURN_IF(count >= buf_n, ERR_LIB_CRYPTO, CRYPTO_R_TOO_SMALL_BUFFER, 0);
      buf[count] = static_cast<unsigned char>((hi << 4) | lo);
    }
    ++count;
  }
  if (buflen != nullptr) *buflen = count;
  return 1;
}

unsigned char *krvn_hexstr2buf_sep(const char *str, long *buflen, const char sep) {
  size_t len = std::strlen(str);
  KRVN_RAISE_RETURN_IF(len < 2, ERR_LIB_CRYPTO, CRYPTO_R_HEX_STRING_TOO_SHORT, nullptr);
  // Every byte takes two characters, so half the text always suffices.
  size_t room = len / 2;
  // The allocator takes a 32-bit size, so a larger one would be cut short by the cast.
  if (room > UINT32_MAX) return nullptr;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(room)));
  if (buf == nullptr) return nullptr;
  // From here on a failed decode leaves the length at 0 rather than at the caller's old value.
  if (buflen != nullptr) *buflen = 0;
  size_t count = 0;
  if (!KORVANE_hexstr2buf_ex(buf, room, &count, str, sep)) {
    KRVN_free(buf);
    return nullptr;
  }
  if (buflen != nullptr) *buflen = static_cast<long>(count);
  return buf;
}

unsigned char *KORVANE_hexstr2buf(const char *str, long *buflen) {
  return krvn_hexstr2buf_sep(str, buflen, kDefaultSeparator);
}

int KORVANE_buf2hexstr_ex(char *str, size_t str_n, size_t *strlength, const unsigned char *buf,
                          size_t buflen, const char sep) {
  bool separated = sep != '\0';
  size_t need = hex_text_need(buflen, separated);
  KRVN_RAISE_RETURN_IF(need == 0, ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_BYTES, 0);
  // Stored before the buffer is looked at, so the caller learns the size both from a null str and
  // from a buffer that is too small.
  if (strlength != nullptr) *strlength = need;
  if (str == nullptr) return 1;
  KRVN_RAISE_RETURN_IF(str_n < need, ERR_LIB_CRYPTO, CRYPTO_R_TOO_SMALL_BUFFER, 0);
  char *q = str;
  for (size_t i = 0; i < buflen; ++i) {
    q += krvn_to_hex(q, buf[i]);
    // Written after the last byte too; need has room for it, and the step back below turns it into
    // the terminator.
    if (separated) *q++ = sep;
  }
  if (separated && buflen > 0) --q;  // the last separator becomes the terminator
  *q = '\0';
  return 1;
}

char *krvn_buf2hexstr_sep(const unsigned char *buf, long buflen, char sep) {
  if (buflen < 0) return nullptr;
  auto n = static_cast<size_t>(buflen);
  size_t need = hex_text_need(n, sep != '\0');
  KRVN_RAISE_RETURN_IF(need == 0 || need > UINT32_MAX,
                       ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_BYTES, nullptr);
  auto *text = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(need)));
  if (text == nullptr) return nullptr;
  // Empty input yields an allocated empty string, not null, and buf is never read.
  if (n == 0) {
    text[0] = '\0';
    return text;
  }
  if (!KORVANE_buf2hexstr_ex(text, need, nullptr, buf, n, sep)) {
    KRVN_free(text);
    return nullptr;
  }
  return text;
}

char *KORVANE_buf2hexstr(const unsigned char *buf, long buflen) {
  return krvn_buf2hexstr_sep(buf, buflen, kDefaultSeparator);
}

}  // extern "C"
