// Whether a certificate was issued for a DNS name, e-mail address or IP
// address (RFC 6125 wildcards included), and the lists of a certificate's
// e-mail and OCSP responder addresses.
#include <cstring>

#include "include/internal/x509v3_ipaddr.h"
#include "crypto/x509v3/v3_local.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// These numbers must agree with the toolkit's object table: they are compared with what
// OBJ_obj2nid returns and passed to the extension and subject name lookups.
constexpr int kNidCommonName = 13;
constexpr int kNidEmailAddress = 48;
constexpr int kNidSubjectAltName = 85;
constexpr int kNidInfoAccess = 177;
constexpr int kNidAdOcsp = 178;
constexpr int kNidSmtpUtf8Mailbox = 1208;
// Set by the DNS check itself for a name given with a leading ".".
constexpr unsigned int kDotSubdomains = 0x8000;

using Equal = bool (*)(const unsigned char *pattern, size_t plen, const unsigned char *subject, size_t slen,
                       unsigned int flags);

// Folds ASCII letters only and ignores the locale, so bytes of 0x80 and above compare exactly.
unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool alnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool starts_xn(const unsigned char *p, size_t n) {
  return n >= 4 && fold(p[0]) == 'x' && fold(p[1]) == 'n' && p[2] == '-' && p[3] == '-';
}

// A pattern such as h.b.c covers the subject .b.c: leading characters of
// the pattern are dropped until it is as long as the subject.
void skip_prefix(const unsigned char **pattern, size_t *plen, size_t slen, unsigned int flags) {
  if ((flags & kDotSubdomains) == 0) return;
  const unsigned char *p = *pattern;
  size_t n = *plen;
  while (n > slen && *p != '\0') {
    // With the single-label flag the dropping stops at the first dot. Against .b.c, h.b.c still
    // shrinks to .b.c, but a.h.b.c stops at .h.b.c, which is too long.
    if ((flags & X509_CHECK_FLAG_SINGLE_LABEL_SUBDOMAINS) != 0 && *p == '.') break;
    ++p;
    --n;
  }
  // The caller's pattern changes only when the lengths came out equal. Otherwise it keeps its old
  // length, and the caller's own length test turns it down.
  if (n == slen) {
    *pattern = p;
    *plen = n;
  }
}

bool equal_nocase(const unsigned char *pattern, size_t plen, const unsigned char *subject, size_t slen,
                  unsigned int flags) {
  skip_prefix(&pattern, &plen, slen, flags);
  if (plen != slen) return false;
  for (size_t i = 0; i < plen; ++i) {
    // A NUL in the certificate's name makes the comparison fail even where the subject has the
    // same byte.
    if (pattern[i] == '\0') return false;
    if (fold(pattern[i]) != fold(subject[i])) return false;
  }
  return true;
}

bool equal_case(const unsigned char *pattern, size_t plen, const unsigned char *subject, size_t slen,
                unsigned int flags) {
  skip_prefix(&pattern, &plen, slen, flags);
  return plen == slen && std::memcmp(pattern, subject, plen) == 0;
}

// The domain part compares without case, the local part exactly.
bool equal_email(const unsigned char *a, size_t alen, const unsigned char *b, size_t blen, unsigned int) {
  if (alen != blen) return false;
  size_t i = alen;
  while (i > 0) {
    --i;
    if (a[i] == '@' || b[i] == '@') {
      if (!equal_nocase(a + i, alen - i, b + i, alen - i, 0)) return false;
      break;
    }
  }
  // Reached with i = 0 when there is no "@" or it is the first byte; the whole string is then
  // compared exactly.
  if (i == 0) i = alen;
  return equal_case(a, i, b, i, 0);
}

