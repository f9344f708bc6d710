// Content encryption: the cipher filter an encrypted content is written or
// read through, with its algorithm identifier, IV and (generated or given)
// key, and encrypted data under a key the caller holds.
#include <cstring>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_cipher_asn1.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"

using namespace krvn::cms;

namespace {

constexpr int kMinGcmIcv = 12;
constexpr int kMaxGcmIcv = 16;

// The key the set-up works with and, when the content key is to outlive
// the set-up (recipients still have to wrap it), the mark that keeps it.
// Whatever is not kept is wiped on the way out.
class KeyState {
 public:
  explicit KeyState(CMS_EncryptedContentInfo *ec) : ec_(ec) {}
  KeyState(const KeyState &) = delete;
  KeyState &operator=(const KeyState &) = delete;
  ~KeyState() {
    if (!keep_ || !ok_) {
      KRVN_clear_free(ec_->key, ec_->keylen);
      ec_->key = nullptr;
    }
  }
  void keep() { keep_ = true; }
  void succeeded() { ok_ = true; }

 private:
  CMS_EncryptedContentInfo *ec_;
  bool keep_ = false;
  bool ok_ = false;
};

// Steps 3 to 5: the cipher to use, fetched when the provider has one of
// its name; a failed fetch leaves no error.
const EVP_CIPHER *choose_cipher(CMS_EncryptedContentInfo *ec, bool enc, const CMS_CTX *cctx, CipherOwner *fetched) {
  const EVP_CIPHER *cipher = nullptr;
  if (enc) {
    cipher = ec->cipher;
    // The given key is used once: a later set-up of the record decrypts.
    if (ec->key != nullptr) ec->cipher = nullptr;
  } else {
    cipher = EVP_get_cipherbyname(OBJ_nid2sn(OBJ_obj2nid(ec->contentEncryptionAlgorithm->algorithm)));
  }
  if (cipher != nullptr) {
    fetched->reset(EVP_CIPHER_fetch(krvn_cms_ctx_get0_libctx(cctx), EVP_CIPHER_get0_name(cipher),
                                    krvn_cms_ctx_get0_propq(cctx)));
    if (*fetched) cipher = fetched->get();
  }
  if (cipher == nullptr) {
    ERR_clear_last_mark();
    KRVN_RAISE_FOR("krvn_cms_EncryptedContent_init_bio", ERR_LIB_CMS, CMS_R_UNKNOWN_CIPHER);
    return nullptr;
  }
  ERR_pop_to_mark();
  return cipher;
}

// Step 7 when encrypting: the algorithm object and a fresh IV; *ivlen 0
// means the cipher takes none.
int set_algorithm_and_iv(CMS_EncryptedContentInfo *ec, EVP_CIPHER_CTX *ctx, const CMS_CTX *cctx, unsigned char *iv,
                         int *ivlen) {
  const int nid = EVP_CIPHER_get_type(EVP_CIPHER_CTX_get0_cipher(ctx));
  ASN1_OBJECT *obj = nid != NID_undef ? OBJ_nid2obj(nid) : nullptr;
  KRVN_RAISE_FOR_RETURN_IF(obj == nullptr, "krvn_cms_EncryptedContent_init_bio", ERR_LIB_CMS,
                           CMS_R_UNSUPPORTED_CONTENT_ENCRYPTION_ALGORITHM, 0);
  ASN1_OBJECT_free(ec->contentEncryptionAlgorithm->algorithm);
  ec->contentEncryptionAlgorithm->algorithm = obj;
  *ivlen = EVP_CIPHER_CTX_get_iv_length(ctx);
  // The IV buffer holds the longest IV of any cipher; a longer one is not
  // written past it.
  KRVN_RAISE_FOR_RETURN_IF(*ivlen < 0 || *ivlen > EVP_MAX_IV_LENGTH, "krvn_cms_EncryptedContent_init_bio",
                           ERR_LIB_CMS, ERR_R_EVP_LIB, 0);
  if (*ivlen > 0 && RAND_bytes_ex(krvn_cms_ctx_get0_libctx(cctx), iv, static_cast<size_t>(*ivlen), 0) <= 0) return 0;
  return 1;
}

// Step 7 when decrypting: the parameters read into the context; for an
// AEAD cipher the IV they carry, and the expected tag handed over first.
int read_parameters(const CMS_EncryptedContentInfo *ec, EVP_CIPHER_CTX *ctx, evp_cipher_aead_asn1_params *aparams,
                    const unsigned char **piv) {
  KRVN_RAISE_FOR_RETURN_IF(evp_cipher_asn1_to_param_ex(ctx, ec->contentEncryptionAlgorithm->parameter, aparams) <= 0,
                           "krvn_cms_EncryptedContent_init_bio", ERR_LIB_CMS,
                           CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR, 0);
  const EVP_CIPHER *cipher = EVP_CIPHER_CTX_get0_cipher(ctx);
  if ((EVP_CIPHER_get_flags(cipher) & EVP_CIPH_FLAG_AEAD_CIPHER) == 0) return 1;
  *piv = aparams->iv;
  // GCM's ICV length is one of 12 to 16 bytes, and a mac of another length
  // than the one declared would let a shortened tag pass.
  if (EVP_CIPHER_get_mode(cipher) == EVP_CIPH_GCM_MODE) {
    KRVN_RAISE_FOR_RETURN_IF(aparams->tag_len < kMinGcmIcv || aparams->tag_len > kMaxGcmIcv,
                             "krvn_cms_EncryptedContent_init_bio", ERR_LIB_CMS,
                             CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR, 0);
    KRVN_RAISE_FOR_RETURN_IF(ec->taglen != 0 && ec->taglen != static_cast<size_t>(aparams->tag_len),
                             "krvn_cms_EncryptedContent_init_bio", ERR_LIB_CMS, CMS_R_CIPHER_AEAD_SET_TAG_ERROR, 0);
  }
  if (ec->taglen == 0) return 1;
  KRVN_RAISE_FOR_RETURN_IF(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(ec->taglen),
                                               const_cast<unsigned char *>(ec->tag)) <= 0,
                           "krvn_cms_EncryptedContent_init_bio", ERR_LIB_CMS, CMS_R_CIPHER_AEAD_SET_TAG_ERROR, 0);
  return 1;
}

