// The one-call face of messages: signing content into signed data (with
// the standard signed attributes), verifying it, encrypting content for
// recipients and decrypting it.
#include "crypto/pkcs7/pk7_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/smime_caps.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

using namespace krvn::pkcs7;

namespace {

using P7Owner = krvn::Owned<PKCS7, PKCS7_free>;
using BioOwner = krvn::Owned<BIO, BIO_free_all>;

// Builds signed and enveloped messages and opens them again by running content through BIO chains
// that the PKCS7 data calls set up. Signing and encrypting create the message, add signers or
// recipients, and leave the content to PKCS7_final, which copies it through the chain and
// completes the message; streaming callers do that last step themselves. Verifying must read all
// the content before it checks a signature, because the digests build up in the chain during the
// read. Decrypting likewise asks for the cipher's status only once reading has ended.
constexpr int kCopyBufferSize = 4096;

int add_capabilities(KORVANE_STACK_OF(X509_ALGOR) *sk) {
  KrvnSmimeCap caps[KRVN_SMIME_CAPS_MAX];
  const int n = krvn_smime_standard_caps(caps);
  for (int i = 0; i < n; ++i)
    if (PKCS7_simple_smimecap(sk, caps[i].nid, caps[i].key_bits) == 0) return 0;
  return 1;
}

// The messageDigest of an earlier signer with the same digest, given to
// the new one; the name is the one its error records.
int pkcs7_copy_existing_digest(PKCS7 *p7, PKCS7_SIGNER_INFO *newsi) {
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *sinfos = PKCS7_get_signer_info(p7);
  ASN1_OCTET_STRING *osdig = nullptr;
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(sinfos); ++i) {
    PKCS7_SIGNER_INFO *sitmp = sk_PKCS7_SIGNER_INFO_value(sinfos, i);
    // Stops at the new signer itself, so only signers listed ahead of it can supply a digest.
    if (sitmp == newsi) break;
    if (sk_X509_ATTRIBUTE_num(sitmp->auth_attr) <= 0) continue;
    // The first attributed signer with the same algorithm settles the search: if its attributes
    // yield no digest, osdig stays null and the call fails without looking further.
    if (OBJ_cmp(sitmp->digest_alg->algorithm, newsi->digest_alg->algorithm) == 0) {
      osdig = PKCS7_digest_from_attributes(sitmp->auth_attr);
      break;
    }
  }
  if (osdig != nullptr && PKCS7_add1_attrib_digest(newsi, osdig->data, osdig->length) != 0) return 1;
  KRVN_RAISE_RETURN(ERR_LIB_PKCS7, PKCS7_R_NO_MATCHING_DIGEST_TYPE_FOUND, 0);
}

// Frees the chain down to, but not including, a caller's BIO at its end.
void free_chain_before(BIO *chain, BIO *keep) {
  while (chain != nullptr && chain != keep) {
    // BIO_pop unlinks the BIO and returns its successor, which has to be fetched before the free.
    // With a null keep the whole chain goes.
    BIO *next = BIO_pop(chain);
    BIO_free(chain);
    chain = next;
  }
}

// A message with its certificate list and no duplicates: the caller's
// extra certificates, then, unless told otherwise, the message's own.
KORVANE_STACK_OF(X509) *untrusted_list(KORVANE_STACK_OF(X509) *certs, PKCS7 *p7, int flags) {
  KORVANE_STACK_OF(X509) *list = sk_X509_new_null();
  if (list == nullptr) return nullptr;
  // The flags ask for no extra references, so the list only borrows its certificates: it is
  // released with sk_X509_free, never with a freeing pop, and must not outlive certs or the
  // message.
  if (X509_add_certs(list, certs, X509_ADD_FLAG_NO_DUP) == 0 ||
      ((flags & PKCS7_NOCHAIN) == 0 && X509_add_certs(list, p7->d.sign->cert, X509_ADD_FLAG_NO_DUP) == 0)) {
    sk_X509_free(list);
    return nullptr;
  }
  return list;
}

