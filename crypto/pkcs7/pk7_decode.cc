// Reading a received message: the chain its content is read through (the
// content key recovered from a recipient), and the checks of one signer,
// its signature and its certificate chain.
#include <cstring>

#include "crypto/pkcs7/pk7_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "include/korvane/x509_vfy.h"

using namespace krvn::pkcs7;

namespace {

using BioOwner = krvn::Owned<BIO, BIO_free_all>;
using MdCtxOwner = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using PkeyCtxOwner = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using CipherOwner = krvn::Owned<EVP_CIPHER, EVP_CIPHER_free>;
using MdOwner = krvn::Owned<EVP_MD, EVP_MD_free>;

// Room for the text of an algorithm's name, with one byte more in the buffer for the terminator;
// longer text is cut off.
constexpr int kNameLen = 50;

// The content cipher named by alg: fetched with the message's context,
// else among the built-in ciphers.
const EVP_CIPHER *content_cipher(const X509_ALGOR *alg, const PKCS7_CTX *ctx, CipherOwner *fetched) {
  char name[kNameLen + 1];
  OBJ_obj2txt(name, sizeof(name), alg->algorithm, 0);
  ERR_set_mark();
  // A fetched cipher belongs to fetched, so the returned pointer is good only while the caller
  // keeps that owner. A built-in one needs no release.
  fetched->reset(EVP_CIPHER_fetch(libctx_of(ctx), name, propq_of(ctx)));
  const EVP_CIPHER *cipher = fetched->get() != nullptr ? fetched->get() : EVP_get_cipherbyname(name);
  if (cipher == nullptr) {
    // The mark is dropped but the errors of the fetch are kept beneath the new one. On success
    // they are popped instead, so falling back to a built-in cipher leaves no trace on the queue.
    ERR_clear_last_mark();
    KRVN_RAISE_FOR_RETURN_IF(true, "PKCS7_dataDecode", ERR_LIB_PKCS7, PKCS7_R_UNSUPPORTED_CIPHER_TYPE, nullptr);
  }
  ERR_pop_to_mark();
  return cipher;
}

// Wipes the key before freeing it and resets both variables, so calling it again, or on a key
// never set, does nothing.
void clear_key(unsigned char **key, int *len) {
  if (*key != nullptr) KRVN_clear_free(*key, static_cast<size_t>(*len));
  *key = nullptr;
  *len = 0;
}

// Sets up the cipher filter to decrypt under the content key of a
// recipient. A key that cannot be recovered is replaced by a random one,
// and nothing of its failure stays on the error queue: the reader learns
// of a wrong key only from the padding at the end of the content, as it
// would from any other wrong key.
int decrypting_filter(BIO *etmp, PKCS7 *p7, KORVANE_STACK_OF(PKCS7_RECIP_INFO) *rsk, const EVP_CIPHER *cipher,
                      const X509_ALGOR *enc_alg, EVP_PKEY *pkey, X509 *pcert) {
  EVP_CIPHER_CTX *evp_ctx = nullptr;
  BIO_get_cipher_ctx(etmp, &evp_ctx);
  unsigned char *ek = nullptr;
  int eklen = 0;
  unsigned char *tkey = nullptr;
  int tkeylen = 0;
  int ok = 0;
  if (pcert != nullptr) {
    PKCS7_RECIP_INFO *ri = nullptr;
    for (int i = 0; i < sk_PKCS7_RECIP_INFO_num(rsk) && ri == nullptr; ++i) {
      PKCS7_RECIP_INFO *cand = sk_PKCS7_RECIP_INFO_value(rsk, i);
      // Issuer and serial must both match, since a serial number is unique only within its issuer.
      // The first match ends the search.
      if (X509_NAME_compare(cand->issuer_and_serial->issuer, X509_get0_issuer_name(pcert)) == 0 &&
          ASN1_INTEGER_cmp(cand->issuer_and_serial->serial, X509_get0_serial_number(pcert)) == 0)
        ri = cand;
    }
    KRVN_RAISE_FOR_RETURN_IF(ri == nullptr, "PKCS7_dataDecode", ERR_LIB_PKCS7,
                             PKCS7_R_NO_RECIPIENT_MATCHES_CERTIFICATE, 0);
    ri->ctx = &p7->ctx;
    // Only a negative result, a failure to set up decryption, stops here. A result of 0 leaves ek
    // null and goes on, so that the random key takes its place below.
    if (pkcs7_decrypt_rinfo(&ek, &eklen, ri, pkey, 0) < 0) return 0;
    ERR_clear_error();
  } else {
    const auto fixlen = static_cast<size_t>(EVP_CIPHER_get_key_length(cipher));
    // Without a certificate there is no telling which entry is meant, so the key is tried on each.
    // The loop does not stop at a success, so the work done does not show which entry opened; a
    // later success replaces the key found before, and a failure leaves it alone.
    for (int i = 0; i < sk_PKCS7_RECIP_INFO_num(rsk); ++i) {
      PKCS7_RECIP_INFO *ri = sk_PKCS7_RECIP_INFO_value(rsk, i);
      ri->ctx = &p7->ctx;
      if (pkcs7_decrypt_rinfo(&ek, &eklen, ri, pkey, fixlen) < 0) {
        clear_key(&ek, &eklen);
        return 0;
      }
      ERR_clear_error();
    }
  }

  if (EVP_CipherInit_ex(evp_ctx, cipher, nullptr, nullptr, nullptr, 0) > 0 &&
      EVP_CIPHER_asn1_to_param(evp_ctx, enc_alg->parameter) > 0) {
    tkeylen = EVP_CIPHER_CTX_get_key_length(evp_ctx);
    tkey = tkeylen > 0 ? static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(tkeylen))) : nullptr;
    // The random key is drawn whether or not a real one was recovered, so both cases do the same
    // work up to this point.
    if (tkey != nullptr && EVP_CIPHER_CTX_rand_key(evp_ctx, tkey) > 0) {
      // Nothing was recovered, so the random key takes over. Moving the pointer and clearing tkey
      // leaves one owner for each buffer, so the two clear_key calls at the end cannot free the
      // same one twice.
      if (ek == nullptr) {
        ek = tkey;
        eklen = tkeylen;
        tkey = nullptr;
        tkeylen = 0;
      }
      // A recovered key of another length is used only if the cipher accepts that length. With
      // AES-128 a 24-byte result is refused and the random 16-byte key replaces it. A key taken
      // from tkey just above already has the right length, so tkey is never null when it is needed
      // here.
      if (eklen != EVP_CIPHER_CTX_get_key_length(evp_ctx) && EVP_CIPHER_CTX_set_key_length(evp_ctx, eklen) <= 0) {
        clear_key(&ek, &eklen);
        ek = tkey;
        eklen = tkeylen;
        tkey = nullptr;
        tkeylen = 0;
      }
      ERR_clear_error();
      // Only the key is set in this call; the null cipher and IV keep what was loaded before.
      ok = EVP_CipherInit_ex(evp_ctx, nullptr, nullptr, ek, nullptr, 0) > 0 ? 1 : 0;
    }
  }
  clear_key(&ek, &eklen);
  clear_key(&tkey, &tkeylen);
  return ok;
}

}  // namespace

