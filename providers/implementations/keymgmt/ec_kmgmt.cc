// The EC and SM2 key managers. Both hold an EC key; an SM2 key is one on
// the SM2 curve, kept apart because it signs and encrypts with SM3 and
// must never pass for a plain EC key (nor the other way round). What the
// two share is written once, the differences chosen by a template flag.
#include <array>
#include <cstdint>
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/ec.h"
#include "include/internal/owned.h"
#include "include/internal/params.h"
#include "include/internal/sm2.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "providers/common/owned_bytes.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/keymgmt/keymgmt_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "runtime/runtime.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
namespace km = krvn::prov::keymgmt;

using OwnedBnCtx = krvn::Owned<BN_CTX, BN_CTX_free>;
using OwnedKey = krvn::Owned<EC_KEY, EC_KEY_free>;

// These numbers are compared with what the library reports for a group's curve, field type and
// basis, so they must stay equal to the library's own values. If kNidSm2 were off,
// has_group_of_kind would sort every curve onto the plain EC side and ec_newdata would ask for the
// wrong curve.
constexpr int kNidSm2 = 1172;
constexpr int kNidCharTwoField = 407;
constexpr int kNidTpBasis = 682;
constexpr int kNidPpBasis = 683;

// Short names for the selection bits both managers test. kKeypair and kAll stand for several bits:
// "& kKeypair) != 0" asks for either half of the pair, "== kKeypair" for both, and the two forms
// are not interchangeable.
constexpr int kPrivate = KRVN_KEYMGMT_SELECT_PRIVATE_KEY;
constexpr int kPublic = KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
constexpr int kDomain = KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS;
constexpr int kOther = KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS;
constexpr int kKeypair = KRVN_KEYMGMT_SELECT_KEYPAIR;
constexpr int kAll = KRVN_KEYMGMT_SELECT_ALL;

// The keydata pointer handed around by the dispatch functions is the EC_KEY itself, with no
// wrapper, so a cast is all it takes. Null passes through, and the callers test for it.
const EC_KEY *key_of(const void *keydata) { return static_cast<const EC_KEY *>(keydata); }

// Whether the key's curve is the SM2 curve; a key without a group is on
// neither side, so neither manager takes it.
bool has_group_of_kind(const EC_KEY *ec, bool sm2) {
  const EC_GROUP *group = EC_KEY_get0_ec_group(ec);
  // Comparing the curve test with the flag serves both managers: the SM2 curve gives true == true
  // for sm2 and true == false for EC, and any other curve the reverse.
  return group != nullptr && (EC_GROUP_get_curve_nid(group) == kNidSm2) == sm2;
}

// ---- key data ----

template <bool Sm2>
void *ec_newdata(void *provctx) {
  // Most entry points here ask first whether the provider is running and return their failure
  // value if it is not, before any key is made or read.
  if (!krvn_prov_is_running()) return nullptr;
  KRVN_LIB_CTX *libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  // An SM2 key starts with its curve already set, while a plain EC key starts without a group and
  // gets one from import or the like. Until then common_get_params refuses it and ec_has reports
  // no domain parameters.
  if constexpr (Sm2)
    return EC_KEY_new_by_curve_name_ex(libctx, nullptr, kNidSm2);
  else
    return EC_KEY_new_ex(libctx, nullptr);
}

void ec_freedata(void *keydata) { EC_KEY_free(static_cast<EC_KEY *>(keydata)); }

// Answers whether each selected part is present, without judging whether it is valid; that is
// ec_validate's work. The other-parameters bit requires nothing, since those settings have a value
// on any key.
int ec_has(const void *keydata, int selection) {
  const EC_KEY *ec = key_of(keydata);
  if (!krvn_prov_is_running() || ec == nullptr) return 0;
  // With none of the known bits selected nothing can be missing, so the answer is yes. The null
  // test comes earlier, so a null key still gives 0 here, unlike in ec_validate.
  if ((selection & kAll) == 0) return 1;
  bool ok = true;
  if ((selection & kPublic) != 0) ok = ok && EC_KEY_get0_public_point(ec) != nullptr;
  if ((selection & kPrivate) != 0) ok = ok && EC_KEY_get0_private_scalar(ec) != nullptr;
  if ((selection & kDomain) != 0) ok = ok && EC_KEY_get0_ec_group(ec) != nullptr;
  return ok ? 1 : 0;
}

// Two private scalars compared at the order's length, so that neither
// their values nor where they first differ shows in the time taken.
bool scalars_equal(const EC_GROUP *group, const BIGNUM *a, const BIGNUM *b) {
  // A missing group counts as zero bits and ends in false, so scalars without a curve never
  // compare equal.
  const int bits = group != nullptr ? EC_GROUP_order_bit_length(group) : 0;
  if (bits <= 0) return false;
  // Rounds bits up to whole bytes: an order of 256 bits gives 263 / 8 = 32, one of 521 bits gives
  // 528 / 8 = 66.
  const size_t len = static_cast<size_t>(bits + 7) / 8;
  // One allocation holds both scalars, the first in bytes 0 to len - 1 and the second from len on.
  // SecretBytes is given the full 2 * len so that its size covers both halves.
  krvn::SecretBytes buf(static_cast<unsigned char *>(KRVN_malloc(2 * len)), 2 * len);
  if (buf.get() == nullptr) return false;
  unsigned char *ba = buf.get(), *bb = buf.get() + len;
  // Padding to a fixed width lines the two numbers up byte for byte, leading zeros included. A
  // scalar too large for len bytes gives a negative result, which counts as unequal.
  if (BN_bn2binpad(a, ba, static_cast<int>(len)) < 0 || BN_bn2binpad(b, bb, static_cast<int>(len)) < 0)
    return false;
  return CRYPTO_memcmp(ba, bb, len) == 0;
}