// The one "*" of a pattern that may stand for part of a name, or null when
// the pattern is to match only itself.
const unsigned char *valid_star(const unsigned char *p, size_t len, unsigned int flags) {
  // One pass over the labels: label_start holds until a label's first character is taken, hyphen
  // marks a "-" just seen, and idna marks a label that began with xn--. A null result is no error,
  // since equal_wildcard then compares the pattern literally.
  const unsigned char *star = nullptr;
  int dots = 0;
  bool label_start = true, hyphen = false, idna = false;
  for (size_t i = 0; i < len; ++i) {
    const unsigned char c = p[i];
    if (c == '*') {
      const bool at_start = label_start;
      const bool at_end = i == len - 1 || p[i + 1] == '.';
      // A second star, a star inside an xn-- label, or one beyond the first label rules the
      // wildcard out.
      if (star != nullptr || idna || dots != 0) return nullptr;
      if ((flags & X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS) != 0 && (!at_start || !at_end)) return nullptr;
      // The star has to touch an edge of its label: f*.b.c and *f.b.c pass, f*o.b.c does not.
      if (!at_start && !at_end) return nullptr;
      star = p + i;
      label_start = false;
    } else if (alnum(c)) {
      if (label_start && starts_xn(p + i, len - i)) idna = true;
      label_start = hyphen = false;
    } else if (c == '.') {
      // Refuses an empty label and a label that ends in a hyphen.
      if (label_start || hyphen) return nullptr;
      label_start = true;
      idna = false;
      ++dots;
    } else if (c == '-') {
      if (label_start) return nullptr;
      hyphen = true;
    } else {
      return nullptr;
    }
  }
  // At least two dots are required, so *.b.c counts as a wildcard and *.c does not. A trailing dot
  // leaves label_start set and is refused too.
  if (label_start || hyphen || dots < 2) return nullptr;
  return star;
}

bool wildcard_match(const unsigned char *prefix, size_t prefix_len, const unsigned char *suffix, size_t suffix_len,
                    const unsigned char *subject, size_t slen, unsigned int flags) {
  // Keeps prefix and suffix from overlapping in the subject, and so wild_end from falling before
  // wild_start. For f*.b.c and foo.b.c the lengths are 1 + 4 against 7, which leaves "oo" for the
  // star.
  if (slen < prefix_len + suffix_len) return false;
  if (!equal_nocase(prefix, prefix_len, subject, prefix_len, flags)) return false;
  const unsigned char *wild_start = subject + prefix_len;
  const unsigned char *wild_end = subject + (slen - suffix_len);
  if (!equal_nocase(wild_end, suffix_len, suffix, suffix_len, flags)) return false;
  bool allow_multi = false, allow_idna = false;
  // The star is a whole label here. It must then stand for at least one character, and only in
  // this form may it cover an xn-- label or, with the multi-label flag, several labels.
  if (prefix_len == 0 && suffix_len > 0 && *suffix == '.') {
    if (wild_start == wild_end) return false;
    allow_idna = true;
    allow_multi = (flags & X509_CHECK_FLAG_MULTI_LABEL_WILDCARDS) != 0;
  }
  if (!allow_idna && starts_xn(subject, slen)) return false;
  // Lets a subject that itself has a "*" in this place match, which the character test below would
  // refuse.
  if (wild_end == wild_start + 1 && *wild_start == '*') return true;
  for (const unsigned char *c = wild_start; c != wild_end; ++c)
    if (!alnum(*c) && *c != '-' && !(allow_multi && *c == '.')) return false;
  return true;
}

bool equal_wildcard(const unsigned char *pattern, size_t plen, const unsigned char *subject, size_t slen,
                    unsigned int flags) {
  const unsigned char *star = nullptr;
  // This is the condition under which do_x509_check sets kDotSubdomains, so a subject with a
  // leading dot goes to equal_nocase and its prefix skipping, and wildcard_match does not see that
  // flag.
  if (!(slen > 1 && subject[0] == '.')) star = valid_star(pattern, plen, flags);
  if (star == nullptr) return equal_nocase(pattern, plen, subject, slen, flags);
  return wildcard_match(pattern, static_cast<size_t>(star - pattern), star + 1,
                        static_cast<size_t>(pattern + plen - star - 1), subject, slen, flags);
}

