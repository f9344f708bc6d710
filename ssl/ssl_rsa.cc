// An application's own certificate, private key and chain into a context
// or a connection: from objects, DER buffers and PEM or DER files, and the
// older forms that take RSA key objects. Each lands in the slot of its key
// type, which becomes the current slot.
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/rsa.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"

namespace {

using OwnedX509 = krvn::Owned<X509, X509_free>;
using OwnedKey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using OwnedBio = krvn::Owned<BIO, BIO_free_all>;
using OwnedRsa = krvn::Owned<RSA, RSA_free>;

// What a loading call works on: the record, the context whose library
// context and password callback it uses, and the connection if any.
struct Target {
  // Null when the call works on a context; the security checks get it as it is.
  SSL_CONNECTION *sc;
  SSL_CTX *ctx;
  // The record that is changed: the context's own for a context, sc->cert for a connection. All
  // the pointers here are borrowed and serve for one call.
  CERT *cert;
  pem_password_cb *passwd_cb;
  void *passwd_arg;
};

Target of_ctx(SSL_CTX *ctx) {
  // The context is read at once, so it must not be null.
  return {nullptr, ctx, ctx->cert, ctx->default_passwd_callback, ctx->default_passwd_callback_userdata};
}
Target of_conn(SSL_CONNECTION *sc) {
  // The library context comes from the connection's context, but the password callback and its
  // argument are the connection's own, so a callback set on the connection is the one used.
  return {sc, sc->ssl.ctx, sc->cert, sc->default_passwd_callback, sc->default_passwd_callback_userdata};
}

// Puts x into the slot of its key type with a reference of its own. The caller has checked x for
// null and for the security level.
int ssl_set_cert(CERT *c, X509 *x, SSL_CTX *ctx) {
  EVP_PKEY *pkey = X509_get0_public_key(x);
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_SSL, SSL_R_X509_LIB, 0);
  size_t i;
  // The lookup both rejects unknown key types and yields i, the index of the slot to fill.
  KRVN_RAISE_RETURN_IF(ssl_cert_lookup_by_pkey(pkey, &i, ctx) == nullptr, ERR_LIB_SSL, SSL_R_UNKNOWN_CERTIFICATE_TYPE,
                       0);
  KRVN_RAISE_RETURN_IF(i == SSL_PKEY_ECC && !EVP_PKEY_can_sign(pkey), ERR_LIB_SSL, SSL_R_ECC_CERT_NOT_FOR_SIGNING, 0);
  CERT_PKEY &slot = c->pkeys[i];
  if (slot.privatekey != nullptr) {
    // Some key types can leave their parameters out of the private key or the certificate, so they
    // are copied before the comparison. The result is ignored because the comparison below
    // decides.
    EVP_PKEY_copy_parameters(pkey, slot.privatekey);
    // A failed copy is harmless here, and its error must not linger: use_certificate_chain_file
    // takes any queued error as failure.
    ERR_clear_error();
    // A certificate for another key replaces the pair: the old key goes.
    if (!X509_check_private_key(x, slot.privatekey)) {
      EVP_PKEY_free(slot.privatekey);
      slot.privatekey = nullptr;
      // The mismatch has been dealt with by dropping the key, so its error is cleared before the
      // call succeeds.
      ERR_clear_error();
    }
  }
  // The new reference is taken before the old certificate is freed; if x is already in the slot,
  // the reverse order could destroy it.
  X509_add_ref(x);
  X509_free(slot.x509);
  slot.x509 = x;
  // The current slot is a pointer into c->pkeys, and calls that name no key type, such as those
  // for server-info, work on it.
  c->key = &slot;
  return 1;
}

