// INTEGER fields kept as BIGNUMs; the sensitive kind lives in secure memory
// and is cleared when freed.
#include "crypto/asn1/asn1_local.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"

namespace {

// Lets the ASN.1 engine keep an INTEGER as a BIGNUM whose pointer sits in the field. The plain and
// the sensitive item share the free, encode and print callbacks and differ in allocation and
// decoding. The item's size word is used as a flag word, and the shared free reads it to choose
// between an ordinary and a clearing release. Decoding allocates the number when the field is
// still empty.
constexpr int32_t kBnSensitive = 1;

BIGNUM *&field(ASN1_VALUE **pval) { return *reinterpret_cast<BIGNUM **>(pval); }

int bn_new(ASN1_VALUE **pval, const ASN1_ITEM *) {
  field(pval) = BN_new();
  return field(pval) != nullptr ? 1 : 0;
}

int bn_secure_new(ASN1_VALUE **pval, const ASN1_ITEM *) {
  field(pval) = BN_secure_new();
  return field(pval) != nullptr ? 1 : 0;
}

void bn_free(ASN1_VALUE **pval, const ASN1_ITEM *it) {
  if (field(pval) == nullptr) return;
  if ((it->size & kBnSensitive) != 0)
    BN_clear_free(field(pval));
  else
    BN_free(field(pval));
  // Nulling the field makes a second free a no-op and lets a later decode allocate again.
  field(pval) = nullptr;
}

int bn_i2c(const ASN1_VALUE **pval, unsigned char *cont, int *, const ASN1_ITEM *) {
  const BIGNUM *bn = *reinterpret_cast<const BIGNUM *const *>(pval);
  // -1 tells the engine that the field is absent.
  if (bn == nullptr) return -1;
  // The magnitude is written as a non-negative INTEGER: a top bit set (or
  // the value zero) needs a leading zero octet.
  const int pad = (BN_num_bits(bn) & 0x7) == 0 ? 1 : 0;
  // A null cont asks for the length only. 127 has 7 bits and becomes 7F; 255 has 8, so a zero goes
  // in front, giving 00 FF; zero has no bits and no bytes, so the pad is its whole content, 00.
  if (cont != nullptr) {
    if (pad != 0) *cont++ = 0;
    BN_bn2bin(bn, cont);
  }
  return pad + BN_num_bytes(bn);
}

int bn_c2i(ASN1_VALUE **pval, const unsigned char *cont, int len, int, char *, const ASN1_ITEM *it) {
  if (field(pval) == nullptr && bn_new(pval, it) == 0) return 0;
  // The octets are read as an unsigned magnitude, so a leading zero drops out: 00 FF gives 255.
  if (BN_bin2bn(cont, len, field(pval)) == nullptr) {
    bn_free(pval, it);
    return 0;
  }
  return 1;
}

int bn_secure_c2i(ASN1_VALUE **pval, const unsigned char *cont, int len, int utype, char *free_cont,
                  const ASN1_ITEM *it) {
  // The secure number must exist before bn_c2i runs, because that function fills an empty field
  // with an ordinary BN_new number. If decoding then fails, its call to bn_free still clears the
  // number, since the item passed on carries the sensitive flag.
  if (field(pval) == nullptr && bn_secure_new(pval, it) == 0) return 0;
  if (bn_c2i(pval, cont, len, utype, free_cont, it) == 0) return 0;
  BN_set_flags(field(pval), BN_FLG_CONSTTIME);
  return 1;
}

int bn_print(BIO *out, const ASN1_VALUE **pval, const ASN1_ITEM *, int, const ASN1_PCTX *) {
  const BIGNUM *bn = *reinterpret_cast<const BIGNUM *const *>(pval);
  if (BN_print(out, bn) == 0) return 0;
  return BIO_puts(out, "\n") > 0 ? 1 : 0;
}

const ASN1_PRIMITIVE_FUNCS kBignumFuncs = {nullptr, 0, bn_new, bn_free, nullptr, bn_c2i, bn_i2c, bn_print};
const ASN1_PRIMITIVE_FUNCS kCbignumFuncs = {nullptr, 0, bn_secure_new, bn_free, nullptr, bn_secure_c2i,
                                            bn_i2c, bn_print};

}  // namespace

KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(BIGNUM, V_ASN1_INTEGER, &kBignumFuncs, 0)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(CBIGNUM, V_ASN1_INTEGER, &kCbignumFuncs, kBnSensitive)
