// The built-in curves: their table, the names and NIST names that map to
// them, groups made from a curve identifier, and the recognition of a
// built-in curve among explicit parameters.
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "include/internal/ec.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "runtime/runtime.h"

namespace {

// Turns a static table of curve constants into EC_GROUP objects and back into identifiers. The
// constants are packed from hexadecimal text at compile time, so a malformed entry stops the
// build. A request by identifier finds its row, then copies that row's prepared group from a cache
// guarded by a read-write lock, building the group on first use. Recognition goes the other way: a
// group's parameters are laid out in the row format and compared byte for byte. Cache slots are
// matched to rows by position, so the table and the slot array must have the same length.
constexpr int kPrimeField = 406;
// Recognition compares these two values with what EC_GROUP_field_type_nid returns, so they cannot
// be renumbered freely.
constexpr int kBinaryField = 407;

// Seed bytes followed by p, a, b, x, y and the order, each L bytes wide.
template <unsigned S, unsigned L>
struct CurveBlob {
  // Carried with the bytes so that a table row takes its lengths from the blob itself and cannot
  // disagree with it.
  static constexpr unsigned seed_len = S, param_len = L;
  // With S = 20 and L = 14 this is 20 + 84 = 104 bytes, and x, the fourth number, starts at 20 + 3
  // * 14 = 62.
  unsigned char bytes[S + 6 * L];
};

// Not constexpr: reaching it while the tables are built stops the build.
[[maybe_unused]] void bad_curve_data(const char *) {}

// Lower-case digits are rejected too, so the data files must use upper case.
consteval unsigned hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  bad_curve_data("not an upper-case hexadecimal digit");
  return 0;
}