// Puts pkey into the slot of its key type with a reference of its own; the caller keeps its own
// reference.
int ssl_set_pkey(CERT *c, EVP_PKEY *pkey, SSL_CTX *ctx) {
  size_t i;
  KRVN_RAISE_RETURN_IF(ssl_cert_lookup_by_pkey(pkey, &i, ctx) == nullptr, ERR_LIB_SSL,
                       SSL_R_UNKNOWN_CERTIFICATE_TYPE, 0);
  CERT_PKEY &slot = c->pkeys[i];
  // The reverse of ssl_set_cert: a key that does not fit the certificate is refused and the slot
  // stays as it was. To move a slot from pair A to pair B, load certificate B first, which drops
  // key A, then key B. Loading key B first returns 0.
  if (slot.x509 != nullptr && !X509_check_private_key(slot.x509, pkey)) return 0;
  EVP_PKEY_up_ref(pkey);
  EVP_PKEY_free(slot.privatekey);
  slot.privatekey = pkey;
  c->key = &slot;
  return 1;
}

int use_certificate(const Target &t, X509 *x) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, 0);
  // The security check runs before the record is touched, so a refused certificate changes
  // nothing.
  if (!krvn_ssl_cert_secure(t.sc, t.ctx, x, 1)) return 0;
  return ssl_set_cert(t.cert, x, t.ctx);
}

int use_private_key(const Target &t, EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, 0);
  return ssl_set_pkey(t.cert, pkey, t.ctx);
}

// Parameters a key lacks come from its partner; then the two must be one key.
int match_pair(EVP_PKEY *pubkey, EVP_PKEY *privatekey) {
  // Only one side may lack parameters: if both do, there is no source to copy from. The copy
  // writes into the key object itself, which may be the caller's private key.
  if (EVP_PKEY_missing_parameters(privatekey)) {
    KRVN_RAISE_RETURN_IF(EVP_PKEY_missing_parameters(pubkey), ERR_LIB_SSL, SSL_R_MISSING_PARAMETERS, 0);
    KRVN_RAISE_RETURN_IF(!EVP_PKEY_copy_parameters(privatekey, pubkey), ERR_LIB_SSL, SSL_R_COPY_PARAMETERS_FAILED, 0);
  } else if (EVP_PKEY_missing_parameters(pubkey)) {
    KRVN_RAISE_RETURN_IF(!EVP_PKEY_copy_parameters(pubkey, privatekey), ERR_LIB_SSL, SSL_R_COPY_PARAMETERS_FAILED, 0);
  }
  // EVP_PKEY_eq can also give 0 or negative values for different or incomparable keys, so anything
  // but 1 is a mismatch.
  KRVN_RAISE_RETURN_IF(EVP_PKEY_eq(pubkey, privatekey) != 1, ERR_LIB_SSL, SSL_R_PRIVATE_KEY_MISMATCH, 0);
  return 1;
}

// Replaces certificate, key and chain together. Every step that can fail comes before the first
// write to the slot, so a return of 0 leaves the old set whole.
int ssl_set_cert_and_key(const Target &t, X509 *x509, EVP_PKEY *privatekey, KORVANE_STACK_OF(X509) *chain,
                         int override) {
  CERT *c = t.cert;
  if (!krvn_ssl_cert_secure(t.sc, t.ctx, x509, 1) || !krvn_ssl_chain_secure(t.sc, t.ctx, chain)) return 0;
  // This reference lasts until the function returns, which keeps the key alive while privatekey
  // may point to it.
  OwnedKey pubkey(X509_get1_public_key(x509));
  if (!pubkey) return 0;
  if (privatekey == nullptr) {
    // Without a private key the certificate's public key fills the key's place in the slot. It is
    // borrowed from pubkey here and gets its own reference further down.
    privatekey = pubkey.get();
  } else if (!match_pair(pubkey.get(), privatekey)) {
    return 0;
  }
  size_t i;
  KRVN_RAISE_RETURN_IF(ssl_cert_lookup_by_pkey(pubkey.get(), &i, t.ctx) == nullptr, ERR_LIB_SSL,
                       SSL_R_UNKNOWN_CERTIFICATE_TYPE, 0);
  CERT_PKEY &slot = c->pkeys[i];
  // Without override any one of the three parts blocks the call, but only in the slot of this key
  // type: an occupied RSA slot does not stop an EC certificate.
  KRVN_RAISE_RETURN_IF(
      !override && (slot.x509 != nullptr || slot.privatekey != nullptr || slot.chain != nullptr), ERR_LIB_SSL,
      SSL_R_NOT_REPLACING_CERTIFICATE, 0);
  KORVANE_STACK_OF(X509) *dup_chain = nullptr;
  // A null chain is not an error: dup_chain stays null and the slot's old chain is removed.
  if (chain != nullptr) {
    dup_chain = X509_chain_dup_with_refs(chain);
    KRVN_RAISE_RETURN_IF(dup_chain == nullptr, ERR_LIB_SSL, ERR_R_X509_LIB, 0);
  }
  // From here on nothing fails. The old chain is freed along with its certificates, which the copy
  // does not depend on because it holds its own references.
  sk_X509_pop_free(slot.chain, X509_free);
  slot.chain = dup_chain;
  X509_add_ref(x509);
  X509_free(slot.x509);
  slot.x509 = x509;
  // As with the certificate, the reference is added before the old key is freed, in case both are
  // the same object.
  EVP_PKEY_up_ref(privatekey);
  EVP_PKEY_free(slot.privatekey);
  slot.privatekey = privatekey;
  c->key = &slot;
  return 1;
}

