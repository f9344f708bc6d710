// The generic key encoder: its context and parameters, the choice of a
// branch, and the writers of type-specific, PKCS#8 and public-key-info
// output as DER or PEM.
#include "providers/implementations/encode_decode/key2any.h"

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/passphrase.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/proverr.h"
#include "include/korvane/x509.h"
#include "providers/common/bio_prov.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/endecoder_common.h"

namespace krvn::prov::key2any {

// State one encoder holds between calls, zeroed by newctx, changed by set_ctx_params and released
// by freectx. An encode call picks a branch of its Instance by the selection, and key2any_encode
// wraps the core's stream and runs that branch's writer. The PKCS#8 and public-key-info writers
// first ask the preparer for the algorithm's parameter value, build a record that takes over this
// value and the key's DER, then write the record out. cipher_intent records that a cipher was
// named, apart from whether cipher holds one, so that PKCS#8 output can fail instead of going out
// in the clear.
struct Ctx {
  PROV_CTX *provctx;
  int save_parameters;
  int cipher_intent;
  EVP_CIPHER *cipher;
  struct krvn_passphrase_data_st pwdata;
};

namespace {

constexpr const char *kParamCipher = "cipher";
constexpr const char *kParamProperties = "properties";
constexpr const char *kParamSaveParameters = "save-parameters";
constexpr const char *kLabelPrivateKey = "PRIVATE KEY";
constexpr const char *kLabelEncryptedPrivateKey = "ENCRYPTED PRIVATE KEY";
constexpr const char *kLabelPublicKey = "PUBLIC KEY";
// Room for a passphrase read for PKCS#8 encryption; a longer one is cut.
constexpr size_t kPassphraseMax = 1024;

constexpr KRVN_PARAM kSettable[] = {
    param_descr(kParamCipher, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kParamProperties, KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

using P8Info = Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;
using Sig = Owned<X509_SIG, X509_SIG_free>;
using Pubkey = Owned<X509_PUBKEY, X509_PUBKEY_free>;

// These adapters give the typed i2d functions the exact signature of i2d_of_void. Calling the
// typed functions through a cast pointer of another type would be undefined behaviour.
int i2d_p8info(const void *x, unsigned char **out) {
  return i2d_PKCS8_PRIV_KEY_INFO(static_cast<const PKCS8_PRIV_KEY_INFO *>(x), out);
}
int i2d_sig(const void *x, unsigned char **out) { return i2d_X509_SIG(static_cast<const X509_SIG *>(x), out); }
int i2d_pubkey(const void *x, unsigned char **out) {
  return i2d_X509_PUBKEY(static_cast<const X509_PUBKEY *>(x), out);
}

// The whole DER of an object written to the stream: 1/0.
int write_der(BIO *out, i2d_of_void *i2d, const void *x) {
  // Starting from null makes i2d allocate the buffer; a non-null pointer would be taken as memory
  // to write into.
  unsigned char *der = nullptr;
  const int len = i2d(x, &der);
  if (len <= 0) return 0;
  const int ok = BIO_write(out, der, len) > 0 ? 1 : 0;
  KRVN_free(der);
  return ok;
}

int write_pem(BIO *out, i2d_of_void *i2d, const char *label, const void *x) {
  // No cipher goes to the PEM layer here: an encrypted PKCS#8 record is already encrypted inside
  // its DER, and the block around it stays a plain one.
  return PEM_ASN1_write_bio(i2d, label, out, x, nullptr, nullptr, 0, nullptr, nullptr) > 0 ? 1 : 0;
}

// The preparer's parameter value, or an absent one without a preparer.
int prepare(const void *key, int type, PrepFn prep, Ctx *ctx, void **pval, int *ptype) {
  *pval = nullptr;
  *ptype = -1;
  // The conditional binds last, so the whole "no preparer, or it succeeded" test gives 1 or 0.
  // Without a preparer the caller goes on with a null value and type -1, which free_param ignores.
  return prep == nullptr || prep(key, type, ctx->save_parameters, pval, ptype) != 0 ? 1 : 0;
}

// The record owns the parameter value and the DER only once it holds them;
// on failure both stay with the caller or are freed here, never both.
PKCS8_PRIV_KEY_INFO *key_to_p8info(const void *key, int type, void *pval, int ptype, ToDerFn der) {
  P8Info p8(PKCS8_PRIV_KEY_INFO_new());
  unsigned char *bytes = nullptr;
  // If the record could not be made, der is not called and len stays 0, so the one test below
  // covers a failed allocation, a failed encoding and an empty one.
  const int len = p8 ? der(key, &bytes) : 0;
  if (len <= 0 || PKCS8_pkey_set0(p8.get(), OBJ_nid2obj(type), 0, ptype, pval, bytes, len) == 0) {
    // These bytes are a private key's, hence the wipe. A len of 0 or less must not be cast to
    // size_t, where -1 would become a huge length to wipe.
    KRVN_clear_free(bytes, len > 0 ? static_cast<size_t>(len) : 0);
    KRVN_RAISE_RETURN(ERR_LIB_PROV, ERR_R_ASN1_LIB, nullptr);
  }
  return p8.release();
}

// Follows key_to_p8info, with the same ownership rule: on null the caller still owns pval, on
// success the returned record does. The bytes are public, so a plain free is enough.
X509_PUBKEY *key_to_pubkey(const void *key, int type, void *pval, int ptype, ToDerFn der) {
  Pubkey pub(X509_PUBKEY_new());
  unsigned char *bytes = nullptr;
  const int len = pub ? der(key, &bytes) : 0;
  if (len <= 0 || X509_PUBKEY_set0_parts(pub.get(), OBJ_nid2obj(type), ptype, pval, bytes, len) == 0) {
    KRVN_free(bytes);
    KRVN_RAISE_RETURN(ERR_LIB_PROV, ERR_R_X509_LIB, nullptr);
  }
  return pub.release();
}

// Takes over pval in every outcome, unlike key_to_p8info: it is freed here if the record fails,
// and by the record afterwards. A caller that freed it again on null would free it twice.
X509_SIG *p8info_to_encp8(const void *key, int type, void *pval, int ptype, ToDerFn der, Ctx *ctx) {
  P8Info p8(key_to_p8info(key, type, pval, ptype, der));
  if (!p8) {
    free_param(ptype, pval);
    return nullptr;
  }
  // Reached when a cipher was named but its fetch failed. From here on p8 owns pval, so a bare
  // return releases both.
  if (ctx->cipher == nullptr) return nullptr;
  char pass[kPassphraseMax];
  size_t passlen = 0;
  if (krvn_pw_get_passphrase(pass, sizeof(pass), &passlen, nullptr, 1, &ctx->pwdata) == 0) {
    // The stack buffer is wiped on this path too, since a failed read may have left part of a
    // passphrase in it.
    KORVANE_cleanse(pass, sizeof(pass));
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_UNABLE_TO_GET_PASSPHRASE, nullptr);
  }
  X509_SIG *sig = PKCS8_encrypt_ex(-1, ctx->cipher, pass, static_cast<int>(passlen), nullptr, 0, 0, p8.get(),
                                   krvn_prov_ctx_get0_libctx(ctx->provctx), nullptr);
  KORVANE_cleanse(pass, sizeof(pass));
  return sig;
}

int write_epki(BIO *out, const void *key, int type, PrepFn prep, ToDerFn der, Ctx *ctx, bool pem) {
  // Without a named cipher this form is refused; it does not fall back to an unencrypted
  // PrivateKeyInfo.
  if (ctx->cipher_intent == 0) return 0;
  void *pval = nullptr;
  int ptype = -1;
  if (prepare(key, type, prep, ctx, &pval, &ptype) == 0) return 0;
  Sig sig(p8info_to_encp8(key, type, pval, ptype, der, ctx));
  // No free_param here, in contrast to write_pki and write_spki: p8info_to_encp8 has already
  // disposed of pval.
  if (!sig) return 0;
  return pem ? write_pem(out, i2d_sig, kLabelEncryptedPrivateKey, sig.get()) : write_der(out, i2d_sig, sig.get());
}

int write_pki(BIO *out, const void *key, int type, PrepFn prep, ToDerFn der, Ctx *ctx, bool pem) {
  // A named cipher turns PrivateKeyInfo output into EncryptedPrivateKeyInfo, PEM label included.
  // The test is on the intent, not on the cipher pointer, so a failed fetch ends in an error in
  // p8info_to_encp8 and not in a key written in the clear.
  if (ctx->cipher_intent != 0) return write_epki(out, key, type, prep, der, ctx, pem);
  void *pval = nullptr;
  int ptype = -1;
  if (prepare(key, type, prep, ctx, &pval, &ptype) == 0) return 0;
  P8Info p8(key_to_p8info(key, type, pval, ptype, der));
  if (!p8) {
    // key_to_p8info leaves pval with its caller on failure. Once p8 exists it owns the value, and
    // freeing it here as well would be a double free.
    free_param(ptype, pval);
    return 0;
  }
  return pem ? write_pem(out, i2d_p8info, kLabelPrivateKey, p8.get()) : write_der(out, i2d_p8info, p8.get());
}

int write_spki(BIO *out, const void *key, int type, PrepFn prep, ToDerFn der, Ctx *ctx, bool pem) {
  void *pval = nullptr;
  int ptype = -1;
  if (prepare(key, type, prep, ctx, &pval, &ptype) == 0) return 0;
  Pubkey pub(key_to_pubkey(key, type, pval, ptype, der));
  if (!pub) {
    free_param(ptype, pval);
    return 0;
  }
  return pem ? write_pem(out, i2d_pubkey, kLabelPublicKey, pub.get()) : write_der(out, i2d_pubkey, pub.get());
}

// Writes the key's own DER without a PKCS#8 or public-key-info wrapper. No cipher is applied, so a
// cipher set on the context has no effect on this form.
int key_to_type_specific_der_bio(BIO *out, const void *key, ToDerFn der) {
  unsigned char *bytes = nullptr;
  const int len = der(key, &bytes);
  KRVN_RAISE_RETURN_IF(len <= 0, ERR_LIB_PROV, ERR_R_PROV_LIB, 0);
  const int ok = BIO_write(out, bytes, len) > 0 ? 1 : 0;
  // A private key's DER is a secret.
  KRVN_clear_free(bytes, static_cast<size_t>(len));
  return ok;
}

// With a cipher the PEM layer encrypts the block; only a private key's
// block asks the caller's passphrase source, the others the PEM layer's own
// prompt.
int write_type_specific_pem(BIO *out, const void *key, const char *pem_name, ToDerFn der, Ctx *ctx, bool ask) {
  // The null passphrase and zero length make the PEM layer obtain one itself when a cipher is set.
  // The callback and its data go together: both are given or both are null.
  return PEM_ASN1_write_bio(der, pem_name, out, key, ctx->cipher, nullptr, 0, ask ? krvn_pw_pem_password : nullptr,
                            ask ? &ctx->pwdata : nullptr) > 0
             ? 1
             : 0;
}

int key2any_encode(Ctx *ctx, KRVN_CORE_BIO *cout, const void *key, int type, const char *pem_name, CheckFn check,
                   WriterFn writer, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg, PrepFn prep, ToDerFn der) {
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER, 0);
  // A null check accepts any key; otherwise the check must pass before the stream is opened, so a
  // key without the wanted structure writes nothing.
  KRVN_RAISE_RETURN_IF(writer == nullptr || (check != nullptr && check(key, type) == 0), ERR_LIB_PROV,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  Owned<BIO, BIO_free_all> out(krvn_bio_new_from_core_bio(ctx->provctx, cout));
  if (!out) return 0;
  // The callback is stored in the context, where the PKCS#8 and private PEM writers find it later.
  // Without one, whatever pwdata already holds stays in force.
  if (cb != nullptr && krvn_pw_set_krvn_passphrase_cb(&ctx->pwdata, cb, cbarg) == 0) return 0;
  return writer(out.get(), key, type, pem_name, prep, der, ctx);
}

}  // namespace

// Frees a parameter value that no record took over, by the type its preparer reported. Other
// types, such as the initial -1, own nothing that is freed here, so a preparer that allocates a
// value of a further type needs a case added.
void free_param(int ptype, void *pval) {
  if (ptype == V_ASN1_OBJECT) ASN1_OBJECT_free(static_cast<ASN1_OBJECT *>(pval));
  if (ptype == V_ASN1_SEQUENCE) ASN1_STRING_free(static_cast<ASN1_STRING *>(pval));
}

// Packs the DER of a key's parameters into a string typed as a SEQUENCE, the form in which a
// record takes it and free_param releases it. On failure *pval and *ptype are left untouched, and
// the error is recorded under the name in func. On success the caller owns *pval.
int der_param_string(const char *func, i2d_of_void *i2d, const void *key, void **pval, int *ptype) {
  ASN1_STRING *str = ASN1_STRING_new();
  unsigned char *der = nullptr;
  const int len = str != nullptr ? i2d(key, &der) : 0;
  if (len <= 0) {
    ASN1_STRING_free(str);
    KRVN_RAISE_FOR(func, ERR_LIB_PROV, ERR_R_ASN1_LIB);
    return 0;
  }
  // The string takes over der without copying, so der must not be freed after this.
  ASN1_STRING_set0(str, der, len);
  str->type = V_ASN1_SEQUENCE;
  *pval = str;
  *ptype = V_ASN1_SEQUENCE;
  return 1;
}

// This and the writers below share one signature so that an Instance can hold any of them as a
// branch's writer; the parameters a form does not use are left unnamed.
int write_type_specific_der(BIO *out, const void *key, int, const char *, PrepFn, ToDerFn der, Ctx *) {
  return key_to_type_specific_der_bio(out, key, der);
}
int write_type_specific_priv_pem(BIO *out, const void *key, int, const char *pem_name, PrepFn, ToDerFn der,
                                 Ctx *ctx) {
  return write_type_specific_pem(out, key, pem_name, der, ctx, true);
}
int write_type_specific_pub_pem(BIO *out, const void *key, int, const char *pem_name, PrepFn, ToDerFn der,
                                Ctx *ctx) {
  return write_type_specific_pem(out, key, pem_name, der, ctx, false);
}
int write_type_specific_params_pem(BIO *out, const void *key, int, const char *pem_name, PrepFn, ToDerFn der,
                                   Ctx *ctx) {
  return write_type_specific_pem(out, key, pem_name, der, ctx, false);
}
int write_pki_der(BIO *out, const void *key, int type, const char *, PrepFn prep, ToDerFn der, Ctx *ctx) {
  return write_pki(out, key, type, prep, der, ctx, false);
}
int write_pki_pem(BIO *out, const void *key, int type, const char *, PrepFn prep, ToDerFn der, Ctx *ctx) {
  return write_pki(out, key, type, prep, der, ctx, true);
}
int write_epki_der(BIO *out, const void *key, int type, const char *, PrepFn prep, ToDerFn der, Ctx *ctx) {
  return write_epki(out, key, type, prep, der, ctx, false);
}
int write_epki_pem(BIO *out, const void *key, int type, const char *, PrepFn prep, ToDerFn der, Ctx *ctx) {
  return write_epki(out, key, type, prep, der, ctx, true);
}
int write_spki_der(BIO *out, const void *key, int type, const char *, PrepFn prep, ToDerFn der, Ctx *ctx) {
  return write_spki(out, key, type, prep, der, ctx, false);
}
int write_spki_pem(BIO *out, const void *key, int type, const char *, PrepFn prep, ToDerFn der, Ctx *ctx) {
  return write_spki(out, key, type, prep, der, ctx, true);
}

void *newctx(void *provctx) {
  auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
  if (ctx == nullptr) return nullptr;
  ctx->provctx = static_cast<PROV_CTX *>(provctx);
  // Parameters are saved unless the caller turns them off; the zeroed rest means no cipher, and
  // thus unencrypted PKCS#8 output.
  ctx->save_parameters = 1;
  return ctx;
}

void freectx(void *vctx) {
  auto *ctx = static_cast<Ctx *>(vctx);
  if (ctx == nullptr) return;
  krvn_pw_clear_passphrase_data(&ctx->pwdata);
  EVP_CIPHER_free(ctx->cipher);
  KRVN_free(ctx);
}

const KRVN_PARAM *settable_ctx_params(void *) { return kSettable; }

// Properties count only together with a cipher; given alone they are ignored. A cipher parameter
// whose string is null switches encryption off again, while an array without one leaves the
// current cipher as it is.
int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<Ctx *>(vctx);
  const KRVN_PARAM *cipherp = KRVN_PARAM_locate_const(params, kParamCipher);
  if (cipherp != nullptr) {
    const KRVN_PARAM *propsp = KRVN_PARAM_locate_const(params, kParamProperties);
    const char *name = nullptr;
    const char *props = nullptr;
    // Both strings are read before the old cipher is freed, so an unreadable parameter leaves the
    // context unchanged.
    if (KRVN_PARAM_get_utf8_string_ptr(cipherp, &name) == 0) return 0;
    if (propsp != nullptr && KRVN_PARAM_get_utf8_string_ptr(propsp, &props) == 0) return 0;
    EVP_CIPHER_free(ctx->cipher);
    ctx->cipher = nullptr;
    // Set before the fetch, so that it still says 1 when the fetch fails and the call returns 0.
    ctx->cipher_intent = name != nullptr ? 1 : 0;
    if (name != nullptr) {
      ctx->cipher = EVP_CIPHER_fetch(krvn_prov_ctx_get0_libctx(ctx->provctx), name, props);
      if (ctx->cipher == nullptr) return 0;
    }
  }
  const KRVN_PARAM *savep = KRVN_PARAM_locate_const(params, kParamSaveParameters);
  return savep == nullptr || KRVN_PARAM_get_int(savep, &ctx->save_parameters) != 0 ? 1 : 0;
}

// The most private component asked for decides.
int does_selection(int mask, int selection) {
  if (selection == 0) return 1;
  for (const int group : {kMaskPrivate, kMaskPublic, kMaskAllParams}) {
    if ((selection & group) != 0) return (mask & group) != 0 ? 1 : 0;
  }
  return 0;
}

int encode(const Instance &in, void *vctx, KRVN_CORE_BIO *cout, const void *key, const KRVN_PARAM abstract[],
           int selection, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg) {
  auto *ctx = static_cast<Ctx *>(vctx);
  // Key data in parameter form is refused: import_object is the way to turn such parameters into a
  // key object that can be passed as key.
  if (abstract != nullptr) {
    KRVN_RAISE_FOR(in.encode_name, ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  const KeyType &kt = *in.kt;
  // The first branch that has a writer and is selected wins, private before public before
  // parameters. Unlike does_selection, a missing writer passes the choice on: with private and
  // public bits selected and no private writer, the public key is written.
  if (in.priv.writer != nullptr && (selection & kMaskPrivate) != 0)
    return key2any_encode(ctx, cout, key, kt.type, in.priv.pem_name, kt.check, in.priv.writer, cb, cbarg, kt.prep,
                          in.priv.der);
  if (in.pub.writer != nullptr && (selection & kMaskPublic) != 0)
    return key2any_encode(ctx, cout, key, kt.type, in.pub.pem_name, kt.check, in.pub.writer, cb, cbarg, kt.prep,
                          in.pub.der);
  // The parameters branch gets neither the passphrase callback nor the preparer.
  if (in.params.writer != nullptr && (selection & kMaskAllParams) != 0)
    return key2any_encode(ctx, cout, key, kt.type, in.params.pem_name, kt.check, in.params.writer, nullptr, nullptr,
                          nullptr, in.params.der);
  KRVN_RAISE_FOR(in.encode_name, ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
  return 0;
}

// The key is made by the key manager of the instance's key type, and must go back through
// free_object of the same key type, which looks up the free function in the same table.
void *import_object(const Instance &in, void *vctx, int selection, const KRVN_PARAM params[]) {
  return krvn_prov_import_key(in.kt->keymgmt, static_cast<Ctx *>(vctx)->provctx, selection, params);
}

void free_object(const Instance &in, void *obj) { krvn_prov_free_key(in.kt->keymgmt, obj); }

}  // namespace krvn::prov::key2any
