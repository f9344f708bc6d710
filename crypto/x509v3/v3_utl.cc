// Name/value pairs, the lists that the text forms of extensions are made
// of: building them, reading truth values and integers out of them, and
// splitting one configuration line into them.
#include <cstring>

#include "crypto/x509v3/v3_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/str_util.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"

namespace {

using OwnedBn = krvn::Owned<BIGNUM, BN_free>;
using OwnedText = krvn::OwnedBytes<char>;

// An absent name or value shows as empty text in error data.
const char *or_empty(const char *s) { return s != nullptr ? s : ""; }

// From 128 bits on, a number reads better in hexadecimal.
constexpr int kDecimalBits = 128;

// Writes up to 127 bits in decimal and anything longer as hexadecimal with "0x" after the sign. So
// 2^127 - 1 is decimal, while -2^127 starts with "-0x80". s2i_ASN1_INTEGER reads both forms back.
char *bn_to_text(const BIGNUM *bn) {
  if (BN_num_bits(bn) < kDecimalBits) return BN_bn2dec(bn);
  OwnedText hex(BN_bn2hex(bn));
  if (!hex) return nullptr;
  const bool neg = hex.get()[0] == '-';
  const char *digits = hex.get() + (neg ? 1 : 0);
  const size_t n = std::strlen(digits);
  // The four extra bytes are for a minus sign, "0x" and the terminator, which the copy below
  // brings along with the digits.
  auto *out = static_cast<char *>(KRVN_malloc(n + 4));
  if (out == nullptr) return nullptr;
  char *p = out;
  if (neg) *p++ = '-';
  *p++ = '0';
  *p++ = 'x';
  std::memcpy(p, digits, n + 1);
  return out;
}

// A fixed set of characters, so that the result does not change with the locale as it can with
// isspace.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Cuts leading and trailing white space off s in place.
char *strip(char *s) {
  while (is_space(*s)) s++;
  // The result points into s and is not a new allocation. For text of white space only, s has
  // already reached the terminator, so the second loop stops at once and the result is empty.
  char *end = s + std::strlen(s);
  while (end > s && is_space(end[-1])) end--;
  *end = '\0';
  return s;
}

void free_list(KORVANE_STACK_OF(CONF_VALUE) *list) { sk_CONF_VALUE_pop_free(list, X509V3_conf_free); }

}  // namespace

// Appends a pair holding its own copies of name and value, either of which may be null. A null
// *extlist is replaced by a new list; if the push then fails, that list is removed again and
// *extlist is null as before.
int x509v3_add_len_value(const char *name, const char *value, size_t vallen,
                         KORVANE_STACK_OF(CONF_VALUE) **extlist) {
  KRVN_RAISE_RETURN_IF(extlist == nullptr, ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER, 0);
  // C text ends at the first zero byte, so the three bytes "a", 0, "b" would be stored as "a" and
  // misstate the value. Such a value is refused without raising an error.
  if (value != nullptr && std::memchr(value, 0, vallen) != nullptr) return 0;
  OwnedText tname(name != nullptr ? KRVN_strdup(name) : nullptr);
  OwnedText tvalue(value != nullptr ? KRVN_strndup(value, vallen) : nullptr);
  if ((name != nullptr && !tname) || (value != nullptr && !tvalue)) return 0;
  auto *pair = static_cast<CONF_VALUE *>(KRVN_malloc(sizeof(CONF_VALUE)));
  if (pair == nullptr) return 0;
  const bool made = *extlist == nullptr;
  if (made && (*extlist = sk_CONF_VALUE_new_null()) == nullptr) {
    // The fields of pair are not set yet, so X509V3_conf_free would read garbage pointers; only
    // the block itself is freed.
    KRVN_free(pair);
    KRVN_RAISE_RETURN(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB, 0);
  }
  pair->section = nullptr;
  // The pair takes over both texts here, after the last step that could fail before it is
  // complete.
  pair->name = tname.release();
  pair->value = tvalue.release();
  if (!sk_CONF_VALUE_push(*extlist, pair)) {
    X509V3_conf_free(pair);
    if (made) {
      sk_CONF_VALUE_free(*extlist);
      *extlist = nullptr;
    }
    return 0;
  }
  return 1;
}

int x509v3_add_len_value_uchar(const char *name, const unsigned char *value, size_t vallen,
                               KORVANE_STACK_OF(CONF_VALUE) **extlist) {
  return x509v3_add_len_value(name, reinterpret_cast<const char *>(value), vallen, extlist);
}

// Adds to the latest error in the queue, so the error has to be raised before this call. The 6
// counts the strings that follow.
void x509v3_conf_err(const CONF_VALUE *val) {
  ERR_add_error_data(6, "section:", val->section != nullptr ? val->section : "", ",name:",
                     val->name != nullptr ? val->name : "", ",value:",
                     val->value != nullptr ? val->value : "");
}