consteval unsigned hex_length(const char *s) {
  unsigned n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// Writes a hexadecimal number right-aligned into width bytes at out.
consteval void put_hex(unsigned char *out, unsigned width, const char *s) {
  const unsigned digits = hex_length(s);
  // Checked before any write, because a longer number would make the byte index below run under
  // zero.
  if (digits > 2 * width) bad_curve_data("number wider than the parameter length");
  for (unsigned i = 0; i < width; ++i) out[i] = 0;
  for (unsigned i = 0; i < digits; ++i) {
    // Counts digits from the right end, so a short or odd-length number gets leading zeros. "ABC"
    // in two bytes: A has from_right 2 and lands in the low half of byte 0, B in the high half of
    // byte 1, C in its low half, giving 0A BC.
    const unsigned from_right = digits - 1 - i;
    const unsigned byte = width - 1 - from_right / 2;
    out[byte] = static_cast<unsigned char>(out[byte] | hex_digit(s[i]) << (4 * (from_right % 2)));
  }
}

template <unsigned S, unsigned L>
consteval CurveBlob<S, L> curve(const char *seed, const char *p, const char *a, const char *b,
                                const char *x, const char *y, const char *order) {
  // A seed must fill its bytes exactly, unlike the numbers, which may be shorter and are padded. A
  // curve without a seed passes an empty string and S = 0.
  if (hex_length(seed) != 2 * S) bad_curve_data("seed of the wrong length");
  CurveBlob<S, L> c{};
  if constexpr (S != 0) put_hex(c.bytes, S, seed);
  const char *const numbers[6] = {p, a, b, x, y, order};
  // This order of the six numbers is relied on by row_param's callers and by the single comparison
  // in krvn_ec_curve_nid_from_params.
  for (unsigned i = 0; i < 6; ++i) put_hex(c.bytes + S + i * L, L, numbers[i]);
  return c;
}

#include "crypto/ec/ec_curve_data_binary.inc"
#include "crypto/ec/ec_curve_data_prime.inc"

// One built-in curve. Several rows may point at the same blob under different identifiers, as
// "sect163k1" and "wap-wsg-idm-ecid-wtls3" do.
struct CurveRow {
  int nid;
  const char *name;
  int field_type;
  unsigned seed_len;
  unsigned param_len;
  // Kept apart from the blob and small enough for one word; the largest here is 0xFF70.
  unsigned cofactor;
  // Points at the seed when there is one, otherwise straight at p.
  const unsigned char *data;
  // Null selects the generic constructor for the row's field type; otherwise the function supplies
  // the method to build the group with.
  const EC_METHOD *(*meth)();
  const char *comment;
};

// Takes both lengths from the blob and leaves the method null.
#define ROW(nid, name, field, blob, h, comment)                                               \
  {nid,    name, field, blob.seed_len, blob.param_len, h, blob.bytes, nullptr, \
   comment}

#define OAKLEY_COMMENT(n, bits)                                                    \
  "\n\tIPSec/IKE/Oakley curve #" #n " over a " #bits " bit binary field.\n"        \
  "\tNot suitable for ECDSA.\n\tQuestionable extension field!"

// Searched in this order: where two rows hold the same curve the first wins.
constexpr const CurveRow kCurves[] = {
    ROW(704, "secp112r1", kPrimeField, kSecp112r1, 1,
        "SECG/WTLS curve over a 112 bit prime field"),
    ROW(705, "secp112r2", kPrimeField, kSecp112r2, 4,
        "SECG curve over a 112 bit prime field"),
    ROW(706, "secp128r1", kPrimeField, kSecp128r1, 1,
        "SECG curve over a 128 bit prime field"),
    ROW(707, "secp128r2", kPrimeField, kSecp128r2, 4,
        "SECG curve over a 128 bit prime field"),
    ROW(708, "secp160k1", kPrimeField, kSecp160k1, 1,
        "SECG curve over a 160 bit prime field"),
    ROW(709, "secp160r1", kPrimeField, kSecp160r1, 1,
        "SECG curve over a 160 bit prime field"),
    ROW(710, "secp160r2", kPrimeField, kSecp160r2, 1,
        "SECG/WTLS curve over a 160 bit prime field"),
    ROW(711, "secp192k1", kPrimeField, kSecp192k1, 1,
        "SECG curve over a 192 bit prime field"),
    ROW(712, "secp224k1", kPrimeField, kSecp224k1, 1,
        "SECG curve over a 224 bit prime field"),
    ROW(713, "secp224r1", kPrimeField, kSecp224r1, 1,
        "NIST/SECG curve over a 224 bit prime field"),
    ROW(714, "secp256k1", kPrimeField, kSecp256k1, 1,
        "SECG curve over a 256 bit prime field"),
    ROW(715, "secp384r1", kPrimeField, kSecp384r1, 1,
        "NIST/SECG curve over a 384 bit prime field"),
    ROW(716, "secp521r1", kPrimeField, kSecp521r1, 1,
        "NIST/SECG curve over a 521 bit prime field"),
    ROW(409, "prime192v1", kPrimeField, kPrime192v1, 1,
        "NIST/X9.62/SECG curve over a 192 bit prime field"),
    ROW(410, "prime192v2", kPrimeField, kPrime192v2, 1,
        "X9.62 curve over a 192 bit prime field"),
    ROW(411, "prime192v3", kPrimeField, kPrime192v3, 1,
        "X9.62 curve over a 192 bit prime field"),
    ROW(412, "prime239v1", kPrimeField, kPrime239v1, 1,
        "X9.62 curve over a 239 bit prime field"),
    ROW(413, "prime239v2", kPrimeField, kPrime239v2, 1,
        "X9.62 curve over a 239 bit prime field"),
    ROW(414, "prime239v3", kPrimeField, kPrime239v3, 1,
        "X9.62 curve over a 239 bit prime field"),
    ROW(415, "prime256v1", kPrimeField, kPrime256v1, 1,
        "X9.62/SECG curve over a 256 bit prime field"),
    ROW(717, "sect113r1", kBinaryField, kSect113r1, 2,
        "SECG curve over a 113 bit binary field"),
    ROW(718, "sect113r2", kBinaryField, kSect113r2, 2,
        "SECG curve over a 113 bit binary field"),
    ROW(719, "sect131r1", kBinaryField, kSect131r1, 2,
        "SECG/WTLS curve over a 131 bit binary field"),
    ROW(720, "sect131r2", kBinaryField, kSect131r2, 2,
        "SECG curve over a 131 bit binary field"),
    ROW(721, "sect163k1", kBinaryField, kSect163k1, 2,
        "NIST/SECG/WTLS curve over a 163 bit binary field"),
    ROW(722, "sect163r1", kBinaryField, kSect163r1, 2,
        "SECG curve over a 163 bit binary field"),
    ROW(723, "sect163r2", kBinaryField, kSect163r2, 2,
        "NIST/SECG curve over a 163 bit binary field"),
    ROW(724, "sect193r1", kBinaryField, kSect193r1, 2,
        "SECG curve over a 193 bit binary field"),
    ROW(725, "sect193r2", kBinaryField, kSect193r2, 2,
        "SECG curve over a 193 bit binary field"),
    ROW(726, "sect233k1", kBinaryField, kSect233k1, 4,
        "NIST/SECG/WTLS curve over a 233 bit binary field"),
    ROW(727, "sect233r1", kBinaryField, kSect233r1, 2,
        "NIST/SECG/WTLS curve over a 233 bit binary field"),
    ROW(728, "sect239k1", kBinaryField, kSect239k1, 4,
        "SECG curve over a 239 bit binary field"),
    ROW(729, "sect283k1", kBinaryField, kSect283k1, 4,
        "NIST/SECG curve over a 283 bit binary field"),
    ROW(730, "sect283r1", kBinaryField, kSect283r1, 2,
        "NIST/SECG curve over a 283 bit binary field"),
    ROW(731, "sect409k1", kBinaryField, kSect409k1, 4,
        "NIST/SECG curve over a 409 bit binary field"),
    ROW(732, "sect409r1", kBinaryField, kSect409r1, 2,
        "NIST/SECG curve over a 409 bit binary field"),
    ROW(733, "sect571k1", kBinaryField, kSect571k1, 4,
        "NIST/SECG curve over a 571 bit binary field"),
    ROW(734, "sect571r1", kBinaryField, kSect571r1, 2,
        "NIST/SECG curve over a 571 bit binary field"),
    ROW(684, "c2pnb163v1", kBinaryField, kC2pnb163v1, 2,
        "X9.62 curve over a 163 bit binary field"),
    ROW(685, "c2pnb163v2", kBinaryField, kC2pnb163v2, 2,
        "X9.62 curve over a 163 bit binary field"),
    ROW(686, "c2pnb163v3", kBinaryField, kC2pnb163v3, 2,
        "X9.62 curve over a 163 bit binary field"),
    ROW(687, "c2pnb176v1", kBinaryField, kC2pnb176v1, 0xFF6E,
        "X9.62 curve over a 176 bit binary field"),
    ROW(688, "c2tnb191v1", kBinaryField, kC2tnb191v1, 2,
        "X9.62 curve over a 191 bit binary field"),
    ROW(689, "c2tnb191v2", kBinaryField, kC2tnb191v2, 4,
        "X9.62 curve over a 191 bit binary field"),
    ROW(690, "c2tnb191v3", kBinaryField, kC2tnb191v3, 6,
        "X9.62 curve over a 191 bit binary field"),
    ROW(693, "c2pnb208w1", kBinaryField, kC2pnb208w1, 0xFE48,
        "X9.62 curve over a 208 bit binary field"),
    ROW(694, "c2tnb239v1", kBinaryField, kC2tnb239v1, 4,
        "X9.62 curve over a 239 bit binary field"),
    ROW(695, "c2tnb239v2", kBinaryField, kC2tnb239v2, 6,
        "X9.62 curve over a 239 bit binary field"),
    ROW(696, "c2tnb239v3", kBinaryField, kC2tnb239v3, 0xA,
        "X9.62 curve over a 239 bit binary field"),
    ROW(699, "c2pnb272w1", kBinaryField, kC2pnb272w1, 0xFF06,
        "X9.62 curve over a 272 bit binary field"),
    ROW(700, "c2pnb304w1", kBinaryField, kC2pnb304w1, 0xFE2E,
        "X9.62 curve over a 304 bit binary field"),
    ROW(701, "c2tnb359v1", kBinaryField, kC2tnb359v1, 0x4C,
        "X9.62 curve over a 359 bit binary field"),
    ROW(702, "c2pnb368w1", kBinaryField, kC2pnb368w1, 0xFF70,
        "X9.62 curve over a 368 bit binary field"),
    ROW(703, "c2tnb431r1", kBinaryField, kC2tnb431r1, 0x2760,
        "X9.62 curve over a 431 bit binary field"),
    ROW(735, "wap-wsg-idm-ecid-wtls1", kBinaryField, kWtls1, 2,
        "WTLS curve over a 113 bit binary field"),
    ROW(736, "wap-wsg-idm-ecid-wtls3", kBinaryField, kSect163k1, 2,
        "NIST/SECG/WTLS curve over a 163 bit binary field"),
    ROW(737, "wap-wsg-idm-ecid-wtls4", kBinaryField, kSect113r1, 2,
        "SECG curve over a 113 bit binary field"),
    ROW(738, "wap-wsg-idm-ecid-wtls5", kBinaryField, kC2pnb163v1, 2,
        "X9.62 curve over a 163 bit binary field"),
    ROW(739, "wap-wsg-idm-ecid-wtls6", kPrimeField, kSecp112r1, 1,
        "SECG/WTLS curve over a 112 bit prime field"),
    ROW(740, "wap-wsg-idm-ecid-wtls7", kPrimeField, kSecp160r2, 1,
        "SECG/WTLS curve over a 160 bit prime field"),
    ROW(741, "wap-wsg-idm-ecid-wtls8", kPrimeField, kWtls8, 1,
        "WTLS curve over a 112 bit prime field"),
    ROW(742, "wap-wsg-idm-ecid-wtls9", kPrimeField, kWtls9, 1,
        "WTLS curve over a 160 bit prime field"),
    ROW(743, "wap-wsg-idm-ecid-wtls10", kBinaryField, kSect233k1, 4,
        "NIST/SECG/WTLS curve over a 233 bit binary field"),
    ROW(744, "wap-wsg-idm-ecid-wtls11", kBinaryField, kSect233r1, 2,
        "NIST/SECG/WTLS curve over a 233 bit binary field"),
    ROW(745, "wap-wsg-idm-ecid-wtls12", kPrimeField, kWtls12, 1,
        "WTLS curve over a 224 bit prime field"),
    ROW(749, "Oakley-EC2N-3", kBinaryField, kOakley3, 3, OAKLEY_COMMENT(3, 155)),
    ROW(750, "Oakley-EC2N-4", kBinaryField, kOakley4, 2, OAKLEY_COMMENT(4, 185)),
    ROW(921, "brainpoolP160r1", kPrimeField, kBrainpoolP160r1, 1,
        "RFC 5639 curve over a 160 bit prime field"),
    ROW(922, "brainpoolP160t1", kPrimeField, kBrainpoolP160t1, 1,
        "RFC 5639 curve over a 160 bit prime field"),
    ROW(923, "brainpoolP192r1", kPrimeField, kBrainpoolP192r1, 1,
        "RFC 5639 curve over a 192 bit prime field"),
    ROW(924, "brainpoolP192t1", kPrimeField, kBrainpoolP192t1, 1,
        "RFC 5639 curve over a 192 bit prime field"),
    ROW(925, "brainpoolP224r1", kPrimeField, kBrainpoolP224r1, 1,
        "RFC 5639 curve over a 224 bit prime field"),
    ROW(926, "brainpoolP224t1", kPrimeField, kBrainpoolP224t1, 1,
        "RFC 5639 curve over a 224 bit prime field"),
    ROW(927, "brainpoolP256r1", kPrimeField, kBrainpoolP256r1, 1,
        "RFC 5639 curve over a 256 bit prime field"),
    ROW(928, "brainpoolP256t1", kPrimeField, kBrainpoolP256t1, 1,
        "RFC 5639 curve over a 256 bit prime field"),
    ROW(929, "brainpoolP320r1", kPrimeField, kBrainpoolP320r1, 1,
        "RFC 5639 curve over a 320 bit prime field"),
    ROW(930, "brainpoolP320t1", kPrimeField, kBrainpoolP320t1, 1,
        "RFC 5639 curve over a 320 bit prime field"),
    ROW(931, "brainpoolP384r1", kPrimeField, kBrainpoolP384r1, 1,
        "RFC 5639 curve over a 384 bit prime field"),
    ROW(932, "brainpoolP384t1", kPrimeField, kBrainpoolP384t1, 1,
        "RFC 5639 curve over a 384 bit prime field"),
    ROW(933, "brainpoolP512r1", kPrimeField, kBrainpoolP512r1, 1,
        "RFC 5639 curve over a 512 bit prime field"),
    ROW(934, "brainpoolP512t1", kPrimeField, kBrainpoolP512t1, 1,
        "RFC 5639 curve over a 512 bit prime field"),
    ROW(1172, "SM2", kPrimeField, kSm2, 1, "SM2 curve over a 256 bit prime field"),
};

#undef ROW
#undef OAKLEY_COMMENT

constexpr size_t kCurveCount = sizeof(kCurves) / sizeof(kCurves[0]);
// A row added or dropped by accident fails here. The count also sizes the cache's slot array and
// is what EC_get_builtin_curves reports.
static_assert(kCurveCount == 82);

struct NistName {
  const char *name;
  int nid;
};

// Serves as the list of NIST curves as well as a name map: EC_GROUP_check_named_curve treats a
// curve missing here as not NIST. Each identifier also has a row in kCurves.
constexpr const NistName kNistNames[] = {
    {"B-163", 723}, {"B-233", 727}, {"B-283", 730}, {"B-409", 732}, {"B-571", 734},
    {"K-163", 721}, {"K-233", 726}, {"K-283", 729}, {"K-409", 731}, {"K-571", 733},
    {"P-192", 409}, {"P-224", 713}, {"P-256", 415}, {"P-384", 715}, {"P-521", 716},
};

const CurveRow *find_row(int nid) {
  // Zero and negative values are "no curve" and error results elsewhere in this code, so they
  // never reach the search.
  if (nid <= 0) return nullptr;
  for (const CurveRow &row : kCurves)
    if (row.nid == nid) return &row;
  return nullptr;
}

// The index follows the blob's order: 0 is p, 1 a, 2 b, 3 x, 4 y and 5 the order. The seed is
// skipped first, so a row without one starts at offset 0.
const unsigned char *row_param(const CurveRow &row, int index) {
  return row.data + row.seed_len + static_cast<size_t>(index) * row.param_len;
}

BIGNUM *row_number(const CurveRow &row, int index, BIGNUM *out) {
  return BN_bin2bn(row_param(row, index), static_cast<int>(row.param_len), out);
}

// Builds a group from the raw constants without touching the cache. The steps depend on each
// other: the curve must exist before a point can be made on it, and the generator needs that
// point. The caller owns the result; on failure all partial work is freed and null returned.
EC_GROUP *group_from_row(KRVN_LIB_CTX *libctx, const char *propq, const CurveRow &row) {
  BN_CTX *ctx = BN_CTX_new_ex(libctx);
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return nullptr;
  }
  EC_GROUP *group = nullptr;
  EC_POINT *gen = nullptr;
  BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new(), *x = BN_new(), *y = BN_new(),
         *order = BN_new(), *cofactor = BN_new();
  bool ok = false;
  if (p == nullptr || a == nullptr || b == nullptr || x == nullptr || y == nullptr ||
      order == nullptr || cofactor == nullptr || row_number(row, 0, p) == nullptr ||
      row_number(row, 1, a) == nullptr || row_number(row, 2, b) == nullptr ||
      row_number(row, 3, x) == nullptr || row_number(row, 4, y) == nullptr ||
      row_number(row, 5, order) == nullptr || !BN_set_word(cofactor, row.cofactor)) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    goto done;
  }
  if (row.meth != nullptr) {
    group = krvn_ec_group_new_ex(libctx, propq, row.meth());
    // A group whose curve could not be set is dropped here, so that the null test below covers
    // this path and the constructors alike.
    if (group != nullptr && !EC_GROUP_set_curve(group, p, a, b, ctx)) {
      EC_GROUP_free(group);
      group = nullptr;
    }
  } else if (row.field_type == kPrimeField) {
    group = EC_GROUP_new_curve_GFp(p, a, b, ctx);
  } else {
    group = EC_GROUP_new_curve_GF2m(p, a, b, ctx);
  }
  if (group == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    goto done;
  }
  EC_GROUP_set_curve_nid(group, row.nid);
  if ((gen = EC_POINT_new(group)) == nullptr ||
      !EC_POINT_set_affine_coordinates(group, gen, x, y, ctx) ||
      !EC_GROUP_set_generator(group, gen, order, cofactor)) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    goto done;
  }
  // The seed is optional data stored with the group; rows without one skip the call rather than
  // pass a zero length.
  if (row.seed_len != 0 && EC_GROUP_set_seed(group, row.data, row.seed_len) == 0) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    goto done;
  }
  if (EC_GROUP_get_asn1_flag(group) == 1) {
    const ASN1_OBJECT *obj = OBJ_nid2obj(row.nid);
    if (obj == nullptr) {
      ERR_raise(ERR_LIB_EC, ERR_R_OBJ_LIB);
      goto done;
    }
    // A curve whose identifier has no encoded object identifier cannot be written by name, so its
    // group loses the named-curve flag. krvn_ec_group_shared_by_curve_name later declines such a
    // group for the same flag.
    if (OBJ_length(obj) == 0) EC_GROUP_set_asn1_flag(group, 0);
  }
  ok = true;