// Compares what the selection names: first the curves, then the key material. A selection with
// neither domain nor key pair bits leaves ok at true and so matches; the other parameters play no
// part in the result.
int ec_match(const void *keydata1, const void *keydata2, int selection) {
  const EC_KEY *ec1 = key_of(keydata1), *ec2 = key_of(keydata2);
  if (!krvn_prov_is_running() || ec1 == nullptr || ec2 == nullptr) return 0;
  OwnedBnCtx ctx(BN_CTX_new_ex(krvn_ec_key_libctx(ec1)));
  if (!ctx) return 0;
  const EC_GROUP *group_a = EC_KEY_get0_ec_group(ec1), *group_b = EC_KEY_get0_ec_group(ec2);
  bool ok = true;
  // Both keys need a group here; two keys that both lack one do not match. A nonzero result from
  // EC_GROUP_cmp, whether a difference or an error, is taken as no match.
  if ((selection & kDomain) != 0)
    ok = group_a != nullptr && group_b != nullptr && EC_GROUP_cmp(group_a, group_b, ctx.get()) == 0;
  if ((selection & kKeypair) != 0) {
    // The public points decide when both keys have them; the scalars only
    // stand in when they do not.
    bool compared = false;
    const EC_POINT *pa = EC_KEY_get0_public_point(ec1), *pb = EC_KEY_get0_public_point(ec2);
    if ((selection & kPublic) != 0 && pa != nullptr && pb != nullptr) {
      // ok is tested first, so once the curves are known to differ the points are not compared
      // across them. An error from EC_POINT_cmp is nonzero and also counts as a mismatch.
      ok = ok && EC_POINT_cmp(group_b, pa, pb, ctx.get()) == 0;
      compared = true;
    }
    const BIGNUM *da = EC_KEY_get0_private_scalar(ec1), *db = EC_KEY_get0_private_scalar(ec2);
    // Reached with compared still false when the public half was not selected or a key lacks its
    // point. With both halves selected and both points present, the scalars are not looked at.
    if (!compared && (selection & kPrivate) != 0 && da != nullptr && db != nullptr) {
      ok = ok && scalars_equal(group_a, da, db);
      compared = true;
    }
    // A key pair comparison that found nothing to compare must not succeed. If one key holds just
    // a point and the other just a scalar, compared stays false and the result is 0.
    ok = ok && compared;
  }
  return ok ? 1 : 0;
}

// ---- import and export ----

template <bool Sm2>
int ec_import(void *keydata, int selection, const KRVN_PARAM params[]) {
  EC_KEY *ec = static_cast<EC_KEY *>(keydata);
  if (!krvn_prov_is_running() || ec == nullptr) return 0;
  // A key pair means nothing without its curve.
  if ((selection & kDomain) == 0) return 0;
  // The group goes in before anything else, because the point and scalar that follow are read
  // against it. A failure at a later step returns 0 with the earlier parts already in the key.
  int ok = krvn_ec_group_fromdata(ec, params);
  // Judged on the group now in the key, after the parameters were read, so it does not matter
  // whether the curve came by name or by explicit fields. An SM2 curve offered to the EC manager
  // ends here with ok at 0, as does any other curve offered to the SM2 manager.
  if (!has_group_of_kind(ec, Sm2)) ok = 0;
  // Either half of the pair leads here; the last argument tells whether the private scalar is to
  // be read as well. A public-only selection passes 0.
  if (ok && (selection & kKeypair) != 0) ok = krvn_ec_key_fromdata(ec, params, (selection & kPrivate) != 0 ? 1 : 0);
  if (ok && (selection & kOther) != 0) ok = ec_key_point_format_fromdata(ec, params);
  return ok;
}

// The key's own settings: into a builder (all of them) or into the records
// of an array that ask for them.
bool other_todata(const EC_KEY *ec, KRVN_PARAM_BLD *bld, KRVN_PARAM params[]) {
  // With a builder, params is null and each setting is pushed; with an array, bld is null and the
  // same calls fill matching records. ec_export uses the first form and common_get_params the
  // second, so a setting added here shows up in both.
  const char *form = krvn_ec_pt_format_id2name(EC_KEY_get_point_conversion_form(ec));
  if (form != nullptr && !krvn_param_build_set_utf8_string(bld, params, "point-format", form)) return false;
  const int flags = EC_KEY_get_flag_bits(ec);
  // A flag value without a name gives null and is passed over instead of failing the whole export
  // or query; the point format above is handled the same way.
  const char *check = ec_check_group_type_id2name(flags & EC_FLAG_CHECK_NAMED_GROUP_MASK);
  if (check != nullptr && !krvn_param_build_set_utf8_string(bld, params, "group-check", check)) return false;
  // Written just when the key is marked to leave its public key out of encodings. A key that
  // includes it yields no "include-public" record, so a reader must take absence as the default.
  if ((EC_KEY_get_encoding_flags(ec) & EC_PKEY_NO_PUBKEY) != 0 &&
      !krvn_param_build_set_int(bld, params, "include-public", 0))
    return false;
  return krvn_param_build_set_int(bld, params, "use-cofactor-flag", (flags & EC_FLAG_COFACTOR_ECDH) != 0 ? 1 : 0) != 0;
}

// Serves both managers unchanged: what is written depends on the key and the selection, not on the
// kind of curve. The lambda fills a builder, and export_with turns the result over to the caller's
// callback.
int ec_export(void *keydata, int selection, KRVN_CALLBACK *cb, void *cbarg) {
  const EC_KEY *ec = key_of(keydata);
  if (!krvn_prov_is_running() || ec == nullptr) return 0;
  // Without the curve nothing is usable, and a scalar alone is refused so
  // that no export hands out a private key its caller cannot check.
  if ((selection & kDomain) == 0) return 0;
  // Private with public is accepted and so is public alone; private alone is not. The domain bit
  // is required in each case.
  if ((selection & kPrivate) != 0 && (selection & kPublic) == 0) return 0;
  KRVN_LIB_CTX *libctx = krvn_ec_key_libctx(ec);
  OwnedBnCtx bnctx(BN_CTX_new_ex(libctx));
  if (!bnctx) return 0;
  // The builder reads the numbers of this frame and the octets of these
  // buffers only when it builds, inside export_with.
  krvn::BnCtxScope frame(bnctx.get());
  // Declared outside the lambda so that the encoded generator and public point outlive it;
  // destroying them when the lambda returns would leave the builder with dangling pointers.
  krvn::OwnedBytes<> genbuf, pubbuf;
  return km::export_with(
      [&](KRVN_PARAM_BLD *bld) {
        if (!krvn_ec_group_todata(EC_KEY_get0_ec_group(ec), bld, nullptr, libctx, krvn_ec_key_get0_propq(ec),
                                  bnctx.get(), genbuf.out()))
          return false;
        // The selection's private bit becomes the flag that lets the scalar into the output, so a
        // public-only export must keep passing 0 here.
        if ((selection & kKeypair) != 0 &&
            !krvn_ec_key_todata(ec, bld, nullptr, (selection & kPrivate) != 0 ? 1 : 0, bnctx.get(), pubbuf.out()))
          return false;
        return (selection & kOther) == 0 || other_todata(ec, bld, nullptr);
      },
      cb, cbarg);
}

