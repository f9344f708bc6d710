// The one-call operations: signing content into signed data, verifying
// signed data and handing out its content, finishing a message given its
// content as a stream, data and digested-data messages, and encrypting
// for recipients or under a key and opening what was encrypted.
#include <cstdint>
#include <cstring>
#include <utility>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/cms.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

using namespace krvn::cms;

namespace {

// Drives whole-message operations by pushing or pulling content through a BIO chain from
// CMS_dataInit, whose filters digest, encrypt or decrypt it on the way. A new message is completed
// by CMS_final, directly or through finish_new, unless the flags leave that to the caller. The
// reading side recovers a key where one is needed, pulls the content out with cms_copy_content and
// then releases the chain. CMS_verify keeps its chain in a VerifyState until the signers' content
// checks have taken their digests from it. BIOs passed in by the caller stay the caller's, which
// is why release_chain stops short of them.
constexpr int kNidAsciiTextWithCrlf = 787;
constexpr int kNidReceiptContent = 204;
constexpr int kCopyBufferSize = 4096;

void free_cert_list(KORVANE_STACK_OF(X509) *sk) { sk_X509_pop_free(sk, X509_free); }
void free_crl_list(KORVANE_STACK_OF(X509_CRL) *sk) { sk_X509_CRL_pop_free(sk, X509_CRL_free); }
using CertListOwner = krvn::Owned<KORVANE_STACK_OF(X509), free_cert_list>;
using CrlListOwner = krvn::Owned<KORVANE_STACK_OF(X509_CRL), free_crl_list>;
using StoreCtxOwner = krvn::Owned<X509_STORE_CTX, X509_STORE_CTX_free>;

// Guards calls made without a separate content stream: a detached message, whose content slot is
// empty, is refused there, and so is a type that has no content slot.
int check_content(CMS_ContentInfo *ci) {
  ASN1_OCTET_STRING **pos = CMS_get0_content(ci);
  KRVN_RAISE_FOR_RETURN_IF(pos == nullptr || *pos == nullptr, "check_content", ERR_LIB_CMS, CMS_R_NO_CONTENT, 0);
  return 1;
}

// Frees the chain down to, but not including, a caller's BIO at its end;
// without one there, the whole chain.
void release_chain(BIO *chain, BIO *keep) {
  // Each link is unlinked before it is freed, so the BIO in keep survives with whatever is
  // attached behind it.
  while (chain != nullptr && chain != keep) {
    BIO *next = BIO_pop(chain);
    BIO_free(chain);
    chain = next;
  }
}

// A null sink for no output, a fresh memory BIO when the text part is to be
// taken out afterwards, else out itself; *made says whether it was made.
BIO *output_target(BIO *out, unsigned int flags, const char *func, bool *made) {
  *made = out == nullptr || (flags & CMS_TEXT) != 0;
  if (!*made) return out;
  BIO *target = out == nullptr ? BIO_new(BIO_s_null()) : BIO_new(BIO_s_mem());
  KRVN_RAISE_FOR_RETURN_IF(target == nullptr, func, ERR_LIB_CMS, kCmsCommon, nullptr);
  // An empty memory BIO normally reports a retry; returning 0 makes the end of the collected text
  // read as the end of data when SMIME_text takes it out.
  if (out != nullptr) BIO_set_mem_eof_return(target, 0);
  return target;
}

// Writes all of held to target; a short write fails.
bool write_held(BIO *target, const BUF_MEM *held) {
  // BIO_write takes an int length, so the buffer goes out in pieces: 10000 bytes are written as
  // 4096, 4096 and 1808. An empty buffer writes nothing and succeeds.
  for (uint32_t done = 0; done < held->length;) {
    const uint32_t left = held->length - done;
    const int n = static_cast<int>(left < static_cast<uint32_t>(kCopyBufferSize) ? left : kCopyBufferSize);
    if (BIO_write(target, held->data + done, n) != n) return false;
    done += static_cast<uint32_t>(n);
  }
  return true;
}

// With hold, the content is kept here until the end of the data and written
// out only once the cipher at the chain's head reports success: an
// authenticated cipher learns whether its tag holds only there, and what it
// decrypted before is not to reach the caller when it does not.
int cms_copy_content(BIO *out, BIO *chain, unsigned int flags, bool hold = false) {
  bool made = false;
  BIO *target = output_target(out, flags, "cms_copy_content", &made);
  if (target == nullptr) return 0;
  // Only a BIO made here is owned; when target is out itself, the owner stays empty and the
  // caller's BIO is left open.
  BioOwner owned(made ? target : nullptr);
  krvn::Owned<BUF_MEM, BUF_MEM_free> held(hold ? BUF_MEM_new() : nullptr);
  KRVN_RAISE_FOR_RETURN_IF(hold && !held, "cms_copy_content", ERR_LIB_CMS, ERR_R_BUF_LIB, 0);
  unsigned char buf[kCopyBufferSize];
  struct Wipe {
    // With hold the stack buffer has carried plaintext that may have to be withheld, so it is
    // wiped on each way out, early returns included.
    unsigned char *p;
    bool on;
    ~Wipe() {
      if (on) KORVANE_cleanse(p, kCopyBufferSize);
    }
  } wipe{buf, hold};
  for (;;) {
    const int n = BIO_read(chain, buf, sizeof buf);
    if (n <= 0) {
      // A cipher at the head tells here whether the content decrypted.
      if (BIO_method_type(chain) == BIO_TYPE_CIPHER && BIO_get_cipher_status(chain) <= 0) return 0;
      if (n < 0) return 0;
      break;
    }
    if (held) {
      // The old length is saved because growing changes held->length, and held->data is read after
      // the growth because the block may have moved. With 4096 bytes held and 100 read, the buffer
      // grows to 4196 and the copy lands at offset 4096.
      const uint32_t at = held->length;
      KRVN_RAISE_FOR_RETURN_IF(BUF_MEM_grow_clean(held.get(), at + static_cast<uint32_t>(n)) != at + static_cast<uint32_t>(n),
                               "cms_copy_content", ERR_LIB_CMS, ERR_R_BUF_LIB, 0);
      std::memcpy(held->data + at, buf, static_cast<size_t>(n));
    } else if (BIO_write(target, buf, n) != n) {
      return 0;
    }
  }
  // Reached only when the loop ended at a good end of data, so a bad tag has already returned 0
  // with nothing written to target.
  if (held && !write_held(target, held.get())) return 0;
  KRVN_RAISE_FOR_RETURN_IF((flags & CMS_TEXT) != 0 && SMIME_text(target, out) == 0, "cms_copy_content", ERR_LIB_CMS,
                           CMS_R_SMIME_TEXT_ERROR, 0);
  return 1;
}

// Step 4.3 of verifying: the signer's certificate up to the store, its
// chain kept when asked for.
int cms_signerinfo_verify_cert(CMS_ContentInfo *ci, struct x509_store_st *store, X509 *signer,
                               KORVANE_STACK_OF(X509) *untrusted, KORVANE_STACK_OF(X509_CRL) *crls,
                               KORVANE_STACK_OF(X509) **chain) {
  const CMS_CTX *ctx = krvn_cms_get0_cmsctx(ci);
  StoreCtxOwner vctx(X509_STORE_CTX_new_ex(krvn_cms_ctx_get0_libctx(ctx), krvn_cms_ctx_get0_propq(ctx)));
  KRVN_RAISE_FOR_RETURN_IF(!vctx, "cms_signerinfo_verify_cert", ERR_LIB_CMS, ERR_R_X509_LIB, 0);
  KRVN_RAISE_FOR_RETURN_IF(X509_STORE_CTX_init(vctx.get(), store, signer, untrusted) == 0,
                           "cms_signerinfo_verify_cert", ERR_LIB_CMS, CMS_R_STORE_INIT_ERROR, 0);
  if (X509_STORE_CTX_set_default(vctx.get(), "smime_sign") == 0) return 0;
  if (crls != nullptr) X509_STORE_CTX_set0_crl_list(vctx.get(), crls);
  if (X509_verify_cert(vctx.get()) <= 0) {
    KRVN_RAISE_DATA_FOR("cms_signerinfo_verify_cert", ERR_LIB_CMS, CMS_R_CERTIFICATE_VERIFY_ERROR,
                        "Verify error: %s", X509_verify_error_text(X509_STORE_CTX_error_code(vctx.get())));
    return 0;
  }
  // The chain is handed over with its own references, so whoever receives it has to free it;
  // VerifyState does so through chains.
  if (chain != nullptr) *chain = X509_STORE_CTX_get1_built_chain(vctx.get());
  return 1;
}

// What a verification holds until it ends, freed on every way out.
struct VerifyState {
  // One slot for each signer, in signer order, allocated only under CMS_CADES; nchains stays 0
  // otherwise.
  KORVANE_STACK_OF(X509) **chains = nullptr;
  int nchains = 0;
  CertListOwner certs;
  CrlListOwner crls;
  // This is a view on a caller's memory BIO, and target below is a sink made for the output.
  // Either can be the keep end of the chain, so release_chain leaves them for their owners to
  // free.
  BioOwner readonly;
  BioOwner target;
  // Head of the content chain. CMS_verify still reads digests from it after pass_content has
  // returned, so it is released only with this object.
  BIO *chain = nullptr;
  BIO *keep = nullptr;
  ~VerifyState() {
    // The destructor body runs before the members are destroyed, so the chain is taken apart while
    // target and readonly, which it may end in, still exist.
    release_chain(chain, keep);
    for (int i = 0; i < nchains; ++i) sk_X509_pop_free(chains[i], X509_free);
    KRVN_free(chains);
  }
};

int count_signers_with_cert(KORVANE_STACK_OF(CMS_SignerInfo) *sinfos) {
  int n = 0;
  for (int i = 0; i < sk_CMS_SignerInfo_num(sinfos); ++i)
    if (sk_CMS_SignerInfo_value(sinfos, i)->signer != nullptr) ++n;
  return n;
}

// Step 4: every signer's certificate verified.
int verify_signer_certs(CMS_ContentInfo *ci, KORVANE_STACK_OF(CMS_SignerInfo) *sinfos,
                        KORVANE_STACK_OF(X509) *given, struct x509_store_st *store, unsigned int flags, VerifyState *st) {
  const int n = sk_CMS_SignerInfo_num(sinfos);
  if ((flags & CMS_CADES) != 0) {
    // Zeroed so that when a certificate fails part way, the slots not yet reached are null when
    // the destructor walks all n.
    st->chains = static_cast<KORVANE_STACK_OF(X509) **>(KRVN_zalloc(sizeof(*st->chains) * static_cast<size_t>(n)));
    if (st->chains == nullptr) return 0;
    st->nchains = n;
  }
  KORVANE_STACK_OF(X509) *certs = nullptr;
  if (krvn_cms_get1_certs_ex(ci, &certs) == 0) return 0;
  st->certs.reset(certs);
  // The given stack belongs to the caller, so its certificates are added with a reference of their
  // own; the stack in st drops one reference for each certificate it holds. Duplicates of
  // certificates from the message are left out.
  if (sk_X509_num(given) > 0 && X509_add_certs(st->certs.get(), given, X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_DUP) == 0)
    return 0;
  if ((flags & CMS_NOCRL) == 0) {
    KORVANE_STACK_OF(X509_CRL) *crls = nullptr;
    if (krvn_cms_get1_crls_ex(ci, &crls) == 0) return 0;
    st->crls.reset(crls);
  }
  for (int i = 0; i < n; ++i) {
    CMS_SignerInfo *si = sk_CMS_SignerInfo_value(sinfos, i);
    KORVANE_STACK_OF(X509_CRL) *crls = sk_X509_CRL_num(st->crls.get()) > 0 ? st->crls.get() : nullptr;
    if (cms_signerinfo_verify_cert(ci, store, si->signer, st->certs.get(), crls,
                                   st->chains != nullptr ? &st->chains[i] : nullptr) == 0)
      return 0;
  }
  return 1;
}

// Step 5: the signatures over signed attributes and, under CAdES, the
// signing-certificate attributes against the kept chains.
int verify_attribute_signatures(KORVANE_STACK_OF(CMS_SignerInfo) *sinfos, unsigned int flags,
                                const VerifyState &st) {
  for (int i = 0; i < sk_CMS_SignerInfo_num(sinfos); ++i) {
    CMS_SignerInfo *si = sk_CMS_SignerInfo_value(sinfos, i);
    // A signer without signed attributes has no signature to check yet;
    // CMS_SignerInfo_verify_content checks it against the content digest later.
    if (CMS_signed_get_attr_count(si) < 0) continue;
    if (CMS_SignerInfo_verify(si) <= 0) return 0;
    if ((flags & CMS_CADES) != 0 &&
        krvn_cms_check_signing_certs(si, st.chains != nullptr ? st.chains[i] : nullptr) <= 0)
      return 0;
  }
  return 1;
}

// Steps 6 and 7: the chain the content passes, its output written.
int pass_content(CMS_ContentInfo *ci, BIO *dcont, BIO *out, unsigned int flags, VerifyState *st) {
  BIO *in = dcont;
  char *data = nullptr;
  const long len = dcont != nullptr && BIO_method_type(dcont) == BIO_TYPE_MEM ? BIO_get_mem_data(dcont, &data) : 0;
  if (len > 0 && data != nullptr) {
    // Reading through this view leaves the caller's memory BIO at its position. The bytes are
    // borrowed, so that BIO must not change while the chain is in use. The branch below for
    // non-binary content reads dcont itself.
    st->readonly.reset(BIO_new_mem_buf(data, static_cast<int>(len)));
    KRVN_RAISE_FOR_RETURN_IF(!st->readonly, "CMS_verify", ERR_LIB_CMS, ERR_R_BIO_LIB, 0);
    in = st->readonly.get();
  }
  // Supplied content that is not marked binary is written through the chain, so line ends are
  // converted before the filters digest them. Embedded or binary content is read through the chain
  // unchanged instead.
  if ((flags & CMS_BINARY) == 0 && dcont != nullptr) {
    bool made = false;
    BIO *target = output_target(out, flags, "CMS_verify", &made);
    if (target == nullptr) return 0;
    if (made) st->target.reset(target);
    st->chain = CMS_dataInit(ci, target);
    st->keep = target;
    if (st->chain == nullptr) return 0;
    // CMS_TEXT is masked out because the copy would put a text header of its own in front, and the
    // digest would then cover bytes that are not in dcont.
    if (SMIME_crlf_copy(dcont, st->chain, static_cast<int>(flags & ~CMS_TEXT)) == 0) return 0;
    KRVN_RAISE_FOR_RETURN_IF((flags & CMS_TEXT) != 0 && SMIME_text(target, out) == 0, "CMS_verify", ERR_LIB_CMS,
                             CMS_R_SMIME_TEXT_ERROR, 0);
    return 1;
  }
  st->chain = CMS_dataInit(ci, in);
  st->keep = in;
  if (st->chain == nullptr) return 0;
  return cms_copy_content(out, st->chain, flags);
}

// With md null the message is finished from what has passed the chain; otherwise the given digest
// is handed to the finishing step. A null data pushes nothing, which suits a caller that has only
// the digest.
int finish_through_chain(CMS_ContentInfo *ci, BIO *data, BIO *dcont, unsigned int flags, const char *func,
                         const unsigned char *md, unsigned int mdlen) {
  BIO *chain = CMS_dataInit(ci, dcont);
  KRVN_RAISE_FOR_RETURN_IF(chain == nullptr, func, ERR_LIB_CMS, CMS_R_CMS_LIB, 0);
  int ok = 1;
  if (data != nullptr && SMIME_crlf_copy(data, chain, static_cast<int>(flags)) == 0) ok = 0;
  // The flush comes before finishing, so that filters holding back bytes, such as a cipher with
  // its last block, have passed them on before the message is completed.
  if (ok != 0) {
    (void)BIO_flush(chain);
    const int done = md != nullptr ? krvn_cms_DataFinal(ci, chain, md, mdlen) : CMS_dataFinal(ci, chain);
    if (done == 0) {
      KRVN_RAISE_FOR(func, ERR_LIB_CMS, CMS_R_CMS_DATAFINAL_ERROR);
      ok = 0;
    }
  }
  release_chain(chain, dcont);
  return ok;
}

// The content read out through the message's chain to out; authenticated
// content only once its tag has verified.
int copy_out(CMS_ContentInfo *ci, BIO *dcont, BIO *out, unsigned int flags) {
  BIO *chain = CMS_dataInit(ci, dcont);
  if (chain == nullptr) return 0;
  // Only the authenticated type holds its content back; plain enveloped and encrypted content is
  // written as it is decrypted, so some may be out before a 0 is returned.
  const int ok = cms_copy_content(out, chain, flags, OBJ_obj2nid(CMS_get0_type(ci)) == kNidAuthEnveloped);
  release_chain(chain, dcont);
  return ok;
}

// A new message made whole from in, unless the caller streams it or
// finishes it; embedded content unless detached.
CMS_ContentInfo *finish_new(CiOwner ci, BIO *in, unsigned int flags) {
  if ((flags & CMS_DETACHED) == 0) CMS_set_detached(ci.get(), 0);
  // With either flag the message is returned before any content is read, and in is left untouched;
  // the message still has to be finished by the caller.
  if ((flags & (CMS_STREAM | CMS_PARTIAL)) != 0) return ci.release();
  if (CMS_final(ci.get(), in, nullptr, flags) == 0) return nullptr;
  return ci.release();
}

void drop_content_key(CMS_EncryptedContentInfo *ec) {
  if (ec == nullptr) return;
  // Wiped before release, and pointer and length cleared together, so that a key from an earlier
  // attempt can be neither freed twice nor used for the next one.
  KRVN_clear_free(ec->key, ec->keylen);
  ec->key = nullptr;
  ec->keylen = 0;
}

// A key-agreement recipient tried with pk: 1 opened, 0 failed, -1 no
// entry left to try (or a failure to pass over, without a certificate).
int try_agreement(CMS_ContentInfo *cms, CMS_RecipientInfo *ri, EVP_PKEY *pk, X509 *cert, X509 *peer) {
  KORVANE_STACK_OF(CMS_RecipientEncryptedKey) *reks = CMS_RecipientInfo_kari_get0_reks(ri);
  for (int i = 0; i < sk_CMS_RecipientEncryptedKey_num(reks); ++i) {
    CMS_RecipientEncryptedKey *rek = sk_CMS_RecipientEncryptedKey_value(reks, i);
    // A certificate singles out one entry and its result is final. Without one only the first
    // entry is tried, and a failure gives -1 so the caller moves on to the next recipient.
    if (cert != nullptr && CMS_RecipientEncryptedKey_cert_cmp(rek, cert) != 0) continue;
    CMS_RecipientInfo_kari_set0_pkey_and_peer(ri, pk, peer);
    const int r = CMS_RecipientInfo_kari_decrypt(cms, ri, rek);
    CMS_RecipientInfo_kari_set0_pkey(ri, nullptr);
    if (r > 0) return 1;
    return cert != nullptr ? 0 : -1;
  }
  return -1;
}

}  // namespace