done:
  // Reached with group still null when an early step failed, and with a half-built group when a
  // later one did; both return null.
  if (!ok) {
    EC_GROUP_free(group);
    group = nullptr;
  }
  EC_POINT_free(gen);
  BN_free(p);
  BN_free(a);
  BN_free(b);
  BN_free(x);
  BN_free(y);
  BN_free(order);
  BN_free(cofactor);
  BN_CTX_free(ctx);
  return group;
}

// ---- the prepared groups ----
//
// Building a group from its row costs a Montgomery set-up and several
// divisions and inversions; every certificate key on a named curve asks
// for one. So each row's group is built once per opener, kept unchanged,
// and every request gets a copy of it, which costs a few number copies.

struct CurveCache {
  CRYPTO_RWLOCK *lock;
  // Indexed by the row's position in kCurves, not by its identifier. A null slot has not been
  // built yet; a filled one is not replaced until the whole cache is freed.
  EC_GROUP *groups[kCurveCount];  // built without a library context
};

}  // namespace

KRVN_GLOBAL(static, CurveCache *, curve_cache, nullptr);
KRVN_GLOBAL(static, CRYPTO_ONCE, curve_cache_once, CRYPTO_ONCE_STATIC_INIT);

namespace {

void make_curve_cache() {
  // Zeroed memory makes each slot start out null, that is, not yet built.
  auto *cache = static_cast<CurveCache *>(KRVN_zalloc(sizeof(CurveCache)));
  if (cache == nullptr) return;
  if ((cache->lock = CRYPTO_THREAD_lock_new()) == nullptr) {
    KRVN_free(cache);
    return;
  }
  // Published only once the lock exists, so a non-null cache can be locked. If either allocation
  // fails the pointer stays null, and since this runs once, later requests keep building their own
  // groups.
  KRVN_G(curve_cache) = cache;
}

CurveCache *curve_cache() {
  // Safe to call from several threads: one runs make_curve_cache while the others wait for it to
  // finish.
  if (!CRYPTO_THREAD_run_once(&KRVN_G(curve_cache_once), make_curve_cache)) return nullptr;
  return KRVN_G(curve_cache);
}

// The row's group for the caller: what group_from_row gives for the same
// context, made from the prepared group.
EC_GROUP *copy_of(const EC_GROUP *prepared, KRVN_LIB_CTX *libctx, const char *propq, const CurveRow &row) {
  // A row built through the generic constructors carries the caller's
  // library context but no property query.
  if (row.meth == nullptr) propq = nullptr;
  // The new group takes its method from the prepared one, so the copy below works between groups
  // of the same kind.
  EC_GROUP *group = krvn_ec_group_new_ex(libctx, propq, prepared->meth);
  if (group != nullptr && EC_GROUP_copy(group, prepared)) {
    // The prepared group was built without a library context, so the caller's is written in after
    // the copy.
    group->libctx = libctx;
    return group;
  }
  EC_GROUP_free(group);
  ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
  return nullptr;
}

// A copy of the prepared group of row, the group built and kept first when
// there is none yet; without the cache a group built for the caller alone.
EC_GROUP *group_for_row(KRVN_LIB_CTX *libctx, const char *propq, const CurveRow &row) {
  CurveCache *cache = curve_cache();
  if (cache == nullptr) return group_from_row(libctx, propq, row);
  // row must be a reference into kCurves itself; the address of a copied row would give a
  // meaningless index.
  const size_t index = static_cast<size_t>(&row - kCurves);
  if (!CRYPTO_THREAD_read_lock(cache->lock)) return group_from_row(libctx, propq, row);
  // The copy is made while the read lock is held, which lets several requests copy at once but
  // keeps writers out.
  EC_GROUP *group = cache->groups[index] != nullptr ? copy_of(cache->groups[index], libctx, propq, row) : nullptr;
  // Recorded under the lock to tell an empty slot from a failed copy, since group is null in both
  // cases. Only the empty slot goes on to build; a failed copy returns null.
  const bool cached = cache->groups[index] != nullptr;
  CRYPTO_THREAD_unlock(cache->lock);
  if (cached) return group;

  // Built with no lock held, so the slow work does not block requests for other curves. It takes
  // neither the caller's context nor the query, because the result will serve other callers too.
  EC_GROUP *built = group_from_row(nullptr, nullptr, row);
  if (built == nullptr) return nullptr;
  if (!CRYPTO_THREAD_write_lock(cache->lock)) {
    // The group cannot be stored without the lock, and it lacks the caller's context, so it is
    // dropped and one is built for the caller instead.
    EC_GROUP_free(built);
    return group_from_row(libctx, propq, row);
  }
  // Another task may have kept one meanwhile: the first stays.
  if (cache->groups[index] == nullptr) {
    cache->groups[index] = built;
    // Ownership has passed to the cache; clearing the pointer keeps the free below from releasing
    // the stored group. If another thread stored first, built is still set and that free disposes
    // of the spare.
    built = nullptr;
  }
  // Copies from the slot rather than from built, so winner and loser of the race both get a copy
  // of the group that was kept.
  group = copy_of(cache->groups[index], libctx, propq, row);
  CRYPTO_THREAD_unlock(cache->lock);
  EC_GROUP_free(built);
  return group;
}

}  // namespace