// The import and export lists by selection: index 1 private, 2 public,
// 4 domain parameters, 8 other parameters; each list is the selected
// groups in that order.
constexpr size_t kMaxTypes = 17;
using TypeList = std::array<KRVN_PARAM, kMaxTypes>;

// Runs at compile time to fill kTypeLists. The longest list, index 15, has 1 + 1 + 12 + 2 = 16
// entries plus the end marker, exactly kMaxTypes. Adding a parameter needs a larger kMaxTypes, and
// forgetting it stops the build, since an out-of-range write is not allowed in a constant
// expression.
constexpr TypeList types_for(int index) {
  TypeList list{};
  size_t n = 0;
  // Appends at n and moves it on, so the order of the calls below is the order of the list, and
  // after the last one n is where the end marker belongs.
  auto add = [&](const char *key, uint32_t type, size_t size) { list[n++] = param_descr(key, type, size); };
  if ((index & 1) != 0) add("priv", KRVN_PARAM_UNSIGNED_INTEGER, 0);
  if ((index & 2) != 0) add("pub", KRVN_PARAM_OCTET_STRING, 0);
  if ((index & 4) != 0) {
    add("group", KRVN_PARAM_UTF8_STRING, 0);
    add("encoding", KRVN_PARAM_UTF8_STRING, 0);
    add("point-format", KRVN_PARAM_UTF8_STRING, 0);
    add("field-type", KRVN_PARAM_UTF8_STRING, 0);
    add("p", KRVN_PARAM_UNSIGNED_INTEGER, 0);
    add("a", KRVN_PARAM_UNSIGNED_INTEGER, 0);
    add("b", KRVN_PARAM_UNSIGNED_INTEGER, 0);
    add("generator", KRVN_PARAM_OCTET_STRING, 0);
    add("order", KRVN_PARAM_UNSIGNED_INTEGER, 0);
    add("cofactor", KRVN_PARAM_UNSIGNED_INTEGER, 0);
    add("seed", KRVN_PARAM_OCTET_STRING, 0);
    add("decoded-from-explicit", KRVN_PARAM_INTEGER, sizeof(int));
  }
  if ((index & 8) != 0) {
    add("use-cofactor-flag", KRVN_PARAM_INTEGER, sizeof(int));
    add("include-public", KRVN_PARAM_INTEGER, sizeof(int));
  }
  // The end marker is written explicitly after the last entry, since readers walk the list until
  // they meet it.
  list[n] = param_end();
  return list;
}

// All sixteen combinations are built ahead, so ec_types can return a pointer that stays valid for
// the life of the program, with no allocation or locking.
constexpr std::array<TypeList, 16> kTypeLists = [] {
  std::array<TypeList, 16> lists{};
  for (int i = 0; i < 16; ++i) lists[i] = types_for(i);
  return lists;
}();

// Packs the four selection bits into an index. A key pair gives 1 + 2 = 3, whose list is "priv",
// "pub" and the end marker; a public key with its domain gives 2 + 4 = 6. The same lists answer
// for import and export, and for both managers. An empty selection gives null, not an empty list.
const KRVN_PARAM *ec_types(int selection) {
  const int index = ((selection & kPrivate) != 0 ? 1 : 0) + ((selection & kPublic) != 0 ? 2 : 0) +
                    ((selection & kDomain) != 0 ? 4 : 0) + ((selection & kOther) != 0 ? 8 : 0);
  return index == 0 ? nullptr : kTypeLists[index].data();
}

// ---- parameters ----

int security_bits_of(int order_bits) {
  // The tests run from the largest down, so the first one met decides. An order of 521 bits gives
  // 256, one of 256 gives 128, one of 255 drops to 112, and one below 160, say 150, gives half,
  // 75.
  if (order_bits >= 512) return 256;
  if (order_bits >= 384) return 192;
  if (order_bits >= 256) return 128;
  if (order_bits >= 224) return 112;
  if (order_bits >= 160) return 80;
  return order_bits / 2;
}

// A parameter nobody asked for counts as success, so callers can treat false as a real failure to
// write and stop there.
bool set_int_if_asked(KRVN_PARAM params[], const char *key, int value) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  return p == nullptr || KRVN_PARAM_set_int(p, value) != 0;
}

// Always the uncompressed point, whatever form the key prefers: this is
// the encoding key shares are exchanged in.
bool encoded_pub_key(const EC_KEY *ec, KRVN_PARAM *p, BN_CTX *bnctx) {
  const EC_POINT *pub = EC_KEY_get0_public_point(ec);
  if (pub == nullptr) {
    // Asking for the encoded point of a key that has none is an error, and it fails the whole
    // query in common_get_params. By contrast key_params passes over "qx" and "qy" for such a key.
    ERR_raise(ERR_LIB_PROV, PROV_R_NOT_A_PUBLIC_KEY);
    return false;
  }
  if (p->data_type != KRVN_PARAM_OCTET_STRING) return false;
  auto *buf = static_cast<unsigned char *>(p->data);
  // A null buffer is passed on with size 0, which makes the call return just the length needed;
  // return_size then tells the caller how much to allocate. On a 256-bit prime curve that is 1 + 2
  // * 32 = 65 bytes. A buffer too small gives 0 and fails.
  const size_t len = EC_POINT_point2oct(EC_KEY_get0_ec_group(ec), pub, POINT_CONVERSION_UNCOMPRESSED, buf,
                                        buf != nullptr ? p->data_size : 0, bnctx);
  if (len == 0) return false;
  p->return_size = static_cast<uint32_t>(len);
  return true;
}

