// The text form of EC keys and groups: a heading with the order's size, the
// key octets the kind of output shows, then the group by name or in full.
#include "crypto/ec/ec_local.h"
#include "include/internal/asn1_hex_print.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

// Prints a key or a group to a BIO as indented text. The key entry points choose a kind of output
// and meet in do_EC_KEY_print, which writes a heading, the key octets and then the group through
// ECPKParameters_print. That function takes either the named path or the explicit one, where it
// gathers the curve's numbers into an Explicit for print_explicit. Printing stops at the first
// failed write, so a failure can leave partial text behind.
constexpr int kMaxIndent = 128;
constexpr int kNidCharTwoField = 407;

// Indexed by ktype in do_EC_KEY_print, so the order must match the KRVN_EC_PRINT_ constants.
constexpr const char *kTitles[] = {"Private-Key", "Public-Key", "ECDSA-Parameters"};

// The bytes start on their own line under the label, fifteen to a line,
// always 4 spaces further in than the label, even a label at the cap.
int print_bin(BIO *bp, const char *label, const unsigned char *buf, size_t len, int off) {
  // Nothing to print counts as success; print_explicit relies on this for a group without a seed.
  if (buf == nullptr || len == 0) return 1;
  const int indent = off > 0 ? (off < kMaxIndent ? off : kMaxIndent) : 0;
  if (indent > 0 && BIO_indent(bp, indent, kMaxIndent) == 0) return 0;
  if (BIO_puts(bp, label) <= 0 || BIO_puts(bp, "\n") <= 0) return 0;
  // An off of 200 puts the label at 128 and the bytes at 132, so the cap passed on is 4 higher
  // too.
  return krvn_asn1_hex_lines(bp, buf, len, indent + 4, kMaxIndent + 4);
}

int print_named(BIO *bp, const EC_GROUP *x, int off) {
  const int nid = EC_GROUP_get_curve_nid(x);
  // A group flagged as named but with no curve NID fails here instead of falling back to the
  // explicit form.
  if (BIO_indent(bp, off, kMaxIndent) == 0 || nid == 0 ||
      BIO_printf(bp, "ASN1 OID: %s", OBJ_nid2sn(nid)) <= 0 || BIO_printf(bp, "\n") <= 0)
    return 0;
  const char *nist = EC_curve_nid_to_nist_name(nid);
  // A curve without a NIST name is complete after its OID line.
  if (nist == nullptr) return 1;
  return BIO_indent(bp, off, kMaxIndent) != 0 && BIO_printf(bp, "NIST CURVE: %s\n", nist) > 0
             ? 1
             : 0;
}

const char *generator_label(point_conversion_form_t form) {
  if (form == POINT_CONVERSION_COMPRESSED) return "Generator (compressed):";
  if (form == POINT_CONVERSION_UNCOMPRESSED) return "Generator (uncompressed):";
  return "Generator (hybrid):";
}

// Borrowed pointers only: ECPKParameters_print frees p, a, b and gen, while order and cofactor
// belong to the group. A null cofactor leaves its line out.
struct Explicit {
  const BIGNUM *p, *a, *b, *order, *cofactor;
  const unsigned char *gen;
  size_t gen_len;
};

int print_explicit(BIO *bp, const EC_GROUP *x, const Explicit &e, int off) {
  const int field = EC_GROUP_field_type_nid(x);
  if (BIO_indent(bp, off, kMaxIndent) == 0 ||
      BIO_printf(bp, "Field Type: %s\n", OBJ_nid2sn(field)) <= 0)
    return 0;
  const char *field_label = "Prime:";
  if (field == kNidCharTwoField) {
    const int basis = EC_GROUP_get_basis_type(x);
    if (basis == 0 || BIO_indent(bp, off, kMaxIndent) == 0 ||
        BIO_printf(bp, "Basis Type: %s\n", OBJ_nid2sn(basis)) <= 0)
      return 0;
    field_label = "Polynomial:";
  }
  const unsigned char *seed = EC_GROUP_get0_seed(x);
  return ASN1_bn_print(bp, field_label, e.p, nullptr, off) &&
         ASN1_bn_print(bp, "A:   ", e.a, nullptr, off) &&
         ASN1_bn_print(bp, "B:   ", e.b, nullptr, off) &&
         print_bin(bp, generator_label(EC_GROUP_get_point_conversion_form(x)), e.gen, e.gen_len,
                   off) &&
         ASN1_bn_print(bp, "Order: ", e.order, nullptr, off) &&
         (e.cofactor == nullptr || ASN1_bn_print(bp, "Cofactor: ", e.cofactor, nullptr, off)) &&
         print_bin(bp, "Seed:", seed, seed != nullptr ? EC_GROUP_get_seed_len(x) : 0, off);
}

}  // namespace

