// Writing a message through a filter chain: the digest and cipher filters
// the content passes, the content key sent to every recipient, and, once
// the content is written, the signatures and the content stored in the
// message.
#include <cstring>

#include "crypto/pkcs7/pk7_local.h"
#include "include/internal/err.h"
#include "include/internal/md_filter.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"

using namespace krvn::pkcs7;

namespace {

using BioOwner = krvn::Owned<BIO, BIO_free_all>;
using MdCtxOwner = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using PkeyCtxOwner = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// Sends the content key to one recipient under its certificate's key.
int encode_rinfo(PKCS7_RECIP_INFO *ri, const unsigned char *key, int keylen) {
  EVP_PKEY *pkey = X509_get0_public_key(ri->cert);
  if (pkey == nullptr) return 0;
  PkeyCtxOwner ctx(EVP_PKEY_CTX_new_from_pkey(libctx_of(ri->ctx), pkey, propq_of(ri->ctx)));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0) return 0;
  // The first call has no output buffer, so it only reports how many bytes to allow; the second
  // encrypts and sets eklen to the length really written. For a 2048-bit RSA key, both are 256.
  size_t eklen = 0;
  if (EVP_PKEY_encrypt(ctx.get(), nullptr, &eklen, key, static_cast<size_t>(keylen)) <= 0) return 0;
  krvn::OwnedBytes<> ek(static_cast<unsigned char *>(KRVN_malloc(eklen)));
  if (!ek || EVP_PKEY_encrypt(ctx.get(), ek.get(), &eklen, key, static_cast<size_t>(keylen)) <= 0) return 0;
  // The encrypted key string takes over the buffer, so ek must release it here; otherwise the same
  // bytes would be freed twice.
  ASN1_STRING_set0(ri->enc_key, ek.release(), static_cast<int>(eklen));
  return 1;
}

// The cipher filter that encrypts the content under a fresh key, which
// every recipient receives.
BIO *cipher_filter(PKCS7_ENC_CONTENT *ec, KORVANE_STACK_OF(PKCS7_RECIP_INFO) *rsk, const PKCS7_CTX *ctx) {
  const EVP_CIPHER *cipher = ec->cipher;
  BioOwner btmp(BIO_new(BIO_f_cipher()));
  KRVN_RAISE_FOR_RETURN_IF(!btmp, "PKCS7_dataInit", ERR_LIB_PKCS7, ERR_R_BIO_LIB, nullptr);
  // The context belongs to the filter, so setting it up below sets up the filter itself, and it
  // must not be freed separately.
  EVP_CIPHER_CTX *cctx = nullptr;
  BIO_get_cipher_ctx(btmp.get(), &cctx);
  // AES-256-CBC, for example, gives a key length of 32 and an IV length of 16. A cipher without an
  // IV gives 0, which skips both the random IV and the algorithm parameter below.
  const int keylen = EVP_CIPHER_get_key_length(cipher);
  const int ivlen = EVP_CIPHER_get_iv_length(cipher);
  X509_ALGOR *xalg = ec->algorithm;
  ASN1_OBJECT_free(xalg->algorithm);
  xalg->algorithm = OBJ_nid2obj(EVP_CIPHER_get_type(cipher));
  unsigned char iv[EVP_MAX_IV_LENGTH];
  if (ivlen > 0 && RAND_bytes_ex(libctx_of(ctx), iv, static_cast<size_t>(ivlen), 0) <= 0) return nullptr;

  // A failed fetch is not an error here, because the cipher the caller chose is used instead. The
  // mark lets the errors of that attempt be dropped without losing earlier ones.
  ERR_set_mark();
  EVP_CIPHER *fetched = EVP_CIPHER_fetch(libctx_of(ctx), EVP_CIPHER_get0_name(cipher), propq_of(ctx));
  ERR_pop_to_mark();
  // This first init sets the cipher alone, with no key or IV. The context must know its cipher
  // before it can generate a random key for it in the next step.
  const int init = EVP_CipherInit_ex(cctx, fetched != nullptr ? fetched : cipher, nullptr, nullptr, nullptr, 1);
  EVP_CIPHER_free(fetched);
  if (init <= 0) return nullptr;

  unsigned char key[EVP_MAX_KEY_LENGTH];
  int ok = EVP_CIPHER_CTX_rand_key(cctx, key) > 0 && EVP_CipherInit_ex(cctx, nullptr, nullptr, key, iv, 1) > 0;
  // The IV travels in the algorithm's parameter, where a recipient reads it. It is taken from the
  // context, so this has to follow the init that sets key and IV.
  if (ok && ivlen > 0) {
    if (xalg->parameter == nullptr) xalg->parameter = ASN1_TYPE_new();
    ok = xalg->parameter != nullptr && EVP_CIPHER_param_to_asn1(cctx, xalg->parameter) > 0;
  }
  // Each recipient gets the same content key, encrypted under its own public key. The first
  // failure ends the loop and fails the whole filter, so no chain is built that some recipient
  // could not read.
  for (int i = 0; ok && i < sk_PKCS7_RECIP_INFO_num(rsk); ++i)
    ok = encode_rinfo(sk_PKCS7_RECIP_INFO_value(rsk, i), key, keylen);
  // The plain key is wiped on success and on failure alike, which is why the steps above record
  // their result in ok instead of returning early. The cipher context holds what it needs by now.
  KORVANE_cleanse(key, sizeof(key));
  return ok ? btmp.release() : nullptr;
}

