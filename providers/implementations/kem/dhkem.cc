// The steps of the DH-based key encapsulation that do not depend on the
// key type: its settings, the length rules and ExtractAndExpand.
#include "providers/implementations/kem/dhkem.h"

#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"
#include "providers/common/param_descr.h"

namespace krvn::prov::dhkem {

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Does the work around the key operations for the encapsulate and decapsulate templates in
// dhkem.h. Parameters land in a Settings through set_ctx_params, which init runs after it has
// recorded the keys. An operation then passes its length check, draws its keying material from
// ephemeral_ikm when encapsulating, and ends in extract_and_expand once the DH results exist.
// Settings::info must be set before any of these later steps, because it supplies every size they
// use.
constexpr KRVN_PARAM kSettable[] = {
    param_descr("operation", KRVN_PARAM_UTF8_STRING, 0),
    param_descr("ikme", KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

// High byte first, so a kem_id of 0x0010 becomes 00 10.
void suite_id(const KRVN_HPKE_KEM_INFO *info, unsigned char out[2]) {
  out[0] = static_cast<unsigned char>(info->kem_id >> 8);
  out[1] = static_cast<unsigned char>(info->kem_id);
}

}  // namespace

int mode_of_name(const char *name) {
  return name != nullptr && KORVANE_strcasecmp(name, "DHKEM") == 0 ? kModeDhkem : 0;
}

// Drops the ephemeral input only; mode, op and info stay. Resetting the pointer and length allows
// repeated calls, as when set_ctx_params and later freectx both come here.
void settings_clear(Settings *s) {
  KRVN_clear_free(s->ikme, s->ikmelen);
  s->ikme = nullptr;
  s->ikmelen = 0;
}

int set_ctx_params(Settings *s, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "ikme"); p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) return 0;
    unsigned char *copy = nullptr;
    if (p->data != nullptr && p->data_size != 0) {
      // Copying before the old value is released means a failed allocation leaves the earlier ikme
      // in force. An empty parameter skips the copy and so clears the hook.
      copy = static_cast<unsigned char *>(KRVN_memdup(p->data, p->data_size));
      if (copy == nullptr) return 0;
    }
    settings_clear(s);
    s->ikme = copy;
    s->ikmelen = copy != nullptr ? p->data_size : 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "operation"); p != nullptr) {
    const char *name = nullptr;
    if (p->data_type != KRVN_PARAM_UTF8_STRING || !KRVN_PARAM_get_utf8_string_ptr(p, &name)) return 0;
    const int mode = mode_of_name(name);
    // An unknown name keeps the previous mode, but an ikme in the same array has already taken
    // effect.
    if (mode == 0) return 0;
    s->mode = mode;
  }
  return 1;
}

const KRVN_PARAM *settable_ctx_params(void *, void *) { return kSettable; }

int encap_lengths(const Settings &s, const unsigned char *enc, size_t *enclen, const unsigned char *secret,
                  size_t *secretlen) {
  const KRVN_HPKE_KEM_INFO *info = s.info;
  if (enc == nullptr) {
    // A null enc is a size query, and at least one pointer must be there to receive an answer.
    if (enclen == nullptr && secretlen == nullptr) return 0;
    if (enclen != nullptr) *enclen = info->Nenc;
    if (secretlen != nullptr) *secretlen = info->Nsecret;
    return 1;
  }
  if (secret == nullptr || enclen == nullptr || secretlen == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // Both lengths come in as capacities, so larger ones pass; encapsulate replaces them with the
  // exact sizes on success.
  if (*secretlen < info->Nsecret) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_BAD_LENGTH, "*secretlen too small");
    return 0;
  }
  if (*enclen < info->Nenc) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_BAD_LENGTH, "*enclen too small");
    return 0;
  }
  return -1;
}

int decap_lengths(const Settings &s, const unsigned char *secret, size_t *secretlen, size_t enclen,
                  size_t expected_enclen) {
  const KRVN_HPKE_KEM_INFO *info = s.info;
  if (secretlen == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (secret == nullptr) {
    *secretlen = info->Nsecret;
    return 1;
  }
  if (*secretlen < info->Nsecret) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_BAD_LENGTH, "*secretlen too small");
    return 0;
  }
  // This must match exactly, unlike the secret's capacity: decapsulate copies enclen bytes to the
  // front of kem_context, and shared_secret places the recipient's key right behind, at Npk.
  if (enclen != expected_enclen) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_KEY, "Invalid enc public key");
    return 0;
  }
  return -1;
}

bool ephemeral_ikm(const Settings &s, unsigned char *buf, const unsigned char **ikm, size_t *ikmlen) {
  if (s.ikme != nullptr && s.ikmelen != 0) {
    *ikm = s.ikme;
    *ikmlen = s.ikmelen;
    return true;
  }
  const size_t n = s.info->Nsk;
  // The size is tested first because buf holds no more than kMaxPrivate bytes.
  if (n > kMaxPrivate || RAND_priv_bytes_ex(s.libctx, buf, n, 0) <= 0) return false;
  *ikm = buf;
  *ikmlen = n;
  return true;
}

bool extract_and_expand(const Settings &s, const unsigned char *dh, size_t dhlen, const unsigned char *kem_context,
                        size_t kem_context_len, unsigned char *secret) {
  const KRVN_HPKE_KEM_INFO *info = s.info;
  // Nsecret is also the length of the intermediate key, so this bound is what keeps the extract
  // step inside eae_prk.
  if (info->Nsecret > kMaxSecret) return false;
  EVP_KDF_CTX *kctx = krvn_kdf_ctx_create("HKDF", info->mdname, s.libctx, nullptr);
  if (kctx == nullptr) return false;
  unsigned char suiteid[2];
  suite_id(info, suiteid);
  unsigned char eae_prk[kMaxSecret];
  // Extract condenses the DH bytes into eae_prk, and expand ties the result to kem_context. A
  // failed extract skips the expand but still reaches the wipe and the free below.
  const bool ok = krvn_hpke_labeled_extract(kctx, eae_prk, info->Nsecret, nullptr, 0, "KEM", suiteid, sizeof suiteid,
                                            "eae_prk", dh, dhlen) &&
                  krvn_hpke_labeled_expand(kctx, secret, info->Nsecret, eae_prk, info->Nsecret, "KEM", suiteid,
                                           sizeof suiteid, "shared_secret", kem_context, kem_context_len);
  KORVANE_cleanse(eae_prk, sizeof eae_prk);
  EVP_KDF_CTX_free(kctx);
  return ok;
}

}  // namespace krvn::prov::dhkem
