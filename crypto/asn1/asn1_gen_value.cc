// The content of a generator string's type element: its argument turned
// into a value of the universal type in the chosen input format, and the
// SEQUENCE and SET values collected from configuration sections.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypto/asn1/asn1_gen_local.h"
#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/str_util.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"

namespace {

// The format decides which types an argument can become: BOOLEAN, INTEGER, ENUMERATED, OBJECT and
// the times take ASCII only, the text types ASCII or UTF8, OCTET STRING ASCII or HEX, and BIT
// STRING also BITLIST. NULL ignores the format.
constexpr int kFormatAscii = 1;
constexpr int kFormatUtf8 = 2;
constexpr int kFormatHex = 3;
constexpr int kFormatBitlist = 4;

constexpr int kVisibleString = 26;
constexpr int kGeneralString = 27;

// Records `reason` with the argument that could not be converted.
void raise_with_string(int reason, const char *str) {
  ERR_raise(ERR_LIB_ASN1, reason);
  ERR_add_error_data(2, "string=", str);
}

// Leaves *out untouched when the text is not a recognised truth word.
bool parse_bool(const char *str, bool *out) {
  int truth = 0;
  if (krvn_parse_bool_text(str, &truth) == 0) return false;
  *out = truth != 0;
  return true;
}

// An optional "-", then decimal digits or hexadecimal digits after "0x";
// the whole text must be the number.
ASN1_INTEGER *parse_integer(const char *str, int utype) {
  // The sign is taken off before the prefix test, so "-0x1F" leaves the digits "1F" with neg and
  // hex set, which gives -31.
  bool neg = false;
  if (*str == '-') {
    neg = true;
    str++;
  }
  bool hex = false;
  if (str[0] == '0' && (str[1] == 'x' || str[1] == 'X')) {
    hex = true;
    str += 2;
  }
  // The big-number readers take a sign of their own; one here is an error.
  if (*str == '\0' || *str == '-') return nullptr;
  krvn::Owned<BIGNUM, BN_free> bn;
  const int used = hex ? BN_hex2bn(bn.out(), str) : BN_dec2bn(bn.out(), str);
  // The reader returns how many digits it consumed. For "12a" that is 2 against a length of 3, so
  // trailing text makes the whole argument fail.
  if (used <= 0 || static_cast<size_t>(used) != std::strlen(str)) return nullptr;
  // Zero never gets a sign, so "-0" yields plain 0.
  if (neg && BN_is_zero(bn.get()) == 0) BN_set_negative(bn.get(), 1);
  return utype == V_ASN1_ENUMERATED ? BN_to_ASN1_ENUMERATED(bn.get(), nullptr)
                                    : BN_to_ASN1_INTEGER(bn.get(), nullptr);
}

// One number of a bit list: the bit it names is set.
int set_listed_bit(ASN1_BIT_STRING *bits, const char *elem, size_t len) {
  // split_list passes an empty element as null, so "1,,5" and an empty list both fail here.
  if (elem == nullptr) return 0;
  char *eptr = nullptr;
  const unsigned long long n = std::strtoull(elem, &eptr, 10);
  // The element is not terminated at len; the number must stop exactly where the trimmed element
  // does. "3 , 7" passes with lengths 1 and 1, while "3x" fails.
  if (eptr != elem + len) return 0;
  // This also catches text that strtoull cannot hold, which comes back as ULLONG_MAX, and "-1",
  // which wraps to the same value. After it the cast to int keeps the number intact.
  KRVN_RAISE_RETURN_IF(n > static_cast<unsigned long long>(INT32_MAX),
                       ERR_LIB_ASN1, ASN1_R_INVALID_NUMBER, 0);
  KRVN_RAISE_RETURN_IF(ASN1_BIT_STRING_set_bit(bits, static_cast<int>(n), 1) == 0,
                       ERR_LIB_ASN1, ERR_R_ASN1_LIB, 0);
  return 1;
}

// Bit 0 is the top bit of the first byte, so "1,5" gives the single byte 0x44. Bits set before a
// bad element stay in `bits`; byte_string then discards the string.
bool set_bitlist(ASN1_BIT_STRING *bits, const char *str) {
  return krvn::asn1::split_list(str, ',', [bits](const char *elem, size_t len) {
           return set_listed_bit(bits, elem, len);
         }) == 1;
}

bool is_text_type(int utype) {
  switch (utype) {
    case V_ASN1_BMPSTRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING:
    case V_ASN1_UTF8STRING:
    case kVisibleString:
    case V_ASN1_UNIVERSALSTRING:
    case kGeneralString:
    case V_ASN1_NUMERICSTRING:
      return true;
    default:
      return false;
  }
}

// The BIT STRING or OCTET STRING of the argument; null after recording why.
ASN1_STRING *byte_string(const char *str, int format, int utype) {
  krvn::Owned<ASN1_STRING, ASN1_STRING_free> s(ASN1_STRING_type_new(utype));
  KRVN_RAISE_RETURN_IF(!s, ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
  if (format == kFormatHex) {
    long len = 0;
    unsigned char *buf = KORVANE_hexstr2buf(str, &len);
    if (buf == nullptr) {
      raise_with_string(ASN1_R_ILLEGAL_HEX, str);
      return nullptr;
    }
    // The string takes over buf here, so it is not freed separately.
    ASN1_STRING_set0(s.get(), buf, static_cast<int>(len));
  } else if (format == kFormatAscii) {
    KRVN_RAISE_RETURN_IF(ASN1_STRING_set(s.get(), str, -1) == 0, ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
  } else if (format == kFormatBitlist && utype == V_ASN1_BIT_STRING) {
    if (!set_bitlist(s.get(), str)) {
      raise_with_string(ASN1_R_LIST_ERROR, str);
      return nullptr;
    }
    // A bit list returns before the unused-bit count is forced to zero, because its last listed
    // bit need not end a byte.
    return s.release();
  } else {
    // Reached by UTF8 for either type and by BITLIST for an OCTET STRING.
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_ILLEGAL_BITSTRING_FORMAT, nullptr);
  }
  // Bytes given whole fill every bit.
  if (utype == V_ASN1_BIT_STRING) krvn_asn1_string_set_bits_left(s.get(), 0);
  return s.release();
}

void free_type(void *p) { ASN1_TYPE_free(static_cast<ASN1_TYPE *>(p)); }

}  // namespace

// Builds the content first and attaches it to the ASN1_TYPE only at the end, so each failing case
// returns with atmp freed and nothing half set. A null argument counts as an empty one.
ASN1_TYPE *krvn_asn1_gen_value(const char *str, int format, int utype) {
  if (str == nullptr) str = "";
  krvn::Owned<ASN1_TYPE, ASN1_TYPE_free> atmp(ASN1_TYPE_new());
  KRVN_RAISE_RETURN_IF(!atmp, ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
  void *value = nullptr;
  switch (utype) {
    case V_ASN1_NULL:
      KRVN_RAISE_RETURN_IF(*str != '\0', ERR_LIB_ASN1, ASN1_R_ILLEGAL_NULL_VALUE, nullptr);
      break;

    case V_ASN1_BOOLEAN: {
      KRVN_RAISE_RETURN_IF(format != kFormatAscii, ERR_LIB_ASN1, ASN1_R_NOT_ASCII_FORMAT, nullptr);
      bool truth = false;
      if (!parse_bool(str, &truth)) {
        raise_with_string(ASN1_R_ILLEGAL_BOOLEAN, str);
        return nullptr;
      }
      // A BOOLEAN keeps its truth in the value word: any handle is TRUE.
      value = truth ? atmp.get() : nullptr;
      break;
    }

    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED:
      KRVN_RAISE_RETURN_IF(format != kFormatAscii, ERR_LIB_ASN1, ASN1_R_INTEGER_NOT_ASCII_FORMAT, nullptr);
      value = parse_integer(str, utype);
      if (value == nullptr) {
        raise_with_string(ASN1_R_ILLEGAL_INTEGER, str);
        return nullptr;
      }
      break;

    case V_ASN1_OBJECT:
      KRVN_RAISE_RETURN_IF(format != kFormatAscii, ERR_LIB_ASN1, ASN1_R_OBJECT_NOT_ASCII_FORMAT, nullptr);
      value = OBJ_txt2obj(str, 0);
      if (value == nullptr) {
        raise_with_string(ASN1_R_ILLEGAL_OBJECT, str);
        return nullptr;
      }
      break;

    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME: {
      KRVN_RAISE_RETURN_IF(format != kFormatAscii, ERR_LIB_ASN1, ASN1_R_TIME_NOT_ASCII_FORMAT, nullptr);
      krvn::Owned<ASN1_STRING, ASN1_STRING_free> t(ASN1_STRING_type_new(utype));
      if (!t || ASN1_STRING_set(t.get(), str, -1) == 0) {
        t.reset();
        KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
      }
      // The check needs a string that already carries its type, so the text is stored first and
      // then judged as that kind of time.
      if (ASN1_TIME_check(t.get()) == 0) {
        t.reset();
        raise_with_string(ASN1_R_ILLEGAL_TIME_VALUE, str);
        return nullptr;
      }
      value = t.release();
      break;
    }

    case V_ASN1_BIT_STRING:
    case V_ASN1_OCTET_STRING:
      value = byte_string(str, format, utype);
      // byte_string has already recorded the reason, so none is added here.
      if (value == nullptr) return nullptr;
      break;

    default:
      if (!is_text_type(utype)) {
        raise_with_string(ASN1_R_UNSUPPORTED_TYPE, str);
        return nullptr;
      }
      KRVN_RAISE_RETURN_IF(format != kFormatAscii && format != kFormatUtf8, ERR_LIB_ASN1, ASN1_R_ILLEGAL_FORMAT, nullptr);
      {
        ASN1_STRING *s = nullptr;
        const int inform = format == kFormatAscii ? MBSTRING_ASC : MBSTRING_UTF8;
        // The mask holds just the requested type, so characters it cannot represent fail instead
        // of selecting a wider type. The text is converted too: "A" as a BMPSTRING becomes the
        // bytes 00 41.
        if (ASN1_mbstring_copy(&s, reinterpret_cast<const unsigned char *>(str), -1, inform,
                               ASN1_tag2bit(utype)) <= 0) {
          raise_with_string(ERR_R_ASN1_LIB, str);
          return nullptr;
        }
        value = s;
      }
      break;
  }
  // Ownership of value passes to atmp here. For a BOOLEAN only whether the pointer is null counts,
  // and for NULL it is null.
  ASN1_TYPE_set(atmp.get(), utype, value);
  return atmp.release();
}

// Generates each line of the section, encodes the collection and returns that whole encoding,
// header included, as the value's string. A null section gives an empty collection, 30 00 or 31
// 00; a non-null one requires `sections` to be non-null.
ASN1_TYPE *krvn_asn1_gen_multi(int utype, const char *section,
                               const krvn_asn1_gen_sections *sections, int depth, int *perr) {
  ASN1_TYPE *ret = nullptr;
  unsigned char *der = nullptr;
  void *sect = nullptr;
  KORVANE_STACK *sk = KORVANE_sk_new_null();
  KRVN_RAISE_RETURN_IF(sk == nullptr, ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
  if (section != nullptr) {
    sect = krvn_call(sections->get, sections->arg, section);
    if (sect == nullptr) goto done;
    const int n = krvn_call(sections->count, sections->arg, sect);
    for (int i = 0; i < n; i++) {
      const char *line = krvn_call(sections->value, sections->arg, sect, i);
      // Lines may themselves name sections, so depth grows by one per level to let the recursion
      // be bounded.
      ASN1_TYPE *typ = krvn_asn1_generate_at(line, sections, depth + 1, perr);
      if (typ == nullptr) goto done;
      if (KORVANE_sk_push(sk, typ) == 0) {
        // A failed push leaves typ outside the stack, where the cleanup at done would not reach
        // it.
        ASN1_TYPE_free(typ);
        ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
        goto done;
      }
    }
  }
  {
    // The enclosing block keeps these initialised locals out of scope at done, since C++ forbids a
    // goto past an initialisation.
    const auto *any = reinterpret_cast<const ASN1_SEQUENCE_ANY *>(sk);
    // A SET is written with its encodings sorted, a SEQUENCE in line order. Lines giving INTEGER 2
    // then 1 become 31 06 02 01 01 02 01 02 as a SET, but 30 06 02 01 02 02 01 01 as a SEQUENCE.
    const int der_len = utype == V_ASN1_SET ? i2d_ASN1_SET_ANY(any, &der)
                                            : i2d_ASN1_SEQUENCE_ANY(any, &der);
    if (der_len <= 0) goto done;
    ASN1_STRING *s = ASN1_STRING_type_new(utype);
    ret = ASN1_TYPE_new();
    if (s == nullptr || ret == nullptr) {
      ASN1_STRING_free(s);
      ASN1_TYPE_free(ret);
      // Cleared because done returns ret, which has just been freed.
      ret = nullptr;
      ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
      goto done;
    }
    ASN1_STRING_set0(s, der, der_len);
    // The string owns the encoding now; without this the cleanup would free it a second time.
    der = nullptr;
    ASN1_TYPE_set(ret, utype, s);
  }

done:
  // Success and failure both end here. The elements can go even on success, because the result
  // holds their encoding and not the objects.
  KRVN_free(der);
  KORVANE_sk_pop_free(sk, free_type);
  if (sect != nullptr) krvn_call(sections->release, sections->arg, sect);
  return ret;
}