// Signs the signed attributes after bringing signingTime and messageDigest
// up to date; the name is the one its errors record.
int do_pkcs7_signed_attrib(PKCS7_SIGNER_INFO *si, EVP_MD_CTX *mctx) {
  // A signing time already present is kept; a null time asks for the current one. Both attributes
  // must be in place before the signing call at the end, since the signature covers the attribute
  // list as it stands then.
  if (PKCS7_get_signed_attribute(si, kNidSigningTime) == nullptr &&
      PKCS7_add0_attrib_signing_time(si, nullptr) == 0)
    KRVN_RAISE_RETURN(ERR_LIB_PKCS7, ERR_R_PKCS7_LIB, 0);
  unsigned char md_data[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  // This ends the digest in mctx, so the caller passes a copy of the filter's context and not the
  // running one.
  KRVN_RAISE_RETURN_IF(EVP_DigestFinal_ex(mctx, md_data, &md_len) == 0, ERR_LIB_PKCS7, ERR_R_EVP_LIB, 0);
  KRVN_RAISE_RETURN_IF(PKCS7_add1_attrib_digest(si, md_data, static_cast<int>(md_len)) == 0, ERR_LIB_PKCS7,
                       ERR_R_PKCS7_LIB, 0);
  return PKCS7_SIGNER_INFO_sign(si);
}

// Signs the content digest directly, for a signer without signed attributes. mctx has already
// taken in the content and is finished here, so it must be a copy the caller can spend.
int sign_digest(PKCS7_SIGNER_INFO *si, EVP_MD_CTX *mctx, const PKCS7_CTX *ctx) {
  // The key's size is an upper bound for its signatures, and abuflen receives the real length. A
  // P-256 signature, for instance, may take up to 72 bytes in DER but often comes out shorter.
  const int size = EVP_PKEY_get_size(si->pkey);
  if (size <= 0) return 0;
  krvn::OwnedBytes<> abuf(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(size))));
  if (!abuf) return 0;
  unsigned int abuflen = 0;
  KRVN_RAISE_FOR_RETURN_IF(
      EVP_SignFinal_ex(mctx, abuf.get(), &abuflen, si->pkey, libctx_of(ctx), propq_of(ctx)) == 0,
      "PKCS7_dataFinal", ERR_LIB_PKCS7, ERR_R_EVP_LIB, 0);
  ASN1_STRING_set0(si->enc_digest, abuf.release(), static_cast<int>(abuflen));
  return 1;
}

// The content string of an enveloped kind, made when absent.
ASN1_OCTET_STRING *enc_octets(PKCS7_ENC_CONTENT *ec) {
  if (ec->enc_data == nullptr) ec->enc_data = ASN1_OCTET_STRING_new();
  KRVN_RAISE_FOR_RETURN_IF(ec->enc_data == nullptr, "PKCS7_dataFinal", ERR_LIB_PKCS7, ERR_R_ASN1_LIB, nullptr);
  return ec->enc_data;
}