// alt_type -1: any string type, compared in its UTF-8 form.
int check_string(const ASN1_STRING *a, int alt_type, Equal equal, unsigned int flags, const char *chk,
                 size_t chklen, char **peername) {
  // Returns 1 for a match, 0 for none and -1 when a conversion or allocation failed. An empty
  // certificate string matches nothing.
  if (a->data == nullptr || a->length == 0) return 0;
  const auto *c = reinterpret_cast<const unsigned char *>(chk);
  bool match;
  const unsigned char *text = a->data;
  int len = a->length;
  krvn::OwnedBytes<> utf8_owner(nullptr);
  if (alt_type > 0) {
    if (a->type != alt_type) return 0;
    // Only an IA5String goes through the comparison function. An IP address is an octet string and
    // must agree in length and in each byte, so 4 bytes never match 16.
    match = a->type == V_ASN1_IA5STRING ? equal(a->data, static_cast<size_t>(a->length), c, chklen, flags)
                                        : static_cast<size_t>(a->length) == chklen &&
                                              std::memcmp(a->data, chk, chklen) == 0;
  } else {
    unsigned char *utf8 = nullptr;
    len = ASN1_STRING_to_UTF8(&utf8, a);
    if (len < 0) return -1;
    utf8_owner.reset(utf8);
    text = utf8;
    match = equal(utf8, static_cast<size_t>(len), c, chklen, flags);
  }
  if (!match) return 0;
  // The caller receives its own copy to free, and peername is not written without a match. A
  // failed copy gives -1 although the name matched.
  if (peername != nullptr) {
    *peername = KRVN_strndup(reinterpret_cast<const char *>(text), static_cast<size_t>(len));
    if (*peername == nullptr) return -1;
  }
  return 1;
}

int do_x509_check(X509 *x, const char *chk, size_t chklen, unsigned int flags, int check_type, char **peername) {
  int cnid = NID_undef;
  int alt_type;
  Equal equal;
  // The bit is internal, so a caller's value for it is cleared before the DNS branch decides.
  flags &= ~kDotSubdomains;
  if (check_type == GEN_EMAIL) {
    cnid = kNidEmailAddress;
    alt_type = V_ASN1_IA5STRING;
    equal = equal_email;
  } else if (check_type == GEN_DNS) {
    cnid = kNidCommonName;
    alt_type = V_ASN1_IA5STRING;
    equal = (flags & X509_CHECK_FLAG_NO_WILDCARDS) != 0 ? equal_nocase : equal_wildcard;
    if (chklen > 1 && chk[0] == '.') flags |= kDotSubdomains;
  } else {
    alt_type = V_ASN1_OCTET_STRING;
    equal = equal_case;
  }

  bool san_present = false;
  auto *gens = static_cast<GENERAL_NAMES *>(X509_get_ext_decoded(x, kNidSubjectAltName, nullptr, nullptr));
  if (gens != nullptr) {
    int rv = 0;
    // Stops at the first match or error, because either makes rv non-zero.
    for (int i = 0; i < sk_GENERAL_NAME_num(gens) && rv == 0; ++i) {
      const GENERAL_NAME *gen = sk_GENERAL_NAME_value(gens, i);
      const ASN1_STRING *cstr;
      if (check_type == GEN_EMAIL && gen->type == GEN_OTHERNAME &&
          OBJ_obj2nid(gen->d.otherName->type_id) == kNidSmtpUtf8Mailbox &&
          gen->d.otherName->value->type == V_ASN1_UTF8STRING) {
        // -1 sends check_string down its UTF-8 branch, as this mailbox form is a UTF8String and
        // not an IA5String.
        alt_type = -1;
        cstr = gen->d.otherName->value->value.utf8string;
      } else if (gen->type == check_type) {
        cstr = gen->d.ia5;
      } else {
        continue;
      }
      san_present = true;
      rv = check_string(cstr, alt_type, equal, flags, chk, chklen, peername);
    }
    GENERAL_NAMES_free(gens);
    if (rv != 0) return rv;
    // Once the certificate has an alternative name of the kind asked for, the subject no longer
    // counts unless the caller's flag demands it.
    if (san_present && (flags & X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT) == 0) return 0;
  }
  // An IP check leaves cnid undefined and so never falls back to the subject.
  if (cnid == NID_undef || (flags & X509_CHECK_FLAG_NEVER_CHECK_SUBJECT) != 0) return 0;
  const X509_NAME *name = X509_get0_subject_name(x);
  // Each search resumes after index j; -1 starts at the first entry, and a negative result ends
  // the loop.
  for (int j = -1; (j = X509_NAME_find_entry_by_nid(name, cnid, j)) >= 0;) {
    const ASN1_STRING *str = X509_NAME_ENTRY_get0_value(X509_NAME_entry_at(name, j));
    if (const int rv = check_string(str, -1, equal, flags, chk, chklen, peername); rv != 0) return rv;
  }
  return 0;
}

