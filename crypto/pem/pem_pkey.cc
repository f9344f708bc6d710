// Whole keys in PEM: private keys, public keys and parameters read through
// the provider decoders first and the key methods after them, with one
// passphrase question for both; and written through the provider encoders
// or, where none fits, through the key methods.
#include <cstdio>
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/passphrase.h"
#include "include/internal/pem.h"
#include "include/internal/pkey_der.h"
#include "include/internal/x509_pubkey.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/decoder.h"
#include "include/korvane/encoder.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

// Reads and writes whole keys and parameters in PEM, trying providers first and the older key
// methods second. The exported readers call pem_read_bio_key with a selection mask; it runs
// decoder_path, rewinds the BIO and runs legacy_path, both sharing one passphrase holder. Reading
// therefore needs a stream that can seek, and a buffering filter is put in front of one that
// cannot. The writers ask encoders_for for a provider encoder and turn to the key methods only
// when it returns null. Error marks around the attempts decide which errors the caller finally
// sees.
constexpr int kSelPrivate = KRVN_KEYMGMT_SELECT_PRIVATE_KEY;
constexpr int kSelPublic = KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
constexpr int kSelParams = KRVN_KEYMGMT_SELECT_ALL_PARAMETERS;
constexpr int kSelPublicKey = kSelPublic | kSelParams;
// The masks overlap: a private selection also has the public and parameter bits. Code that tells
// the kinds apart must therefore test the private bit before it trusts the public one.
constexpr int kSelPrivateKey = kSelPrivate | kSelPublic | kSelParams;
// "<type> PRIVATE KEY" and "<type> PARAMETERS" fit in this.
constexpr size_t kNameSize = 80;

using Pw = krvn_passphrase_data_st;

// What the shared reader's errors are recorded against.
constexpr char kReader[] = "pem_read_bio_key";

// Parameters are never encrypted: nothing to ask.
int no_password(char *, int, int, void *) { return -1; }

EVP_PKEY *hand_over(EVP_PKEY *key, EVP_PKEY **x) {
  // A decoder may have filled the caller's object in place, making *x and key the same pointer;
  // freeing *x then would return a dead key. A null key leaves *x untouched.
  if (key != nullptr && x != nullptr && *x != key) {
    EVP_PKEY_free(*x);
    *x = key;
  }
  return key;
}

// Rounds of the decoder context until a key comes out; blocks of a kind
// no decoder takes are skipped while the stream moves on.
EVP_PKEY *decode_rounds(KRVN_DECODER_CTX *dctx, EVP_PKEY **key, BIO *bp, long pos) {
  ERR_set_mark();
  while (KRVN_DECODER_from_bio(dctx, bp) == 0 || *key == nullptr) {
    const long now = BIO_eof(bp) != 0 ? -1 : BIO_tell(bp);
    // Another round is worth running only if this one consumed input and failed for want of a
    // decoder. From pos 0, an unsupported block ending at 1200 gives now = 1200 and the loop goes
    // on; if now is still 1200 after the next round it stops, since it would otherwise spin
    // forever. Any other reason, such as a failed decryption, ends the search with its errors
    // kept.
    if (now < 0 || now <= pos || ERR_GET_REASON(ERR_peek_error()) != ERR_GET_REASON(ERR_R_UNSUPPORTED)) {
      ERR_clear_last_mark();
      return nullptr;
    }
    // Drops the errors of the skipped block and sets a fresh mark, so the next round's check looks
    // at its own errors.
    ERR_pop_to_mark();
    ERR_set_mark();
    pos = now;
  }
  ERR_pop_to_mark();
  return *key;
}

