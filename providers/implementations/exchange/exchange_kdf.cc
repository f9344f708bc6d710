/*
 * Lets an exchange hold its derivation settings by clear ownership: the digest is shared through
 * its reference count while the keying material is duplicated, so each record can be freed on its
 * own. The digest lookup reads the name and the property query into fixed buffers, then hands the
 * caller a reference to release.
 */
#include "providers/implementations/exchange/exchange_kdf.h"

#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "providers/common/owned_bytes.h"

namespace krvn::prov::exch {

void kdf_settings_free(KdfSettings *kdf) {
  EVP_MD_free(kdf->md);
  KRVN_clear_free(kdf->ukm, kdf->ukmlen);
  *kdf = KdfSettings{};
}

bool kdf_settings_copy(KdfSettings *dst, const KdfSettings *src) {
  dst->outlen = src->outlen;
  if (src->md != nullptr) {
    // The reference is taken before the pointer is stored, so after a failure dst holds no digest
    // that its free would release.
    if (EVP_MD_up_ref(src->md) == 0) return false;
    dst->md = src->md;
  }
  if (src->ukm != nullptr && src->ukmlen > 0) {
    dst->ukm = static_cast<unsigned char *>(KRVN_memdup(src->ukm, src->ukmlen));
    if (dst->ukm == nullptr) return false;
    dst->ukmlen = src->ukmlen;
  }
  return true;
}

bool kdf_settings_take_ukm(KdfSettings *kdf, const KRVN_PARAM *p) {
  return replace_bytes(p, kdf->ukm, kdf->ukmlen, IfEmpty::kNothing, IfFailed::kKeepOld);
}

bool read_name(const KRVN_PARAM *p, char (&buf)[kNameBuffer]) {
  char *str = buf;
  return KRVN_PARAM_get_utf8_string(p, &str, sizeof(buf)) != 0;
}

EVP_MD *fetch_kdf_digest(KRVN_LIB_CTX *libctx, const KRVN_PARAM *p, const KRVN_PARAM params[], bool *xof) {
  *xof = false;
  char name[kNameBuffer] = {0};
  char props[kNameBuffer] = {0};
  if (!read_name(p, name)) return nullptr;
  const KRVN_PARAM *pp = KRVN_PARAM_locate_const(params, "kdf-digest-props");
  if (pp != nullptr && !read_name(pp, props)) return nullptr;
  EVP_MD *md = EVP_MD_fetch(libctx, name, pp != nullptr ? props : nullptr);
  if (md != nullptr && (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) {
    // The caller gets null, so the fetched reference must end here.
    EVP_MD_free(md);
    *xof = true;
    return nullptr;
  }
  return md;
}

}  // namespace krvn::prov::exch