// -2 for a name with a NUL inside it; one trailing NUL is dropped.
bool take_name(const char *chk, size_t *chklen) {
  if (chk == nullptr) return false;
  if (*chklen == 0) {
    *chklen = std::strlen(chk);
    return true;
  }
  // The last byte is left out of the search when there are more: "a" plus NUL with length 2 passes
  // and shrinks to 1, while a lone NUL of length 1 is refused.
  if (std::memchr(chk, '\0', *chklen > 1 ? *chklen - 1 : *chklen) != nullptr) return false;
  if (*chklen > 1 && chk[*chklen - 1] == '\0') --*chklen;
  return true;
}

using StringList = KORVANE_STACK_OF(KORVANE_STRING);

int string_cmp(const char *const *a, const char *const *b) { return std::strcmp(*a, *b); }

void string_free(char *s) { KRVN_free(s); }

// Adds a copy of an IA5String that is non-empty, NUL-free and not in the
// list yet; the list keeps the order the strings were found in.
bool append_ia5(StringList **list, const ASN1_STRING *s) {
  // A string that is skipped still returns true; false is kept for a failed allocation.
  if (s->type != V_ASN1_IA5STRING || s->data == nullptr || s->length == 0) return true;
  if (std::memchr(s->data, 0, static_cast<size_t>(s->length)) != nullptr) return true;
  if (*list == nullptr && (*list = sk_KORVANE_STRING_new(string_cmp)) == nullptr) return false;
  for (int i = 0; i < sk_KORVANE_STRING_num(*list); ++i)
    if (std::strcmp(sk_KORVANE_STRING_value(*list, i), reinterpret_cast<const char *>(s->data)) == 0) return true;
  char *copy = KRVN_strndup(reinterpret_cast<const char *>(s->data), static_cast<size_t>(s->length));
  if (copy == nullptr || sk_KORVANE_STRING_push(*list, copy) == 0) {
    KRVN_free(copy);
    // On failure the whole list is released and the caller's pointer cleared, so callers can
    // return at once without freeing anything.
    X509_email_free(*list);
    *list = nullptr;
    return false;
  }
  return true;
}

StringList *get_email(const X509_NAME *name, const GENERAL_NAMES *gens) {
  StringList *ret = nullptr;
  // Subject addresses come first, then those of the alternative names; an address in both appears
  // once, at its earlier place.
  for (int i = -1; (i = X509_NAME_find_entry_by_nid(name, kNidEmailAddress, i)) >= 0;)
    if (!append_ia5(&ret, X509_NAME_ENTRY_get0_value(X509_NAME_entry_at(name, i)))) return nullptr;
  for (int i = 0; i < sk_GENERAL_NAME_num(gens); ++i) {
    const GENERAL_NAME *gen = sk_GENERAL_NAME_value(gens, i);
    if (gen->type == GEN_EMAIL && !append_ia5(&ret, gen->d.rfc822Name)) return nullptr;
  }
  return ret;
}

}  // namespace