extern "C" {

CMS_ContentInfo *CMS_sign_ex(X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data,
                             unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq) {
  CiOwner ci(CMS_ContentInfo_new_ex(libctx, propq));
  KRVN_RAISE_RETURN_IF(!ci || CMS_SignedData_init(ci.get()) == 0, ERR_LIB_CMS, kCmsCommon, nullptr);
  KRVN_RAISE_RETURN_IF(
      (flags & CMS_ASCIICRLF) != 0 && CMS_set1_eContentType(ci.get(), OBJ_nid2obj(kNidAsciiTextWithCrlf)) == 0,
      ERR_LIB_CMS, kCmsCommon, nullptr);
  // Without a private key no signer is added, which gives a message of certificates only, or one
  // whose signer is added later, as CMS_sign_receipt does.
  KRVN_RAISE_RETURN_IF(pkey != nullptr && CMS_add1_signer(ci.get(), signcert, pkey, nullptr, flags) == nullptr,
                       ERR_LIB_CMS, CMS_R_ADD_SIGNER_ERROR, nullptr);
  for (int i = 0; i < sk_X509_num(certs); ++i)
    KRVN_RAISE_RETURN_IF(CMS_add1_cert(ci.get(), sk_X509_value(certs, i)) == 0, ERR_LIB_CMS, kCmsCommon, nullptr);
  return finish_new(std::move(ci), data, flags);
}

CMS_ContentInfo *CMS_sign(X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data,
                          unsigned int flags) {
  return CMS_sign_ex(signcert, pkey, certs, data, flags, nullptr, nullptr);
}

int CMS_final(CMS_ContentInfo *cms, BIO *data, BIO *dcont, unsigned int flags) {
  return finish_through_chain(cms, data, dcont, flags, "CMS_final", nullptr, 0);
}

int CMS_final_digest(CMS_ContentInfo *cms, const unsigned char *md, unsigned int mdlen, BIO *dcont,
                     unsigned int flags) {
  (void)flags;
  return finish_through_chain(cms, nullptr, dcont, 0, "CMS_final_digest", md, mdlen);
}

// Each stage must pass before the next runs: signers matched to certificates, certificates,
// attribute signatures, content, content digests. The output has been written before the last
// stage, so only a return of 1 vouches for what out holds.
int CMS_verify(CMS_ContentInfo *cms, KORVANE_STACK_OF(X509) *certs, struct x509_store_st *store, BIO *dcont, BIO *out,
               unsigned int flags) {
  if (dcont == nullptr && check_content(cms) == 0) return 0;
  if (dcont != nullptr && (flags & CMS_BINARY) == 0 &&
      OBJ_obj2nid(CMS_get0_eContentType(cms)) == kNidAsciiTextWithCrlf)
    flags |= CMS_ASCIICRLF;
  KORVANE_STACK_OF(CMS_SignerInfo) *sinfos = CMS_get0_SignerInfos(cms);
  const int n = sk_CMS_SignerInfo_num(sinfos);
  KRVN_RAISE_RETURN_IF(n <= 0, ERR_LIB_CMS, CMS_R_NO_SIGNERS, 0);
  int have = count_signers_with_cert(sinfos);
  // The call returns the number newly matched, or -1, so the sum reaches n only if every signer
  // was matched: with three signers and one already set, 1 + 2 = 3 passes and 1 + 1 = 2 does not.
  if (have != n) have += CMS_set1_signers_certs(cms, certs, flags);
  KRVN_RAISE_RETURN_IF(have != n, ERR_LIB_CMS, CMS_R_SIGNER_CERTIFICATE_NOT_FOUND, 0);
  VerifyState st;
  // CAdES overrides the flags that skip certificate and attribute checks, because comparing the
  // signing-certificate attributes needs the chains kept by the certificate stage.
  const bool cades = (flags & CMS_CADES) != 0;
  if ((cades || (flags & CMS_NO_SIGNER_CERT_VERIFY) == 0) &&
      verify_signer_certs(cms, sinfos, certs, store, flags, &st) == 0)
    return 0;
  if ((cades || (flags & CMS_NO_ATTR_VERIFY) == 0) && verify_attribute_signatures(sinfos, flags, st) == 0) return 0;
  if (pass_content(cms, dcont, out, flags, &st) == 0) return 0;
  // The whole content has passed the chain by now, so its digests are complete; each signer looks
  // up the one for its own algorithm.
  if ((flags & CMS_NO_CONTENT_VERIFY) == 0)
    for (int i = 0; i < n; ++i)
      KRVN_RAISE_RETURN_IF(CMS_SignerInfo_verify_content(sk_CMS_SignerInfo_value(sinfos, i), st.chain) <= 0,
                           ERR_LIB_CMS, CMS_R_CONTENT_VERIFY_ERROR, 0);
  return 1;
}

CMS_ContentInfo *CMS_sign_receipt(CMS_SignerInfo *si, X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs,
                                  unsigned int flags) {
  // The receipt goes into the content slot once signed, not through the
  // signing call.
  flags = (flags & ~(CMS_TEXT | CMS_STREAM)) | CMS_PARTIAL | CMS_BINARY | CMS_DETACHED;
  KRVN_RAISE_RETURN_IF(signcert == nullptr || pkey == nullptr, ERR_LIB_CMS, CMS_R_NO_KEY_OR_CERT, nullptr);
  // No key is given and CMS_PARTIAL is set, so this makes an unfinished message without signers;
  // the content type is set before the signer is added below.
  CiOwner rct(CMS_sign_ex(nullptr, nullptr, certs, nullptr, flags, krvn_cms_ctx_get0_libctx(si->cms_ctx),
                          krvn_cms_ctx_get0_propq(si->cms_ctx)));
  if (!rct || CMS_set1_eContentType(rct.get(), OBJ_nid2obj(kNidReceiptContent)) == 0) return nullptr;
  CMS_SignerInfo *rsi = CMS_add1_signer(rct.get(), signcert, pkey, nullptr, flags);
  KRVN_RAISE_RETURN_IF(rsi == nullptr, ERR_LIB_CMS, CMS_R_ADD_SIGNER_ERROR, nullptr);
  krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> os(krvn_cms_encode_Receipt(si));
  if (!os) return nullptr;
  BioOwner cont(BIO_new_mem_buf(os->data, os->length));
  // The digest attribute linking the receipt to the request must be in place before CMS_final
  // signs, as the signature covers the attributes.
  if (!cont || krvn_cms_msgSigDigest_add1(rsi, si) == 0) return nullptr;
  if (CMS_final(rct.get(), cont.get(), nullptr, flags) == 0) return nullptr;
  ASN1_OCTET_STRING **pos = CMS_get0_content(rct.get());
  if (pos == nullptr) return nullptr;
  // The old content is freed before the slot takes over os by pointer. The bytes themselves do not
  // move, so cont, which only points into them, stays valid until it is freed.
  ASN1_OCTET_STRING_free(*pos);
  *pos = os.release();
  return rct.release();
}

int CMS_verify_receipt(CMS_ContentInfo *rcms, CMS_ContentInfo *ocms, KORVANE_STACK_OF(X509) *certs,
                       struct x509_store_st *store, unsigned int flags) {
  // A receipt carries its content, so it is verified as embedded, with CMS_DETACHED and CMS_TEXT
  // cleared and no output; comparing it with the original request comes only after this
  // verification succeeds.
  const int r = CMS_verify(rcms, certs, store, nullptr, nullptr, flags & ~(CMS_DETACHED | CMS_TEXT));
  if (r <= 0) return r;
  return krvn_cms_Receipt_verify(rcms, ocms);
}

BIO *CMS_SignedData_verify(CMS_SignedData *sd, BIO *detached_data, KORVANE_STACK_OF(X509) *scerts,
                           struct x509_store_st *store, KORVANE_STACK_OF(X509) *extra, KORVANE_STACK_OF(X509_CRL) *crls,
                           unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(sd == nullptr, ERR_LIB_CMS, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  CiOwner ci(CMS_ContentInfo_new_ex(libctx, propq));
  if (!ci) return nullptr;
  BioOwner bio(BIO_new(BIO_s_mem()));
  if (!bio) return nullptr;
  // The message only borrows sd, its signers working in the message's
  // context for the call: both are given back before the message goes, so
  // no signer is left pointing into it.
  const int nsi = sk_CMS_SignerInfo_num(sd->signerInfos);
  // The size is kept at one element or more, because an allocation of 0 bytes may return null and
  // would look like a failure when there are no signers.
  krvn::OwnedBytes<const CMS_CTX *> saved(
      static_cast<const CMS_CTX **>(KRVN_malloc(sizeof(const CMS_CTX *) * static_cast<size_t>(nsi > 0 ? nsi : 1))));
  if (!saved) return nullptr;
  for (int i = 0; i < nsi; ++i) saved.get()[i] = sk_CMS_SignerInfo_value(sd->signerInfos, i)->cms_ctx;
  ci->contentType = OBJ_nid2obj(kNidSigned);
  ci->d.signedData = sd;
  krvn_cms_SignerInfos_set_cmsctx(ci.get());
  struct GiveBack {
    CMS_ContentInfo *ci;
    CMS_SignedData *sd;
    const CMS_CTX *const *saved;
    int n;
    // The object is declared after ci, bio and saved, so it is destroyed before them: the contexts
    // are restored while saved still exists, and ci is freed without sd attached.
    ~GiveBack() {
      for (int i = 0; i < n; ++i) sk_CMS_SignerInfo_value(sd->signerInfos, i)->cms_ctx = saved[i];
      ci->d.signedData = nullptr;
    }
  } give_back{ci.get(), sd, saved.get(), nsi};
  int ok = 1;
  for (int i = 0; ok != 0 && i < sk_X509_num(extra); ++i) ok = CMS_add1_cert(ci.get(), sk_X509_value(extra, i));
  for (int i = 0; ok != 0 && i < sk_X509_CRL_num(crls); ++i) ok = CMS_add1_crl(ci.get(), sk_X509_CRL_value(crls, i));
  if (ok == 0 || CMS_verify(ci.get(), scerts, store, detached_data, bio.get(), flags) <= 0) return nullptr;
  return bio.release();
}

int CMS_data(CMS_ContentInfo *cms, BIO *out, unsigned int flags) {
  KRVN_RAISE_RETURN_IF(OBJ_obj2nid(CMS_get0_type(cms)) != kNidData, ERR_LIB_CMS, CMS_R_TYPE_NOT_DATA, 0);
  BIO *chain = CMS_dataInit(cms, nullptr);
  if (chain == nullptr) return 0;
  const int ok = cms_copy_content(out, chain, flags);
  BIO_free_all(chain);
  return ok;
}

CMS_ContentInfo *CMS_data_create_ex(BIO *in, unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq) {
  CiOwner ci(krvn_cms_Data_create(libctx, propq));
  if (!ci) return nullptr;
  if ((flags & CMS_STREAM) != 0) return ci.release();
  if (CMS_final(ci.get(), in, nullptr, flags) == 0) return nullptr;
  return ci.release();
}

CMS_ContentInfo *CMS_data_create(BIO *in, unsigned int flags) { return CMS_data_create_ex(in, flags, nullptr, nullptr); }

int CMS_digest_verify(CMS_ContentInfo *cms, BIO *dcont, BIO *out, unsigned int flags) {
  KRVN_RAISE_RETURN_IF(OBJ_obj2nid(CMS_get0_type(cms)) != kNidDigested, ERR_LIB_CMS, CMS_R_TYPE_NOT_DIGESTED_DATA,
                       0);
  if (dcont == nullptr && check_content(cms) == 0) return 0;
  BIO *chain = CMS_dataInit(cms, dcont);
  if (chain == nullptr) return 0;
  int ok = cms_copy_content(out, chain, flags);
  // The digest is complete only after the copy has read to the end of the content, so the
  // comparison comes last; out is already written by then.
  if (ok != 0) ok = krvn_cms_DigestedData_do_final(cms, chain, 1);
  release_chain(chain, dcont);
  return ok;
}

CMS_ContentInfo *CMS_digest_create_ex(BIO *in, const EVP_MD *md, unsigned int flags, KRVN_LIB_CTX *libctx,
                                      const char *propq) {
  if (md == nullptr) md = EVP_sha1();
  CiOwner ci(krvn_cms_DigestedData_create(md, libctx, propq));
  if (!ci) return nullptr;
  if ((flags & CMS_DETACHED) == 0) CMS_set_detached(ci.get(), 0);
  if ((flags & CMS_STREAM) != 0) return ci.release();
  if (CMS_final(ci.get(), in, nullptr, flags) == 0) return nullptr;
  return ci.release();
}

CMS_ContentInfo *CMS_digest_create(BIO *in, const EVP_MD *md, unsigned int flags) {
  return CMS_digest_create_ex(in, md, flags, nullptr, nullptr);
}

CMS_ContentInfo *CMS_compress(BIO *in, int comp_nid, unsigned int flags) {
  (void)in;
  (void)comp_nid;
  (void)flags;
  // Compression is not supported: the call fails for all algorithms, with an error raised, and
  // never reads its arguments.
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNSUPPORTED_COMPRESSION_ALGORITHM, nullptr);
}

int CMS_uncompress(CMS_ContentInfo *cms, BIO *dcont, BIO *out, unsigned int flags) {
  (void)cms;
  (void)dcont;
  (void)out;
  (void)flags;
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNSUPPORTED_COMPRESSION_ALGORITHM, 0);
}