// A file opened for reading: "BUF lib" without a stream, "system lib" when
// the file does not open.
BIO *open_for_reading(const char *file) {
  OwnedBio in(BIO_new(BIO_s_file()));
  KRVN_RAISE_FOR_RETURN_IF(!in, "open_for_reading", ERR_LIB_SSL, ERR_R_BUF_LIB, nullptr);
  KRVN_RAISE_FOR_RETURN_IF(BIO_read_filename(in.get(), file) <= 0, "open_for_reading", ERR_LIB_SSL, ERR_R_SYS_LIB,
                           nullptr);
  // Ownership passes to the caller; on the earlier returns the owner frees the BIO.
  return in.release();
}

// A decoder given a certificate to fill frees it when the decoding fails
// and leaves it alone when it read nothing; the owner follows either way.
template <class F>
bool fill(OwnedX509 &x, F read) {
  // x gives up the certificate first, so one freed by the decoder is not freed a second time by x.
  // Afterwards x takes back whatever p holds, null included.
  X509 *p = x.release();
  const bool ok = read(&p) != nullptr;
  x.reset(p);
  return ok;
}

X509 *new_cert(const Target &t) {
  // The certificate is created with the context's library context and property query before
  // decoding, so that both apply to the decoded certificate.
  X509 *x = X509_new_with_libctx(t.ctx->libctx, t.ctx->propq);
  KRVN_RAISE_FOR_RETURN_IF(x == nullptr, "new_cert", ERR_LIB_SSL, ERR_R_ASN1_LIB, nullptr);
  return x;
}

int use_certificate_file(const Target &t, const char *file, int type) {
  OwnedBio in(open_for_reading(file));
  if (!in) return 0;
  // The file is opened before the type is checked, so a missing file is reported as a system error
  // even when the type is wrong too.
  KRVN_RAISE_RETURN_IF(type != SSL_FILETYPE_ASN1 && type != SSL_FILETYPE_PEM, ERR_LIB_SSL, SSL_R_BAD_SSL_FILETYPE, 0);
  OwnedX509 x(new_cert(t));
  if (!x) return 0;
  if (type == SSL_FILETYPE_ASN1) {
    KRVN_RAISE_RETURN_IF(!fill(x, [&](X509 **p) { return d2i_X509_bio(in.get(), p); }), ERR_LIB_SSL, ERR_R_ASN1_LIB,
                         0);
  } else {
    KRVN_RAISE_RETURN_IF(!fill(x, [&](X509 **p) { return PEM_read_bio_X509(in.get(), p, t.passwd_cb, t.passwd_arg); }),
                         ERR_LIB_SSL, ERR_R_PEM_LIB, 0);
  }
  // use_certificate takes its own reference, and x drops this one on return.
  return use_certificate(t, x.get());
}

