// IP addresses as text and as the 4 or 16 bytes certificates carry.
#include <cstdio>
#include <cstring>

#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto.h"

namespace {

// Turns address text into bytes and bytes back into text. krvn_x509_ip_from_text picks the parser
// by looking for a colon and answers with the number of bytes written, 16 or 4, or 0 for text it
// rejects. parse_v6 hands a dotted tail to parse_v4, so both forms share one set of rules for
// decimal parts. krvn_x509_ip_to_text goes the other way and picks the form by length alone.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a.b.c.d" with each part 0..255 and nothing after it.
bool parse_v4(unsigned char out[4], const char *s, const char *end) {
  for (int part = 0; part < 4; ++part) {
    if (s == end || *s < '0' || *s > '9') return false;
    unsigned v = 0;
    int digits = 0;
    // Reading stops after a fourth digit, so v stays at or below 9999, and the count then rejects
    // the part: "0001" fails although its value is 1.
    while (s != end && *s >= '0' && *s <= '9' && digits < 4) {
      v = v * 10 + static_cast<unsigned>(*s++ - '0');
      ++digits;
    }
    if (v > 255 || digits > 3) return false;
    out[part] = static_cast<unsigned char>(v);
    if (part < 3) {
      if (s == end || *s != '.') return false;
      ++s;
    }
  }
  return s == end;
}

// Groups of up to four hex digits separated by ':', one "::" standing for
// the missing zero groups, and an optional dotted IPv4 tail.
bool parse_v6(unsigned char out[16], const char *s) {
  const char *end = s + std::strlen(s);
  unsigned char head[16] = {}, tail[16] = {};
  int nhead = 0, ntail = 0;
  bool gap = false;
  unsigned char *buf = head;
  int *n = &nhead;
  // The loop below expects a group at s, so a leading "::" has to be consumed here.
  if (end - s >= 2 && s[0] == ':' && s[1] == ':') {
    gap = true;
    buf = tail;
    n = &ntail;
    s += 2;
  } else if (s != end && *s == ':') {
    return false;
  }
  while (s != end) {
    const char *colon = static_cast<const char *>(std::memchr(s, ':', static_cast<size_t>(end - s)));
    const char *part_end = colon == nullptr ? end : colon;
    if (colon == nullptr && std::memchr(s, '.', static_cast<size_t>(end - s)) != nullptr) {
      if (nhead + ntail + 4 > 16 || !parse_v4(buf + *n, s, end)) return false;
      *n += 4;
      s = end;
      break;
    }
    const long len = part_end - s;
    if (len < 1 || len > 4 || nhead + ntail + 2 > 16) return false;
    unsigned v = 0;
    for (const char *p = s; p != part_end; ++p) {
      const int h = hex_value(*p);
      if (h < 0) return false;
      v = v * 16 + static_cast<unsigned>(h);
    }
    buf[(*n)++] = static_cast<unsigned char>(v >> 8);
    buf[(*n)++] = static_cast<unsigned char>(v);
    if (colon == nullptr) {
      s = end;
      break;
    }
    s = colon + 1;
    if (s != end && *s == ':') {
      if (gap) return false;
      gap = true;
      buf = tail;
      n = &ntail;
      ++s;
    } else if (s == end) {
      return false;
    }
  }
  // A gap must stand for at least one group, hence at most 14 bytes around it. "1::2" has two
  // bytes on each side and becomes 00 01, twelve zero bytes, 00 02.
  if (gap ? nhead + ntail > 14 : nhead != 16) return false;
  std::memset(out, 0, 16);
  std::memcpy(out, head, static_cast<size_t>(nhead));
  std::memcpy(out + 16 - ntail, tail, static_cast<size_t>(ntail));
  return true;
}

}  // namespace

extern "C" {

int krvn_x509_ip_from_text(unsigned char out[16], const char *text) {
  if (text == nullptr) return 0;
  if (std::strchr(text, ':') != nullptr) return parse_v6(out, text) ? 16 : 0;
  return parse_v4(out, text, text + std::strlen(text)) ? 4 : 0;
}

char *krvn_x509_ip_to_text(const unsigned char *ip, size_t len) {
  char buf[40];
  if (len == 4) {
    std::snprintf(buf, sizeof(buf), "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  } else if (len == 16) {
    char *p = buf;
    for (int i = 0; i < 16; i += 2) {
      // Groups are written in full with no "::", so the longest text is 8 * 4 digits plus 7 colons
      // plus the terminator, exactly the 40 bytes of buf.
      const int w = std::snprintf(p, sizeof(buf) - static_cast<size_t>(p - buf), i == 0 ? "%X" : ":%X",
                                  static_cast<unsigned>(ip[i] << 8 | ip[i + 1]));
      p += w;
    }
  } else {
    return nullptr;
  }
  const size_t n = std::strlen(buf) + 1;
  auto *out = static_cast<char *>(KRVN_malloc(n));
  if (out != nullptr) std::memcpy(out, buf, n);
  return out;
}

}  // extern "C"