extern "C" {

int ECPKParameters_print(BIO *bp, const EC_GROUP *x, int off) {
  if (x == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  BN_CTX *ctx = BN_CTX_new();
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return 0;
  }
  // The named form needs none of the curve's numbers; this early return has to free ctx itself.
  if (EC_GROUP_get_asn1_flag(x) != 0) {
    const int ok = print_named(bp, x, off);
    if (!ok) ERR_raise(ERR_LIB_EC, ERR_R_BIO_LIB);
    BN_CTX_free(ctx);
    return ok;
  }
  int ok = 0;
  // The reason follows the progress: EC while the curve data and generator octets are being
  // fetched, BN if an allocation failed, BIO once printing has begun.
  int reason = ERR_R_EC_LIB;
  unsigned char *gen = nullptr;
  size_t gen_len = 0;
  BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new();
  const EC_POINT *point = EC_GROUP_get0_generator(x);
  const BIGNUM *order = EC_GROUP_get0_order(x);
  const BIGNUM *cofactor = EC_GROUP_get0_cofactor(x);
  if (p == nullptr || a == nullptr || b == nullptr) {
    reason = ERR_R_BN_LIB;
  } else if (EC_GROUP_get_curve(x, p, a, b, ctx) && point != nullptr && order != nullptr &&
             !BN_is_zero(order) &&
             (gen_len = EC_POINT_point2oct_alloc(x, point, EC_GROUP_get_point_conversion_form(x),
                                                 &gen, ctx)) != 0) {
    // A zero cofactor is passed as null and its line dropped, whereas a zero order has already
    // failed the whole print.
    const Explicit e{p, a, b, order,
                     cofactor != nullptr && !BN_is_zero(cofactor) ? cofactor : nullptr, gen,
                     gen_len};
    ok = print_explicit(bp, x, e, off);
    reason = ERR_R_BIO_LIB;
  }
  if (!ok) ERR_raise(ERR_LIB_EC, reason);
  KRVN_clear_free(gen, gen_len);
  BN_free(p);
  BN_free(a);
  BN_free(b);
  BN_CTX_free(ctx);
  return ok;
}

int do_EC_KEY_print(BIO *bp, const EC_KEY *x, int off, int ktype) {
  if (x == nullptr || x->group == nullptr || ktype < KRVN_EC_PRINT_PRIVATE ||
      ktype > KRVN_EC_PRINT_PARAMETERS) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  unsigned char *pub = nullptr, *priv = nullptr;
  size_t pub_len = 0, priv_len = 0;
  bool ok = true;
  // A key without a public point still prints, minus its pub block; only a failed encoding is an
  // error.
  if (ktype != KRVN_EC_PRINT_PARAMETERS && x->pub_key != nullptr)
    ok = (pub_len = EC_KEY_key2buf(x, x->conv_form, &pub, nullptr)) != 0;
  if (ok && ktype == KRVN_EC_PRINT_PRIVATE && x->priv_key != nullptr) {
    // The scalar's octets stay in secure memory for as long as they exist.
    priv_len = EC_KEY_priv2oct(x, nullptr, 0);
    // The first call gave the size; a size of zero leaves priv null and so fails the print.
    priv = priv_len != 0 ? static_cast<unsigned char *>(KRVN_secure_malloc(priv_len)) : nullptr;
    ok = priv != nullptr && EC_KEY_priv2oct(x, priv, priv_len) == priv_len;
  }
  // Both encodings are finished by now, so a failure in either writes nothing to the BIO.
  ok = ok && BIO_indent(bp, off, kMaxIndent) != 0 &&
       BIO_printf(bp, "%s: (%d bit)\n", kTitles[ktype], EC_GROUP_order_bit_length(x->group)) > 0 &&
       (priv == nullptr || (BIO_printf(bp, "%*spriv:\n", off, "") > 0 &&
                            ASN1_buf_print(bp, priv, priv_len, off + 4) != 0)) &&
       (pub == nullptr || (BIO_printf(bp, "%*spub:\n", off, "") > 0 &&
                           ASN1_buf_print(bp, pub, pub_len, off + 4) != 0)) &&
       ECPKParameters_print(bp, x->group, off) != 0;
  if (!ok) ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
  if (priv != nullptr) KRVN_secure_clear_free(priv, priv_len);
  KRVN_free(pub);
  return ok ? 1 : 0;
}

int EC_KEY_print(BIO *bp, const EC_KEY *x, int off) {
  // A null x picks the public kind and is then refused by do_EC_KEY_print, which raises the error.
  const int kind = x != nullptr && x->priv_key != nullptr ? KRVN_EC_PRINT_PRIVATE
                                                          : KRVN_EC_PRINT_PUBLIC;
  return do_EC_KEY_print(bp, x, off, kind);
}

int ECParameters_print(BIO *bp, const EC_KEY *x) {
  return do_EC_KEY_print(bp, x, 4, KRVN_EC_PRINT_PARAMETERS);
}

}  // extern "C"