// A key read from a PEM or DER file by the two readers of its form.
template <class Owner, class Pem, class Der>
bool read_key_file(const char *file, int type, Owner &key, Pem pem, Der der) {
  // The BIO lives only inside this call, so both readers must finish with it before returning.
  // They give a new key or null, and key becomes its owner.
  OwnedBio in(open_for_reading(file));
  if (!in) return false;
  if (type == SSL_FILETYPE_PEM) {
    key.reset(pem(in.get()));
    KRVN_RAISE_FOR_RETURN_IF(!key, "read_key_file", ERR_LIB_SSL, ERR_R_PEM_LIB, false);
  } else if (type == SSL_FILETYPE_ASN1) {
    key.reset(der(in.get()));
    KRVN_RAISE_FOR_RETURN_IF(!key, "read_key_file", ERR_LIB_SSL, ERR_R_ASN1_LIB, false);
  } else {
    // The condition is constant because this form of the macro is the one that reports under a
    // given function name.
    KRVN_RAISE_FOR_RETURN_IF(true, "read_key_file", ERR_LIB_SSL, SSL_R_BAD_SSL_FILETYPE, false);
  }
  return true;
}

int use_private_key_file(const Target &t, const char *file, int type) {
  OwnedKey pkey;
  if (!read_key_file(
          file, type, pkey,
          [&](BIO *in) {
            return PEM_read_bio_PrivateKey_ex(in, nullptr, t.passwd_cb, t.passwd_arg, t.ctx->libctx, t.ctx->propq);
          },
          [&](BIO *in) { return d2i_PrivateKey_ex_bio(in, nullptr, t.ctx->libctx, t.ctx->propq); }))
    return 0;
  // The key is known to be non-null here, so the null check of use_private_key is skipped.
  return ssl_set_pkey(t.cert, pkey.get(), t.ctx);
}

int use_certificate_asn1(const Target &t, const unsigned char *d, long len) {
  OwnedX509 x(X509_new_with_libctx(t.ctx->libctx, t.ctx->propq));
  KRVN_RAISE_RETURN_IF(!x, ERR_LIB_SSL, ERR_R_ASN1_LIB, 0);
  // The decoder advances d, which is this function's copy; the caller's pointer stays where it
  // was.
  KRVN_RAISE_RETURN_IF(!fill(x, [&](X509 **p) { return d2i_X509(p, &d, len); }), ERR_LIB_SSL, ERR_R_ASN1_LIB, 0);
  return use_certificate(t, x.get());
}

int use_private_key_asn1(const Target &t, int type, const unsigned char *d, long len) {
  // type is a key type such as EVP_PKEY_RSA, not one of the file types that the file calls take.
  OwnedKey pkey(d2i_PrivateKey_ex(type, nullptr, &d, len, t.ctx->libctx, t.ctx->propq));
  KRVN_RAISE_RETURN_IF(!pkey, ERR_LIB_SSL, ERR_R_ASN1_LIB, 0);
  return ssl_set_pkey(t.cert, pkey.get(), t.ctx);
}

// An RSA key goes in as an rsaEncryption key object of its own.
int use_rsa_key(const Target &t, RSA *rsa) {
  KRVN_RAISE_RETURN_IF(rsa == nullptr, ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, 0);
  OwnedKey pkey(EVP_PKEY_new());
  KRVN_RAISE_RETURN_IF(!pkey, ERR_LIB_SSL, ERR_R_EVP_LIB, 0);
  // EVP_PKEY_assign takes over a reference when it succeeds, so one is added for it and the caller
  // keeps its own. When it fails, the added reference is given back.
  RSA_add_ref(rsa);
  if (EVP_PKEY_assign(pkey.get(), EVP_PKEY_RSA, rsa) <= 0) {
    RSA_free(rsa);
    return 0;
  }
  return ssl_set_pkey(t.cert, pkey.get(), t.ctx);
}

