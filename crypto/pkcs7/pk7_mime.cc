// Messages as S/MIME, as streamed DER and as streamed PEM.
#include "crypto/pkcs7/pk7_local.h"
#include "include/korvane/asn1.h"

using namespace krvn::pkcs7;

extern "C" {

// Passes PKCS7 messages to the generic ASN.1 writers and readers for S/MIME, DER and PEM, naming
// the type through PKCS7_it(). The S/MIME writer adds the content type, the digest algorithms of
// signed data and the message's library context. The S/MIME reader takes its context from a
// message the caller may pass in, and settles the context of the result before returning it.
int SMIME_write_PKCS7(BIO *bio, PKCS7 *p7, BIO *data, int flags) {
  KORVANE_STACK_OF(X509_ALGOR) *mdalgs = nullptr;
  const int ctype_nid = type_of(p7);
  if (ctype_nid == kNidSigned) {
    if (p7->d.sign == nullptr) return 0;
    mdalgs = p7->d.sign->md_algs;
  }
  // The writer's flag asks for the old media types; ours for the new ones.
  flags ^= SMIME_OLDMIME;
  return SMIME_write_ASN1_ex(bio, reinterpret_cast<ASN1_VALUE *>(p7), data, flags, ctype_nid, 0, mdalgs, PKCS7_it(),
                             p7->ctx.libctx, p7->ctx.propq);
}

PKCS7 *SMIME_read_PKCS7_ex(BIO *bio, BIO **bcont, PKCS7 **p7) {
  // Both stay null unless p7 points at an existing message, whose context then serves the parse.
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  if (p7 != nullptr && *p7 != nullptr) {
    libctx = (*p7)->ctx.libctx;
    propq = (*p7)->ctx.propq;
  }
  auto *ret = reinterpret_cast<PKCS7 *>(
      SMIME_read_ASN1_ex(bio, 0, bcont, PKCS7_it(), reinterpret_cast<ASN1_VALUE **>(p7), libctx, propq));
  if (ret != nullptr) krvn_pkcs7_resolve_libctx(ret);
  return ret;
}

PKCS7 *SMIME_read_PKCS7(BIO *bio, BIO **bcont) { return SMIME_read_PKCS7_ex(bio, bcont, nullptr); }

int i2d_PKCS7_bio_stream(BIO *out, PKCS7 *p7, BIO *in, int flags) {
  return i2d_ASN1_bio_stream(out, reinterpret_cast<ASN1_VALUE *>(p7), in, flags, PKCS7_it());
}

int PEM_write_bio_PKCS7_stream(BIO *out, PKCS7 *p7, BIO *in, int flags) {
  return PEM_write_bio_ASN1_stream(out, reinterpret_cast<ASN1_VALUE *>(p7), in, flags, "PKCS7", PKCS7_it());
}

}  // extern "C"