// ---- encrypting and decrypting ----

CMS_ContentInfo *CMS_encrypt_ex(KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher,
                                unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq) {
  // The cipher decides the message type: AES-128-GCM, an AEAD cipher, gives authenticated
  // enveloped data, while AES-128-CBC gives plain enveloped data.
  const bool aead = (EVP_CIPHER_get_flags(cipher) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
  CiOwner ci(aead ? CMS_AuthEnvelopedData_create_ex(cipher, libctx, propq)
                  : CMS_EnvelopedData_create_ex(cipher, libctx, propq));
  KRVN_RAISE_RETURN_IF(!ci, ERR_LIB_CMS, kCmsCommon, nullptr);
  for (int i = 0; i < sk_X509_num(certs); ++i)
    KRVN_RAISE_RETURN_IF(CMS_add1_recipient_cert(ci.get(), sk_X509_value(certs, i), flags) == nullptr, ERR_LIB_CMS,
                         CMS_R_RECIPIENT_ERROR, nullptr);
  CMS_ContentInfo *done = finish_new(std::move(ci), in, flags);
  KRVN_RAISE_RETURN_IF(done == nullptr, ERR_LIB_CMS, kCmsCommon, nullptr);
  return done;
}

CMS_ContentInfo *CMS_encrypt(KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher, unsigned int flags) {
  return CMS_encrypt_ex(certs, in, cipher, flags, nullptr, nullptr);
}

int CMS_decrypt_set1_pkey_and_peer(CMS_ContentInfo *cms, EVP_PKEY *pk, X509 *cert, X509 *peer) {
  KORVANE_STACK_OF(CMS_RecipientInfo) *ris = CMS_get0_RecipientInfos(cms);
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  drop_content_key(ec);
  const int debug = ris != nullptr && ec != nullptr ? ec->debug : 0;
  const int ri_type = krvn_cms_pkey_get_ri_type(pk);
  KRVN_RAISE_RETURN_IF(ri_type == CMS_RECIPINFO_NONE, ERR_LIB_CMS, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
  bool seen = false;
  for (int i = 0; i < sk_CMS_RecipientInfo_num(ris); ++i) {
    CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(ris, i);
    // Recipients this kind of key cannot open do not count as seen; if no others exist the call
    // ends with no matching recipient.
    if (krvn_cms_pkey_is_ri_type_supported(pk, ri->type) == 0) continue;
    seen = true;
    if (ri->type == CMS_RECIPINFO_AGREE) {
      const int r = try_agreement(cms, ri, pk, cert, peer);
      if (r > 0) return 1;
      if (r == 0) return 0;
      continue;
    }
    if (cert != nullptr && CMS_RecipientInfo_ktri_cert_cmp(ri, cert) != 0) continue;
    // The recipient takes over the reference it is given, so one is added first; setting null
    // after the attempt drops it, and the caller's own reference is untouched.
    EVP_PKEY_up_ref(pk);
    CMS_RecipientInfo_set0_pkey(ri, pk);
    const int r = CMS_RecipientInfo_decrypt(cms, ri);
    CMS_RecipientInfo_set0_pkey(ri, nullptr);
    if (cert != nullptr) {
      // The certificate named this recipient: without debugging a wrong
      // key is let through, and the content then fails as a bad one would.
      if (debug == 0) {
        ERR_clear_error();
        return 1;
      }
      KRVN_RAISE_RETURN_IF(r <= 0, ERR_LIB_CMS, CMS_R_DECRYPT_ERROR, 0);
      return 1;
    }
    // Without a certificate every key-transport recipient is tried, so a
    // success takes no less time than a failure.
    if (r > 0 && (debug != 0 || ri_type != CMS_RECIPINFO_TRANS)) return 1;
  }
  // The outcome is the same for success and failure: with three key-transport recipients, no
  // certificate and no debugging, all three are tried and 1 is returned whether one opened or none
  // did. A 1 here therefore does not prove that a key was recovered; a failure shows when the
  // content is decrypted.
  if (cert == nullptr && ri_type == CMS_RECIPINFO_TRANS && seen) {
    if (debug != 0) return 0;
    ERR_clear_error();
    return 1;
  }
  if (seen) return 0;
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_NO_MATCHING_RECIPIENT, 0);
}

int CMS_decrypt_set1_pkey(CMS_ContentInfo *cms, EVP_PKEY *pk, X509 *cert) {
  return CMS_decrypt_set1_pkey_and_peer(cms, pk, cert, nullptr);
}

int CMS_decrypt_set1_key(CMS_ContentInfo *cms, unsigned char *key, size_t keylen, const unsigned char *id,
                         size_t idlen) {
  KORVANE_STACK_OF(CMS_RecipientInfo) *ris = CMS_get0_RecipientInfos(cms);
  bool tried = false;
  for (int i = 0; i < sk_CMS_RecipientInfo_num(ris); ++i) {
    CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(ris, i);
    if (ri->type != CMS_RECIPINFO_KEK) continue;
    // With an id, the first recipient it matches settles the result. Without one, each
    // key-encryption-key recipient is tried in turn, and errors of failed tries are cleared so
    // they do not linger after a later success.
    if (id != nullptr && CMS_RecipientInfo_kekri_id_cmp(ri, id, idlen) != 0) continue;
    tried = true;
    CMS_RecipientInfo_set0_key(ri, key, keylen);
    const int r = CMS_RecipientInfo_decrypt(cms, ri);
    CMS_RecipientInfo_set0_key(ri, nullptr, 0);
    if (r > 0) return 1;
    KRVN_RAISE_RETURN_IF(id != nullptr, ERR_LIB_CMS, CMS_R_DECRYPT_ERROR, 0);
    ERR_clear_error();
  }
  if (tried) return 0;
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_NO_MATCHING_RECIPIENT, 0);
}