int use_rsa_key_asn1(const Target &t, const unsigned char *d, long len) {
  OwnedRsa rsa(d2i_RSAPrivateKey(nullptr, &d, len));
  KRVN_RAISE_RETURN_IF(!rsa, ERR_LIB_SSL, ERR_R_ASN1_LIB, 0);
  // use_rsa_key adds its own reference, so rsa can free the decoded one on return.
  return use_rsa_key(t, rsa.get());
}

int use_rsa_key_file(const Target &t, const char *file, int type) {
  OwnedRsa rsa;
  if (!read_key_file(
          file, type, rsa, [&](BIO *in) { return PEM_read_bio_RSAPrivateKey(in, nullptr, t.passwd_cb, t.passwd_arg); },
          [](BIO *in) { return d2i_RSAPrivateKey_bio(in, nullptr); }))
    return 0;
  return use_rsa_key(t, rsa.get());
}

// The first PEM certificate becomes the certificate, every further one a
// chain certificate; the end of the file ends the chain.
int use_certificate_chain_file(const Target &t, const char *file) {
  // The error queue has to start empty, because this function later judges success and the end of
  // the file by what the queue holds.
  ERR_clear_error();
  OwnedBio in(open_for_reading(file));
  if (!in) return 0;
  OwnedX509 x(new_cert(t));
  if (!x) return 0;
  // The first certificate is read in the form that also keeps trust settings; the chain
  // certificates are read without them.
  KRVN_RAISE_RETURN_IF(
      !fill(x, [&](X509 **p) { return PEM_read_bio_X509_AUX(in.get(), p, t.passwd_cb, t.passwd_arg); }), ERR_LIB_SSL,
      ERR_R_PEM_LIB, 0);
  int ret = use_certificate(t, x.get());
  // An error left in the queue counts as failure even if the certificate went in. Returning 0 from
  // here on does not undo the installation.
  if (ERR_peek_error() != 0) ret = 0;
  if (ret == 0) return 0;
  // The old chain is dropped first, so the file's certificates replace it instead of being
  // appended to it.
  if (!ssl_cert_set0_chain(t.sc, t.ctx, nullptr)) return 0;
  for (;;) {
    OwnedX509 ca(new_cert(t));
    if (!ca) return 0;
    // This ends the loop both at the end of the file and at a damaged block; the queue tells them
    // apart below. With a leaf and two chain certificates, two passes add one each and the third
    // breaks out.
    if (!fill(ca, [&](X509 **p) { return PEM_read_bio_X509(in.get(), p, t.passwd_cb, t.passwd_arg); })) break;
    if (!ssl_cert_add0_chain_cert(t.sc, t.ctx, ca.get())) return 0;
    // On success the chain has taken over the reference, so ca must let go without freeing. On the
    // failing return above, ca still owns the certificate and frees it.
    ca.release();
  }
  uint32_t err = ERR_peek_last_error();
  // Finding no further start line is the normal end. Any other last error, such as a bad block,
  // makes the call fail, though the certificates added so far stay.
  if (ERR_GET_LIB(err) != ERR_LIB_PEM || ERR_GET_REASON(err) != PEM_R_NO_START_LINE) return 0;
  // The end-of-file error is expected, so it is removed before success is returned.
  ERR_clear_error();
  return ret;
}

// The connection forms: a QUIC connection stands for its inner
// connection; other objects give 0.
template <class F>
int on_conn(SSL *ssl, F call) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl);
  // The null test must come first, since of_conn reads the connection's fields.
  return sc != nullptr ? call(of_conn(sc)) : 0;
}

}  // namespace