// The field polynomial of a characteristic-two curve.
bool char_two_params(const EC_GROUP *group, KRVN_PARAM params[]) {
  // For curves over a prime field there is nothing to write and that is success, so the caller can
  // run this on every group.
  if (EC_GROUP_field_type_nid(group) != kNidCharTwoField) return true;
  const int basis = EC_GROUP_get_basis_type(group);
  // Checked before anything is written, so below this line the basis is one of the two and a
  // single comparison tells which.
  if (basis != kNidTpBasis && basis != kNidPpBasis) return false;
  if (!set_int_if_asked(params, "m", EC_GROUP_get_degree(group))) return false;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "basis-type");
  if (p != nullptr && !KRVN_PARAM_set_utf8_string(p, basis == kNidTpBasis ? "tpBasis" : "ppBasis")) return false;
  if (basis == kNidTpBasis) {
    unsigned int k = 0;
    p = KRVN_PARAM_locate(params, "tp");
    // The trinomial's exponent is fetched just when "tp" is asked for. This branch returns, so
    // "k1" to "k3" are left untouched on a trinomial curve, as "tp" is on a pentanomial one.
    return p == nullptr || (EC_GROUP_get_trinomial_basis(group, &k) && KRVN_PARAM_set_uint(p, k));
  }
  unsigned int k[3] = {};
  static constexpr const char *const keys[3] = {"k1", "k2", "k3"};
  // The three exponents come from one call, in the order of keys, so index i of both arrays means
  // the same exponent.
  if (!EC_GROUP_get_pentanomial_basis(group, &k[0], &k[1], &k[2])) return false;
  for (int i = 0; i < 3; ++i) {
    p = KRVN_PARAM_locate(params, keys[i]);
    if (p != nullptr && !KRVN_PARAM_set_uint(p, k[i])) return false;
  }
  return true;
}

// "pub" and "priv" as export writes them, and the point's coordinates.
bool key_params(const EC_KEY *ec, KRVN_PARAM params[], BN_CTX *bnctx) {
  // Here the null builder selects the fill-in-the-records form, and the 1 lets the private scalar
  // through: a query that asks for "priv" can be answered, where export leaves that to the
  // selection.
  if (!krvn_ec_key_todata(ec, nullptr, params, 1, bnctx, nullptr)) return false;
  const EC_POINT *pub = EC_KEY_get0_public_point(ec);
  // Working out affine coordinates costs a computation, so it is skipped unless at least one of
  // them is asked for. A key without a point is no failure.
  if (pub == nullptr || (KRVN_PARAM_locate(params, "qx") == nullptr && KRVN_PARAM_locate(params, "qy") == nullptr))
    return true;
  BIGNUM *x = BN_CTX_get(bnctx), *y = BN_CTX_get(bnctx);
  // Testing y alone covers x as well, because BN_CTX_get keeps failing on a context once it has
  // failed. Both coordinates are computed even if one is wanted; the setter fills whichever record
  // is there.
  return y != nullptr && EC_POINT_get_affine_coordinates(EC_KEY_get0_ec_group(ec), pub, x, y, bnctx) &&
         krvn_param_build_set_bn(nullptr, params, "qx", x) && krvn_param_build_set_bn(nullptr, params, "qy", y);
}

// The key's sizes the query asks for, written in one walk over it; false
// on a failure, else *only tells whether it asks for nothing else.
bool write_sizes(const EC_KEY *ec, int order_bits, KRVN_PARAM params[], bool *only) {
  *only = true;
  // A null array is an empty query: the loop does not run, *only stays true and common_get_params
  // returns success at once.
  for (KRVN_PARAM *p = params; p != nullptr && p->key != nullptr; ++p) {
    int value = 0;
    if (std::strcmp(p->key, "max-size") == 0) {
      value = ECDSA_size(ec);
    } else if (std::strcmp(p->key, "bits") == 0) {
      value = order_bits;
    } else if (std::strcmp(p->key, "security-bits") == 0) {
      value = security_bits_of(order_bits);
    } else {
      *only = false;
      // Skips the write at the foot of the loop, which would otherwise put the initial 0 into a
      // record meant for another step. The walk goes on, so sizes listed after a foreign key are
      // still filled in.
      continue;
    }
    if (!KRVN_PARAM_set_int(p, value)) return false;
  }
  return true;
}

// Answers a query in steps, each filling in the records it knows and leaving the others alone, so
// a key unknown to all of them is not an error. Any step that fails ends the query with 0, and
// records filled before it keep their values.
int common_get_params(const EC_KEY *ec, KRVN_PARAM params[], bool sm2) {
  const EC_GROUP *group = ec != nullptr ? EC_KEY_get0_ec_group(ec) : nullptr;
  // Covers a null key and a key without a curve in one test; everything below may then rely on
  // group being there.
  if (group == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_NO_PARAMETERS_SET);
    return 0;
  }
  bool only_sizes = true;
  if (!write_sizes(ec, EC_GROUP_order_bit_length(group), params, &only_sizes)) return 0;
  // What every new key object asks at once ends here, without the group's
  // and the key's values being written out for nobody.
  if (only_sizes) return 1;
  KRVN_LIB_CTX *libctx = krvn_ec_key_libctx(ec);
  OwnedBnCtx bnctx(BN_CTX_new_ex(libctx));
  if (!bnctx) return 0;
  // The numbers later steps take from bnctx belong to this frame. It is declared after bnctx, so
  // it is closed before the context is freed.
  krvn::BnCtxScope frame(bnctx.get());
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "decoded-from-explicit")) {
    // A negative answer means the key could not tell, which must fail the query and not be handed
    // out as a value.
    const int explicit_params = EC_KEY_decoded_from_explicit_params(ec);
    if (explicit_params < 0 || !KRVN_PARAM_set_int(p, explicit_params)) return 0;
  }
  // The curve kind picks the digest: a key from the SM2 manager answers "SM3", one from the EC
  // manager "SHA256" whatever the size of its curve.
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "default-digest");
      p != nullptr && !KRVN_PARAM_set_utf8_string(p, sm2 ? "SM3" : "SHA256"))
    return 0;
  if (!sm2 &&
      !set_int_if_asked(params, "use-cofactor-flag", (EC_KEY_get_flag_bits(ec) & EC_FLAG_COFACTOR_ECDH) != 0 ? 1 : 0))
    return 0;
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "encoded-pub-key"); p != nullptr && !encoded_pub_key(ec, p, bnctx.get()))
    return 0;
  if (!char_two_params(group, params)) return 0;
  krvn::OwnedBytes<> genbuf;
  if (!krvn_ec_group_todata(group, nullptr, params, libctx, krvn_ec_key_get0_propq(ec), bnctx.get(), genbuf.out()))
    return 0;
  // These run last and share the todata helpers with export, so a value read by query and the same
  // value exported have the same form.
  return key_params(ec, params, bnctx.get()) && other_todata(ec, nullptr, params) ? 1 : 0;
}