int verify_chains(PKCS7 *p7, KORVANE_STACK_OF(X509) *signers, KORVANE_STACK_OF(X509) *certs,
                  struct x509_store_st *store, int flags) {
  KORVANE_STACK_OF(X509) *untrusted = untrusted_list(certs, p7, flags);
  if (untrusted == nullptr) return 0;
  int ok = 1;
  // One signer whose chain fails ends the loop and fails the whole message.
  for (int i = 0; ok != 0 && i < sk_X509_num(signers); ++i) {
    const char *why = nullptr;
    if (pkcs7_verify_chain(store, nullptr, sk_X509_value(signers, i), untrusted,
                           (flags & PKCS7_NOCRL) != 0 ? nullptr : p7->d.sign->crl, (flags & PKCS7_NOCHAIN) == 0,
                           &p7->ctx, &why) <= 0) {
      KRVN_RAISE_DATA_FOR("PKCS7_verify", ERR_LIB_PKCS7, PKCS7_R_CERTIFICATE_VERIFY_ERROR, "Verify error: %s", why);
      ok = 0;
    }
  }
  sk_X509_free(untrusted);
  return ok;
}

// Reads the chain to its end, copying what it delivers to out when there
// is an out.
int drain(BIO *chain, BIO *out) {
  unsigned char buf[kCopyBufferSize];
  for (;;) {
    // Reading is what drives the filters: a digest BIO hashes bytes as they pass through it, so
    // the loop runs to the end even when out is null and the bytes are dropped.
    const int n = BIO_read(chain, buf, sizeof(buf));
    if (n <= 0) return 1;
    if (out != nullptr && BIO_write(out, buf, n) != n) return 0;
  }
}

}  // namespace