// Returns 0 when key is name itself or name followed by a dot and anything more, which lets a
// configuration repeat a key: "email" and "email.1" match "email", "emails" does not.
int v3_name_cmp(const char *key, const char *name) {
  const size_t len = std::strlen(name);
  if (const int r = std::strncmp(key, name, len); r != 0) return r;
  const char c = key[len];
  return c == '\0' || c == '.' ? 0 : 1;
}

extern "C" {

// Frees the pair along with its three texts, so a pair must own them all. It also serves as the
// element destructor when a whole list is freed.
void X509V3_conf_free(CONF_VALUE *val) {
  if (val == nullptr) return;
  KRVN_free(val->name);
  KRVN_free(val->value);
  KRVN_free(val->section);
  KRVN_free(val);
}

int X509V3_add_value(const char *name, const char *value, KORVANE_STACK_OF(CONF_VALUE) **extlist) {
  return x509v3_add_len_value(name, value, value != nullptr ? std::strlen(value) : 0, extlist);
}

int X509V3_add_value_uchar(const char *name, const unsigned char *value,
                           KORVANE_STACK_OF(CONF_VALUE) **extlist) {
  return x509v3_add_len_value_uchar(
      name, value, value != nullptr ? std::strlen(reinterpret_cast<const char *>(value)) : 0,
      extlist);
}

int X509V3_add_value_bool(const char *name, int asn1_bool, KORVANE_STACK_OF(CONF_VALUE) **extlist) {
  return X509V3_add_value(name, asn1_bool ? "TRUE" : "FALSE", extlist);
}

int X509V3_add_value_bool_nf(const char *name, int asn1_bool,
                             KORVANE_STACK_OF(CONF_VALUE) **extlist) {
  // False counts as success and adds nothing, so a null list may still be null afterwards.
  return asn1_bool ? X509V3_add_value(name, "TRUE", extlist) : 1;
}

int X509V3_add_value_int(const char *name, const ASN1_INTEGER *aint,
                         KORVANE_STACK_OF(CONF_VALUE) **extlist) {
  // An absent integer is left out of the list and is not a failure.
  if (aint == nullptr) return 1;
  OwnedText text(i2s_ASN1_INTEGER(nullptr, aint));
  if (!text) return 0;
  return X509V3_add_value(name, text.get(), extlist);
}

int X509V3_get_value_bool(const CONF_VALUE *value, int *asn1_bool) {
  KRVN_RAISE_RETURN_IF(value == nullptr || asn1_bool == nullptr, ERR_LIB_X509V3,
                       ERR_R_PASSED_NULL_PARAMETER, 0);
  int truth = 0;
  // True is stored as 0xff, the octet that DER uses for TRUE. On a failed parse *asn1_bool keeps
  // its old value.
  if (krvn_parse_bool_text(value->value, &truth) != 0) {
    *asn1_bool = truth ? 0xff : 0;
    return 1;
  }
  ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_BOOLEAN_STRING, "name=%s, value=%s",
                 or_empty(value->name), or_empty(value->value));
  return 0;
}

int X509V3_get_value_int(const CONF_VALUE *value, ASN1_INTEGER **aint) {
  KRVN_RAISE_RETURN_IF(value == nullptr || aint == nullptr, ERR_LIB_X509V3,
                       ERR_R_PASSED_NULL_PARAMETER, 0);
  // *aint is replaced only on success, and whatever it pointed to before is not freed here.
  ASN1_INTEGER *itmp = s2i_ASN1_INTEGER(nullptr, value->value);
  if (itmp == nullptr) {
    // The conversion has already raised the error; this only adds which pair caused it.
    ERR_add_error_data(4, "name=", or_empty(value->name), ", value=", or_empty(value->value));
    return 0;
  }
  *aint = itmp;
  return 1;
}