extern "C" {

// Takes no lock, so no lookup may be running. The one-time setup is not re-armed: afterwards
// curve_cache returns null and requests build their groups uncached.
void krvn_ec_curve_cache_free(void) {
  CurveCache *cache = KRVN_G(curve_cache);
  if (cache == nullptr) return;
  for (EC_GROUP *group : cache->groups) EC_GROUP_free(group);
  CRYPTO_THREAD_lock_free(cache->lock);
  KRVN_free(cache);
  KRVN_G(curve_cache) = nullptr;
}

// Returns the table's own static string, which the caller must not free, or null for an unknown
// identifier. The name is the row's, so 415 gives "prime256v1" and not "P-256".
const char *krvn_ec_curve_nid2name(int nid) {
  const CurveRow *row = find_row(nid);
  return row != nullptr ? row->name : nullptr;
}

const char *EC_curve_nid_to_nist_name(int nid) {
  for (const NistName &n : kNistNames)
    if (n.nid == nid) return n.name;
  return nullptr;
}

// Case matters here: "P-256" gives 415, while "p-256" gives 0, the answer for an unknown or null
// name.
int EC_curve_nist_name_to_nid(const char *name) {
  if (name == nullptr) return 0;
  for (const NistName &n : kNistNames)
    if (std::strcmp(n.name, name) == 0) return n.nid;
  return 0;
}

int krvn_ec_curve_name2nid(const char *name) {
  if (name == nullptr) return 0;
  // NIST names are tried first and exactly, then the table's names without regard to case. So
  // "P-256" and "PRIME256V1" both give 415, but "p-256" matches neither list and gives 0.
  const int nist = EC_curve_nist_name_to_nid(name);
  if (nist != 0) return nist;
  for (const CurveRow &row : kCurves)
    if (KORVANE_strcasecmp(row.name, name) == 0) return row.nid;
  return 0;
}

// Returns the full number of curves even when fewer were written, so a caller can size its array
// with a first call on null. With nitems 10, ten entries are filled and 82 is returned. The
// comment pointers refer to static text.
size_t EC_get_builtin_curves(EC_builtin_curve *r, size_t nitems) {
  if (r == nullptr || nitems == 0) return kCurveCount;
  const size_t n = nitems < kCurveCount ? nitems : kCurveCount;
  for (size_t i = 0; i < n; ++i) {
    r[i].nid = kCurves[i].nid;
    r[i].comment = kCurves[i].comment;
  }
  return kCurveCount;
}

EC_GROUP *EC_GROUP_new_by_curve_name_ex(KRVN_LIB_CTX *libctx, const char *propq, int nid) {
  const CurveRow *row = find_row(nid);
  EC_GROUP *group = row != nullptr ? group_for_row(libctx, propq, *row) : nullptr;
  // One error covers an identifier without a row and a group that could not be made; lower-level
  // failures may have raised their own errors before it.
  if (group == nullptr) ERR_raise_data(ERR_LIB_EC, EC_R_UNKNOWN_GROUP, "name=%s", OBJ_nid2sn(nid));
  return group;
}

// Uses neither a library context nor a property query.
EC_GROUP *EC_GROUP_new_by_curve_name(int nid) {
  return EC_GROUP_new_by_curve_name_ex(nullptr, nullptr, nid);
}

// Only a named-curve group, as a decoded key's own would be, is shared; the
// first request builds and keeps it as every request would.
EC_GROUP *krvn_ec_group_shared_by_curve_name(int nid) {
  const CurveRow *row = find_row(nid);
  CurveCache *cache = row != nullptr ? curve_cache() : nullptr;
  if (cache == nullptr) return nullptr;
  const size_t index = static_cast<size_t>(row - kCurves);
  // Two rounds are enough: if the first finds the slot empty, it has the group built, and the
  // second picks it up. If the slot is still empty then, null is returned and the caller has to
  // make its own group.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!CRYPTO_THREAD_read_lock(cache->lock)) return nullptr;
    EC_GROUP *group = cache->groups[index];
    const bool shared = group != nullptr && group->asn1_flag == 1;
    // Readers may hold the lock together, so the increment must be atomic. It happens before the
    // unlock, so the caller already has its own reference when the lock is released. The group
    // itself is the cache's and must not be changed.
    if (shared) __atomic_add_fetch(&group->references, 1, __ATOMIC_RELAXED);
    CRYPTO_THREAD_unlock(cache->lock);
    if (shared) return group;
    // A prepared group without the named-curve flag will not gain it on a second try.
    if (group != nullptr) return nullptr;
    // Called for its side effect of filling the slot; the copy it returns is not needed.
    EC_GROUP_free(group_for_row(nullptr, nullptr, *row));
  }
  return nullptr;
}