int CMS_decrypt_set1_password(CMS_ContentInfo *cms, unsigned char *pass, long passlen) {
  KORVANE_STACK_OF(CMS_RecipientInfo) *ris = CMS_get0_RecipientInfos(cms);
  drop_content_key(krvn_cms_get0_env_enc_content(cms));
  bool tried = false;
  for (int i = 0; i < sk_CMS_RecipientInfo_num(ris); ++i) {
    CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(ris, i);
    if (ri->type != CMS_RECIPINFO_PASS) continue;
    tried = true;
    CMS_RecipientInfo_set0_password(ri, pass, passlen);
    const int r = CMS_RecipientInfo_decrypt(cms, ri);
    CMS_RecipientInfo_set0_password(ri, nullptr, 0);
    if (r > 0) return 1;
  }
  if (tried) return 0;
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_NO_MATCHING_RECIPIENT, 0);
}

int CMS_decrypt(CMS_ContentInfo *cms, EVP_PKEY *pk, X509 *cert, BIO *dcont, BIO *out, unsigned int flags) {
  const int nid = OBJ_obj2nid(CMS_get0_type(cms));
  KRVN_RAISE_RETURN_IF(nid != kNidEnveloped && nid != kNidAuthEnveloped, ERR_LIB_CMS, CMS_R_TYPE_NOT_ENVELOPED_DATA,
                       0);
  if (dcont == nullptr && check_content(cms) == 0) return 0;
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  // Both marks are set before any key is tried, since CMS_decrypt_set1_pkey_and_peer reads debug
  // to decide whether a wrong key is reported.
  ec->debug = (flags & CMS_DEBUG_DECRYPT) != 0 ? 1 : 0;
  ec->havenocert = cert == nullptr ? 1 : 0;
  // With nothing to work on, the call serves only to check the message and set the marks above,
  // ready for a key set separately.
  if (pk == nullptr && cert == nullptr && dcont == nullptr && out == nullptr) return 1;
  // With pk null a key set earlier, for instance by CMS_decrypt_set1_password, is relied on.
  if (pk != nullptr && CMS_decrypt_set1_pkey(cms, pk, cert) == 0) return 0;
  return copy_out(cms, dcont, out, flags);
}