extern "C" {

// Unwraps one recipient's content key. The result is 1 with the key stored, 0 when decryption
// fails, and -1 when it could not even be set up. *pek is touched only on success, which is what
// lets the caller try several recipients in turn. The recipient's ctx must be set beforehand.
int pkcs7_decrypt_rinfo(unsigned char **pek, int *peklen, PKCS7_RECIP_INFO *ri, EVP_PKEY *pkey, size_t fixlen) {
  PkeyCtxOwner ctx(EVP_PKEY_CTX_new_from_pkey(libctx_of(ri->ctx), pkey, propq_of(ri->ctx)));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0) return -1;
  // With implicit rejection, RSA would answer a bad padding with made-up bytes and report success.
  // In the loop over recipients such bytes would displace the key that another entry had really
  // given.
  if (EVP_PKEY_is_a(pkey, "RSA") != 0) EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_pkcs1_implicit_rejection", "0");
  unsigned char *ek = nullptr;
  size_t eklen = 0;
  if (evp_pkey_decrypt_alloc(ctx.get(), &ek, &eklen, fixlen, ASN1_STRING_get0_data(ri->enc_key),
                             static_cast<size_t>(ASN1_STRING_length(ri->enc_key))) <= 0)
    return 0;
  // The key of an earlier recipient is wiped before its pointer is overwritten.
  clear_key(pek, peklen);
  *pek = ek;
  *peklen = static_cast<int>(eklen);
  return 1;
}