EVP_PKEY *decoder_path(BIO *bp, EVP_PKEY **x, Pw *pw, KRVN_LIB_CTX *libctx, const char *propq, int selection) {
  const long pos = BIO_tell(bp);
  EVP_PKEY *key = nullptr;
  // The context stores its result through &key, so key must outlive it. The null structure and key
  // type leave both open; only the PEM input form and the selection narrow the choice.
  KRVN_DECODER_CTX *dctx = KRVN_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, nullptr, selection, libctx, propq);
  if (dctx == nullptr) return nullptr;
  if (KRVN_DECODER_CTX_set_pem_password_cb(dctx, krvn_pw_pem_password, pw) == 0 ||
      decode_rounds(dctx, &key, bp, pos) == nullptr) {
    KRVN_DECODER_CTX_free(dctx);
    // A round can deliver a key and still report failure, so the key is freed here as well as the
    // context.
    EVP_PKEY_free(key);
    return nullptr;
  }
  KRVN_DECODER_CTX_free(dctx);
  // A private key need not carry its public half apart.
  const int needed = (selection & kSelPrivate) != 0 ? selection & ~kSelPublic : selection;
  // Decoding can succeed with less than was asked for. A private read requires the private part
  // and the parameters, a public read the public part and the parameters. A key that falls short
  // is dropped before *x is touched.
  if (evp_keymgmt_util_has(key, needed) == 0) {
    EVP_PKEY_free(key);
    KRVN_RAISE_FOR_RETURN_IF(true, kReader, ERR_LIB_PEM, PEM_R_UNSUPPORTED_KEY_COMPONENTS, nullptr);
  }
  return hand_over(key, x);
}

EVP_PKEY *from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8, EVP_PKEY **x, KRVN_LIB_CTX *libctx, const char *propq) {
  // Accepting a null p8 lets callers pass on a decode or decrypt result unchecked. The record
  // stays theirs to free.
  return p8 != nullptr ? hand_over(evp_pkcs82pkey_legacy(p8, libctx, propq), x) : nullptr;
}

EVP_PKEY *legacy_encrypted_pkcs8(const unsigned char *p, long len, EVP_PKEY **x, Pw *pw, KRVN_LIB_CTX *libctx,
                                 const char *propq) {
  X509_SIG *sig = d2i_X509_SIG(nullptr, &p, len);
  if (sig == nullptr) return nullptr;
  char buf[PEM_BUFSIZE];
  // pw goes in as the callback's user data, so a passphrase already cached during the decoder path
  // can answer here without a second question.
  const int klen = krvn::pem::ask_passphrase(kReader, krvn_pw_pem_password, buf, 0, pw,
                                             PEM_R_BAD_PASSWORD_READ);
  PKCS8_PRIV_KEY_INFO *p8 = klen >= 0 ? PKCS8_decrypt_ex(sig, buf, klen, libctx, propq) : nullptr;
  KORVANE_cleanse(buf, sizeof buf);
  X509_SIG_free(sig);
  EVP_PKEY *key = from_pkcs8(p8, x, libctx, propq);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return key;
}

// A key of the type the block's name begins with, through that type's
// traditional decoder.
EVP_PKEY *legacy_traditional(const char *name, int prefix, const unsigned char *p, long len, EVP_PKEY **x,
                             KRVN_LIB_CTX *libctx, const char *propq) {
  ENGINE *e = nullptr;
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find_str(&e, name, prefix);
  // Only the numeric type is kept, because the method may go away with the engine reference
  // released on the next line.
  const int type = ameth != nullptr && ameth->old_priv_decode != nullptr ? ameth->pkey_id : EVP_PKEY_NONE;
  ENGINE_finish(e);
  if (type == EVP_PKEY_NONE) return nullptr;
  // x goes straight to the decoder, which fills it itself, so hand_over is not used on this path.
  return krvn_d2i_PrivateKey_legacy(type, x, &p, len, libctx, propq);
}