// Finds the built-in curve equal to a group given by explicit parameters. A result of 1 with
// *named null means there is none, 1 with *named set hands the caller a new group, and 0 reports a
// failure. The group passed in is never altered, as the search works on a copy.
int krvn_ec_group_builtin_twin(const EC_GROUP *group, const EC_POINT *gen, const BIGNUM *order, int had_seed,
                               KRVN_LIB_CTX *libctx, const char *propq, BN_CTX *bnctx, EC_GROUP **named) {
  *named = nullptr;
  EC_GROUP *probe = krvn_ec_group_new_ex(libctx, propq, group->meth);
  // Without seed and with the cofactor derived, so that neither rules a
  // built-in row out.
  int nid = -1;
  // If a step here fails nid stays -1, which keeps an error apart from the 0 that means no match.
  if (probe != nullptr && EC_GROUP_copy(probe, group) && EC_GROUP_set_seed(probe, nullptr, 0) &&
      EC_GROUP_set_generator(probe, gen, order, nullptr))
    nid = krvn_ec_curve_nid_from_params(probe, bnctx);
  EC_GROUP_free(probe);
  if (nid <= 0) return nid == 0 ? 1 : 0;
  if ((*named = EC_GROUP_new_by_curve_name_ex(libctx, propq, nid)) == nullptr) return 0;
  // The parameters came in explicit form, so the twin is marked to be written that way rather than
  // by name.
  EC_GROUP_set_asn1_flag(*named, 0);
  // The built-in row may bring a seed the original did not have; dropping it keeps the twin equal
  // to what was given.
  if (!had_seed) EC_GROUP_set_seed(*named, nullptr, 0);
  return 1;
}