// Builds the chain that yields the plain content when read: digest filters at the head, then the
// cipher, then the source. Octets are thus decrypted before they are hashed. On success in_bio
// becomes part of the chain and is freed with it by BIO_free_all; on failure it remains the
// caller's.
BIO *PKCS7_dataDecode(PKCS7 *p7, EVP_PKEY *pkey, BIO *in_bio, X509 *pcert) {
  KRVN_RAISE_RETURN_IF(p7 == nullptr, ERR_LIB_PKCS7, PKCS7_R_INVALID_NULL_POINTER, nullptr);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, nullptr);
  p7->state = 0;
  const int nid = type_of(p7);
  KORVANE_STACK_OF(X509_ALGOR) *md_sk = nullptr;
  KORVANE_STACK_OF(PKCS7_RECIP_INFO) *rsk = nullptr;
  const X509_ALGOR *enc_alg = nullptr;
  ASN1_OCTET_STRING *data_body = nullptr;
  const EVP_CIPHER *cipher = nullptr;
  CipherOwner fetched;
  switch (nid) {
    case kNidSigned:
      data_body = inner_octets(p7->d.sign->contents);
      // Signed content that is not detached has to yield octets. A detached message passes with a
      // null data_body, and the check after the switch then requires in_bio.
      KRVN_RAISE_RETURN_IF(PKCS7_get_detached(p7) == 0 && data_body == nullptr, ERR_LIB_PKCS7,
                           PKCS7_R_INVALID_SIGNED_DATA_TYPE, nullptr);
      md_sk = p7->d.sign->md_algs;
      break;
    case kNidSignedAndEnveloped:
      rsk = p7->d.signed_and_enveloped->recipientinfo;
      md_sk = p7->d.signed_and_enveloped->md_algs;
      enc_alg = p7->d.signed_and_enveloped->enc_data->algorithm;
      data_body = p7->d.signed_and_enveloped->enc_data->enc_data;
      cipher = content_cipher(enc_alg, &p7->ctx, &fetched);
      if (cipher == nullptr) return nullptr;
      break;
    case kNidEnveloped:
      rsk = p7->d.enveloped->recipientinfo;
      enc_alg = p7->d.enveloped->enc_data->algorithm;
      data_body = p7->d.enveloped->enc_data->enc_data;
      cipher = content_cipher(enc_alg, &p7->ctx, &fetched);
      if (cipher == nullptr) return nullptr;
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_PKCS7, PKCS7_R_UNSUPPORTED_CONTENT_TYPE, nullptr);
  }
  // Detached content comes through in_bio.
  KRVN_RAISE_RETURN_IF(data_body == nullptr && in_bio == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, nullptr);

  BioOwner out;
  for (int i = 0; i < sk_X509_ALGOR_num(md_sk); ++i) {
    // Adding a digest may change the head of the chain, so the owner lets go of it for the call
    // and takes back whatever head results, even on failure.
    BIO *chain = out.release();
    const int ok = pkcs7_bio_add_digest(&chain, sk_X509_ALGOR_value(md_sk, i), &p7->ctx);
    out.reset(chain);
    if (ok == 0) return nullptr;
  }
  if (cipher != nullptr) {
    BioOwner etmp(BIO_new(BIO_f_cipher()));
    KRVN_RAISE_RETURN_IF(!etmp, ERR_LIB_PKCS7, ERR_R_BIO_LIB, nullptr);
    if (decrypting_filter(etmp.get(), p7, rsk, cipher, enc_alg, pkey, pcert) == 0) return nullptr;
    BIO *chain = out.release();
    // When there are no digests the chain is null, and BIO_push then returns the cipher filter as
    // the head.
    chain = BIO_push(chain, etmp.release());
    out.reset(chain);
  }

  // A source given by the caller wins even if the message has content of its own.
  BIO *bio = in_bio;
  if (bio == nullptr) {
    if (data_body->length > 0) {
      bio = BIO_new_mem_buf(data_body->data, data_body->length);
    } else {
      bio = BIO_new(BIO_s_mem());
      // An empty memory BIO normally asks the reader to retry. Returning 0 makes an empty body
      // read as a plain end of content.
      if (bio != nullptr) BIO_set_mem_eof_return(bio, 0);
    }
    if (bio == nullptr) return nullptr;
  }
  // With neither digests nor a cipher, the source itself is the result.
  if (!out) return bio;
  BIO_push(out.get(), bio);
  return out.release();
}