// A signed or digested body's content string, dropped when the message is
// detached.
ASN1_OCTET_STRING *inner_or_detached(PKCS7 *p7, PKCS7 *inner) {
  ASN1_OCTET_STRING *os = inner_octets(inner);
  // For an inner message of type data, os is that message's own d.data. Clearing the pointer after
  // the free avoids a dangling one, and the null content is also what PKCS7_get_detached later
  // takes as the sign of a detached message.
  if (inner != nullptr && PKCS7_type_is_data(inner) && p7->detached != 0) {
    ASN1_OCTET_STRING_free(os);
    inner->d.data = nullptr;
    return nullptr;
  }
  return os;
}

}  // namespace

extern "C" {

// On failure *pbio is left as it was, so the caller still owns the chain built so far and has to
// free it.
int pkcs7_bio_add_digest(BIO **pbio, const X509_ALGOR *alg, const PKCS7_CTX *ctx) {
  int fault = 0;
  BIO *filter = krvn_md_filter_new(alg->algorithm, libctx_of(ctx), propq_of(ctx), 0, &fault);
  // The filter maker reports an unknown digest through fault, which gives that case its own error;
  // other failures are recorded as stream errors.
  KRVN_RAISE_RETURN_IF(filter == nullptr && fault == KRVN_MD_FILTER_UNKNOWN_DIGEST, ERR_LIB_PKCS7,
                       PKCS7_R_UNKNOWN_DIGEST_TYPE, 0);
  KRVN_RAISE_RETURN_IF(filter == nullptr, ERR_LIB_PKCS7, ERR_R_BIO_LIB, 0);
  *pbio = BIO_push(*pbio, filter);
  return 1;
}

BIO *PKCS7_find_digest(EVP_MD_CTX **pmd, BIO *bio, int nid) {
  BIO *found = krvn_md_filter_find(bio, nid, 0, pmd);
  KRVN_RAISE_RETURN_IF(found == nullptr, ERR_LIB_PKCS7, PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST, nullptr);
  return found;
}

// Returns the chain the content is written to or read from. Digest filters come first, then the
// cipher filter, then the sink, so the digests see plain content and the sink gets the encrypted
// bytes. On failure the filters made here are freed, while a bio passed in is not yet attached and
// stays with the caller.
BIO *PKCS7_dataInit(PKCS7 *p7, BIO *bio) {
  KRVN_RAISE_RETURN_IF(p7 == nullptr, ERR_LIB_PKCS7, PKCS7_R_INVALID_NULL_POINTER, nullptr);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, nullptr);
  p7->state = 0;
  const int nid = type_of(p7);
  KORVANE_STACK_OF(X509_ALGOR) *md_sk = nullptr;
  const X509_ALGOR *xa = nullptr;
  KORVANE_STACK_OF(PKCS7_RECIP_INFO) *rsk = nullptr;
  PKCS7_ENC_CONTENT *ec = nullptr;
  ASN1_OCTET_STRING *os = nullptr;
  switch (nid) {
    case kNidData:
      break;
    case kNidSigned:
      md_sk = p7->d.sign->md_algs;
      os = inner_octets(p7->d.sign->contents);
      break;
    case kNidSignedAndEnveloped:
      rsk = p7->d.signed_and_enveloped->recipientinfo;
      md_sk = p7->d.signed_and_enveloped->md_algs;
      ec = p7->d.signed_and_enveloped->enc_data;
      break;
    case kNidEnveloped:
      rsk = p7->d.enveloped->recipientinfo;
      ec = p7->d.enveloped->enc_data;
      break;
    case kNidDigest:
      xa = p7->d.digest->md;
      os = inner_octets(p7->d.digest->contents);
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_PKCS7, PKCS7_R_UNSUPPORTED_CONTENT_TYPE, nullptr);
  }
  // PKCS7_set_cipher must have run before this for both enveloped kinds, because cipher_filter
  // uses ec->cipher for its lengths and its init.
  KRVN_RAISE_RETURN_IF(ec != nullptr && ec->cipher == nullptr, ERR_LIB_PKCS7, PKCS7_R_CIPHER_NOT_INITIALIZED,
                       nullptr);

  BioOwner out;
  for (int i = 0; i < sk_X509_ALGOR_num(md_sk); ++i) {
    // The chain leaves its owner while a filter is appended, as the call may change the head, and
    // goes back before the result is tested. A failure therefore still frees the filters added
    // earlier.
    BIO *chain = out.release();
    const int ok = pkcs7_bio_add_digest(&chain, sk_X509_ALGOR_value(md_sk, i), &p7->ctx);
    out.reset(chain);
    if (ok == 0) return nullptr;
  }
  if (xa != nullptr) {
    BIO *chain = out.release();
    const int ok = pkcs7_bio_add_digest(&chain, xa, &p7->ctx);
    out.reset(chain);
    if (ok == 0) return nullptr;
  }
  // The cipher filter is pushed after the digests so that a signed and enveloped message is signed
  // over its plain content.
  if (ec != nullptr) {
    BIO *btmp = cipher_filter(ec, rsk, &p7->ctx);
    if (btmp == nullptr) return nullptr;
    BIO *chain = out.release();
    chain = BIO_push(chain, btmp);
    out.reset(chain);
  }

  // Without a stream from the caller, one is chosen by content: a null sink for a detached
  // signature, a read-only view of content already present, or else an empty memory stream to
  // collect what is written.
  if (bio == nullptr) {
    if (nid == kNidSigned && PKCS7_get_detached(p7) != 0) {
      bio = BIO_new(BIO_s_null());
    } else if (os != nullptr && os->length > 0) {
      bio = BIO_new_mem_buf(os->data, os->length);
    } else {
      bio = BIO_new(BIO_s_mem());
      // An empty memory stream would otherwise report a retry; with 0 it reports a plain end of
      // data.
      if (bio != nullptr) BIO_set_mem_eof_return(bio, 0);
    }
    if (bio == nullptr) return nullptr;
  }
  // Kinds with no filters, such as plain data, get the bare stream, which may be the caller's own.
  if (!out) return bio;
  BIO_push(out.get(), bio);
  return out.release();
}

