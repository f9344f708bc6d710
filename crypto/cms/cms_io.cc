// Messages read from and written to DER bytes, streams, PEM blocks and
// S/MIME, streamed with indefinite lengths when asked; every reader lends
// the message's context to its parts once it is decoded.
#include "crypto/cms/cms_local.h"
#include "include/internal/der_bio.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/cms.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"

using namespace krvn::cms;

namespace {

constexpr char kPemName[] = "CMS";

// The context a reused message brings to its decoding.
void reuse_context(CMS_ContentInfo **ci, KRVN_LIB_CTX **libctx, const char **propq) {
  *libctx = nullptr;
  *propq = nullptr;
  if (ci == nullptr || *ci == nullptr) return;
  *libctx = (*ci)->ctx.libctx;
  *propq = (*ci)->ctx.propq;
}

// Lending the context updates what there is; a message without signers or
// certificates raises on the way, which is no failure of the read.
CMS_ContentInfo *resolved(CMS_ContentInfo *ci) {
  if (ci == nullptr) return nullptr;
  ERR_set_mark();
  krvn_cms_resolve_libctx(ci);
  ERR_pop_to_mark();
  return ci;
}

void *d2i_as_void(void **x, const unsigned char **in, long len) {
  return d2i_CMS_ContentInfo(reinterpret_cast<CMS_ContentInfo **>(x), in, len);
}

int i2d_as_void(const void *x, unsigned char **out) {
  return i2d_CMS_ContentInfo(static_cast<const CMS_ContentInfo *>(x), out);
}

ASN1_VALUE *as_value(CMS_ContentInfo *ci) { return reinterpret_cast<ASN1_VALUE *>(ci); }

// Every signer has signed: the message was finished before it is written.
bool signed_already(const CMS_SignedData *sd) {
  const int n = sk_CMS_SignerInfo_num(sd->signerInfos);
  for (int i = 0; i < n; ++i) {
    const CMS_SignerInfo *si = sk_CMS_SignerInfo_value(sd->signerInfos, i);
    if (si->signature == nullptr || si->signature->length <= 0) return false;
  }
  return n > 0;
}

}  // namespace

extern "C" {

CMS_ContentInfo *d2i_CMS_ContentInfo(CMS_ContentInfo **a, const unsigned char **in, long len) {
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  reuse_context(a, &libctx, &propq);
  ASN1_VALUE *slot = a != nullptr ? as_value(*a) : nullptr;
  auto *ci = reinterpret_cast<CMS_ContentInfo *>(
      ASN1_item_d2i_ex(a != nullptr ? &slot : nullptr, in, len, CMS_ContentInfo_it(), libctx, propq));
  if (a != nullptr) *a = reinterpret_cast<CMS_ContentInfo *>(slot);
  return resolved(ci);
}

int i2d_CMS_ContentInfo(const CMS_ContentInfo *a, unsigned char **out) {
  return ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE *>(a), out, CMS_ContentInfo_it());
}

CMS_ContentInfo *d2i_CMS_bio(BIO *bp, CMS_ContentInfo **cms) { return krvn::d2i_bio(bp, cms, d2i_CMS_ContentInfo); }

int i2d_CMS_bio(BIO *bp, CMS_ContentInfo *cms) { return krvn::i2d_bio<CMS_ContentInfo>(bp, cms, i2d_CMS_ContentInfo); }

CMS_ContentInfo *PEM_read_bio_CMS(BIO *bp, CMS_ContentInfo **x, pem_password_cb *cb, void *u) {
  return static_cast<CMS_ContentInfo *>(
      PEM_ASN1_read_bio(d2i_as_void, kPemName, bp, reinterpret_cast<void **>(x), cb, u));
}

int PEM_write_bio_CMS(BIO *bp, const CMS_ContentInfo *x) {
  return PEM_ASN1_write_bio(i2d_as_void, kPemName, bp, x, nullptr, nullptr, 0, nullptr, nullptr);
}

BIO *BIO_new_CMS(BIO *out, CMS_ContentInfo *cms) { return BIO_new_NDEF(out, as_value(cms), CMS_ContentInfo_it()); }

int i2d_CMS_bio_stream(BIO *out, CMS_ContentInfo *cms, BIO *in, int flags) {
  return i2d_ASN1_bio_stream(out, as_value(cms), in, flags, CMS_ContentInfo_it());
}

int PEM_write_bio_CMS_stream(BIO *out, CMS_ContentInfo *cms, BIO *in, int flags) {
  return PEM_write_bio_ASN1_stream(out, as_value(cms), in, flags, kPemName, CMS_ContentInfo_it());
}

int SMIME_write_CMS(BIO *bio, CMS_ContentInfo *cms, BIO *data, int flags) {
  const int ctype_nid = OBJ_obj2nid(CMS_get0_type(cms));
  const int econt_nid = OBJ_obj2nid(CMS_get0_eContentType(cms));
  KORVANE_STACK_OF(X509_ALGOR) *mdalgs = nullptr;
  if (ctype_nid == kNidSigned) {
    if (cms->d.signedData == nullptr) return 0;
    mdalgs = cms->d.signedData->digestAlgorithms;
    // A finished message already holds its signatures: the content is
    // copied beside them rather than signed a second time.
    if (signed_already(cms->d.signedData)) flags |= SMIME_REUSE_DIGEST;
  }
  return SMIME_write_ASN1_ex(bio, as_value(cms), data, flags, ctype_nid, econt_nid, mdalgs, CMS_ContentInfo_it(),
                             cms->ctx.libctx, cms->ctx.propq);
}

CMS_ContentInfo *SMIME_read_CMS_ex(BIO *bio, int flags, BIO **bcont, CMS_ContentInfo **cms) {
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  reuse_context(cms, &libctx, &propq);
  auto *ci = reinterpret_cast<CMS_ContentInfo *>(SMIME_read_ASN1_ex(
      bio, flags, bcont, CMS_ContentInfo_it(), reinterpret_cast<ASN1_VALUE **>(cms), libctx, propq));
  return resolved(ci);
}

CMS_ContentInfo *SMIME_read_CMS(BIO *bio, BIO **bcont) { return SMIME_read_CMS_ex(bio, 0, bcont, nullptr); }

int CMS_stream(unsigned char ***boundary, CMS_ContentInfo *cms) {
  ASN1_OCTET_STRING **pos = CMS_get0_content(cms);
  if (pos == nullptr) return 0;
  if (*pos == nullptr) *pos = ASN1_OCTET_STRING_new();
  KRVN_RAISE_RETURN_IF(*pos == nullptr, ERR_LIB_CMS, kCmsCommon, 0);
  (*pos)->flags |= ASN1_STRING_FLAG_NDEF;
  (*pos)->flags &= ~kContentToFill;
  *boundary = &(*pos)->data;
  return 1;
}

}  // extern "C"