BIO *CMS_EnvelopedData_decrypt(CMS_EnvelopedData *env, BIO *detached_data, EVP_PKEY *pkey, X509 *cert,
                               ASN1_OCTET_STRING *secret, unsigned int flags, KRVN_LIB_CTX *libctx,
                               const char *propq) {
  KRVN_RAISE_RETURN_IF(env == nullptr, ERR_LIB_CMS, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  CiOwner ci(CMS_ContentInfo_new_ex(libctx, propq));
  BioOwner bio(BIO_new(BIO_s_mem()));
  if (!ci || !bio) return nullptr;
  ASN1_OBJECT_free(ci->contentType);
  ci->contentType = OBJ_nid2obj(kNidEnveloped);
  ci->d.envelopedData = env;
  int ok = 0;
  // The password is tried first to recover the content key; CMS_decrypt then gets no key of its
  // own and goes straight to the content. The output BIO passed is not null, so the early return
  // for empty calls is not taken.
  if (secret != nullptr) {
    ok = CMS_decrypt_set1_password(ci.get(), secret->data, secret->length) == 1 &&
         CMS_decrypt(ci.get(), nullptr, nullptr, detached_data, bio.get(), flags) != 0;
  } else {
    ok = CMS_decrypt(ci.get(), pkey, cert, detached_data, bio.get(), flags);
  }
  // The body is the caller's: the temporary message lets go of it first.
  ci->d.envelopedData = nullptr;
  // Cleared along with the body so that freeing ci finds no enveloped type whose body it would
  // release.
  ci->contentType = nullptr;
  if (ok == 0) return nullptr;
  return bio.release();
}

CMS_ContentInfo *CMS_EncryptedData_encrypt_ex(BIO *in, const EVP_CIPHER *cipher, const unsigned char *key,
                                              size_t keylen, unsigned int flags, KRVN_LIB_CTX *libctx,
                                              const char *propq) {
  KRVN_RAISE_RETURN_IF(cipher == nullptr, ERR_LIB_CMS, CMS_R_NO_CIPHER, nullptr);
  CiOwner ci(CMS_ContentInfo_new_ex(libctx, propq));
  if (!ci || CMS_EncryptedData_set1_key(ci.get(), cipher, key, keylen) == 0) return nullptr;
  return finish_new(std::move(ci), in, flags);
}

CMS_ContentInfo *CMS_EncryptedData_encrypt(BIO *in, const EVP_CIPHER *cipher, const unsigned char *key,
                                           size_t keylen, unsigned int flags) {
  return CMS_EncryptedData_encrypt_ex(in, cipher, key, keylen, flags, nullptr, nullptr);
}

int CMS_EncryptedData_decrypt(CMS_ContentInfo *cms, const unsigned char *key, size_t keylen, BIO *dcont, BIO *out,
                              unsigned int flags) {
  KRVN_RAISE_RETURN_IF(OBJ_obj2nid(CMS_get0_type(cms)) != kNidEncrypted, ERR_LIB_CMS, CMS_R_TYPE_NOT_ENCRYPTED_DATA,
                       0);
  if (dcont == nullptr && check_content(cms) == 0) return 0;
  // No cipher is passed because the message already names its content algorithm; only the key has
  // to be supplied.
  if (CMS_EncryptedData_set1_key(cms, nullptr, key, keylen) <= 0) return 0;
  return copy_out(cms, dcont, out, flags);
}

}  // extern "C"
