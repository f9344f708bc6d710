// Name constraints: the extension's records, its text forms, and the
// check of a certificate's names against permitted and excluded subtrees.
#include <cstdint>
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/internal/x509v3_ipaddr.h"
#include "crypto/x509v3/v3_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/punycode.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_name.h"
#include "include/internal/x509_purpose.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidCommonName = 13;
constexpr int kNidEmailAddress = 48;
constexpr int kNidNameConstraints = 666;
constexpr int kNidSmtpUtf8Mailbox = 1208;
constexpr int kNidSubjectAltName = 85;
constexpr int kNidDelegatedNameConstraints = 1298;
constexpr int kNidHolderNameConstraints = 1313;
// Names times constraints above this are refused before any matching, so
// a hostile certificate cannot make the check quadratic without bound.
constexpr int64_t kMaxNameConstraintWork = 1 << 20;

const ASN1_TEMPLATE kGeneralSubtreeFields[] = {
    KRVN_ASN1_TT(0, 0, GENERAL_SUBTREE, base, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 0, GENERAL_SUBTREE, minimum, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 1, GENERAL_SUBTREE, maximum, ASN1_INTEGER),
};

const ASN1_TEMPLATE kNameConstraintsFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, NAME_CONSTRAINTS,
                 permittedSubtrees, GENERAL_SUBTREE),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 1, NAME_CONSTRAINTS,
                 excludedSubtrees, GENERAL_SUBTREE),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(GENERAL_SUBTREE, GENERAL_SUBTREE, kGeneralSubtreeFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(NAME_CONSTRAINTS, NAME_CONSTRAINTS, kNameConstraintsFields, nullptr)

extern "C" GENERAL_SUBTREE *GENERAL_SUBTREE_new(void) {
  return krvn::asn1::item_new<GENERAL_SUBTREE>(GENERAL_SUBTREE_it());
}
extern "C" void GENERAL_SUBTREE_free(GENERAL_SUBTREE *a) { krvn::asn1::item_free(a, GENERAL_SUBTREE_it()); }
extern "C" NAME_CONSTRAINTS *NAME_CONSTRAINTS_new(void) {
  return krvn::asn1::item_new<NAME_CONSTRAINTS>(NAME_CONSTRAINTS_it());
}
extern "C" void NAME_CONSTRAINTS_free(NAME_CONSTRAINTS *a) { krvn::asn1::item_free(a, NAME_CONSTRAINTS_it()); }

namespace {

using Subtrees = KORVANE_STACK_OF(GENERAL_SUBTREE);
using OwnedNc = krvn::Owned<NAME_CONSTRAINTS, NAME_CONSTRAINTS_free>;
using OwnedSubtree = krvn::Owned<GENERAL_SUBTREE, GENERAL_SUBTREE_free>;

// The general-name kind after a "permitted" or "excluded" keyword and the
// one separator that follows it; null for any other name.
const char *subtree_kind(const char *name, Subtrees **&list, NAME_CONSTRAINTS *nc) {
  static constexpr const char *const kKeywords[] = {"permitted", "excluded"};
  for (int i = 0; i < 2; ++i) {
    const size_t n = std::strlen(kKeywords[i]);
    if (std::strncmp(name, kKeywords[i], n) == 0 && name[n] != '\0') {
      list = i == 0 ? &nc->permittedSubtrees : &nc->excludedSubtrees;
      return name + n + 1;
    }
  }
  return nullptr;
}

void print_subtrees(BIO *bp, const Subtrees *trees, const char *title, int ind) {
  if (sk_GENERAL_SUBTREE_num(trees) > 0) BIO_printf(bp, "%*s%s:\n", ind, "", title);
  for (int i = 0; i < sk_GENERAL_SUBTREE_num(trees); ++i) {
    const GENERAL_NAME *base = sk_GENERAL_SUBTREE_value(trees, i)->base;
    if (i > 0) BIO_puts(bp, "\n");
    BIO_printf(bp, "%*s", ind + 2, "");
    if (base->type != GEN_IPADD) {
      GENERAL_NAME_print_text(bp, base);
      continue;
    }
    const unsigned char *p = base->d.ip->data;
    const int len = base->d.ip->length;
    const int addr_len = len >= 16 ? 16 : len >= 4 ? 4 : len;
    char *addr = krvn_ipaddr_to_asc(p, addr_len);
    char *mask = krvn_ipaddr_to_asc(p + addr_len, len - addr_len);
    if (addr != nullptr && mask != nullptr) BIO_printf(bp, "IP:%s/%s", addr, mask);
    KRVN_free(addr);
    KRVN_free(mask);
  }
}

}  // namespace

extern "C" void *v2i_NAME_CONSTRAINTS(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                      KORVANE_STACK_OF(CONF_VALUE) *nval) {
  OwnedNc nc(NAME_CONSTRAINTS_new());
  KRVN_RAISE_RETURN_IF(!nc, ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    CONF_VALUE *val = sk_CONF_VALUE_value(nval, i);
    Subtrees **list = nullptr;
    const char *kind = subtree_kind(val->name, list, nc.get());
    KRVN_RAISE_RETURN_IF(kind == nullptr, ERR_LIB_X509V3, X509V3_R_INVALID_SYNTAX, nullptr);
    CONF_VALUE one{};
    one.name = const_cast<char *>(kind);
    one.value = val->value;
    OwnedSubtree sub(GENERAL_SUBTREE_new());
    KRVN_RAISE_RETURN_IF(!sub, ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
    KRVN_RAISE_RETURN_IF(v2i_GENERAL_NAME_ex(sub->base, method, ctx, &one, 1) == nullptr, ERR_LIB_X509V3,
                         ERR_R_X509V3_LIB, nullptr);
    if (*list == nullptr) *list = sk_GENERAL_SUBTREE_new_null();
    KRVN_RAISE_RETURN_IF(*list == nullptr || sk_GENERAL_SUBTREE_push(*list, sub.get()) == 0, ERR_LIB_X509V3,
                         ERR_R_CRYPTO_LIB, nullptr);
    sub.release();
  }
  return nc.release();
}

extern "C" int i2r_NAME_CONSTRAINTS(const X509V3_EXT_METHOD *, void *value, BIO *bp, int ind) {
  const auto *nc = static_cast<const NAME_CONSTRAINTS *>(value);
  print_subtrees(bp, nc->permittedSubtrees, "Permitted", ind);
  if (nc->permittedSubtrees != nullptr && nc->excludedSubtrees != nullptr) BIO_puts(bp, "\n");
  print_subtrees(bp, nc->excludedSubtrees, "Excluded", ind);
  return 1;
}

namespace {

const unsigned char *find_last(const unsigned char *p, size_t n, unsigned char c) {
  for (size_t i = n; i > 0; --i)
    if (p[i - 1] == c) return p + i - 1;
  return nullptr;
}

// Case-insensitive: "name ends with base" with the name strictly longer.
bool longer_and_ends_with(const unsigned char *name, size_t nlen, const unsigned char *base, size_t blen) {
  return nlen > blen && krvn_ascii_caseeq(name + nlen - blen, base, blen);
}

bool same_host(const unsigned char *a, size_t alen, const unsigned char *b, size_t blen) {
  return alen == blen && krvn_ascii_caseeq(a, b, alen);
}

int nc_dn(X509_NAME *name, X509_NAME *base) {
  if (name->modified != 0 && X509_NAME_get0_der(name, nullptr, nullptr) == 0) return X509_V_ERR_OUT_OF_MEM;
  if (base->modified != 0 && X509_NAME_get0_der(base, nullptr, nullptr) == 0) return X509_V_ERR_OUT_OF_MEM;
  if (base->canon_enclen > name->canon_enclen) return X509_V_ERR_PERMITTED_VIOLATION;
  if (base->canon_enclen != 0 &&
      std::memcmp(base->canon_enc, name->canon_enc, static_cast<size_t>(base->canon_enclen)) != 0)
    return X509_V_ERR_PERMITTED_VIOLATION;
  return X509_V_OK;
}

int nc_dns(const ASN1_IA5STRING *dns, const ASN1_IA5STRING *base) {
  const size_t blen = static_cast<size_t>(base->length);
  const size_t nlen = static_cast<size_t>(dns->length);
  if (blen == 0) return X509_V_OK;
  if (nlen < blen) return X509_V_ERR_PERMITTED_VIOLATION;
  const unsigned char *tail = dns->data + nlen - blen;
  if (nlen > blen && base->data[0] != '.' && tail[-1] != '.') return X509_V_ERR_PERMITTED_VIOLATION;
  return krvn_ascii_caseeq(tail, base->data, blen) ? X509_V_OK : X509_V_ERR_PERMITTED_VIOLATION;
}

// The host check honours a wildcard, so *.example.com names
// foo.example.com for it although, read literally, the pattern is not
// below an excluded foo.example.com. Such a name therefore meets every
// excluded base below the wildcard's parent domain. The wildcard is read
// under the most permissive host flags, so no caller's flags name more.
bool wildcard_meets(const ASN1_IA5STRING *dns, const ASN1_IA5STRING *base) {
  const unsigned char *p = dns->data;
  const size_t n = static_cast<size_t>(dns->length);
  const unsigned char *star = krvn_dns_wildcard(p, n, 0);
  if (star == nullptr) return false;
  // A wildcard the host check honours stands in the first label.
  const auto *parent = static_cast<const unsigned char *>(std::memchr(star, '.', static_cast<size_t>(p + n - star)));
  if (parent == nullptr) return false;
  const unsigned char *b = base->data;
  size_t blen = static_cast<size_t>(base->length);
  if (blen > 0 && b[0] == '.') {
    ++b;
    --blen;
  }
  return longer_and_ends_with(b, blen, parent, static_cast<size_t>(p + n - parent));
}

int nc_email(const ASN1_IA5STRING *eml, const ASN1_IA5STRING *base) {
  const unsigned char *e = eml->data;
  const size_t elen = static_cast<size_t>(eml->length);
  const unsigned char *b = base->data;
  const size_t blen = static_cast<size_t>(base->length);
  const unsigned char *eat = find_last(e, elen, '@');
  if (eat == nullptr) return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
  const unsigned char *bat = find_last(b, blen, '@');
  if (bat == nullptr && blen > 0 && b[0] == '.')
    return longer_and_ends_with(e, elen, b, blen) ? X509_V_OK : X509_V_ERR_PERMITTED_VIOLATION;
  const unsigned char *bhost = b;
  size_t bhost_len = blen;
  if (bat != nullptr) {
    if (bat != b) {
      const size_t local = static_cast<size_t>(bat - b);
      if (local != static_cast<size_t>(eat - e)) return X509_V_ERR_PERMITTED_VIOLATION;
      if (std::memchr(b, 0, local) != nullptr || std::memchr(e, 0, local) != nullptr)
        return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
      if (std::memcmp(b, e, local) != 0) return X509_V_ERR_PERMITTED_VIOLATION;
    }
    bhost = bat + 1;
    bhost_len = static_cast<size_t>(b + blen - bhost);
  }
  const unsigned char *ehost = eat + 1;
  return same_host(ehost, static_cast<size_t>(e + elen - ehost), bhost, bhost_len) ? X509_V_OK
                                                                                  : X509_V_ERR_PERMITTED_VIOLATION;
}

// An SmtpUTF8Mailbox holds its host in U-labels; the base, an ordinary
// e-mail constraint, is brought to the same form. The host is compared
// with the base as written too: the e-mail check takes an A-label host
// for what it says, so such a host must not escape an excluded IDN domain.
int nc_email_eai(const ASN1_TYPE *value, const ASN1_IA5STRING *base) {
  const unsigned char *b = base->data;
  const size_t blen = static_cast<size_t>(base->length);
  if (std::memchr(b, 0, blen) != nullptr) return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
  if (value->type != V_ASN1_UTF8STRING) return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
  const ASN1_UTF8STRING *addr = value->value.utf8string;
  const unsigned char *e = addr->data;
  const size_t elen = static_cast<size_t>(addr->length);
  const unsigned char *eat = find_last(e, elen, '@');
  if (eat == nullptr) return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;

  // A base holding "@" names a mailbox or, after a leading "@", a host;
  // its host follows the last "@". Read whole, alice@example.com would
  // be compared with the address's host and never meet the mailbox.
  const unsigned char *bat = find_last(b, blen, '@');
  const unsigned char *bhost = bat != nullptr ? bat + 1 : b;
  const size_t bhost_len = static_cast<size_t>(b + blen - bhost);
  const bool dot = bat == nullptr && blen > 0 && b[0] == '.';
  char ulabel[256];
  char *in = KRVN_strndup(reinterpret_cast<const char *>(bhost), bhost_len);
  if (in == nullptr) return X509_V_ERR_OUT_OF_MEM;
  if (dot) ulabel[0] = '.';
  const int ok = krvn_a2ulabel(in + (dot ? 1 : 0), ulabel + (dot ? 1 : 0), sizeof ulabel - (dot ? 1 : 0));
  KRVN_free(in);
  if (ok != 1) return X509_V_ERR_UNSPECIFIED;
  const auto *u = reinterpret_cast<const unsigned char *>(ulabel);
  const size_t ulen = std::strlen(ulabel);
  const unsigned char *ehost = eat + 1;
  const size_t ehost_len = static_cast<size_t>(e + elen - ehost);
  const bool hosts_meet = dot ? longer_and_ends_with(e, elen, u, ulen) || longer_and_ends_with(e, elen, b, blen)
                              : same_host(ehost, ehost_len, u, ulen) || same_host(ehost, ehost_len, bhost, bhost_len);
  if (!hosts_meet) return X509_V_ERR_PERMITTED_VIOLATION;
  // A UTF-8 local part has no agreed comparison with an ASCII one: at the
  // base's own host the mailbox cannot be ruled in or out.
  if (bat != nullptr && bat != b) return X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE;
  return X509_V_OK;
}

const unsigned char *find_any(const unsigned char *p, const unsigned char *end, const char *set) {
  for (; p != end; ++p)
    if (*p != '\0' && std::strchr(set, *p) != nullptr) return p;
  return end;
}

// The host of a URI as a client reaches it: after the userinfo (up to
// the authority's last "@") and before the port. Read from "//" to the
// next ":", https://example.net:443@attacker.test/ would pass for
// example.net and https://user:pw@example.com/ for "user".
int uri_host(const ASN1_IA5STRING *uri, const unsigned char **host, size_t *hlen) {
  const unsigned char *u = uri->data;
  const size_t ulen = static_cast<size_t>(uri->length);
  const auto *colon = static_cast<const unsigned char *>(std::memchr(u, ':', ulen));
  if (colon == nullptr || u + ulen - colon < 3 || colon[1] != '/' || colon[2] != '/')
    return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
  const unsigned char *authority = colon + 3;
  const unsigned char *authority_end = find_any(authority, u + ulen, "/?#");
  // RFC 3986 has no backslash in an authority, and browsers end the
  // authority at one: "https://attacker.test\@example.com/" reaches
  // attacker.test, not the host after the "@", so no host is vouched for.
  if (std::memchr(authority, '\\', static_cast<size_t>(authority_end - authority)) != nullptr)
    return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
  const unsigned char *at = find_last(authority, static_cast<size_t>(authority_end - authority), '@');
  const unsigned char *h = at != nullptr ? at + 1 : authority;
  // An IPv6 literal keeps its colons: the port can only follow its "]".
  const unsigned char *port_from = h;
  if (h != authority_end && *h == '[') {
    port_from = static_cast<const unsigned char *>(std::memchr(h, ']', static_cast<size_t>(authority_end - h)));
    if (port_from == nullptr) return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
  }
  const unsigned char *h_end = find_any(port_from, authority_end, ":");
  if (h_end == h) return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
  *host = h;
  *hlen = static_cast<size_t>(h_end - h);
  return X509_V_OK;
}

int nc_uri(const ASN1_IA5STRING *uri, const ASN1_IA5STRING *base) {
  const unsigned char *host = nullptr;
  size_t hlen = 0;
  if (const int r = uri_host(uri, &host, &hlen); r != X509_V_OK) return r;
  const size_t blen = static_cast<size_t>(base->length);
  if (blen > 0 && base->data[0] == '.')
    return longer_and_ends_with(host, hlen, base->data, blen) ? X509_V_OK : X509_V_ERR_PERMITTED_VIOLATION;
  return same_host(host, hlen, base->data, blen) ? X509_V_OK : X509_V_ERR_PERMITTED_VIOLATION;
}

// The len address bytes against a base of address and mask of that length.
bool in_subnet(const unsigned char *ip, int len, const unsigned char *base) {
  const unsigned char *mask = base + len;
  for (int i = 0; i < len; ++i)
    if ((ip[i] & mask[i]) != (base[i] & mask[i])) return false;
  return true;
}

int nc_ip(const ASN1_OCTET_STRING *ip, const ASN1_OCTET_STRING *base) {
  const int len = ip->length;
  const int blen = base->length;
  if ((len != 4 && len != 16) || (blen != 8 && blen != 32)) return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
  if (blen != 2 * len) return X509_V_ERR_PERMITTED_VIOLATION;
  return in_subnet(ip->data, len, base->data) ? X509_V_OK : X509_V_ERR_PERMITTED_VIOLATION;
}

// A peer reached at ::ffff:a.b.c.d is the IPv4 host a.b.c.d, so such an
// address meets an excluded IPv4 base through its last four bytes. Only
// this direction: an IPv4 address is not read as IPv6, and permitted
// subtrees keep refusing a family they do not name.
bool mapped_meets(const ASN1_OCTET_STRING *ip, const ASN1_OCTET_STRING *base) {
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (ip->length != 16 || base->length != 8) return false;
  if (std::memcmp(ip->data, kMappedPrefix, sizeof kMappedPrefix) != 0) return false;
  return in_subnet(ip->data + sizeof kMappedPrefix, 4, base->data);
}

bool is_smtputf8(const GENERAL_NAME *gen) {
  return gen->type == GEN_OTHERNAME && OBJ_obj2nid(gen->d.otherName->type_id) == kNidSmtpUtf8Mailbox;
}

int nc_match_single(int effective_type, const GENERAL_NAME *gen, const GENERAL_NAME *base) {
  (void)effective_type;
  if (gen->type == GEN_OTHERNAME)
    return is_smtputf8(gen) && base->type == GEN_EMAIL ? nc_email_eai(gen->d.otherName->value, base->d.rfc822Name)
                                                       : X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE;
  switch (gen->type) {
    case GEN_DIRNAME:
      return nc_dn(gen->d.directoryName, base->d.directoryName);
    case GEN_DNS:
      return nc_dns(gen->d.dNSName, base->d.dNSName);
    case GEN_EMAIL:
      return nc_email(gen->d.rfc822Name, base->d.rfc822Name);
    case GEN_URI:
      return nc_uri(gen->d.uniformResourceIdentifier, base->d.uniformResourceIdentifier);
    case GEN_IPADD:
      return nc_ip(gen->d.iPAddress, base->d.iPAddress);
    default:
      return X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE;
  }
}

// An excluded subtree meets a name when the name falls below it as the
// host, e-mail and IP checks will read the name, not only literally:
// else a CA could issue under an excluded base what those checks accept.
// Permitted subtrees keep the literal reading, which fails closed.
int nc_match_excluded(int effective_type, const GENERAL_NAME *gen, const GENERAL_NAME *base) {
  const int r = nc_match_single(effective_type, gen, base);
  if (r != X509_V_ERR_PERMITTED_VIOLATION) return r;
  if (gen->type == GEN_DNS && wildcard_meets(gen->d.dNSName, base->d.dNSName)) return X509_V_OK;
  if (gen->type == GEN_IPADD && mapped_meets(gen->d.iPAddress, base->d.iPAddress)) return X509_V_OK;
  return r;
}

// Neither a minimum above zero nor any maximum is supported.
bool nc_minmax_valid(const GENERAL_SUBTREE *sub) {
  if (sub->maximum != nullptr) return false;
  return sub->minimum == nullptr || ASN1_INTEGER_get(sub->minimum) == 0;
}

bool same_kind(int effective_type, const GENERAL_NAME *gen, const GENERAL_NAME *base) {
  // A constraint written as an SmtpUTF8 mailbox has no matcher; skipped
  // as another kind, it would leave the mailbox it names unconstrained,
  // so it meets SmtpUTF8 names and fails closed like other other names.
  if (is_smtputf8(base) && is_smtputf8(gen)) return true;
  if (base->type != effective_type) return false;
  if (effective_type == GEN_OTHERNAME && OBJ_cmp(gen->d.otherName->type_id, base->d.otherName->type_id) != 0)
    return false;
  return true;
}

int nc_match(const GENERAL_NAME *gen, const NAME_CONSTRAINTS *nc) {
  const int effective_type = is_smtputf8(gen) ? GEN_EMAIL : gen->type;
  bool seen = false, matched = false;
  for (int i = 0; i < sk_GENERAL_SUBTREE_num(nc->permittedSubtrees); ++i) {
    const GENERAL_SUBTREE *sub = sk_GENERAL_SUBTREE_value(nc->permittedSubtrees, i);
    if (!same_kind(effective_type, gen, sub->base)) continue;
    if (!nc_minmax_valid(sub)) return X509_V_ERR_SUBTREE_MINMAX;
    if (matched) continue;
    seen = true;
    const int r = nc_match_single(effective_type, gen, sub->base);
    if (r == X509_V_OK)
      matched = true;
    else if (r != X509_V_ERR_PERMITTED_VIOLATION)
      return r;
  }
  if (seen && !matched) return X509_V_ERR_PERMITTED_VIOLATION;
  for (int i = 0; i < sk_GENERAL_SUBTREE_num(nc->excludedSubtrees); ++i) {
    const GENERAL_SUBTREE *sub = sk_GENERAL_SUBTREE_value(nc->excludedSubtrees, i);
    if (!same_kind(effective_type, gen, sub->base)) continue;
    if (!nc_minmax_valid(sub)) return X509_V_ERR_SUBTREE_MINMAX;
    const int r = nc_match_excluded(effective_type, gen, sub->base);
    if (r == X509_V_OK) return X509_V_ERR_EXCLUDED_VIOLATION;
    if (r != X509_V_ERR_PERMITTED_VIOLATION) return r;
  }
  return X509_V_OK;
}

int count_or_zero(int n) { return n < 0 ? 0 : n; }

bool dns_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A common name is taken for a DNS name only when it reads like one.
bool cn2dnsid(const unsigned char *p, size_t n) {
  bool dot = false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (dns_char(c)) continue;
    const bool inner = i > 0 && i + 1 < n;
    if (c == '-' && inner && p[i - 1] != '.') continue;
    if (c == '.' && inner && p[i + 1] != '.' && p[i + 1] != '-' && p[i - 1] != '-') {
      dot = true;
      continue;
    }
    return false;
  }
  return dot;
}

// Longer than any IPv6 text, embedded IPv4 form included.
constexpr size_t kMaxIpText = 63;

int check_common_name(unsigned char *utf8, int len, const NAME_CONSTRAINTS *nc) {
  const size_t n = static_cast<size_t>(len);
  GENERAL_NAME gen{};
  // The host check matches a wildcard common name such as *.victim.com
  // when there are no DNS names, so it is a DNS name here too, meeting
  // excluded bases through its parent domain like a wildcard SAN.
  if (cn2dnsid(utf8, n) || krvn_dns_wildcard(utf8, n, 0) != nullptr) {
    ASN1_STRING dns{len, V_ASN1_IA5STRING, utf8, 0};
    gen.type = GEN_DNS;
    gen.d.dNSName = &dns;
    if (const int r = nc_match(&gen, nc); r != X509_V_OK) return r;
  }
  // A caller may give the host check an IP literal, which it matches
  // against a common name of the same text: such a name is bound by the
  // IP constraints as well.
  if (n > kMaxIpText) return X509_V_OK;
  char text[kMaxIpText + 1];
  std::memcpy(text, utf8, n);
  text[n] = '\0';
  unsigned char addr[16];
  const int addr_len = krvn_a2i_ipadd(addr, text);
  if (addr_len == 0) return X509_V_OK;
  ASN1_OCTET_STRING ip{addr_len, V_ASN1_OCTET_STRING, addr, 0};
  gen.type = GEN_IPADD;
  gen.d.iPAddress = &ip;
  return nc_match(&gen, nc);
}

// The check reads the alternative names from the extension cache, so it
// fills the cache itself: on a freshly read certificate the names would
// otherwise be missing and every constraint on them pass. 0 when the
// names can be read; a certificate whose alternative names do not decode
// has no names to vouch for.
int cached_names(X509 *x) {
  if (krvn_x509v3_cache_extensions(x) == 1) return X509_V_OK;
  if ((x->ex_flags & EXFLAG_SET) == 0) return X509_V_ERR_UNSPECIFIED;
  if (x->altname == nullptr && X509_find_ext_by_nid(x, kNidSubjectAltName, -1) >= 0)
    return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
  return X509_V_OK;
}

}  // namespace

extern "C" {

int NAME_CONSTRAINTS_check(X509 *x, NAME_CONSTRAINTS *nc) {
  if (const int r = cached_names(x); r != X509_V_OK) return r;
  X509_NAME *subject = X509_get0_subject_name(x);
  const int64_t names = static_cast<int64_t>(count_or_zero(X509_NAME_count_entries(subject))) +
                        count_or_zero(sk_GENERAL_NAME_num(x->altname));
  const int64_t constraints = static_cast<int64_t>(count_or_zero(sk_GENERAL_SUBTREE_num(nc->permittedSubtrees))) +
                              count_or_zero(sk_GENERAL_SUBTREE_num(nc->excludedSubtrees));
  if (names > INT32_MAX || constraints > INT32_MAX) return X509_V_ERR_UNSPECIFIED;
  if (names > 0 && constraints > kMaxNameConstraintWork / names) return X509_V_ERR_UNSPECIFIED;

  if (X509_NAME_count_entries(subject) > 0) {
    GENERAL_NAME gen{};
    gen.type = GEN_DIRNAME;
    gen.d.directoryName = subject;
    if (const int r = nc_match(&gen, nc); r != X509_V_OK) return r;
    for (int i = -1; (i = X509_NAME_find_entry_by_nid(subject, kNidEmailAddress, i)) >= 0;) {
      ASN1_STRING *value = X509_NAME_ENTRY_get0_value(X509_NAME_entry_at(subject, i));
      if (value->type != V_ASN1_IA5STRING) return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
      gen.type = GEN_EMAIL;
      gen.d.rfc822Name = value;
      if (const int r = nc_match(&gen, nc); r != X509_V_OK) return r;
    }
  }
  for (int i = 0; i < sk_GENERAL_NAME_num(x->altname); ++i)
    if (const int r = nc_match(sk_GENERAL_NAME_value(x->altname, i), nc); r != X509_V_OK) return r;
  return X509_V_OK;
}

int NAME_CONSTRAINTS_check_CN(X509 *x, NAME_CONSTRAINTS *nc) {
  if (const int r = cached_names(x); r != X509_V_OK) return r;
  const X509_NAME *subject = X509_get0_subject_name(x);
  for (int i = -1; (i = X509_NAME_find_entry_by_nid(subject, kNidCommonName, i)) >= 0;) {
    unsigned char *utf8 = nullptr;
    int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get0_value(X509_NAME_entry_at(subject, i)));
    if (len < 0) return X509_V_ERR_OUT_OF_MEM;
    krvn::OwnedBytes<> own(utf8);
    while (len > 0 && utf8[len - 1] == '\0') --len;
    if (std::memchr(utf8, 0, static_cast<size_t>(len)) != nullptr) return X509_V_ERR_UNSUPPORTED_NAME_SYNTAX;
    if (const int r = check_common_name(utf8, len, nc); r != X509_V_OK) return r;
  }
  return X509_V_OK;
}

}  // extern "C"

extern const X509V3_EXT_METHOD krvn_v3_name_constraints = {
    kNidNameConstraints, 0, NAME_CONSTRAINTS_it, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, v2i_NAME_CONSTRAINTS, i2r_NAME_CONSTRAINTS, nullptr, nullptr};
extern const X509V3_EXT_METHOD krvn_v3_delegated_name_constraints = {
    kNidDelegatedNameConstraints, 0, NAME_CONSTRAINTS_it, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, v2i_NAME_CONSTRAINTS, i2r_NAME_CONSTRAINTS, nullptr, nullptr};
extern const X509V3_EXT_METHOD krvn_v3_holder_name_constraints = {
    kNidHolderNameConstraints, 0, NAME_CONSTRAINTS_it, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, v2i_NAME_CONSTRAINTS, i2r_NAME_CONSTRAINTS, nullptr, nullptr};