extern "C" {

PKCS7 *PKCS7_sign_ex(X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data, int flags,
                     KRVN_LIB_CTX *libctx, const char *propq) {
  // The owner frees the half-built message on every early return; release() passes it to the
  // caller on success.
  P7Owner p7(PKCS7_new_ex(libctx, propq));
  KRVN_RAISE_RETURN_IF(!p7, ERR_LIB_PKCS7, ERR_R_PKCS7_LIB, nullptr);
  if (PKCS7_set_type(p7.get(), kNidSigned) == 0 || PKCS7_content_new(p7.get(), kNidData) == 0) return nullptr;
  // Without a key the message carries certificates only.
  KRVN_RAISE_RETURN_IF(pkey != nullptr && PKCS7_sign_add_signer(p7.get(), signcert, pkey, nullptr, flags) == nullptr,
                       ERR_LIB_PKCS7, PKCS7_R_PKCS7_ADD_SIGNER_ERROR, nullptr);
  if ((flags & PKCS7_NOCERTS) == 0)
    for (int i = 0; i < sk_X509_num(certs); ++i)
      if (PKCS7_add_certificate(p7.get(), sk_X509_value(certs, i)) == 0) return nullptr;
  // Marked before PKCS7_final runs, so that the chain is set up and the message completed with the
  // content already known to be detached.
  if ((flags & PKCS7_DETACHED) != 0) PKCS7_set_detached(p7.get(), 1);
  // With either flag, data is not read here, and the caller has to complete the message, for
  // instance with PKCS7_final.
  if ((flags & (PKCS7_STREAM | PKCS7_PARTIAL)) != 0) return p7.release();
  return PKCS7_final(p7.get(), data, flags) != 0 ? p7.release() : nullptr;
}

PKCS7 *PKCS7_sign(X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data, int flags) {
  return PKCS7_sign_ex(signcert, pkey, certs, data, flags, nullptr, nullptr);
}

PKCS7_SIGNER_INFO *PKCS7_sign_add_signer(PKCS7 *p7, X509 *signcert, EVP_PKEY *pkey, const EVP_MD *md, int flags) {
  KRVN_RAISE_RETURN_IF(X509_check_private_key(signcert, pkey) == 0, ERR_LIB_PKCS7,
                       PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE, nullptr);
  PKCS7_SIGNER_INFO *si = PKCS7_add_signature(p7, signcert, pkey, md);
  KRVN_RAISE_RETURN_IF(si == nullptr, ERR_LIB_PKCS7, PKCS7_R_PKCS7_ADD_SIGNATURE_ERROR, nullptr);
  // A borrowed pointer into the message, so the signer must not be used after p7 is freed.
  si->ctx = &p7->ctx;
  // From here a failure leaves the signer in the message.
  if ((flags & PKCS7_NOCERTS) == 0 && PKCS7_add_certificate(p7, signcert) == 0) return nullptr;
  // Leaving here also skips the capabilities and the digest reuse below, since both work through
  // signed attributes.
  if ((flags & PKCS7_NOATTR) != 0) return si;
  if (PKCS7_add_attrib_content_type(si, nullptr) == 0) return nullptr;
  if ((flags & PKCS7_NOSMIMECAP) == 0) {
    KORVANE_STACK_OF(X509_ALGOR) *smcap = sk_X509_ALGOR_new_null();
    KRVN_RAISE_RETURN_IF(smcap == nullptr, ERR_LIB_PKCS7, ERR_R_CRYPTO_LIB, nullptr);
    // The outcome is kept in ok so that the list and its elements are freed on success and failure
    // alike.
    const int ok = add_capabilities(smcap) != 0 && PKCS7_add_attrib_smimecap(si, smcap) != 0;
    sk_X509_ALGOR_pop_free(smcap, X509_ALGOR_free);
    if (!ok) return nullptr;
  }
  if ((flags & PKCS7_REUSE_DIGEST) != 0) {
    if (pkcs7_copy_existing_digest(p7, si) == 0) return nullptr;
    // The copied digest replaces hashing the content, so this signer can be signed at once. The
    // signature covers the signed attributes, so PKCS7_PARTIAL puts it off for callers who still
    // want to add some.
    if ((flags & PKCS7_PARTIAL) == 0 && PKCS7_SIGNER_INFO_sign(si) == 0) return nullptr;
  }
  return si;
}

int PKCS7_final(PKCS7 *p7, BIO *data, int flags) {
  // Serves signed and enveloped messages alike: the message type decides which filters the chain
  // gets.
  BioOwner p7bio(PKCS7_dataInit(p7, nullptr));
  KRVN_RAISE_RETURN_IF(!p7bio, ERR_LIB_PKCS7, ERR_R_PKCS7_LIB, 0);
  if (SMIME_crlf_copy(data, p7bio.get(), flags) == 0) return 0;
  (void)BIO_flush(p7bio.get());
  // The flush above pushes out what the filters still hold, such as a cipher's last block, and so
  // has to come before the message is completed.
  KRVN_RAISE_RETURN_IF(PKCS7_dataFinal(p7, p7bio.get()) == 0, ERR_LIB_PKCS7, PKCS7_R_PKCS7_DATASIGN, 0);
  return 1;
}

// Returns certificates in signer order, entry i belonging to signer info i, which PKCS7_verify
// relies on. The stack borrows them from certs or the message, so the caller frees the stack
// alone.
KORVANE_STACK_OF(X509) *PKCS7_get0_signers(PKCS7 *p7, KORVANE_STACK_OF(X509) *certs, int flags) {
  KRVN_RAISE_RETURN_IF(p7 == nullptr, ERR_LIB_PKCS7, PKCS7_R_INVALID_NULL_POINTER, nullptr);
  KRVN_RAISE_RETURN_IF(type_of(p7) != kNidSigned, ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, nullptr);
  KRVN_RAISE_RETURN_IF(p7->d.sign == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, nullptr);
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *sinfos = PKCS7_get_signer_info(p7);
  KRVN_RAISE_RETURN_IF(sk_PKCS7_SIGNER_INFO_num(sinfos) <= 0, ERR_LIB_PKCS7, PKCS7_R_NO_SIGNERS, nullptr);
  KORVANE_STACK_OF(X509) *signers = sk_X509_new_null();
  KRVN_RAISE_RETURN_IF(signers == nullptr, ERR_LIB_PKCS7, ERR_R_CRYPTO_LIB, nullptr);
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(sinfos); ++i) {
    const PKCS7_ISSUER_AND_SERIAL *ias = sk_PKCS7_SIGNER_INFO_value(sinfos, i)->issuer_and_serial;
    // The caller's certificates win over the message's own, which PKCS7_NOINTERN rules out
    // altogether.
    X509 *signer = certs != nullptr ? X509_find_by_issuer_and_serial(certs, ias->issuer, ias->serial) : nullptr;
    if (signer == nullptr && (flags & PKCS7_NOINTERN) == 0)
      signer = X509_find_by_issuer_and_serial(p7->d.sign->cert, ias->issuer, ias->serial);
    // One missing certificate fails the whole call: a shorter list would shift the later entries
    // away from their signer infos.
    if (signer == nullptr || sk_X509_push(signers, signer) == 0) {
      sk_X509_free(signers);
      KRVN_RAISE_RETURN_IF(signer == nullptr, ERR_LIB_PKCS7, PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND, nullptr);
      return nullptr;
    }
  }
  return signers;
}

