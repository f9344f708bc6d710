// IP addresses between text and their 4- or 16-byte forms, for general
// names and name constraints.
#include <cstdio>
#include <cstring>

#include "include/korvane/x509v3.h"
#include "include/internal/x509v3_ipaddr.h"
#include "include/korvane/asn1.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"

namespace {

// One to three decimal digits without a leading zero, at most 255.
bool ipv4_component(const char *&p, unsigned char *out) {
  if (*p < '0' || *p > '9') return false;
  if (*p == '0' && p[1] >= '0' && p[1] <= '9') return false;
  int v = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (++digits > 3 || v > 255) return false;
  }
  *out = static_cast<unsigned char>(v);
  return true;
}

bool parse_ipv4(unsigned char *out, const char *text, size_t len) {
  char buf[16];
  if (len >= sizeof buf) return false;
  std::memcpy(buf, text, len);
  buf[len] = '\0';
  const char *p = buf;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p++ != '.') return false;
    if (!ipv4_component(p, out + i)) return false;
  }
  return *p == '\0';
}

struct Ipv6Parse {
  unsigned char bytes[16];
  int total;      // bytes gathered
  int zero_pos;   // where the "::" stands, -1 when none yet
  int zero_count; // empty elements seen
};

int ipv6_element(const char *elem, int len, void *usr) {
  auto *s = static_cast<Ipv6Parse *>(usr);
  if (s->total == 16) return 0;
  if (len == 0) {
    if (s->zero_pos == -1)
      s->zero_pos = s->total;
    else if (s->zero_pos != s->total)
      return 0;
    ++s->zero_count;
    return 1;
  }
  if (len <= 4) {
    unsigned v = 0;
    for (int i = 0; i < len; ++i) {
      const int d = KORVANE_hexchar2int(static_cast<unsigned char>(elem[i]));
      if (d < 0) return 0;
      v = (v << 4) | static_cast<unsigned>(d);
    }
    s->bytes[s->total++] = static_cast<unsigned char>(v >> 8);
    s->bytes[s->total++] = static_cast<unsigned char>(v);
    return 1;
  }
  // A longer element must be a trailing IPv4 address; the splitter hands
  // the rest of the text as this element only when it is the last one.
  if (s->total > 12) return 0;
  if (elem[len] != '\0') return 0;
  if (!parse_ipv4(s->bytes + s->total, elem, static_cast<size_t>(len))) return 0;
  s->total += 4;
  return 1;
}

int parse_ipv6(unsigned char *out, const char *text) {
  Ipv6Parse s{};
  s.zero_pos = -1;
  if (!CONF_parse_list(text, ':', 0, ipv6_element, &s)) return 0;
  if (s.zero_pos == -1) {
    if (s.total != 16) return 0;
  } else {
    if (s.total == 16) return 0;
    if (s.zero_count > 3) return 0;
    if (s.zero_count == 3) {
      if (s.total > 0) return 0;  // only "::" alone has three
    } else if (s.zero_count == 2) {
      if (s.zero_pos != 0 && s.zero_pos != s.total) return 0;
    } else if (s.zero_pos == 0 || s.zero_pos == s.total) {
      return 0;
    }
  }
  if (s.zero_pos >= 0) {
    std::memcpy(out, s.bytes, static_cast<size_t>(s.zero_pos));
    std::memset(out + s.zero_pos, 0, static_cast<size_t>(16 - s.total));
    std::memcpy(out + s.zero_pos + (16 - s.total), s.bytes + s.zero_pos,
                static_cast<size_t>(s.total - s.zero_pos));
  } else {
    std::memcpy(out, s.bytes, 16);
  }
  return 16;
}

ASN1_OCTET_STRING *octets(const unsigned char *bytes, int len) {
  ASN1_OCTET_STRING *ret = ASN1_OCTET_STRING_new();
  if (ret == nullptr) return nullptr;
  if (!ASN1_OCTET_STRING_set(ret, bytes, len)) {
    ASN1_OCTET_STRING_free(ret);
    return nullptr;
  }
  return ret;
}

}  // namespace

int krvn_a2i_ipadd(unsigned char *ipout, const char *ipasc) {
  if (std::strchr(ipasc, ':') != nullptr) return parse_ipv6(ipout, ipasc);
  return parse_ipv4(ipout, ipasc, std::strlen(ipasc)) ? 4 : 0;
}

extern "C" ASN1_OCTET_STRING *a2i_IPADDRESS(const char *ipasc) {
  unsigned char ipout[16];
  const int len = krvn_a2i_ipadd(ipout, ipasc);
  if (len == 0) return nullptr;
  return octets(ipout, len);
}

extern "C" ASN1_OCTET_STRING *a2i_IPADDRESS_NC(const char *ipasc) {
  const char *slash = std::strchr(ipasc, '/');
  if (slash == nullptr) return nullptr;
  char *addr = KRVN_strdup(ipasc);
  if (addr == nullptr) return nullptr;
  addr[slash - ipasc] = '\0';
  unsigned char ipout[32];
  const int len1 = krvn_a2i_ipadd(ipout, addr);
  const int len2 = len1 != 0 ? krvn_a2i_ipadd(ipout + len1, addr + (slash - ipasc) + 1) : 0;
  KRVN_free(addr);
  if (len1 == 0 || len1 != len2) return nullptr;
  return octets(ipout, len1 + len2);
}

char *krvn_ipaddr_to_asc(const unsigned char *p, int len) {
  char buf[40];
  if (len == 4) {
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", p[0], p[1], p[2], p[3]);
  } else if (len == 16) {
    char *out = buf;
    for (int i = 0; i < 16; i += 2) {
      const int n = std::snprintf(out, static_cast<size_t>(buf + sizeof buf - out), i < 14 ? "%X:" : "%X",
                                  (p[i] << 8) | p[i + 1]);
      out += n;
    }
  } else {
    std::snprintf(buf, sizeof buf, "<invalid length=%d>", len);
  }
  return KRVN_strdup(buf);
}