// Returns the identifier of the matching row, 0 when the parameters match none, and -1 when they
// are incomplete or could not be read. ctx must not be null, as scratch numbers are taken from it.
int krvn_ec_curve_nid_from_params(const EC_GROUP *group, BN_CTX *ctx) {
  const int field_type = EC_GROUP_field_type_nid(group);
  const int curve_nid = EC_GROUP_get_curve_nid(group);
  const EC_POINT *gen = EC_GROUP_get0_generator(group);
  const BIGNUM *order = EC_GROUP_get0_order(group);
  const BIGNUM *cofactor = EC_GROUP_get0_cofactor(group);
  const unsigned char *seed = EC_GROUP_get0_seed(group);
  const size_t seed_len = EC_GROUP_get_seed_len(group);
  const BIGNUM *field = EC_GROUP_get0_field(group);
  // Returns before BN_CTX_start, so the start and end calls stay paired.
  if (gen == nullptr || order == nullptr || BN_is_zero(order) || field == nullptr) return -1;

  const int order_bytes = (BN_num_bits(order) + 7) / 8;
  const int field_bytes = (BN_num_bits(field) + 7) / 8;
  // The six numbers share one width, so the wider of order and field sets it. A 161-bit order over
  // a 160-bit field needs 21 and 20 bytes, so each number is compared in 21.
  const int len = order_bytes > field_bytes ? order_bytes : field_bytes;
  int ret = -1;
  BN_CTX_start(ctx);
  BIGNUM *p = BN_CTX_get(ctx), *a = BN_CTX_get(ctx), *b = BN_CTX_get(ctx);
  BIGNUM *x = BN_CTX_get(ctx), *y = BN_CTX_get(ctx);
  // Only the pointers are gathered here; the first five numbers get their values further down,
  // before they are serialized.
  const BIGNUM *nums[6] = {p, a, b, x, y, order};
  auto *params = static_cast<unsigned char *>(KRVN_zalloc(static_cast<size_t>(len) * 6));
  // Once one BN_CTX_get fails the later ones fail too, so testing the last, y, covers all five.
  if (y == nullptr || params == nullptr) goto done;
  if (!EC_GROUP_get_curve(group, p, a, b, ctx) ||
      !EC_POINT_get_affine_coordinates(group, gen, x, y, ctx))
    goto done;
  for (int i = 0; i < 6; ++i)
    if (BN_bn2binpad(nums[i], params + i * len, len) < 0) goto done;

  // From here on a failure to match is an answer, not an error.
  ret = 0;
  for (const CurveRow &row : kCurves) {
    if (row.field_type != field_type || static_cast<int>(row.param_len) != len) continue;
    // A group that already carries an identifier is compared with that row alone. So one marked
    // 736 can match only "wap-wsg-idm-ecid-wtls3", while the same parameters unmarked give 721,
    // "sect163k1", the earlier row with that blob.
    if (curve_nid > 0 && curve_nid != row.nid) continue;
    // An unknown cofactor, null or zero, does not rule a row out; a known one must agree.
    if (cofactor != nullptr && !BN_is_zero(cofactor) && !BN_is_word(cofactor, row.cofactor))
      continue;
    // Seeds are compared only when both sides have one. The length test comes first, so memcmp
    // never reads past the row's seed.
    if (row.seed_len != 0 && seed != nullptr &&
        (row.seed_len != seed_len || std::memcmp(row.data, seed, seed_len) != 0))
      continue;
    // One comparison covers p, a, b, x, y and the order, because both sides hold them in the same
    // order and width.
    if (std::memcmp(row_param(row, 0), params, static_cast<size_t>(len) * 6) == 0) {
      ret = row.nid;
      break;
    }
  }
done:
  KRVN_free(params);
  // Gives the five scratch numbers back to ctx; none of them may be used after this.
  BN_CTX_end(ctx);
  return ret;
}

// Returns the curve's identifier, 0 for a null group or no match, and -1 when the comparison
// itself could not be done. Callers must therefore test for a value above 0 rather than for
// non-zero.
int EC_GROUP_check_named_curve(const EC_GROUP *group, int nist_only, BN_CTX *ctx) {
  if (group == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  BN_CTX *ctx_new = nullptr;
  if (ctx == nullptr && (ctx = ctx_new = BN_CTX_new()) == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return -1;
  }
  int nid = krvn_ec_curve_nid_from_params(group, ctx);
  // A built-in curve without a NIST name counts as no match here: secp256k1 gives 714 normally but
  // 0 when nist_only is set. An error of -1 passes through unchanged.
  if (nid > 0 && nist_only != 0 && EC_curve_nid_to_nist_name(nid) == nullptr) nid = 0;
  // Frees only a context made here; the caller's own is left alone, as ctx_new is then null.
  BN_CTX_free(ctx_new);
  return nid;
}

}  // extern "C"