// The dispatch table needs a plain function for each manager; the flag becomes an ordinary
// argument here, so the long body is compiled once.
template <bool Sm2>
int ec_get_params(void *keydata, KRVN_PARAM params[]) {
  return common_get_params(key_of(keydata), params, Sm2);
}

// Helpers for the lists below. Size 0 is used for the types without a fixed width: numbers of any
// length, strings and octets. int_param gives the size of an int.
constexpr KRVN_PARAM int_param(const char *key) { return param_descr(key, KRVN_PARAM_INTEGER, sizeof(int)); }
constexpr KRVN_PARAM uint_param(const char *key) { return param_descr(key, KRVN_PARAM_UNSIGNED_INTEGER, 0); }
constexpr KRVN_PARAM utf8_param(const char *key) { return param_descr(key, KRVN_PARAM_UTF8_STRING, 0); }
constexpr KRVN_PARAM octets_param(const char *key) { return param_descr(key, KRVN_PARAM_OCTET_STRING, 0); }

// What both keys answer about themselves and their group, up to the key
// values; "decoded-from-explicit" is listed twice, where the group's part
// of the list ends as well as among the key's own answers.
#define KRVN_EC_COMMON_GETTABLE                                                                            \
  int_param("bits"), int_param("security-bits"), int_param("max-size"), utf8_param("default-digest"),     \
      octets_param("encoded-pub-key"), int_param("decoded-from-explicit"), utf8_param("group"),           \
      utf8_param("encoding"), utf8_param("point-format"), utf8_param("field-type"), uint_param("p"),       \
      uint_param("a"), uint_param("b"), octets_param("generator"), uint_param("order"),                   \
      uint_param("cofactor"), octets_param("seed"), int_param("decoded-from-explicit")

// Both lists are static, so the returned pointer outlives the call. The EC list adds the
// characteristic-two fields and the settings "use-cofactor-flag" and "include-public", which the
// SM2 list leaves out.
template <bool Sm2>
const KRVN_PARAM *ec_gettable_params(void *) {
  if constexpr (Sm2) {
    // SM2 keys list their coordinates as octet strings.
    static constexpr KRVN_PARAM known[] = {KRVN_EC_COMMON_GETTABLE,   octets_param("pub"), octets_param("qx"),
                                           octets_param("qy"),        uint_param("priv"),  param_end()};
    return known;
  } else {
    static constexpr KRVN_PARAM known[] = {KRVN_EC_COMMON_GETTABLE,
                                           int_param("m"),
                                           utf8_param("basis-type"),
                                           int_param("tp"),
                                           int_param("k1"),
                                           int_param("k2"),
                                           int_param("k3"),
                                           octets_param("pub"),
                                           uint_param("qx"),
                                           uint_param("qy"),
                                           uint_param("priv"),
                                           int_param("use-cofactor-flag"),
                                           int_param("include-public"),
                                           param_end()};
    return known;
  }
}

#undef KRVN_EC_COMMON_GETTABLE

int ec_set_params(void *keydata, const KRVN_PARAM params[]) {
  EC_KEY *ec = static_cast<EC_KEY *>(keydata);
  if (ec == nullptr) return 0;
  // Nothing to set is a success, but the null key test above it comes first, so a null key fails
  // even then.
  if (params == nullptr) return 1;
  // The group's settings live in the key's own group; a key without one
  // has nowhere to put them, nor a curve for a point.
  EC_GROUP *group = krvn_ec_key_own_group(ec);
  // The key has a curve but no group of its own to change was obtained. Going on would wrongly
  // take the branch meant for keys without any curve.
  if (group == nullptr && EC_KEY_get0_ec_group(ec) != nullptr) return 0;
  if (group == nullptr) {
    // The settings that need a curve to act on. If the key has none, one of these in the array is
    // an error and not silently dropped; settings that belong to the key alone, such as
    // "use-cofactor-flag", still go through to the last call.
    static constexpr const char *const kGroupSettings[] = {"point-format", "encoding", "seed", "encoded-pub-key"};
    for (const char *key : kGroupSettings) {
      if (KRVN_PARAM_locate_const(params, key) != nullptr) {
        ERR_raise(ERR_LIB_PROV, PROV_R_NO_PARAMETERS_SET);
        return 0;
      }
    }
  } else if (!krvn_ec_group_set_params(group, params)) {
    return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "encoded-pub-key")) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) return 0;
    OwnedBnCtx ctx(BN_CTX_new_ex(krvn_ec_key_libctx(ec)));
    // Replaces the public point from its encoded form. The group must be in place by now, since
    // the octets are read as a point on it; for a key without a curve the list above has already
    // turned this parameter away.
    if (!ctx || !EC_KEY_oct2key(ec, static_cast<const unsigned char *>(p->data), p->data_size, ctx.get())) return 0;
  }
  return ec_key_point_format_fromdata(ec, params);
}

template <bool Sm2>
const KRVN_PARAM *ec_settable_params(void *) {
  if constexpr (Sm2) {
    // Both managers accept "encoded-pub-key", the way a peer's key share is put into a key that so
    // far has just its curve.
    static constexpr KRVN_PARAM known[] = {octets_param("encoded-pub-key"), param_end()};
    return known;
  } else {
    static constexpr KRVN_PARAM known[] = {int_param("use-cofactor-flag"), octets_param("encoded-pub-key"),
                                           utf8_param("encoding"),         utf8_param("point-format"),
                                           octets_param("seed"),           int_param("include-public"),
                                           utf8_param("group-check"),      param_end()};
    return known;
  }
}

// ---- validation, copies, references, operation names ----