// Signs the encoded attribute list, not the content. The content is covered through the
// messageDigest attribute, so that attribute must be up to date before this is called.
int PKCS7_SIGNER_INFO_sign(PKCS7_SIGNER_INFO *si) {
  const EVP_MD *md = EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(si->digest_alg->algorithm)));
  if (md == nullptr) return 0;
  MdCtxOwner mctx(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!mctx, ERR_LIB_PKCS7, ERR_R_EVP_LIB, 0);
  EVP_PKEY_CTX *pctx = nullptr;
  if (EVP_DigestSignInit_ex(mctx.get(), &pctx, EVP_MD_get0_name(md), libctx_of(si->ctx), propq_of(si->ctx), si->pkey,
                            nullptr) <= 0)
    return 0;
  unsigned char *der = nullptr;
  // The signing item writes the attributes in DER order and leaves the list
  // in that order.
  const int alen = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(si->auth_attr), &der, PKCS7_ATTR_SIGN_it());
  // The encoding gets its owner before the checks, so that it is freed on each way out.
  krvn::OwnedBytes<> abuf(der);
  if (!abuf || alen <= 0) return 0;
  if (EVP_DigestSignUpdate(mctx.get(), abuf.get(), static_cast<size_t>(alen)) <= 0) return 0;
  abuf.reset();
  // The same two steps as for an encrypted key: ask for the size, allocate, then sign. siglen ends
  // as the true length, which can be below the first answer.
  size_t siglen = 0;
  if (EVP_DigestSignFinal(mctx.get(), nullptr, &siglen) <= 0) return 0;
  krvn::OwnedBytes<> sig(static_cast<unsigned char *>(KRVN_malloc(siglen)));
  if (!sig || EVP_DigestSignFinal(mctx.get(), sig.get(), &siglen) <= 0) return 0;
  ASN1_STRING_set0(si->enc_digest, sig.release(), static_cast<int>(siglen));
  return 1;
}