char *i2s_ASN1_INTEGER(const X509V3_EXT_METHOD *, const ASN1_INTEGER *aint) {
  // Null in gives null out with no error raised, unlike the failures below. The text returned
  // otherwise is the caller's to release with KRVN_free.
  if (aint == nullptr) return nullptr;
  OwnedBn bn(ASN1_INTEGER_to_BN(aint, nullptr));
  KRVN_RAISE_RETURN_IF(!bn, ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
  char *text = bn_to_text(bn.get());
  KRVN_RAISE_RETURN_IF(text == nullptr, ERR_LIB_X509V3, ERR_R_X509V3_LIB, nullptr);
  return text;
}

char *i2s_ASN1_ENUMERATED(const X509V3_EXT_METHOD *, const ASN1_ENUMERATED *aint) {
  if (aint == nullptr) return nullptr;
  OwnedBn bn(ASN1_ENUMERATED_to_BN(aint, nullptr));
  KRVN_RAISE_RETURN_IF(!bn, ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
  char *text = bn_to_text(bn.get());
  KRVN_RAISE_RETURN_IF(text == nullptr, ERR_LIB_X509V3, ERR_R_X509V3_LIB, nullptr);
  return text;
}

// Reads an optional minus, an optional "0x" and then digits up to the end of the text. For "-0x1F"
// the sign and prefix are skipped, "1F" is read as 31, and the sign is put back to give -31.
ASN1_INTEGER *s2i_ASN1_INTEGER(const X509V3_EXT_METHOD *, const char *value) {
  KRVN_RAISE_RETURN_IF(value == nullptr, ERR_LIB_X509V3, X509V3_R_INVALID_NULL_VALUE, nullptr);
  const bool neg = value[0] == '-';
  if (neg) value++;
  const bool hex = value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  if (hex) value += 2;
  // The sign is ours to read, once: the number readers would take a
  // second one after it (or after "0x") as part of the digits.
  OwnedBn bn;
  // The readers return how many characters they took and stop at the first one that does not fit.
  // For "12ab" that is 2, and value[2] is not the terminator, so the text is refused.
  int used = 0;
  if (value[0] != '-') used = hex ? BN_hex2bn(bn.out(), value) : BN_dec2bn(bn.out(), value);
  // An empty digit run ("", "-", "0x") is no number either.
  KRVN_RAISE_RETURN_IF(used <= 0 || value[used] != '\0', ERR_LIB_X509V3,
                       X509V3_R_BN_DEC2BN_ERROR, nullptr);
  // "-0" becomes plain zero.
  if (neg && !BN_is_zero(bn.get())) BN_set_negative(bn.get(), 1);
  ASN1_INTEGER *aint = BN_to_ASN1_INTEGER(bn.get(), nullptr);
  KRVN_RAISE_RETURN_IF(aint == nullptr, ERR_LIB_X509V3, X509V3_R_BN_TO_ASN1_INTEGER_ERROR,
                       nullptr);
  return aint;
}

// Splits at commas into items and each item at its first colon, trimming white space around both
// parts. "a:b:c, d" gives a with the value "b:c", then d with no value, since colons inside a
// value are ordinary text.
KORVANE_STACK_OF(CONF_VALUE) *X509V3_parse_list(const char *line) {
  KRVN_RAISE_RETURN_IF(line == nullptr, ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // The separators are overwritten with terminators, so the work is done on a copy. name and item
  // point into it, and X509V3_add_value duplicates what it keeps.
  OwnedText copy(KRVN_strdup(line));
  if (!copy) return nullptr;
  KORVANE_STACK_OF(CONF_VALUE) *values = nullptr;
  bool in_value = false;
  const char *name = nullptr;
  char *item = copy.get();
  // Stays 0 while all is well. A positive value is a reason code to raise at the end, and -1 means
  // that adding a pair failed, for which nothing more is raised. Either one stops the loop.
  int reason = 0;
  // A line break ends the separators: what follows belongs to the last item.
  char *p = copy.get();
  for (; *p != '\0' && *p != '\r' && *p != '\n' && reason == 0; p++) {
    if (!in_value && (*p == ':' || *p == ',')) {
      const bool has_value = *p == ':';
      *p = '\0';
      name = strip(item);
      item = p + 1;
      if (*name == '\0')
        reason = X509V3_R_INVALID_EMPTY_NAME;
      else if (has_value)
        in_value = true;
      else if (!X509V3_add_value(name, nullptr, &values))
        reason = -1;
    } else if (in_value && *p == ',') {
      *p = '\0';
      const char *val = strip(item);
      item = p + 1;
      in_value = false;
      if (*val == '\0')
        reason = X509V3_R_INVALID_NULL_VALUE;
      else if (!X509V3_add_value(name, val, &values))
        reason = -1;
    }
  }
  // The last item has no separator after it and is handled here. That is why "a," fails for an
  // empty name, "a:" for a missing value, and an empty line for an empty name.
  if (reason == 0) {
    const char *rest = strip(item);
    if (*rest == '\0')
      reason = in_value ? X509V3_R_INVALID_NULL_VALUE : X509V3_R_INVALID_EMPTY_NAME;
    else if (!X509V3_add_value(in_value ? name : rest, in_value ? rest : nullptr, &values))
      reason = -1;
  }
  if (reason == 0) return values;
  if (reason > 0) ERR_raise(ERR_LIB_X509V3, reason);
  // One bad item discards the whole line; pairs already gathered are never returned.
  free_list(values);
  return nullptr;
}

}  // extern "C"