bool domain_check(const EC_KEY *ec, bool sm2, BN_CTX *ctx) {
  const EC_GROUP *group = EC_KEY_get0_ec_group(ec);
  if (group == nullptr) return false;
  // "named" asks for a built-in curve, "named-nist" for one of the NIST
  // list; either replaces the check of the parameters themselves.
  const int check = EC_KEY_get_flag_bits(ec) & EC_FLAG_CHECK_NAMED_GROUP_MASK;
  // SM2 keys go on to the full check of the group whatever their flags say. For EC a nonzero flag
  // swaps that for a lookup among the named curves, and anything not positive, failure included,
  // is a refusal.
  if (!sm2 && check != 0)
    return EC_GROUP_check_named_curve(group, (check & EC_FLAG_CHECK_NAMED_GROUP_NIST) != 0 ? 1 : 0, ctx) > 0;
  return EC_GROUP_check(group, ctx) != 0;
}

// Checks the selected parts from the curve up to the pair and stops at the first that fails, since
// each later check relies on the earlier parts: a point means little on a bad curve, and a
// pairwise check little with a bad scalar.
template <bool Sm2>
int ec_validate(const void *keydata, int selection, int checktype) {
  const EC_KEY *ec = key_of(keydata);
  if (!krvn_prov_is_running()) return 0;
  // Nothing selected is valid even for a null key, because the null test follows; ec_has puts the
  // two the other way round.
  if ((selection & kAll) == 0) return 1;
  if (ec == nullptr) return 0;
  OwnedBnCtx ctx(BN_CTX_new_ex(krvn_ec_key_libctx(ec)));
  if (!ctx) return 0;
  bool ok = true;
  if ((selection & kDomain) != 0) ok = domain_check(ec, Sm2, ctx.get());
  // The quick form is taken just when the caller asks for it by name; any other checktype gets the
  // full check.
  if (ok && (selection & kPublic) != 0)
    ok = (checktype == KRVN_KEYMGMT_VALIDATE_QUICK_CHECK ? krvn_ec_key_public_check_quick(ec, ctx.get())
                                                         : krvn_ec_key_public_check(ec, ctx.get())) != 0;
  // SM2 has its own check of the scalar because its allowed range is tighter: the SM2 signature
  // needs 1 + d to be invertible, so order - 1 is not a usable private key.
  if (ok && (selection & kPrivate) != 0)
    ok = (Sm2 ? krvn_sm2_key_private_check(ec) : krvn_ec_key_private_check(ec)) != 0;
  // Needs both halves selected, so the test is equality and not "any bit". With one half alone
  // there is nothing to pair it with.
  if (ok && (selection & kKeypair) == kKeypair) ok = krvn_ec_key_pairwise_check(ec, ctx.get()) != 0;
  return ok ? 1 : 0;
}

// The selection is passed on, so the copy can hold less than the source. The caller owns the
// result and releases it through ec_freedata.
void *ec_dup(const void *keydata, int selection) {
  if (!krvn_prov_is_running() || keydata == nullptr) return nullptr;
  return krvn_ec_key_dup(key_of(keydata), selection);
}

// Takes over a key handed across by reference. The predicate looks at its curve, which keeps an
// SM2 key out of the EC manager and any other curve out of the SM2 one.
template <bool Sm2>
void *ec_load(const void *reference, size_t reference_sz) {
  return km::take_reference<EC_KEY>(reference, reference_sz,
                                    [](const EC_KEY *ec) { return has_group_of_kind(ec, Sm2); });
}

// Names the algorithm to fetch when a key of this type is used for an operation. Null means there
// is no special name for it.
const char *ec_query_operation_name(int operation_id) {
  switch (operation_id) {
    case KRVN_OP_KEYEXCH: return "ECDH";
    case KRVN_OP_SIGNATURE: return "ECDSA";
    default: return nullptr;
  }
}

const char *sm2_query_operation_name(int operation_id) {
  // Key exchange gets no name here, while the EC manager answers "ECDH" for it.
  return operation_id == KRVN_OP_SIGNATURE ? "SM2" : nullptr;
}

// ---- generation ----

struct EcGenCtx {
  // What the caller has asked for between ec_gen_init and ec_gen. The struct comes from
  // KRVN_zalloc and goes through KRVN_free, so no constructor or destructor runs: members must
  // stay plain types for which all zeros means "not set", and each owning pointer needs its line
  // in ec_gen_cleanup.
  KRVN_LIB_CTX *libctx;
  char *group_name;
  char *encoding;
  char *pt_format;
  char *group_check;
  char *field_type;
  // Together with field_type and gen these describe a curve explicitly. They count just when no
  // group_name is set; cofactor and seed may be missing, the others may not.
  BIGNUM *p, *a, *b, *order, *cofactor;
  unsigned char *gen;
  size_t gen_len;
  unsigned char *seed;
  size_t seed_len;
  int selection;
  int ecdh_mode;  // -1: the key's flag is left as the group gives it
  // Once set, by a template or by the first ec_gen, this group is the one generation uses, and
  // group_name and the explicit fields are no longer consulted.
  EC_GROUP *gen_group;
  unsigned char *dhkem_ikm;  // secret: wiped whenever it goes
  size_t dhkem_ikmlen;
};

// Also clears up after a half-finished ec_gen_init, when some members are still null; the free
// functions accept null.
void ec_gen_cleanup(void *genctx) {
  auto *g = static_cast<EcGenCtx *>(genctx);
  if (g == nullptr) return;
  // The wipe covers dhkem_ikmlen bytes, so pointer and length must be changed together wherever
  // they are set.
  KRVN_clear_free(g->dhkem_ikm, g->dhkem_ikmlen);
  EC_GROUP_free(g->gen_group);
  for (BIGNUM *n : {g->p, g->a, g->b, g->order, g->cofactor}) BN_free(n);
  for (char *s : {g->group_name, g->encoding, g->pt_format, g->group_check, g->field_type}) KRVN_free(s);
  KRVN_free(g->seed);
  KRVN_free(g->gen);
  KRVN_free(g);
}

bool copy_utf8(const KRVN_PARAM params[], const char *key, char **to) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  // An absent parameter keeps what was stored before and is a success, so ec_gen_set_params can be
  // called several times with a few settings each.
  if (p == nullptr) return true;
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return false;
  char *copy = nullptr;
  // With copy null and a limit of 0 the call allocates the string itself. The old value is freed
  // after this has worked, so a failed read leaves it in place.
  if (!KRVN_PARAM_get_utf8_string(p, &copy, 0)) return false;
  KRVN_free(*to);
  *to = copy;
  return true;
}