// Completes a message after its content went through the chain from PKCS7_dataInit. bio must be
// that chain, flushed, because the digests are read from its filters and the content from its
// memory stream.
int PKCS7_dataFinal(PKCS7 *p7, BIO *bio) {
  KRVN_RAISE_RETURN_IF(p7 == nullptr, ERR_LIB_PKCS7, PKCS7_R_INVALID_NULL_POINTER, 0);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  MdCtxOwner ctx_tmp(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!ctx_tmp, ERR_LIB_PKCS7, ERR_R_EVP_LIB, 0);
  p7->state = 0;
  const int nid = type_of(p7);
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *si_sk = nullptr;
  ASN1_OCTET_STRING *os = nullptr;
  switch (nid) {
    case kNidData:
      os = p7->d.data;
      break;
    case kNidSignedAndEnveloped:
      si_sk = p7->d.signed_and_enveloped->signer_info;
      os = enc_octets(p7->d.signed_and_enveloped->enc_data);
      if (os == nullptr) return 0;
      break;
    case kNidEnveloped:
      os = enc_octets(p7->d.enveloped->enc_data);
      if (os == nullptr) return 0;
      break;
    case kNidSigned:
      si_sk = p7->d.sign->signer_info;
      os = inner_or_detached(p7, p7->d.sign->contents);
      break;
    case kNidDigest:
      os = inner_or_detached(p7, p7->d.digest->contents);
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_PKCS7, PKCS7_R_UNSUPPORTED_CONTENT_TYPE, 0);
  }

  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(si_sk); ++i) {
    PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(si_sk, i);
    // A signer without a private key cannot sign here, so its existing signature is left
    // untouched.
    if (si->pkey == nullptr) continue;
    EVP_MD_CTX *mdc = nullptr;
    if (PKCS7_find_digest(&mdc, bio, OBJ_obj2nid(si->digest_alg->algorithm)) == nullptr) return 0;
    // Signers with the same digest share one filter. Finishing a copy leaves the running digest
    // intact for the next of them; finishing the filter's own context would spoil it.
    if (EVP_MD_CTX_copy_ex(ctx_tmp.get(), mdc) == 0) return 0;
    const int ok = sk_X509_ATTRIBUTE_num(si->auth_attr) > 0 ? do_pkcs7_signed_attrib(si, ctx_tmp.get())
                                                             : sign_digest(si, ctx_tmp.get(), &p7->ctx);
    if (ok == 0) return 0;
  }
  if (nid == kNidDigest) {
    EVP_MD_CTX *mdc = nullptr;
    if (PKCS7_find_digest(&mdc, bio, OBJ_obj2nid(p7->d.digest->md->algorithm)) == nullptr) return 0;
    unsigned char md_data[EVP_MAX_MD_SIZE];
    unsigned int md_len = 0;
    // A digested message has no signers, so nothing needs this context afterwards and it can be
    // finished without a copy.
    if (EVP_DigestFinal_ex(mdc, md_data, &md_len) == 0) return 0;
    if (ASN1_OCTET_STRING_set(p7->d.digest->digest, md_data, static_cast<int>(md_len)) == 0) return 0;
  }

  // A detached signature stores no content, so this must come before the null test on os, which
  // would make it fail.
  if (nid == kNidSigned && PKCS7_get_detached(p7) != 0) return 1;
  if (os == nullptr) return 0;
  // A string flagged NDEF is streamed out with indefinite length, so its content is not collected
  // here and no memory stream is needed.
  if ((os->flags & ASN1_STRING_FLAG_NDEF) == 0) {
    BIO *mem = BIO_find_type(bio, BIO_TYPE_MEM);
    KRVN_RAISE_RETURN_IF(mem == nullptr, ERR_LIB_PKCS7, PKCS7_R_UNABLE_TO_FIND_MEM_BIO, 0);
    char *cont = nullptr;
    const long contlen = BIO_get_mem_data(mem, &cont);
    // The bytes move to the content string; the stream keeps only a view.
    BIO_set_flags(mem, BIO_FLAGS_MEM_RDONLY);
    BIO_set_mem_eof_return(mem, 0);
    // A chain read over the string's own bytes leaves them where they are.
    if (reinterpret_cast<unsigned char *>(cont) != os->data) ASN1_STRING_set0(os, cont, static_cast<int>(contlen));
  }
  return 1;
}

}  // extern "C"