// Checks one signer against the digests gathered in bio, which must be the chain from
// PKCS7_dataDecode with the content already read through it to the end. The result is 1 for a good
// signature and 0 or -1 otherwise, so callers must test for a value above 0.
int PKCS7_signatureVerify(BIO *bio, PKCS7 *p7, PKCS7_SIGNER_INFO *si, X509 *x509) {
  MdCtxOwner mc_to_gen(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!mc_to_gen, ERR_LIB_PKCS7, ERR_R_EVP_LIB, 0);
  KRVN_RAISE_RETURN_IF(!is_signed_kind(type_of(p7)), ERR_LIB_PKCS7, PKCS7_R_WRONG_PKCS7_TYPE, 0);
  const int md_type = OBJ_obj2nid(si->digest_alg->algorithm);
  EVP_MD_CTX *mdc = nullptr;
  for (BIO *btmp = bio;; btmp = BIO_next(btmp)) {
    btmp = btmp != nullptr ? BIO_find_type(btmp, BIO_TYPE_MD) : nullptr;
    KRVN_RAISE_RETURN_IF(btmp == nullptr, ERR_LIB_PKCS7, PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST, 0);
    BIO_get_md_ctx(btmp, &mdc);
    KRVN_RAISE_RETURN_IF(mdc == nullptr, ERR_LIB_PKCS7, ERR_R_INTERNAL_ERROR, 0);
    const EVP_MD *md = EVP_MD_CTX_get0_md(mdc);
    // Some signers put the signature algorithm where the digest belongs.
    if (EVP_MD_get_type(md) == md_type || EVP_MD_get_pkey_type(md) == md_type) break;
  }
  // Finishing works on a copy, so the filter's running digest stays usable for another signer with
  // the same algorithm.
  if (EVP_MD_CTX_copy_ex(mc_to_gen.get(), mdc) == 0) return 0;

  KORVANE_STACK_OF(X509_ATTRIBUTE) *sk = si->auth_attr;
  // Declared outside the block so that a fetched digest is still held when the signature is
  // finally checked.
  MdOwner fetched;
  // With signed attributes the signature covers the attributes, and the content is tied to it only
  // through the message digest among them. Both have to match. With no attributes, or an empty
  // list, the signature is over the content's digest directly.
  if (sk != nullptr && sk_X509_ATTRIBUTE_num(sk) != 0) {
    unsigned char md_dat[EVP_MAX_MD_SIZE];
    unsigned int md_len = 0;
    if (EVP_DigestFinal_ex(mc_to_gen.get(), md_dat, &md_len) == 0) return 0;
    const ASN1_OCTET_STRING *message_digest = PKCS7_digest_from_attributes(sk);
    KRVN_RAISE_RETURN_IF(message_digest == nullptr, ERR_LIB_PKCS7, PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST, 0);
    // The lengths are compared first, so memcmp never reads past a shorter stored value. A SHA-256
    // digest, for example, must be stored as exactly 32 bytes.
    KRVN_RAISE_RETURN_IF(static_cast<unsigned int>(message_digest->length) != md_len ||
                             std::memcmp(message_digest->data, md_dat, md_len) != 0,
                         ERR_LIB_PKCS7, PKCS7_R_DIGEST_FAILURE, -1);
    ERR_set_mark();
    fetched.reset(EVP_MD_fetch(libctx_of(&p7->ctx), OBJ_nid2sn(md_type), propq_of(&p7->ctx)));
    const EVP_MD *md = fetched ? fetched.get() : EVP_get_digestbyname(OBJ_nid2sn(md_type));
    // The context is started afresh, because the digest now needed is that of the encoded
    // attributes.
    if (md == nullptr || EVP_DigestInit_ex(mc_to_gen.get(), md, nullptr) == 0) {
      ERR_clear_last_mark();
      return 0;
    }
    ERR_pop_to_mark();
    unsigned char *der = nullptr;
    // The attributes as received, under the SET tag.
    const int alen = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(sk), &der, PKCS7_ATTR_VERIFY_it());
    krvn::OwnedBytes<> abuf(der);
    KRVN_RAISE_RETURN_IF(alen <= 0, ERR_LIB_PKCS7, ERR_R_ASN1_LIB, -1);
    if (EVP_DigestUpdate(mc_to_gen.get(), abuf.get(), static_cast<size_t>(alen)) == 0) return 0;
  }

  EVP_PKEY *pkey = X509_get0_public_key(x509);
  if (pkey == nullptr) return -1;
  const int i = EVP_VerifyFinal_ex(mc_to_gen.get(), si->enc_digest->data, static_cast<unsigned int>(si->enc_digest->length),
                                   pkey, libctx_of(&p7->ctx), propq_of(&p7->ctx));
  KRVN_RAISE_RETURN_IF(i <= 0, ERR_LIB_PKCS7, PKCS7_R_SIGNATURE_FAILURE, -1);
  return 1;
}