// A parameter of another type is refused before it is read, so nothing is
// recorded for it; a failed read keeps what was set before.
bool copy_octets(const KRVN_PARAM params[], const char *key, unsigned char **to, size_t *to_len) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  if (p == nullptr) return true;
  if (p->data_type != KRVN_PARAM_OCTET_STRING) return false;
  return krvn::prov::replace_bytes(p, *to, *to_len, krvn::prov::IfEmpty::kEmptyBlock, krvn::prov::IfFailed::kKeepOld);
}

bool copy_bn(const KRVN_PARAM params[], const char *key, BIGNUM **to) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  // A null *to makes the call create the number; one left from an earlier call is reused. Either
  // way the context owns it and ec_gen_cleanup frees it.
  return p == nullptr || KRVN_PARAM_get_BN(p, to) != 0;
}

int ec_gen_set_params(void *genctx, const KRVN_PARAM params[]) {
  auto *g = static_cast<EcGenCtx *>(genctx);
  if (g == nullptr) return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "use-cofactor-flag");
      p != nullptr && !KRVN_PARAM_get_int(p, &g->ecdh_mode))
    return 0;
  // The chain stops at the first failure, and settings read before it stay in the context. Names
  // and numbers are merely stored here; whether they make a curve is found out in ec_gen.
  return copy_utf8(params, "group", &g->group_name) && copy_utf8(params, "field-type", &g->field_type) &&
                 copy_utf8(params, "encoding", &g->encoding) && copy_utf8(params, "point-format", &g->pt_format) &&
                 copy_utf8(params, "group-check", &g->group_check) && copy_bn(params, "p", &g->p) &&
                 copy_bn(params, "a", &g->a) && copy_bn(params, "b", &g->b) && copy_bn(params, "order", &g->order) &&
                 copy_bn(params, "cofactor", &g->cofactor) &&
                 copy_octets(params, "seed", &g->seed, &g->seed_len) &&
                 copy_octets(params, "generator", &g->gen, &g->gen_len) &&
                 copy_octets(params, "dhkem-ikm", &g->dhkem_ikm, &g->dhkem_ikmlen)
             ? 1
             : 0;
}

template <bool Sm2>
void *ec_gen_init(void *provctx, int selection, const KRVN_PARAM params[]) {
  if (!krvn_prov_is_running() || (selection & kAll) == 0) return nullptr;
  auto *g = static_cast<EcGenCtx *>(KRVN_zalloc(sizeof(EcGenCtx)));
  if (g == nullptr) return nullptr;
  g->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  g->selection = selection;
  // The cofactor mode starts at 0, so unless the caller sets -1, ec_gen writes the mode onto the
  // new key explicitly.
  g->ecdh_mode = 0;
  bool ok = ec_gen_set_params(g, params) != 0;
  // SM2 generation needs no curve from the caller. The default is filled in after the parameters,
  // so that a given name wins, and it is a heap copy because copy_utf8 and ec_gen_cleanup free it.
  // With a name set, group_from_fields does not look at explicit fields.
  if (ok && Sm2 && g->group_name == nullptr) ok = (g->group_name = KRVN_strdup("sm2")) != nullptr;
  if (!ok) {
    ec_gen_cleanup(g);
    return nullptr;
  }
  return g;
}

int ec_gen_set_group(EcGenCtx *g, const EC_GROUP *src) {
  // The copy is made before the old group goes, so a failure leaves the context as it was. The
  // template key stays the caller's, and later changes to it do not reach this group.
  EC_GROUP *group = EC_GROUP_dup(src);
  if (group == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_CURVE);
    return 0;
  }
  EC_GROUP_free(g->gen_group);
  g->gen_group = group;
  return 1;
}

// Takes nothing but the curve from the template; its point and scalar are not used. Its group
// stands in for a name or explicit fields.
int ec_gen_set_template(void *genctx, void *templ) {
  auto *g = static_cast<EcGenCtx *>(genctx);
  const EC_KEY *ec = key_of(templ);
  if (!krvn_prov_is_running() || g == nullptr || ec == nullptr) return 0;
  const EC_GROUP *group = EC_KEY_get0_ec_group(ec);
  if (group == nullptr) return 0;
  return ec_gen_set_group(g, group);
}

// The curve by name or by its explicit fields, made once and kept as the
// generation group.
bool group_from_fields(EcGenCtx *g) {
  krvn::Owned<KRVN_PARAM_BLD, KRVN_PARAM_BLD_free> bld(KRVN_PARAM_BLD_new());
  if (!bld) return false;
  if (g->encoding != nullptr && !KRVN_PARAM_BLD_push_utf8_string(bld.get(), "encoding", g->encoding, 0)) return false;
  if (g->pt_format != nullptr && !KRVN_PARAM_BLD_push_utf8_string(bld.get(), "point-format", g->pt_format, 0))
    return false;
  // A name wins over explicit fields. Without one, every field a curve cannot do without must be
  // there, or generation fails before anything is built.
  if (g->group_name != nullptr) {
    if (!KRVN_PARAM_BLD_push_utf8_string(bld.get(), "group", g->group_name, 0)) return false;
  } else {
    if (g->field_type == nullptr || g->p == nullptr || g->a == nullptr || g->b == nullptr || g->order == nullptr ||
        g->gen == nullptr)
      return false;
    if (!KRVN_PARAM_BLD_push_utf8_string(bld.get(), "field-type", g->field_type, 0) ||
        !KRVN_PARAM_BLD_push_BN(bld.get(), "p", g->p) || !KRVN_PARAM_BLD_push_BN(bld.get(), "a", g->a) ||
        !KRVN_PARAM_BLD_push_BN(bld.get(), "b", g->b) || !KRVN_PARAM_BLD_push_BN(bld.get(), "order", g->order))
      return false;
    if (g->cofactor != nullptr && !KRVN_PARAM_BLD_push_BN(bld.get(), "cofactor", g->cofactor)) return false;
    if (g->seed != nullptr && !KRVN_PARAM_BLD_push_octet_string(bld.get(), "seed", g->seed, g->seed_len))
      return false;
    if (!KRVN_PARAM_BLD_push_octet_string(bld.get(), "generator", g->gen, g->gen_len)) return false;
  }
  // The parameters are built as a temporary array and read back by EC_GROUP_new_from_params, so
  // generation and a plain group import understand names and fields alike. The array is released
  // on return.
  krvn::Owned<KRVN_PARAM, KRVN_PARAM_free> params(KRVN_PARAM_BLD_to_param(bld.get()));
  if (!params) return false;
  EC_GROUP *group = EC_GROUP_new_from_params(params.get(), g->libctx, nullptr);
  if (group == nullptr) return false;
  EC_GROUP_free(g->gen_group);
  g->gen_group = group;
  return true;
}

