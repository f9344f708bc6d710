// Punycode decoding (RFC 3492: base 36, tmin 1, tmax 26, skew 38, damp 700,
// initial bias 72, initial n 128) with 32-bit arithmetic that fails rather
// than wraps.
#include "include/internal/punycode.h"

#include <cstring>

#include "include/internal/wpacket.h"

namespace {

// Turns a dotted domain name with encoded labels back into UTF-8. krvn_a2ulabel walks the labels,
// copies plain ones unchanged and hands what follows "xn--" to krvn_punycode_decode, whose code
// points put_utf8 then writes out. All output goes through one WPACKET over the caller's buffer,
// and a shared fits flag remembers a write that failed. The results therefore stay distinct: 1 for
// success, 0 for too little room, -1 for a bad label or an unusable buffer.
constexpr uint32_t kBase = 36;
constexpr uint32_t kTmin = 1;
constexpr uint32_t kTmax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 0x80;
constexpr uint32_t kMaxInt = 0xFFFFFFFFu;
constexpr char kDelimiter = '-';
constexpr uint32_t kLabelCapacity = 512;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// Digit value of a character, or kBase for one that is no digit.
uint32_t digit_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return c - '0' + 26;
  return kBase;
}

// Works out the bias for the next number from the size of the last one. Halving and the share per
// code point come first, then divisions by 35 until at most 455 is left. For delta 2000 and 10
// points, later than the first: 1000, 1100, one division to 31 with k at 36, so 36 + 1116 / 69 =
// 52.
uint32_t adapt(uint32_t delta, uint32_t numpoints, bool firsttime) {
  delta = firsttime ? delta / kDamp : delta / 2;
  delta += delta / numpoints;
  uint32_t k = 0;
  while (delta > ((kBase - kTmin) * kTmax) / 2) {
    delta /= kBase - kTmin;
    k += kBase;
  }
  return k + ((kBase - kTmin + 1) * delta) / (delta + kSkew);
}

// Appends a code point as UTF-8; false for one beyond Unicode.
bool put_utf8(WPACKET *pkt, uint32_t cp, bool *fits) {
  unsigned char bytes[4];
  size_t n;
  if (cp <= 0x7F) {
    bytes[0] = static_cast<unsigned char>(cp);
    n = 1;
  } else if (cp <= 0x7FF) {
    bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp <= 0xFFFF) {
    bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 3;
  } else if (cp <= kMaxCodePoint) {
    bytes[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 4;
  } else {
    return false;
  }
  if (!wpacket_memcpy(pkt, bytes, n)) *fits = false;
  return true;
}

void put_text(WPACKET *pkt, const char *text, size_t len, bool *fits) {
  if (!wpacket_memcpy(pkt, text, len)) *fits = false;
}

}  // namespace

// On entry *out_len is the room in out, counted in code points; it is set to the number decoded
// only on success, though out may be partly written on failure. For "bcher-kva" the digits 10, 21
// and 0 give i = 10 + 21 * 35 = 745; with six places, n grows by 124 to 0xFC and goes in at index
// 1.
int krvn_punycode_decode(const char *enc, size_t enc_len, uint32_t *out, uint32_t *out_len) {
  uint32_t n = kInitialN;
  uint32_t i = 0;
  uint32_t bias = kInitialBias;
  uint32_t capacity = *out_len;
  uint32_t count = 0;
  size_t pos = 0;

  size_t basic = 0;
  for (size_t j = enc_len; j-- > 0;) {
    if (enc[j] == kDelimiter) {
      basic = j;
      break;
    }
  }
  if (basic > 0) {
    if (basic > capacity) return 0;
    for (size_t j = 0; j < basic; ++j) {
      unsigned char c = static_cast<unsigned char>(enc[j]);
      if (c >= 0x80) return 0;
      out[j] = c;
    }
    count = static_cast<uint32_t>(basic);
    pos = basic + 1;
  }

  while (pos < enc_len) {
    uint32_t oldi = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (pos >= enc_len) return 0;
      uint32_t digit = digit_value(static_cast<unsigned char>(enc[pos++]));
      if (digit >= kBase) return 0;
      // Dividing first tests whether i + digit * w would pass 32 bits without computing the
      // overflowing value.
      if (digit > (kMaxInt - i) / w) return 0;
      i += digit * w;
      uint32_t t = k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return 0;
      w *= kBase - t;
    }
    bias = adapt(i - oldi, count + 1, oldi == 0);
    if (i / (count + 1) > kMaxInt - n) return 0;
    n += i / (count + 1);
    i %= count + 1;
    if (count >= capacity) return 0;
    // The remainder above keeps i at most count, so this shifts the tail up by one, or moves
    // nothing when appending.
    std::memmove(out + i + 1, out + i, (count - i) * sizeof(uint32_t));
    out[i] = n;
    ++i;
    ++count;
  }
  *out_len = count;
  return 1;
}

int krvn_a2ulabel(const char *in, char *out, size_t outlen) {
  WPACKET pkt;
  if (out == nullptr || !wpacket_init_static_len(&pkt, reinterpret_cast<unsigned char *>(out), outlen, 0))
    return -1;
  // A failed write only clears this flag and the walk goes on, so a bad label further along still
  // yields -1 rather than 0.
  bool fits = true;
  int result = -1;
  const char *label = in;
  for (;;) {
    const char *dot = std::strchr(label, '.');
    size_t len = dot != nullptr ? static_cast<size_t>(dot - label) : std::strlen(label);
    if (len >= 4 && std::memcmp(label, "xn--", 4) == 0) {
      uint32_t cps[kLabelCapacity];
      uint32_t ncps = kLabelCapacity;
      if (!krvn_punycode_decode(label + 4, len - 4, cps, &ncps)) goto done;
      for (uint32_t j = 0; j < ncps; ++j)
        if (!put_utf8(&pkt, cps[j], &fits)) goto done;
    } else {
      put_text(&pkt, label, len, &fits);
    }
    if (dot == nullptr) break;
    put_text(&pkt, ".", 1, &fits);
    label = dot + 1;
  }
  put_text(&pkt, "", 1, &fits);
  result = fits ? 1 : 0;
done:
  wpacket_cleanup(&pkt);
  return result;
}