EVP_PKEY *legacy_parameters(const char *name, int prefix, const unsigned char *p, long len, EVP_PKEY **x) {
  EVP_PKEY *key = EVP_PKEY_new();
  if (key == nullptr) return nullptr;
  // The order matters: the type has to be set from the name's prefix before the key has a method
  // to look at. For "EC PARAMETERS" the prefix is 13 - 10 - 1 = 2, so the type string is "EC".
  // Decoding into a new key keeps the caller's *x intact if any step fails.
  if (EVP_PKEY_set_type_str(key, name, prefix) == 0 || key->ameth == nullptr || key->ameth->param_decode == nullptr ||
      krvn_call_or(0, key->ameth->param_decode, key, &p, static_cast<int>(len)) == 0) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  return hand_over(key, x);
}

// The block through the key methods: what its name says it is.
EVP_PKEY *legacy_key(const char *name, const unsigned char *p, long len, EVP_PKEY **x, Pw *pw,
                     KRVN_LIB_CTX *libctx, const char *propq, int selection) {
  // The two exact names come before the suffix test. "PRIVATE KEY" has no prefix and would give 0
  // there, while "ENCRYPTED PRIVATE KEY" would give 9 and have "ENCRYPTED" looked up as a key
  // type.
  if (strcmp(name, "PRIVATE KEY") == 0) {
    PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, len);
    EVP_PKEY *key = from_pkcs8(p8, x, libctx, propq);
    PKCS8_PRIV_KEY_INFO_free(p8);
    return key;
  }
  if (strcmp(name, "ENCRYPTED PRIVATE KEY") == 0) return legacy_encrypted_pkcs8(p, len, x, pw, libctx, propq);
  const int private_prefix = krvn_pem_check_suffix(name, "PRIVATE KEY");
  if (private_prefix > 0) return legacy_traditional(name, private_prefix, p, len, x, libctx, propq);
  if ((selection & kSelPublic) != 0 && (selection & kSelPrivate) == 0)
    return krvn_d2i_PublicKeyInfo_legacy(x, &p, len);
  const int params_prefix = krvn_pem_check_suffix(name, "PARAMETERS");
  if ((selection & (kSelPrivate | kSelPublic)) == 0 && params_prefix > 0)
    return legacy_parameters(name, params_prefix, p, len, x);
  return nullptr;
}

EVP_PKEY *legacy_path(BIO *bp, EVP_PKEY **x, Pw *pw, KRVN_LIB_CTX *libctx, const char *propq, int selection) {
  char *name = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  // Private material is read into secure memory; the same flag picks the matching free calls at
  // the end.
  const bool secure = (selection & kSelPrivate) != 0;
  ERR_set_mark();
  const int read = secure ? PEM_bytes_read_bio_secmem(&data, &len, &name, "ANY PRIVATE KEY", bp,
                                                      krvn_pw_pem_password, pw)
                          : PEM_bytes_read_bio(&data, &len, &name,
                                               (selection & kSelPublic) != 0 ? "PUBLIC KEY" : "PARAMETERS", bp,
                                               krvn_pw_pem_password, pw);
  if (read == 0) {
    // The errors of a failed block read are discarded, so those left by the decoder path remain as
    // the reported reason.
    ERR_pop_to_mark();
    return nullptr;
  }
  ERR_clear_last_mark();
  EVP_PKEY *key = legacy_key(name, data, len, x, pw, libctx, propq, selection);
  // A generic error is added only when the queue is empty, so a more exact reason from either path
  // stays the latest one.
  if (key == nullptr && ERR_peek_last_error() == 0)
    KRVN_RAISE_FOR(kReader, ERR_LIB_PEM, ERR_R_ASN1_LIB);
  if (secure) {
    KRVN_secure_clear_free(name, strlen(name) + 1);
    KRVN_secure_clear_free(data, static_cast<size_t>(len));
  } else {
    KRVN_free(name);
    KRVN_clear_free(data, static_cast<size_t>(len));
  }
  return key;
}