// The result points into pattern, so it lives only as long as the pattern does.
const unsigned char *krvn_dns_wildcard(const unsigned char *pattern, size_t len, unsigned int flags) {
  return valid_star(pattern, len, flags);
}

// Unlike equal_nocase, this treats a NUL as an ordinary byte; both buffers must hold n bytes.
bool krvn_ascii_caseeq(const unsigned char *a, const unsigned char *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

extern "C" {

int X509_check_host(X509 *x, const char *chk, size_t chklen, unsigned int flags, char **peername) {
  if (!take_name(chk, &chklen)) return -2;
  return do_x509_check(x, chk, chklen, flags, GEN_DNS, peername);
}

int X509_check_email(X509 *x, const char *chk, size_t chklen, unsigned int flags) {
  if (!take_name(chk, &chklen)) return -2;
  return do_x509_check(x, chk, chklen, flags, GEN_EMAIL, nullptr);
}

int X509_check_ip(X509 *x, const unsigned char *chk, size_t chklen, unsigned int flags) {
  // The address is raw bytes in which zeros are normal, so it skips take_name and chklen must be
  // the real length.
  if (chk == nullptr) return -2;
  return do_x509_check(x, reinterpret_cast<const char *>(chk), chklen, flags, GEN_IPADD, nullptr);
}

int X509_check_ip_asc(X509 *x, const char *ipasc, unsigned int flags) {
  if (ipasc == nullptr) return -2;
  unsigned char ipout[16];
  const int iplen = krvn_a2i_ipadd(ipout, ipasc);
  if (iplen == 0) return -2;
  return X509_check_ip(x, ipout, static_cast<size_t>(iplen), flags);
}

StringList *X509_get1_email(X509 *x) {
  auto *gens = static_cast<GENERAL_NAMES *>(X509_get_ext_decoded(x, kNidSubjectAltName, nullptr, nullptr));
  StringList *ret = get_email(X509_get0_subject_name(x), gens);
  // The list holds copies, so the decoded names can be freed before it is returned.
  GENERAL_NAMES_free(gens);
  return ret;
}

StringList *X509_REQ_get1_email(X509_REQ *x) {
  X509_EXTENSIONS *exts = X509_REQ_extensions_decoded(x);
  auto *gens = static_cast<GENERAL_NAMES *>(X509V3_get_ext_decoded(exts, kNidSubjectAltName, nullptr, nullptr));
  StringList *ret = get_email(X509_REQ_get0_subject_name(x), gens);
  GENERAL_NAMES_free(gens);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return ret;
}

StringList *X509_get1_ocsp(X509 *x) {
  auto *info = static_cast<AUTHORITY_INFO_ACCESS *>(X509_get_ext_decoded(x, kNidInfoAccess, nullptr, nullptr));
  if (info == nullptr) return nullptr;
  StringList *ret = nullptr;
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(info); ++i) {
    const ACCESS_DESCRIPTION *ad = sk_ACCESS_DESCRIPTION_value(info, i);
    if (OBJ_obj2nid(ad->method) != kNidAdOcsp || ad->location->type != GEN_URI) continue;
    // A failed append has already released the list and set ret to null, so leaving the loop
    // returns null and still frees info.
    if (!append_ia5(&ret, ad->location->d.uniformResourceIdentifier)) break;
  }
  AUTHORITY_INFO_ACCESS_free(info);
  return ret;
}

void X509_email_free(StringList *sk) { sk_KORVANE_STRING_pop_free(sk, string_free); }

}  // extern "C"