extern "C" {

int SSL_use_certificate(SSL *ssl, X509 *x) {
  return on_conn(ssl, [&](const Target &t) { return use_certificate(t, x); });
}
int SSL_CTX_use_certificate(SSL_CTX *ctx, X509 *x) { return use_certificate(of_ctx(ctx), x); }

// The key goes to the connection's own record; the caller keeps its reference, as in the context
// form.
int SSL_use_PrivateKey(SSL *ssl, EVP_PKEY *pkey) {
  return on_conn(ssl, [&](const Target &t) { return use_private_key(t, pkey); });
}
int SSL_CTX_use_PrivateKey(SSL_CTX *ctx, EVP_PKEY *pkey) { return use_private_key(of_ctx(ctx), pkey); }

int SSL_use_cert_and_key(SSL *ssl, X509 *x509, EVP_PKEY *privatekey, KORVANE_STACK_OF(X509) *chain, int override) {
  return on_conn(ssl, [&](const Target &t) { return ssl_set_cert_and_key(t, x509, privatekey, chain, override); });
}
int SSL_CTX_use_cert_and_key(SSL_CTX *ctx, X509 *x509, EVP_PKEY *privatekey, KORVANE_STACK_OF(X509) *chain,
                             int override) {
  return ssl_set_cert_and_key(of_ctx(ctx), x509, privatekey, chain, override);
}

int SSL_use_certificate_ASN1(SSL *ssl, const unsigned char *d, int len) {
  return on_conn(ssl, [&](const Target &t) { return use_certificate_asn1(t, d, len); });
}
// The length comes before the data here, the reverse of the connection form.
int SSL_CTX_use_certificate_ASN1(SSL_CTX *ctx, int len, const unsigned char *d) {
  return use_certificate_asn1(of_ctx(ctx), d, len);
}

int SSL_use_PrivateKey_ASN1(int type, SSL *ssl, const unsigned char *d, long len) {
  return on_conn(ssl, [&](const Target &t) { return use_private_key_asn1(t, type, d, len); });
}
int SSL_CTX_use_PrivateKey_ASN1(int type, SSL_CTX *ctx, const unsigned char *d, long len) {
  return use_private_key_asn1(of_ctx(ctx), type, d, len);
}

int SSL_use_certificate_file(SSL *ssl, const char *file, int type) {
  return on_conn(ssl, [&](const Target &t) { return use_certificate_file(t, file, type); });
}
int SSL_CTX_use_certificate_file(SSL_CTX *ctx, const char *file, int type) {
  return use_certificate_file(of_ctx(ctx), file, type);
}

int SSL_use_PrivateKey_file(SSL *ssl, const char *file, int type) {
  return on_conn(ssl, [&](const Target &t) { return use_private_key_file(t, file, type); });
}
int SSL_CTX_use_PrivateKey_file(SSL_CTX *ctx, const char *file, int type) {
  return use_private_key_file(of_ctx(ctx), file, type);
}

// There is no type argument because the chain form reads PEM only.
int SSL_use_certificate_chain_file(SSL *ssl, const char *file) {
  return on_conn(ssl, [&](const Target &t) { return use_certificate_chain_file(t, file); });
}
int SSL_CTX_use_certificate_chain_file(SSL_CTX *ctx, const char *file) {
  return use_certificate_chain_file(of_ctx(ctx), file);
}

int SSL_use_RSAPrivateKey(SSL *ssl, RSA *rsa) {
  return on_conn(ssl, [&](const Target &t) { return use_rsa_key(t, rsa); });
}
// The caller still owns rsa afterwards and frees it as usual.
int SSL_CTX_use_RSAPrivateKey(SSL_CTX *ctx, RSA *rsa) { return use_rsa_key(of_ctx(ctx), rsa); }

int SSL_use_RSAPrivateKey_ASN1(SSL *ssl, const unsigned char *d, long len) {
  return on_conn(ssl, [&](const Target &t) { return use_rsa_key_asn1(t, d, len); });
}
int SSL_CTX_use_RSAPrivateKey_ASN1(SSL_CTX *ctx, const unsigned char *d, long len) {
  return use_rsa_key_asn1(of_ctx(ctx), d, len);
}

int SSL_use_RSAPrivateKey_file(SSL *ssl, const char *file, int type) {
  return on_conn(ssl, [&](const Target &t) { return use_rsa_key_file(t, file, type); });
}
int SSL_CTX_use_RSAPrivateKey_file(SSL_CTX *ctx, const char *file, int type) {
  return use_rsa_key_file(of_ctx(ctx), file, type);
}

}  // extern "C"
