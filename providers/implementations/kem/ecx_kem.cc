// The DH-based key encapsulation over X25519 and X448 keys: one table for
// both, the key's type choosing the KEM.
#include "include/internal/ec_dhkem.h"
#include "include/internal/ecx.h"
#include "include/korvane/core_dispatch.h"
#include "include/internal/dispatch_fn.h"
#include "providers/implementations/kem/dhkem.h"
#include "providers/implementations/kem/kems.h"

namespace {

namespace dhkem = krvn::prov::dhkem;

// Adapts ECX_KEY objects to the shared DHKEM code, whose dispatch table KRVN_DHKEM_TABLE builds
// from these static functions. The recipient key steers the rest: its type selects the HPKE
// parameters in kem_info, and derive and from_enc create their new key with that same type. The
// two checks decide which party needs a private key for an operation, while encode and dh write
// public keys and shared secrets into buffers whose length must match exactly. A key returned by
// derive or from_enc belongs to the caller.
struct EcxTraits {
  using Key = ECX_KEY;
  static constexpr const char *kEncapsulateName = "ecxkem_encapsulate";
  static constexpr const char *kDecapsulateName = "ecxkem_decapsulate";

  static int up_ref(Key *k) { return krvn_ecx_key_up_ref(k); }
  static void free(Key *k) { krvn_ecx_key_free(k); }

  static bool recipient_ok(const Key *k, int op) {
    // Encapsulating needs just the recipient's public half, so a missing private key matters only
    // when decapsulating.
    return op != dhkem::kOpDecapsulate || k->privkey != nullptr;
  }
  static bool sender_ok(const Key *recipient, const Key *sender, int op) {
    // Both keys enter one exchange, so they must be of the same curve. The sender's private key is
    // needed to encapsulate; to decapsulate, its public key is enough.
    return sender->type == recipient->type && sender->keylen == recipient->keylen &&
           (op != dhkem::kOpEncapsulate || sender->privkey != nullptr);
  }
  static const KRVN_HPKE_KEM_INFO *kem_info(const Key *k) {
    if (k->type != ECX_KEY_TYPE_X25519 && k->type != ECX_KEY_TYPE_X448) return nullptr;
    return krvn_HPKE_KEM_INFO_find_curve(k->type == ECX_KEY_TYPE_X25519 ? "X25519" : "X448");
  }
  static size_t enc_len(const KRVN_HPKE_KEM_INFO *info) { return info->Nenc; }
  static size_t dh_len(const KRVN_HPKE_KEM_INFO *info) { return info->Npk; }

  static Key *derive(const dhkem::Settings &s, const Key *recipient, const unsigned char *ikm, size_t ikmlen) {
    Key *k = krvn_ecx_key_new(s.libctx, recipient->type, 0, nullptr);
    // The order of this chain matters: the private key buffer must exist before it is filled, and
    // the public key is computed from the filled value.
    if (k == nullptr || krvn_ecx_key_allocate_privkey(k) == nullptr ||
        krvn_ecx_dhkem_derive_private(k, k->privkey, ikm, ikmlen) != 1 || krvn_ecx_public_from_private(k) != 1) {
      krvn_ecx_key_free(k);
      return nullptr;
    }
    // encode refuses a key without this flag.
    k->haspubkey = 1;
    return k;
  }
  static Key *from_enc(const dhkem::Settings &s, const Key *recipient, const unsigned char *enc, size_t enclen) {
    Key *k = krvn_ecx_key_new(s.libctx, recipient->type, 1, nullptr);
    KRVN_PARAM params[] = {
        KRVN_PARAM_construct_octet_string("pub", const_cast<unsigned char *>(enc), enclen),
        KRVN_PARAM_construct_end(),
    };
    if (k == nullptr || krvn_ecx_key_fromdata(k, params, 0) != 1) {
      krvn_ecx_key_free(k);
      return nullptr;
    }
    return k;
  }
  static bool encode(const Key *k, unsigned char *out, size_t npk, const char *) {
    if (!k->haspubkey) {
      KRVN_RAISE_FOR("ecx_pubkey", ERR_LIB_PROV, PROV_R_NOT_A_PUBLIC_KEY);
      return false;
    }
    // Equality, not an upper bound: the copy below must take the whole key, 32 bytes for X25519
    // and 56 for X448.
    if (k->keylen != npk) return false;
    std::memcpy(out, k->pubkey, npk);
    return true;
  }
  static bool dh(const Key *priv, const Key *peer, unsigned char *out, size_t len) {
    size_t got = 0;
    return krvn_ecx_compute_key(const_cast<Key *>(peer), const_cast<Key *>(priv), len, out, &got, len) == 1 &&
           got == len;
  }
};

}  // namespace

KRVN_DHKEM_TABLE(krvn_ecx_asym_kem_functions, EcxTraits);