// Step 13: the parameters written from the context (and, for an AEAD
// cipher, from the IV and the tag length); none at all for a cipher that
// has none.
int write_parameters(CMS_EncryptedContentInfo *ec, EVP_CIPHER_CTX *ctx, const unsigned char *iv, int ivlen) {
  X509_ALGOR *alg = ec->contentEncryptionAlgorithm;
  ASN1_TYPE_free(alg->parameter);
  alg->parameter = ASN1_TYPE_new();
  KRVN_RAISE_FOR_RETURN_IF(alg->parameter == nullptr, "krvn_cms_EncryptedContent_init_bio", ERR_LIB_CMS,
                           ERR_R_ASN1_LIB, 0);
  evp_cipher_aead_asn1_params aparams{};
  if ((EVP_CIPHER_get_flags(EVP_CIPHER_CTX_get0_cipher(ctx)) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0) {
    if (ivlen > 0) std::memcpy(aparams.iv, iv, static_cast<size_t>(ivlen));
    aparams.iv_len = ivlen;
    aparams.tag_len = EVP_CIPHER_CTX_get_tag_length(ctx);
    if (aparams.tag_len <= 0) return 0;
  }
  KRVN_RAISE_FOR_RETURN_IF(evp_cipher_param_to_asn1_ex(ctx, alg->parameter, &aparams) <= 0,
                           "krvn_cms_EncryptedContent_init_bio", ERR_LIB_CMS,
                           CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR, 0);
  if (alg->parameter->type == V_ASN1_UNDEF) {
    ASN1_TYPE_free(alg->parameter);
    alg->parameter = nullptr;
  }
  return 1;
}

// Steps 8 to 11: the key the context is keyed with. Decrypting, a missing
// key or one of the wrong length becomes a random one, so that a failed
// recipient shows only as content that does not decrypt.
int settle_key(CMS_EncryptedContentInfo *ec, EVP_CIPHER_CTX *ctx, bool enc, KeyState *state) {
  const int len = EVP_CIPHER_CTX_get_key_length(ctx);
  if (len <= 0) return 0;
  const size_t ulen = static_cast<size_t>(len);
  krvn::SecretBytes tkey;
  if (!enc || ec->key == nullptr) {
    tkey.reset(static_cast<unsigned char *>(KRVN_malloc(ulen)), ulen);
    if (tkey.get() == nullptr || EVP_CIPHER_CTX_rand_key(ctx, tkey.get()) <= 0) return 0;
  }
  if (ec->key == nullptr) {
    ec->key = tkey.release();
    ec->keylen = ulen;
    if (enc)
      state->keep();
    else
      ERR_clear_error();
  }
  if (ec->keylen == ulen) return 1;
  if (EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(ec->keylen)) > 0) return 1;
  KRVN_RAISE_FOR_RETURN_IF(enc || ec->debug != 0, "krvn_cms_EncryptedContent_init_bio", ERR_LIB_CMS,
                           CMS_R_INVALID_KEY_LENGTH, 0);
  KRVN_clear_free(ec->key, ec->keylen);
  ec->key = tkey.release();
  ec->keylen = ulen;
  ERR_clear_error();
  return 1;
}

