// INTEGER fields kept as native 32- and 64-bit numbers, signed or not, with
// or without zero as the default that is left out.
#include <string.h>

#include <limits>
#include <type_traits>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

constexpr int32_t kZeroDefault = 0x1;
constexpr int32_t kSigned = 0x2;

void *&block(ASN1_VALUE **pval) { return *reinterpret_cast<void **>(pval); }

template <class T>
int int_new(ASN1_VALUE **pval, const ASN1_ITEM *) {
  block(pval) = KRVN_zalloc(sizeof(T));
  return block(pval) != nullptr ? 1 : 0;
}

void int_free(ASN1_VALUE **pval, const ASN1_ITEM *) {
  KRVN_free(block(pval));
  block(pval) = nullptr;
}

// An OPTIONAL field is cleared before any block exists: it stays absent.
template <class T>
void int_clear(ASN1_VALUE **pval, const ASN1_ITEM *) {
  if (block(pval) == nullptr) return;
  const T zero = 0;
  memcpy(block(pval), &zero, sizeof zero);
}

template <class T>
T load(const ASN1_VALUE **pval) {
  T v;
  memcpy(&v, *reinterpret_cast<const void *const *>(pval), sizeof v);
  return v;
}

template <class T>
void store(ASN1_VALUE **pval, T v) {
  memcpy(block(pval), &v, sizeof v);
}

// The value as magnitude and sign; -1 when zero is the default and absent.
template <class U>
int int_i2c(const ASN1_VALUE **pval, unsigned char *cont, int *, const ASN1_ITEM *it) {
  if (*pval == nullptr) return -1;
  const U u = load<U>(pval);
  if ((it->size & kZeroDefault) != 0 && u == 0) return -1;
  uint64_t magnitude = u;
  int neg = 0;
  if ((it->size & kSigned) != 0) {
    // The top bit is the sign of the stored two's complement value.
    if ((u >> (sizeof(U) * 8 - 1)) != 0) {
      neg = 1;
      magnitude = static_cast<U>(0 - u);
    }
  }
  return krvn_i2c_uint64_int(cont, magnitude, neg);
}

// Decodes into the field's block, held to the range of U, or of its signed
// twin when the item is signed.
template <class U>
int int_c2i(ASN1_VALUE **pval, const unsigned char *cont, int len, int, char *, const ASN1_ITEM *it) {
  if (block(pval) == nullptr && int_new<U>(pval, it) == 0) return 0;
  if (len == 0) {
    store<U>(pval, 0);
    return 1;
  }
  uint64_t utmp = 0;
  int neg = 0;
  if (!krvn_c2i_uint64_int(&utmp, &neg, &cont, len)) return 0;
  const bool is_signed = (it->size & kSigned) != 0;
  KRVN_RAISE_RETURN_IF(!is_signed && neg != 0, ERR_LIB_ASN1, ASN1_R_ILLEGAL_NEGATIVE_VALUE, 0);
  const uint64_t signed_max = static_cast<uint64_t>(std::numeric_limits<std::make_signed_t<U>>::max());
  if (neg != 0) {
    KRVN_RAISE_RETURN_IF(utmp > signed_max + 1, ERR_LIB_ASN1, ASN1_R_TOO_SMALL, 0);
    utmp = 0 - utmp;
  } else if (utmp > (is_signed ? signed_max : uint64_t{std::numeric_limits<U>::max()})) {
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_TOO_LARGE, 0);
  }
  store<U>(pval, static_cast<U>(utmp));
  return 1;
}

int uint64_print(BIO *out, const ASN1_VALUE **pval, const ASN1_ITEM *it, int, const ASN1_PCTX *) {
  if ((it->size & kSigned) != 0) return BIO_printf(out, "%jd\n", static_cast<intmax_t>(load<int64_t>(pval)));
  return BIO_printf(out, "%ju\n", static_cast<uintmax_t>(load<uint64_t>(pval)));
}

int uint32_print(BIO *out, const ASN1_VALUE **pval, const ASN1_ITEM *it, int, const ASN1_PCTX *) {
  if ((it->size & kSigned) != 0) return BIO_printf(out, "%d\n", static_cast<int>(load<int32_t>(pval)));
  return BIO_printf(out, "%u\n", static_cast<unsigned>(load<uint32_t>(pval)));
}

const ASN1_PRIMITIVE_FUNCS kUint32Funcs = {nullptr, 0, int_new<uint32_t>, int_free, int_clear<uint32_t>,
                                           int_c2i<uint32_t>, int_i2c<uint32_t>, uint32_print};
const ASN1_PRIMITIVE_FUNCS kUint64Funcs = {nullptr, 0, int_new<uint64_t>, int_free, int_clear<uint64_t>,
                                           int_c2i<uint64_t>, int_i2c<uint64_t>, uint64_print};

}  // namespace

KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(INT32, V_ASN1_INTEGER, &kUint32Funcs, kSigned)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(UINT32, V_ASN1_INTEGER, &kUint32Funcs, 0)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(ZINT32, V_ASN1_INTEGER, &kUint32Funcs, kZeroDefault | kSigned)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(ZUINT32, V_ASN1_INTEGER, &kUint32Funcs, kZeroDefault)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(INT64, V_ASN1_INTEGER, &kUint64Funcs, kSigned)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(UINT64, V_ASN1_INTEGER, &kUint64Funcs, 0)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(ZINT64, V_ASN1_INTEGER, &kUint64Funcs, kZeroDefault | kSigned)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(ZUINT64, V_ASN1_INTEGER, &kUint64Funcs, kZeroDefault)
