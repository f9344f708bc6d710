// The digest a key signs with by default, asked of its key method or of
// its key manager.
#include "runtime/runtime.h"
#include "include/internal/asn1_method.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/namemap.h"
#include "include/internal/provider.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"

namespace {

constexpr size_t kDigestNameSize = 80;

// The first of a digest's names that is an object's short or long name.
void note_digest_nid(const char *name, void *data) {
  int *nid = static_cast<int *>(data);
  if (*nid != NID_undef) return;
  *nid = OBJ_sn2nid(name);
  if (*nid == NID_undef) *nid = OBJ_ln2nid(name);
}

// A key manager's default digest as a control call of a key method would
// answer it.
int legacy_asn1_ctrl_to_param(EVP_PKEY *pkey, int op, int *pnid) {
  if (pkey->keymgmt == nullptr) return 0;
  if (op != ASN1_PKEY_CTRL_DEFAULT_MD_NID) return -2;
  char mdname[kDigestNameSize] = "";
  const int rv = evp_keymgmt_util_get_deflt_digest_name(pkey->keymgmt, pkey->keydata, mdname, sizeof mdname);
  if (rv <= 0) return rv;
  KRVN_LIB_CTX *libctx = krvn_provider_libctx(EVP_KEYMGMT_get0_provider(pkey->keymgmt));
  // A fetch puts the digest's names into the name map.
  ERR_set_mark();
  EVP_MD_free(EVP_MD_fetch(libctx, mdname, nullptr));
  ERR_pop_to_mark();
  KRVN_NAMEMAP *namemap = krvn_namemap_stored(libctx);
  const int mdnum = krvn_namemap_name2num(namemap, mdname);
  if (mdnum == 0) return 0;
  int nid = NID_undef;
  if (krvn_namemap_doall_names(namemap, mdnum, note_digest_nid, &nid) == 0) return 0;
  *pnid = nid;
  return rv;
}

}  // namespace

extern "C" {

int EVP_PKEY_get_default_digest_nid(EVP_PKEY *pkey, int *pnid) {
  if (pkey == nullptr) return 0;
  if (pkey->ameth == nullptr) return legacy_asn1_ctrl_to_param(pkey, ASN1_PKEY_CTRL_DEFAULT_MD_NID, pnid);
  if (pkey->ameth->pkey_ctrl == nullptr) return -2;
  return krvn_call(pkey->ameth->pkey_ctrl, pkey, ASN1_PKEY_CTRL_DEFAULT_MD_NID, 0L, static_cast<void *>(pnid));
}

int EVP_PKEY_get_default_digest_name(EVP_PKEY *pkey, char *mdname, size_t mdname_sz) {
  if (pkey->ameth == nullptr) {
    if (pkey->keymgmt == nullptr) return 0;
    return evp_keymgmt_util_get_deflt_digest_name(pkey->keymgmt, pkey->keydata, mdname, mdname_sz);
  }
  int nid = NID_undef;
  const int rv = EVP_PKEY_get_default_digest_nid(pkey, &nid);
  if (rv > 0) {
    const char *name = OBJ_nid2sn(nid);
    KORVANE_strlcpy(mdname, name != nullptr ? name : "", mdname_sz);
  }
  return rv;
}

}  // extern "C"