// The message's present body and type go, freed as the codec frees them,
// so that a message reused for encrypted data leaks nothing.
int drop_body(CMS_ContentInfo *ci) {
  if (ci->d.otherData == nullptr) {
    ASN1_OBJECT_free(ci->contentType);
    ci->contentType = nullptr;
    return 1;
  }
  CMS_ContentInfo *shell = CMS_ContentInfo_new();
  if (shell == nullptr) return 0;
  ASN1_OBJECT_free(shell->contentType);
  shell->contentType = ci->contentType;
  shell->d.otherData = ci->d.otherData;
  ci->contentType = nullptr;
  ci->d.otherData = nullptr;
  CMS_ContentInfo_free(shell);
  return 1;
}

}  // namespace

extern "C" {

int krvn_cms_EncryptedContent_init(CMS_EncryptedContentInfo *ec, const EVP_CIPHER *cipher, const unsigned char *key,
                                   size_t keylen) {
  ec->cipher = cipher;
  if (key != nullptr) {
    auto *copy = static_cast<unsigned char *>(KRVN_malloc(keylen));
    if (copy == nullptr) return 0;
    std::memcpy(copy, key, keylen);
    KRVN_clear_free(ec->key, ec->keylen);
    ec->key = copy;
  }
  ec->keylen = keylen;
  if (cipher != nullptr) ec->contentType = OBJ_nid2obj(kNidData);
  return 1;
}

BIO *krvn_cms_EncryptedContent_init_bio(CMS_EncryptedContentInfo *ec, const CMS_CTX *cctx) {
  const bool enc = ec->cipher != nullptr;
  BioOwner b(BIO_new(BIO_f_cipher()));
  KRVN_RAISE_RETURN_IF(!b, ERR_LIB_CMS, ERR_R_BIO_LIB, nullptr);
  EVP_CIPHER_CTX *ctx = nullptr;
  BIO_get_cipher_ctx(b.get(), &ctx);
  KeyState state(ec);
  CipherOwner fetched;
  ERR_set_mark();
  const EVP_CIPHER *cipher = choose_cipher(ec, enc, cctx, &fetched);
  if (cipher == nullptr) return nullptr;
  KRVN_RAISE_RETURN_IF(EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, enc ? 1 : 0) <= 0, ERR_LIB_CMS,
                       CMS_R_CIPHER_INITIALISATION_ERROR, nullptr);
  unsigned char iv[EVP_MAX_IV_LENGTH];
  int ivlen = 0;
  const unsigned char *piv = nullptr;
  evp_cipher_aead_asn1_params aparams{};
  if (enc) {
    if (set_algorithm_and_iv(ec, ctx, cctx, iv, &ivlen) == 0) return nullptr;
    if (ivlen > 0) piv = iv;
  } else if (read_parameters(ec, ctx, &aparams, &piv) == 0) {
    return nullptr;
  }
  if (settle_key(ec, ctx, enc, &state) == 0) return nullptr;
  KRVN_RAISE_RETURN_IF(EVP_CipherInit_ex(ctx, nullptr, nullptr, ec->key, piv, enc ? 1 : 0) <= 0, ERR_LIB_CMS,
                       CMS_R_CIPHER_INITIALISATION_ERROR, nullptr);
  if (enc && write_parameters(ec, ctx, iv, ivlen) == 0) return nullptr;
  KORVANE_cleanse(iv, sizeof iv);
  state.succeeded();
  return b.release();
}

BIO *krvn_cms_EncryptedData_init_bio(const CMS_ContentInfo *ci) {
  CMS_EncryptedData *enc = ci->d.encryptedData;
  if (enc->encryptedContentInfo->cipher != nullptr && enc->unprotectedAttrs != nullptr) enc->version = 2;
  return krvn_cms_EncryptedContent_init_bio(enc->encryptedContentInfo, &ci->ctx);
}

int CMS_EncryptedData_set1_key(CMS_ContentInfo *cms, const EVP_CIPHER *ciph, const unsigned char *key, size_t keylen) {
  KRVN_RAISE_RETURN_IF(key == nullptr || keylen == 0, ERR_LIB_CMS, CMS_R_NO_KEY, 0);
  if (ciph != nullptr) {
    auto *ed = reinterpret_cast<CMS_EncryptedData *>(ASN1_item_new(CMS_EncryptedData_it()));
    KRVN_RAISE_RETURN_IF(ed == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, 0);
    if (drop_body(cms) == 0) {
      ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(ed), CMS_EncryptedData_it());
      return 0;
    }
    cms->d.encryptedData = ed;
    cms->contentType = OBJ_nid2obj(kNidEncrypted);
    ed->version = 0;
  } else {
    KRVN_RAISE_RETURN_IF(OBJ_obj2nid(cms->contentType) != kNidEncrypted, ERR_LIB_CMS, CMS_R_NOT_ENCRYPTED_DATA, 0);
  }
  return krvn_cms_EncryptedContent_init(cms->d.encryptedData->encryptedContentInfo, ciph, key, keylen);
}

}  // extern "C"