int PKCS7_verify(PKCS7 *p7, KORVANE_STACK_OF(X509) *certs, struct x509_store_st *store, BIO *indata, BIO *out,
                 int flags) {
  KRVN_RAISE_RETURN_IF(p7 == nullptr, ERR_LIB_PKCS7, PKCS7_R_INVALID_NULL_POINTER, 0);
  KRVN_RAISE_RETURN_IF(type_of(p7) != kNidSigned, ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, 0);
  const bool detached = PKCS7_get_detached(p7) != 0;
  // Detached content can come only from indata. When the message has its own content, indata is
  // still accepted unless PKCS7_NO_DUAL_CONTENT is set.
  KRVN_RAISE_RETURN_IF(detached && indata == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  KRVN_RAISE_RETURN_IF((flags & PKCS7_NO_DUAL_CONTENT) != 0 && !detached && indata != nullptr, ERR_LIB_PKCS7,
                       PKCS7_R_CONTENT_AND_DATA_PRESENT, 0);
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *sinfos = PKCS7_get_signer_info(p7);
  KRVN_RAISE_RETURN_IF(sk_PKCS7_SIGNER_INFO_num(sinfos) <= 0, ERR_LIB_PKCS7, PKCS7_R_NO_SIGNATURES_ON_DATA, 0);
  KORVANE_STACK_OF(X509) *signers = PKCS7_get0_signers(p7, certs, flags);
  if (signers == nullptr) return 0;

  int ret = 0;
  BIO *p7bio = nullptr;
  // Differs from out only in text mode, which is how the cleanup knows whether there is a
  // temporary BIO to free.
  BIO *tmpout = out;
  // Chains are checked before any content is read, so a failure here leaves out untouched.
  if ((flags & PKCS7_NOVERIFY) == 0 && verify_chains(p7, signers, certs, store, flags) == 0) goto done;
  p7bio = PKCS7_dataInit(p7, indata);
  if (p7bio == nullptr) goto done;
  if ((flags & PKCS7_TEXT) != 0) {
    tmpout = BIO_new(BIO_s_mem());
    if (tmpout == nullptr) {
      ERR_raise(ERR_LIB_PKCS7, ERR_R_BIO_LIB);
      goto done;
    }
    // An emptied memory BIO normally returns -1 and asks for a retry; 0 lets SMIME_text see an
    // ordinary end of data.
    BIO_set_mem_eof_return(tmpout, 0);
  }
  // Content reaches out before the signatures are checked, so a return of 0 can leave data there
  // that the caller must not use.
  if (drain(p7bio, tmpout) == 0) goto done;
  if ((flags & PKCS7_TEXT) != 0 && SMIME_text(tmpout, out) == 0) {
    ERR_raise(ERR_LIB_PKCS7, PKCS7_R_SMIME_TEXT_ERROR);
    goto done;
  }
  if ((flags & PKCS7_NOSIGS) == 0) {
    for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(sinfos); ++i) {
      // Both 0 (mismatch) and negative results (error) count as failure, and every signer has to
      // pass: with three signers, a bad second one stops the loop at i = 1 and the call returns 0.
      if (PKCS7_signatureVerify(p7bio, p7, sk_PKCS7_SIGNER_INFO_value(sinfos, i), sk_X509_value(signers, i)) <= 0) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_SIGNATURE_FAILURE);
        goto done;
      }
    }
  }
  ret = 1;