// Whether the decoders were given the passphrase and then refused the
// block for another reason than finding no decoder for it: the key was
// decrypted, or refused, with that passphrase already. The key methods
// would run the same key derivation again, as long, and queue the same
// refusal a second time.
bool refused_after_passphrase(const Pw &pw) {
  // When nothing was cached this is false whatever the error was, so the key methods still get
  // their turn at an unencrypted block.
  return pw.cached_passphrase != nullptr && ERR_GET_REASON(ERR_peek_last_error()) != ERR_GET_REASON(ERR_R_UNSUPPORTED);
}

// The shared reader: the decoder path, then from the same place the key
// methods, with one passphrase holder so that the user is asked once.
EVP_PKEY *pem_read_bio_key(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq,
                   int selection) {
  BIO *buffer = nullptr;
  long pos = BIO_tell(bp);
  if (pos < 0) {
    // A stream that cannot go back is read through a filter that can.
    buffer = BIO_new(BIO_f_readbuffer());
    if (buffer == nullptr) return nullptr;
    // bp now names the filter at the head of the chain, and pos is taken again because later seeks
    // go to the filter and not to the original stream.
    bp = BIO_push(buffer, bp);
    pos = BIO_tell(bp);
  }
  Pw pw = {};
  EVP_PKEY *key = nullptr;
  // Both steps must succeed before any reading starts; without caching, the second path would put
  // the question to the user again.
  if (krvn_pw_set_pem_password_cb(&pw, cb != nullptr ? cb : PEM_def_callback, u) != 0 &&
      krvn_pw_enable_passphrase_caching(&pw) != 0) {
    ERR_set_mark();
    key = decoder_path(bp, x, &pw, libctx, propq, selection);
    // The decoders have moved the stream on, so the key methods start only if it can be put back
    // to pos. If the seek fails, the decoder's errors stand.
    if (key == nullptr && !refused_after_passphrase(pw) && BIO_seek(bp, pos) >= 0)
      key = legacy_path(bp, x, &pw, libctx, propq, selection);
    // Success by either path removes what the failed attempts queued; failure leaves it for the
    // caller.
    if (key != nullptr)
      ERR_pop_to_mark();
    else
      ERR_clear_last_mark();
  }
  krvn_pw_clear_passphrase_data(&pw);
  if (buffer != nullptr) {
    // The filter is unlinked before it is freed so that the caller's own BIO stays open and
    // usable.
    BIO_pop(buffer);
    BIO_free(buffer);
  }
  return key;
}

int i2d_public_key_info(const void *key, unsigned char **out) {
  return i2d_PublicKeyInfo(static_cast<const EVP_PKEY *>(key), out);
}

int i2d_private_key(const void *key, unsigned char **out) {
  return i2d_PrivateKey(static_cast<const EVP_PKEY *>(key), out);
}

// A key and the key method's parameter encoder, as PEM_ASN1_write_bio
// takes an object.
struct ParamsOf {
  // PEM_ASN1_write_bio carries a single object pointer, so the key and its encoder travel together
  // and i2d_params unpacks them.
  const EVP_PKEY *key;
  EVP_PKEY_ASN1_DER_ENCODE_FN *encode;
};

int i2d_params(const void *x, unsigned char **out) {
  const auto *w = static_cast<const ParamsOf *>(x);
  return krvn_call_or(0, w->encode, w->key, out);
}

// The encoder context, or null when it found no encoder (then freed).
KRVN_ENCODER_CTX *encoders_for(const EVP_PKEY *x, int selection, const char *structure, const char *propq) {
  KRVN_ENCODER_CTX *ectx = KRVN_ENCODER_CTX_new_for_pkey(x, selection, "PEM", structure, propq);
  // An existing context with no encoders counts as a miss too, so callers need just one null test
  // to choose the key methods.
  if (ectx != nullptr && KRVN_ENCODER_CTX_get_num_encoders(ectx) != 0) return ectx;
  KRVN_ENCODER_CTX_free(ectx);
  return nullptr;
}

}  // namespace

