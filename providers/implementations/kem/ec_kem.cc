// The DH-based key encapsulation over EC keys on P-256, P-384 and P-521:
// keys travel as uncompressed points, and every peer point is checked to
// lie on the curve before it is used.
#include "include/internal/ec.h"
#include "include/internal/ec_dhkem.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/ec.h"
#include "include/internal/dispatch_fn.h"
#include "providers/implementations/kem/dhkem.h"
#include "providers/implementations/kem/kems.h"

namespace {

namespace dhkem = krvn::prov::dhkem;

// Public point required; private scalar required when asked for, and when
// present it must not be a multiple of the order.
bool key_ok(const EC_KEY *k, bool need_private) {
  const EC_GROUP *group = EC_KEY_get0_ec_group(k);
  if (group == nullptr) return false;
  if (EC_KEY_get0_public_point(k) == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_NOT_A_PUBLIC_KEY);
    return false;
  }
  const BIGNUM *priv = EC_KEY_get0_private_scalar(k);
  // A key without a private half is good enough for a side that only supplies its public point.
  if (priv == nullptr) return !need_private;
  const BIGNUM *order = EC_GROUP_get0_order(group);
  BN_CTX *bnctx = BN_CTX_secure_new_ex(nullptr);
  BIGNUM *r = BN_secure_new();
  // Reducing modulo the order catches zero and also, say, twice the order, which a plain zero test
  // would let through. The remainder reveals the scalar, hence the secure allocation and the
  // clearing free.
  const bool ok = bnctx != nullptr && r != nullptr && order != nullptr && BN_nnmod(r, priv, order, bnctx) &&
                  !BN_is_zero(r);
  BN_clear_free(r);
  BN_CTX_free(bnctx);
  return ok;
}

// The traits class that the dhkem.h templates are instantiated with. The checks run in init before
// any reference is taken; derive, from_enc, encode and dh run later and rely on the group those
// checks found.
struct EcTraits {
  using Key = EC_KEY;
  static constexpr const char *kEncapsulateName = "eckem_encapsulate";
  static constexpr const char *kDecapsulateName = "eckem_decapsulate";

  static int up_ref(Key *k) { return EC_KEY_add_ref(k); }
  static void free(Key *k) { EC_KEY_free(k); }

  // Decapsulation multiplies by the recipient's private scalar; encapsulation needs just its
  // public point.
  static bool recipient_ok(const Key *k, int op) { return key_ok(k, op == dhkem::kOpDecapsulate); }
  static bool sender_ok(const Key *recipient, const Key *sender, int op) {
    BN_CTX *bnctx = BN_CTX_new_ex(nullptr);
    if (bnctx == nullptr) return false;
    const EC_GROUP *a = EC_KEY_get0_ec_group(recipient), *b = EC_KEY_get0_ec_group(sender);
    // EC_GROUP_cmp gives 0 for equal groups, 1 for different ones and -1 on error, so an error
    // counts as a mismatch.
    const bool same = a != nullptr && b != nullptr && EC_GROUP_cmp(a, b, bnctx) == 0;
    BN_CTX_free(bnctx);
    if (!same) {
      ERR_raise(ERR_LIB_PROV, PROV_R_MISMATCHING_DOMAIN_PARAMETERS);
      return false;
    }
    // The mirror image of recipient_ok: the sender's private half is used when encapsulating, its
    // public half when decapsulating.
    return key_ok(sender, op == dhkem::kOpEncapsulate);
  }
  static const KRVN_HPKE_KEM_INFO *kem_info(const Key *k) {
    // init calls this after recipient_ok, so the group is not null. A curve with no NIST name
    // gives null, which init reports as -2.
    const char *curve = EC_curve_nid_to_nist_name(EC_GROUP_get_curve_nid(EC_KEY_get0_ec_group(k)));
    return curve != nullptr ? krvn_HPKE_KEM_INFO_find_curve(curve) : nullptr;
  }
  static size_t enc_len(const KRVN_HPKE_KEM_INFO *info) { return info->Npk; }
  static size_t dh_len(const KRVN_HPKE_KEM_INFO *info) { return info->Nsk; }

  // The group comes from the recipient, as both keys must share a curve for the DH step. The
  // caller frees the new key.
  static Key *derive(const dhkem::Settings &s, const Key *recipient, const unsigned char *ikm, size_t ikmlen) {
    Key *k = EC_KEY_new_ex(s.libctx, nullptr);
    if (k == nullptr || !EC_KEY_set_ec_group(k, EC_KEY_get0_ec_group(recipient)) ||
        !krvn_ec_generate_key_dhkem(k, ikm, ikmlen)) {
      EC_KEY_free(k);
      return nullptr;
    }
    return k;
  }
  // decap_lengths has already held enclen to Npk, so a shorter compressed point does not get this
  // far. The key returned has only a public half and belongs to the caller.
  static Key *from_enc(const dhkem::Settings &s, const Key *recipient, const unsigned char *enc, size_t enclen) {
    Key *k = EC_KEY_new_ex(s.libctx, nullptr);
    if (k == nullptr || !EC_KEY_set_ec_group(k, EC_KEY_get0_ec_group(recipient)) ||
        !EC_KEY_oct2key(k, enc, enclen, nullptr)) {
      EC_KEY_free(k);
      return nullptr;
    }
    return k;
  }
  static bool encode(const Key *k, unsigned char *out, size_t npk, const char *text) {
    const EC_POINT *pub = EC_KEY_get0_public_point(k);
    const size_t len = pub != nullptr ? EC_POINT_point2oct(EC_KEY_get0_ec_group(k), pub, POINT_CONVERSION_UNCOMPRESSED,
                                                           out, npk, nullptr)
                                      : 0;
    // An uncompressed point is 1 + 2 * 32 = 65 bytes on P-256 and 1 + 2 * 66 = 133 on P-521. A
    // missing point counts as length 0 and fails here.
    if (len != npk) {
      ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_KEY, "%s", text);
      return false;
    }
    return true;
  }
  static bool dh(const Key *priv, const Key *peer, unsigned char *out, size_t len) {
    const EC_GROUP *group = EC_KEY_get0_ec_group(priv);
    // The shared x coordinate fills the field size rounded up to bytes: (521 + 7) / 8 = 66 for
    // P-521, which is exactly kMaxPrivate.
    if (len != static_cast<size_t>((EC_GROUP_get_degree(group) + 7) / 8) || len > dhkem::kMaxPrivate) {
      ERR_raise_data(ERR_LIB_PROV, PROV_R_BAD_LENGTH, "secretsz invalid");
      return false;
    }
    BN_CTX *bnctx = BN_CTX_new_ex(nullptr);
    // The peer's point must pass before the private scalar is applied to it, so a failed check or
    // allocation means ECDH_compute_key is not called.
    const bool peer_ok = bnctx != nullptr && krvn_ec_key_public_check(peer, bnctx) == 1;
    BN_CTX_free(bnctx);
    return peer_ok && ECDH_compute_key(out, len, EC_KEY_get0_public_point(peer), priv, nullptr) > 0;
  }
};

}  // namespace

// Instantiates every template for EcTraits and defines the exported table, so it stands outside
// the unnamed namespace.
KRVN_DHKEM_TABLE(krvn_ec_asym_kem_functions, EcTraits);