done:
  if (tmpout != out) BIO_free(tmpout);
  // The caller's indata sits at the end of the chain and stays the caller's, so freeing stops just
  // before it.
  free_chain_before(p7bio, indata);
  sk_X509_free(signers);
  return ret;
}

PKCS7 *PKCS7_encrypt_ex(KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher, int flags,
                        KRVN_LIB_CTX *libctx, const char *propq) {
  P7Owner p7(PKCS7_new_ex(libctx, propq));
  KRVN_RAISE_RETURN_IF(!p7, ERR_LIB_PKCS7, ERR_R_PKCS7_LIB, nullptr);
  if (PKCS7_set_type(p7.get(), kNidEnveloped) == 0) return nullptr;
  KRVN_RAISE_RETURN_IF(PKCS7_set_cipher(p7.get(), cipher) == 0, ERR_LIB_PKCS7, PKCS7_R_ERROR_SETTING_CIPHER, nullptr);
  for (int i = 0; i < sk_X509_num(certs); ++i)
    KRVN_RAISE_RETURN_IF(PKCS7_add_recipient(p7.get(), sk_X509_value(certs, i)) == nullptr, ERR_LIB_PKCS7,
                         PKCS7_R_ERROR_ADDING_RECIPIENT, nullptr);
  // Only PKCS7_STREAM defers the content here; PKCS7_PARTIAL, which PKCS7_sign_ex also honours,
  // has no effect.
  if ((flags & PKCS7_STREAM) != 0) return p7.release();
  return PKCS7_final(p7.get(), in, flags) != 0 ? p7.release() : nullptr;
}

PKCS7 *PKCS7_encrypt(KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher, int flags) {
  return PKCS7_encrypt_ex(certs, in, cipher, flags, nullptr, nullptr);
}

// The cipher's verdict on the final block is what tells a wrong key: the
// cipher filter is looked for anywhere in the chain, since signed-and-
// enveloped data reads through its digest filters first.
int PKCS7_decrypt(PKCS7 *p7, EVP_PKEY *pkey, X509 *cert, BIO *data, int flags) {
  KRVN_RAISE_RETURN_IF(p7 == nullptr, ERR_LIB_PKCS7, PKCS7_R_INVALID_NULL_POINTER, 0);
  KRVN_RAISE_RETURN_IF(!is_enveloped_kind(type_of(p7)), ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, 0);
  KRVN_RAISE_RETURN_IF(cert != nullptr && X509_check_private_key(cert, pkey) == 0, ERR_LIB_PKCS7,
                       PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE, 0);
  BioOwner chain(PKCS7_dataDecode(p7, pkey, nullptr, cert));
  KRVN_RAISE_RETURN_IF(!chain, ERR_LIB_PKCS7, PKCS7_R_DECRYPT_ERROR, 0);
  int ret = 0;
  if ((flags & PKCS7_TEXT) != 0) {
    BIO *bread = BIO_new(BIO_f_buffer());
    KRVN_RAISE_RETURN_IF(bread == nullptr, ERR_LIB_PKCS7, ERR_R_BIO_LIB, 0);
    // SMIME_text reads by lines, which the buffer filter provides on top of the decoding chain.
    // Ownership moves in two steps: the old chain is released into bread, then bread, now its
    // head, goes back to the owner, so a single free covers everything.
    BIO_push(bread, chain.release());
    chain.reset(bread);
    ret = SMIME_text(bread, data);
  } else {
    unsigned char buf[kCopyBufferSize];
    for (;;) {
      const int n = BIO_read(chain.get(), buf, sizeof(buf));
      if (n <= 0) {
        // Success is provisional: a failed read ends the loop in the same way as the end of data,
        // and the cipher status below can still turn it into 0.
        ret = 1;
        break;
      }
      if (BIO_write(data, buf, n) != n) break;
    }
  }
  BIO *cipher = BIO_find_type(chain.get(), BIO_TYPE_CIPHER);
  if (ret > 0 && cipher != nullptr && BIO_get_cipher_status(cipher) <= 0) ret = 0;
  return ret > 0 ? 1 : 0;
}

}  // extern "C"