namespace krvn::pem {

int set_encoder_passphrase(KRVN_ENCODER_CTX *ectx, const EVP_CIPHER *enc, const unsigned char *kstr, int klen,
                           pem_password_cb *cb, void *u) {
  // Without a cipher the passphrase and callback are ignored and the output is plain, even if kstr
  // was given.
  if (enc == nullptr) return 1;
  // Stops at the first setting that fails. When both a passphrase and a callback are present, both
  // are given to the context.
  return KRVN_ENCODER_CTX_set_cipher(ectx, EVP_CIPHER_get0_name(enc), nullptr) != 0 &&
                 (kstr == nullptr || KRVN_ENCODER_CTX_set_passphrase(ectx, kstr, static_cast<size_t>(klen)) != 0) &&
                 (cb == nullptr || KRVN_ENCODER_CTX_set_pem_password_cb(ectx, cb, u) != 0)
             ? 1
             : 0;
}

void default_passphrase(const unsigned char **kstr, int *klen, pem_password_cb **cb, void *u) {
  // If a callback is present, u is that callback's argument and must not be read as text.
  // Otherwise u has to be a terminated string, since its length comes from strlen.
  if (*kstr != nullptr || *cb != nullptr) return;
  if (u != nullptr) {
    *kstr = static_cast<const unsigned char *>(u);
    *klen = static_cast<int>(strlen(static_cast<const char *>(u)));
  } else {
    *cb = PEM_def_callback;
  }
}

}  // namespace krvn::pem