int pkcs7_verify_chain(struct x509_store_st *store, X509_STORE_CTX *given, X509 *signer,
                       KORVANE_STACK_OF(X509) *untrusted, KORVANE_STACK_OF(X509_CRL) *crls, int use_smime_defaults,
                       const PKCS7_CTX *ctx, const char **why) {
  *why = "";
  // A caller's context is used (and left initialised for its questions);
  // otherwise one of the message's library context is made and freed.
  X509_STORE_CTX *vctx = given != nullptr ? given : X509_STORE_CTX_new_ex(ctx->libctx, ctx->propq);
  auto release = [&] {
    // A caller's context is never freed here, whichever way the function ends.
    if (given == nullptr) X509_STORE_CTX_free(vctx);
  };
  if (vctx == nullptr || X509_STORE_CTX_init(vctx, store, signer, untrusted) == 0) {
    release();
    ERR_raise(ERR_LIB_PKCS7, ERR_R_X509_LIB);
    *why = "X509 lib";
    return 0;
  }
  // The one-call verifier applies the "smime_sign" defaults; a single
  // signer's check asks for the S/MIME signing purpose alone.
  const int set = use_smime_defaults != 0 ? X509_STORE_CTX_set_default(vctx, "smime_sign")
                                          : X509_STORE_CTX_use_purpose(vctx, X509_PURPOSE_SMIME_SIGN);
  if (set == 0) {
    release();
    *why = "X509 lib";
    return 0;
  }
  // The CRLs are lent to the context, so the message must outlive any later use of a context
  // supplied by the caller.
  if (crls != nullptr) X509_STORE_CTX_set0_crl_list(vctx, crls);
  const int r = X509_verify_cert(vctx);
  // The reason is read before release, which may free the context that holds the error code.
  if (r <= 0) *why = X509_verify_error_text(X509_STORE_CTX_error_code(vctx));
  release();
  return r;
}

int PKCS7_dataVerify(struct x509_store_st *cert_store, struct x509_store_ctx_st *store_ctx, BIO *bio, PKCS7 *p7,
                     PKCS7_SIGNER_INFO *si) {
  KRVN_RAISE_RETURN_IF(p7 == nullptr, ERR_LIB_PKCS7, PKCS7_R_INVALID_NULL_POINTER, 0);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  const int nid = type_of(p7);
  KRVN_RAISE_RETURN_IF(!is_signed_kind(nid), ERR_LIB_PKCS7, PKCS7_R_WRONG_PKCS7_TYPE, 0);
  KORVANE_STACK_OF(X509) *certs = pkcs7_get0_certificates(p7);
  KORVANE_STACK_OF(X509_CRL) *crls = nid == kNidSigned ? p7->d.sign->crl : p7->d.signed_and_enveloped->crl;
  // The signer's certificate is looked up only among those the message carries and still belongs
  // to the message. A message sent without it fails here.
  X509 *signer = X509_find_by_issuer_and_serial(certs, si->issuer_and_serial->issuer, si->issuer_and_serial->serial);
  KRVN_RAISE_RETURN_IF(signer == nullptr, ERR_LIB_PKCS7, PKCS7_R_UNABLE_TO_FIND_CERTIFICATE, 0);
  const char *why = nullptr;
  // The certificate chain is judged before the signature. The message's certificates serve only to
  // build the path, and the anchors come from cert_store.
  if (pkcs7_verify_chain(cert_store, store_ctx, signer, certs, crls, 0, &p7->ctx, &why) <= 0) {
    KRVN_RAISE_DATA_FOR(__func__, ERR_LIB_PKCS7, ERR_R_X509_LIB, "%s", why);
    return 0;
  }
  // The result is passed on as it is, so a bad signature can come back as -1, which a bare test
  // for nonzero would take for success.
  return PKCS7_signatureVerify(bio, p7, si, signer);
}

}  // extern "C"