// A group from a template or an earlier generation takes the encoding and
// point format asked for since.
bool apply_group_settings(const EcGenCtx *g) {
  if (g->encoding != nullptr) {
    const int flag = krvn_ec_encoding_name2id(g->encoding);
    // Names are turned into numbers here and not when they are set, so an unknown encoding or
    // format shows up as a failure of ec_gen.
    if (flag < 0) return false;
    EC_GROUP_set_asn1_flag(g->gen_group, flag);
  }
  if (g->pt_format != nullptr) {
    const int form = krvn_ec_pt_format_name2id(g->pt_format);
    if (form < 0) return false;
    EC_GROUP_set_point_conversion_form(g->gen_group, static_cast<point_conversion_form_t>(form));
  }
  return true;
}

// Makes a key in a fixed order: the curve, then the key pair on it, then the flags that belong to
// EC alone. Until the last line the key is held by ec, so each early return frees it.
template <bool Sm2>
void *ec_gen(void *genctx, KRVN_CALLBACK *, void *) {
  auto *g = static_cast<EcGenCtx *>(genctx);
  if (!krvn_prov_is_running() || g == nullptr) return nullptr;
  OwnedKey ec(EC_KEY_new_ex(g->libctx, nullptr));
  if (!ec) return nullptr;
  // The first generation from a name or fields builds the group; later ones with the same context
  // find gen_group set and apply just encoding and point format. group_from_fields passes those
  // two along itself, so they take effect on either path.
  if (!(g->gen_group != nullptr ? apply_group_settings(g) : group_from_fields(g))) return nullptr;
  if (!EC_KEY_set_ec_group(ec.get(), g->gen_group)) return nullptr;
  // Without a key pair bit the result is a key with its curve alone, the way parameters are
  // generated.
  if ((g->selection & kKeypair) != 0) {
    // Given keying material, the pair is derived from it and not drawn at random. An empty value
    // counts as none because the length is tested too, and the SM2 manager does not use it at all.
    const bool from_ikm = !Sm2 && g->dhkem_ikm != nullptr && g->dhkem_ikmlen != 0;
    if (!(from_ikm ? krvn_ec_generate_key_dhkem(ec.get(), g->dhkem_ikm, g->dhkem_ikmlen)
                   : EC_KEY_generate_key(ec.get())))
      return nullptr;
  }
  if constexpr (!Sm2) {
    if (g->ecdh_mode != -1 && !krvn_ec_set_ecdh_cofactor_mode(ec.get(), g->ecdh_mode)) return nullptr;
    if (g->group_check != nullptr && !krvn_ec_set_check_group_type_from_name(ec.get(), g->group_check))
      return nullptr;
  }
  // Ownership passes to the caller here, who releases the key with ec_freedata; the context stays
  // usable until ec_gen_cleanup.
  return ec.release();
}

// One list for both managers, though "use-cofactor-flag" and "dhkem-ikm" have an effect in the EC
// instance of ec_gen alone.
const KRVN_PARAM *ec_gen_settable_params(void *, void *) {
  static constexpr KRVN_PARAM known[] = {
      utf8_param("group"),     int_param("use-cofactor-flag"), utf8_param("encoding"), utf8_param("point-format"),
      utf8_param("field-type"), uint_param("p"),               uint_param("a"),        uint_param("b"),
      octets_param("generator"), uint_param("order"),          uint_param("cofactor"), octets_param("seed"),
      octets_param("dhkem-ikm"), param_end()};
  return known;
}

// Generation reports nothing back; the answer only says the context is one.
int ec_gen_get_params(void *genctx, KRVN_PARAM *) { return genctx != nullptr ? 1 : 0; }

// An empty list, the end marker alone, to go with ec_gen_get_params: callers that walk it find
// nothing to ask for.
const KRVN_PARAM *ec_gen_gettable_params(void *, void *) {
  static constexpr KRVN_PARAM known[] = {param_end()};
  return known;
}

}  // namespace

extern "C" {

// The entry points of the EC manager, found by function number up to the end marker. Functions
// that depend on the kind of curve appear here with <false> and in the SM2 table with <true>;
// mixing the two in one table would let a key of the wrong kind through import or load.
const KRVN_DISPATCH krvn_ec_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, &ec_newdata<false>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, &ec_gen_init<false>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_TEMPLATE, &ec_gen_set_template),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, &ec_gen_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, &ec_gen_settable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GET_PARAMS, &ec_gen_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GETTABLE_PARAMS, &ec_gen_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, &ec_gen<false>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, &ec_gen_cleanup),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, &ec_load<false>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, &ec_freedata),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, &ec_get_params<false>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, &ec_gettable_params<false>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SET_PARAMS, &ec_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS, &ec_settable_params<false>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME, &ec_query_operation_name),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, &ec_has),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_VALIDATE, &ec_validate<false>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, &ec_match),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, &ec_import<false>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, &ec_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, &ec_export),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, &ec_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, &ec_dup),
    KRVN_DISPATCH_END,
};

// The SM2 counterpart. It has its own operation names, uses the <true> instances, and has no
// entries for reading generation parameters; the untemplated functions are the same ones as above,
// so a change to any of them reaches both managers.
const KRVN_DISPATCH krvn_sm2_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, &ec_newdata<true>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, &ec_gen_init<true>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_TEMPLATE, &ec_gen_set_template),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, &ec_gen_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, &ec_gen_settable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, &ec_gen<true>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, &ec_gen_cleanup),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, &ec_load<true>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, &ec_freedata),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, &ec_get_params<true>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, &ec_gettable_params<true>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SET_PARAMS, &ec_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS, &ec_settable_params<true>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME, &sm2_query_operation_name),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, &ec_has),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_VALIDATE, &ec_validate<true>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, &ec_match),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, &ec_import<true>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, &ec_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, &ec_export),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, &ec_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, &ec_dup),
    KRVN_DISPATCH_END,
};

}  // extern "C"