extern "C" {

EVP_PKEY *PEM_read_bio_PrivateKey_ex(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx,
                                     const char *propq) {
  return pem_read_bio_key(bp, x, cb, u, libctx, propq, kSelPrivateKey);
}

EVP_PKEY *PEM_read_bio_PrivateKey(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u) {
  return pem_read_bio_key(bp, x, cb, u, nullptr, nullptr, kSelPrivateKey);
}

EVP_PKEY *PEM_read_bio_PUBKEY_ex(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx,
                                 const char *propq) {
  return pem_read_bio_key(bp, x, cb, u, libctx, propq, kSelPublicKey);
}

EVP_PKEY *PEM_read_bio_PUBKEY(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u) {
  return pem_read_bio_key(bp, x, cb, u, nullptr, nullptr, kSelPublicKey);
}

EVP_PKEY *PEM_read_bio_Parameters_ex(BIO *bp, EVP_PKEY **x, KRVN_LIB_CTX *libctx, const char *propq) {
  // no_password is passed because the shared reader replaces a null callback with
  // PEM_def_callback, which could ask the user. Its -1 makes an encrypted block fail instead.
  return pem_read_bio_key(bp, x, no_password, nullptr, libctx, propq, kSelParams);
}

EVP_PKEY *PEM_read_bio_Parameters(BIO *bp, EVP_PKEY **x) {
  return pem_read_bio_key(bp, x, no_password, nullptr, nullptr, nullptr, kSelParams);
}

int PEM_write_bio_PUBKEY_ex(BIO *bp, const EVP_PKEY *x, KRVN_LIB_CTX *, const char *propq) {
  // The key method route is used only when no encoder exists. An encoder that fails has its result
  // returned as it is, since part of the output may already be written.
  if (KRVN_ENCODER_CTX *ectx = encoders_for(x, kSelPublicKey, "SubjectPublicKeyInfo", propq)) {
    const int ret = KRVN_ENCODER_to_bio(ectx, bp);
    KRVN_ENCODER_CTX_free(ectx);
    return ret;
  }
  return PEM_ASN1_write_bio(i2d_public_key_info, "PUBLIC KEY", bp, x, nullptr, nullptr, 0, nullptr, nullptr);
}

int PEM_write_bio_PUBKEY(BIO *bp, const EVP_PKEY *x) { return PEM_write_bio_PUBKEY_ex(bp, x, nullptr, nullptr); }

int PEM_write_bio_PrivateKey_traditional(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc,
                                         const unsigned char *kstr, int klen, pem_password_cb *cb, void *u) {
  if (x == nullptr) return 0;
  EVP_PKEY *copy = nullptr;
  // A provider's key is written through its legacy copy.
  if (x->keymgmt != nullptr && evp_pkey_copy_downgraded(&copy, x) != 0) x = copy;
  // Read after x may have been switched to the copy. If the downgrade failed, x is still the
  // original and the test below decides whether it can be written.
  const EVP_PKEY_ASN1_METHOD *ameth = x->ameth;
  int ret = 0;
  if (ameth == nullptr || ameth->old_priv_encode == nullptr || ameth->pem_str == nullptr) {
    ERR_raise(ERR_LIB_PEM, PEM_R_UNSUPPORTED_PUBLIC_KEY_TYPE);
  } else {
    char name[kNameSize];
    // A pem_str of "RSA" gives "RSA PRIVATE KEY". snprintf bounds the write, so a name beyond 79
    // characters would be cut, not overflow the buffer.
    snprintf(name, sizeof name, "%s PRIVATE KEY", ameth->pem_str);
    ret = PEM_ASN1_write_bio(i2d_private_key, name, bp, x, enc, kstr, klen, cb, u);
  }
  // x may point at this copy, so it must not be used after this line. The copy is still null when
  // none was made.
  EVP_PKEY_free(copy);
  return ret;
}

int PEM_write_bio_PrivateKey_ex(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const unsigned char *kstr,
                                int klen, pem_password_cb *cb, void *u, KRVN_LIB_CTX *, const char *propq) {
  if (KRVN_ENCODER_CTX *ectx = encoders_for(x, kSelPrivateKey, "PrivateKeyInfo", propq)) {
    // Needed here because the encoders are driven directly; PEM_write_bio_PKCS8PrivateKey applies
    // the same rule itself further down its own path.
    krvn::pem::default_passphrase(&kstr, &klen, &cb, u);
    int ret = 0;
    if (krvn::pem::set_encoder_passphrase(ectx, enc, kstr, klen, cb, u) != 0) ret = KRVN_ENCODER_to_bio(ectx, bp);
    KRVN_ENCODER_CTX_free(ectx);
    return ret;
  }
  if (x == nullptr) return 0;
  // A key without a method also goes to the PKCS#8 writer. The traditional form is left for
  // methods that have no priv_encode.
  if (x->ameth == nullptr || x->ameth->priv_encode != nullptr)
    return PEM_write_bio_PKCS8PrivateKey(bp, x, enc, reinterpret_cast<const char *>(kstr), klen, cb, u);
  return PEM_write_bio_PrivateKey_traditional(bp, x, enc, kstr, klen, cb, u);
}

int PEM_write_bio_PrivateKey(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen,
                             pem_password_cb *cb, void *u) {
  return PEM_write_bio_PrivateKey_ex(bp, x, enc, kstr, klen, cb, u, nullptr, nullptr);
}

int PEM_write_bio_Parameters(BIO *bp, const EVP_PKEY *x) {
  if (KRVN_ENCODER_CTX *ectx = encoders_for(x, kSelParams, "type-specific", nullptr)) {
    const int ret = KRVN_ENCODER_to_bio(ectx, bp);
    KRVN_ENCODER_CTX_free(ectx);
    return ret;
  }
  // These cases return 0 without recording an error here.
  if (x == nullptr || x->ameth == nullptr || x->ameth->param_encode == nullptr || x->ameth->pem_str == nullptr)
    return 0;
  char name[kNameSize];
  snprintf(name, sizeof name, "%s PARAMETERS", x->ameth->pem_str);
  // w lives on this stack frame, which is enough because the encoder is called before
  // PEM_ASN1_write_bio returns.
  const ParamsOf w = {x, x->ameth->param_encode};
  return PEM_ASN1_write_bio(i2d_params, name, bp, &w, nullptr, nullptr, 0, nullptr, nullptr);
}

}  // extern "C"
