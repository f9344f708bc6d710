// Dotted OBJECT IDENTIFIER text to DER content octets.
#include <stdint.h>
#include <string.h>

#include "include/korvane/asn1.h"
#include "include/internal/err.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Above this a further decimal digit may not fit 32 bits.
constexpr uint32_t kWordLimit = 429496720u;
// A 32-bit arc takes at most 5 octets, so only big-number arcs can outgrow this.
constexpr int kScratch = 24;

bool is_separator(char c) { return c == '.' || c == ' '; }

}  // namespace

extern "C" {

// Returns the number of content octets, or 0 on failure; a null out only measures, and num = -1
// means the text is NUL-terminated. The first two arcs merge into one value, first * 40 + second,
// and each value is written in base 128, high group first: "1.2.840" gives 42 = 0x2A, then 840 = 6
// * 128 + 72 as 0x86 0x48.
int a2d_ASN1_OBJECT(unsigned char *out, int olen, const char *buf, int num) {
  if (num == 0) return 0;
  if (num == -1) num = static_cast<int>(strlen(buf));
  const char *p = buf;
  char c = *p++;
  num--;
  KRVN_RAISE_RETURN_IF(c < '0' || c > '2', ERR_LIB_ASN1, ASN1_R_FIRST_NUM_TOO_LARGE, 0);
  KRVN_RAISE_RETURN_IF(num <= 0, ERR_LIB_ASN1, ASN1_R_MISSING_SECOND_NUMBER, 0);
  const uint32_t first = static_cast<uint32_t>(c - '0');
  c = *p++;
  num--;
  bool first_arc = true;
  int len = 0;
  unsigned char scratch[kScratch];
  unsigned char *tmp = scratch;
  int tmpsize = kScratch;
  BIGNUM *bl = nullptr;
  bool ok = true;
  while (ok && num > 0) {
    // c holds the character that ended the previous arc. On the first pass it is the one after the
    // first digit, so "12.3" is refused here.
    if (!is_separator(c)) {
      ERR_raise(ERR_LIB_ASN1, ASN1_R_INVALID_SEPARATOR);
      ok = false;
      break;
    }
    uint32_t l = 0;
    bool use_bn = false;
    for (;;) {
      if (num <= 0) break;
      num--;
      c = *p++;
      if (is_separator(c)) break;
      if (c < '0' || c > '9') {
        ERR_raise(ERR_LIB_ASN1, ASN1_R_INVALID_DIGIT);
        ok = false;
        break;
      }
      // Tested before the digit is added, so l never wraps. The big number takes over the value so
      // far, and l is stale for the rest of this arc.
      if (!use_bn && l > kWordLimit) {
        use_bn = true;
        if (bl == nullptr) bl = BN_new();
        if (bl == nullptr || BN_set_word(bl, l) == 0) {
          ok = false;
          break;
        }
      }
      if (use_bn) {
        if (BN_mul_word(bl, 10) == 0 || BN_add_word(bl, static_cast<BN_ULONG>(c - '0')) == 0) {
          ok = false;
          break;
        }
      } else {
        l = l * 10 + static_cast<uint32_t>(c - '0');
      }
    }
    if (!ok) break;
    if (first_arc) {
      // Under 0 and 1 the second arc must stay below 40, or the merged value would be ambiguous:
      // 1.40 would equal 2.0, both 80.
      if (first < 2 && l >= 40 && !use_bn) {
        ERR_raise(ERR_LIB_ASN1, ASN1_R_SECOND_NUMBER_TOO_LARGE);
        ok = false;
        break;
      }
      if (first < 2 && use_bn) {
        ERR_raise(ERR_LIB_ASN1, ASN1_R_SECOND_NUMBER_TOO_LARGE);
        ok = false;
        break;
      }
      if (use_bn) {
        if (BN_add_word(bl, first * 40) == 0) {
          ok = false;
          break;
        }
      } else if (l > UINT32_MAX - first * 40) {
        // The sum no longer fits a word: carry on in the big number.
        use_bn = true;
        if (bl == nullptr) bl = BN_new();
        if (bl == nullptr || BN_set_word(bl, l) == 0 || BN_add_word(bl, first * 40) == 0) {
          ok = false;
          break;
        }
      } else {
        l += first * 40;
      }
      first_arc = false;
    }
    int i = 0;
    if (use_bn) {
      // Seven bits per octet, rounded up: 33 bits need 5 octets, 36 need 6.
      int blsize = (BN_num_bits(bl) + 6) / 7;
      if (blsize > tmpsize) {
        // The old contents can go, as tmp is refilled from index 0 for each arc.
        if (tmp != scratch) KRVN_free(tmp);
        tmpsize = blsize + 32;
        tmp = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(tmpsize)));
        if (tmp == nullptr) {
          ok = false;
          break;
        }
      }
      while (blsize-- > 0) {
        // Divides bl in place and returns the remainder, so the groups land in tmp lowest first,
        // as in the word branch.
        const BN_ULONG t = BN_div_word(bl, 0x80);
        if (t == static_cast<BN_ULONG>(-1)) {
          ok = false;
          break;
        }
        tmp[i++] = static_cast<unsigned char>(t);
      }
      if (!ok) break;
    } else {
      for (;;) {
        // Stored before the test for zero, so an arc of 0 still yields one octet.
        tmp[i++] = static_cast<unsigned char>(l & 0x7f);
        l >>= 7;
        if (l == 0) break;
      }
    }
    if (out != nullptr) {
      if (len + i > olen) {
        ERR_raise(ERR_LIB_ASN1, ASN1_R_BUFFER_TOO_SMALL);
        ok = false;
        break;
      }
      while (--i > 0) out[len++] = static_cast<unsigned char>(tmp[i] | 0x80);
      // The lowest group goes last with its top bit clear, which marks the end of the arc.
      out[len++] = tmp[0];
    } else {
      len += i;
    }
  }
  // Errors inside the loop break out to here instead of returning, so a grown buffer and the big
  // number are released on every path.
  if (tmp != scratch) KRVN_free(tmp);
  BN_free(bl);
  return ok ? len : 0;
}

}  // extern "C"
