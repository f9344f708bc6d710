// Digest filters chosen by an algorithm identifier, for the message formats
// that hash their content on its way through a chain.
#include "include/internal/md_filter.h"
#include "include/internal/owned.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"

namespace {

using BioOwner = krvn::Owned<BIO, BIO_free_all>;

// Longer names are cut; no digest has one this long.
constexpr int kDigestNameLen = 50;

}  // namespace

extern "C" {

const EVP_MD *krvn_md_by_object(const ASN1_OBJECT *alg, KRVN_LIB_CTX *libctx, const char *propq,
                                int legacy_by_short_name, EVP_MD **fetched) {
  char name[kDigestNameLen + 1];
  OBJ_obj2txt(name, sizeof(name), alg, 0);
  ERR_set_mark();
  *fetched = EVP_MD_fetch(libctx, name, propq);
  const EVP_MD *md = *fetched;
  if (md == nullptr) md = EVP_get_digestbyname(legacy_by_short_name != 0 ? OBJ_nid2sn(OBJ_obj2nid(alg)) : name);
  if (md == nullptr) {
    ERR_clear_last_mark();
    return nullptr;
  }
  ERR_pop_to_mark();
  return md;
}

BIO *krvn_md_filter_new(const ASN1_OBJECT *alg, KRVN_LIB_CTX *libctx, const char *propq, int legacy_by_short_name,
                        int *fault) {
  EVP_MD *fetched = nullptr;
  const EVP_MD *md = krvn_md_by_object(alg, libctx, propq, legacy_by_short_name, &fetched);
  if (md == nullptr) {
    *fault = KRVN_MD_FILTER_UNKNOWN_DIGEST;
    return nullptr;
  }
  BioOwner filter(BIO_new(BIO_f_md()));
  // The filter takes its own reference on the digest.
  const bool set = filter && BIO_set_md(filter.get(), md) > 0;
  EVP_MD_free(fetched);
  if (!set) {
    *fault = KRVN_MD_FILTER_BIO_ERROR;
    return nullptr;
  }
  return filter.release();
}

BIO *krvn_md_filter_find(BIO *bio, int nid, int match_pkey, EVP_MD_CTX **pmd) {
  while (bio != nullptr && (bio = BIO_find_type(bio, BIO_TYPE_MD)) != nullptr) {
    BIO *filter = bio;
    bio = BIO_next(bio);
    EVP_MD_CTX *mctx = nullptr;
    BIO_get_md_ctx(filter, &mctx);
    if (mctx == nullptr) continue;
    const EVP_MD *md = EVP_MD_CTX_get0_md(mctx);
    if (EVP_MD_get_type(md) == nid || (match_pkey != 0 && EVP_MD_get_pkey_type(md) == nid)) {
      *pmd = mctx;
      return filter;
    }
  }
  return nullptr;
}

}  // extern "C"
