// The object callback of provider loaders: an object handed up as
// parameters becomes a name, a key, a certificate or a CRL result, trying each in
// a fixed order, each step under an error mark of its own so that what a
// step merely did not recognise leaves no error behind.
#include <cstring>

#include "crypto/store/store_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/owned.h"
#include "include/internal/passphrase.h"
#include "include/internal/provider.h"
#include "include/internal/store.h"
#include "include/internal/x509_crl.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/decoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/krvn_storeerr.h"
#include "include/korvane/params.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

// Turns the parameters a provider loader hands up into one KRVN_STORE_INFO, left in the load
// data's v. The entry point at the end reads them into an Object and runs the steps that fit the
// object's type until one fills v: name, key, certificate, CRL, then PKCS#12. A step that returns
// true with v still empty lets the next one try, while false ends the load and keeps its errors.
// The steps share the store context, for its expected type, passphrase source and properties. A
// PKCS#12 file can yield several results; those after the first wait in the context's cached_info.
constexpr int kObjectUnknown = 0;
constexpr int kObjectName = 1;
constexpr int kObjectPkey = 2;
constexpr int kObjectCert = 3;
constexpr int kObjectCrl = 4;
constexpr int kSelectPrivate = 1;
constexpr int kSelectPublic = 2;
// Includes the private and public bits above: 0x87 & 3 is 3.
constexpr int kSelectEverything = 0x87;
// The longest passphrase accepted. The PKCS#12 step adds one byte for a terminator; the PKCS#8
// step passes the length along instead.
constexpr size_t kPassphraseSize = 1024;

// What the object parameters say; the texts and bytes are borrowed.
struct Object {
  // Stays unknown when the parameters give no "type"; all steps but the name step are then open to
  // the object.
  int type = kObjectUnknown;
  const char *data_type = nullptr;
  const unsigned char *octets = nullptr;
  size_t octets_len = 0;
  const char *text = nullptr;  // "data" given as a text
  const char *structure = nullptr;
  const void *ref = nullptr;
  size_t ref_len = 0;
  const char *desc = nullptr;
};

// Absent parameters keep their defaults, while one that is present with the wrong type fails the
// whole object. The pointers reach into the caller's parameters, so the Object must not outlive
// the callback.
bool read_object(const KRVN_PARAM *params, Object *o) {
  const KRVN_PARAM *p;
  if ((p = KRVN_PARAM_locate_const(params, "type")) != nullptr && KRVN_PARAM_get_int(p, &o->type) == 0) return false;
  if ((p = KRVN_PARAM_locate_const(params, "data-type")) != nullptr &&
      KRVN_PARAM_get_utf8_string_ptr(p, &o->data_type) == 0)
    return false;
  if ((p = KRVN_PARAM_locate_const(params, "data")) != nullptr) {
    const void *bytes = nullptr;
    // "data" fills either octets or text, never both. The name step reads only text and the others
    // only octets, so a key sent as text is not recognised.
    if (p->data_type == KRVN_PARAM_OCTET_STRING) {
      if (KRVN_PARAM_get_octet_string_ptr(p, &bytes, &o->octets_len) == 0) return false;
      o->octets = static_cast<const unsigned char *>(bytes);
    } else if (KRVN_PARAM_get_utf8_string_ptr(p, &o->text) == 0) {
      return false;
    }
  }
  if ((p = KRVN_PARAM_locate_const(params, "data-structure")) != nullptr &&
      KRVN_PARAM_get_utf8_string_ptr(p, &o->structure) == 0)
    return false;
  if ((p = KRVN_PARAM_locate_const(params, "reference")) != nullptr &&
      KRVN_PARAM_get_octet_string_ptr(p, &o->ref, &o->ref_len) == 0)
    return false;
  if ((p = KRVN_PARAM_locate_const(params, "desc")) != nullptr && KRVN_PARAM_get_utf8_string_ptr(p, &o->desc) == 0)
    return false;
  return true;
}

// What the steps share. It owns nothing, and o refers to the Object on the entry point's stack.
struct Step {
  krvn_store_load_data *data;
  KRVN_STORE_CTX *ctx;
  KRVN_LIB_CTX *libctx;
  const char *propq;
  const Object &o;
};

// The decoders take a long, which has 32 bits on some platforms, so larger sizes are capped:
// 3000000000 becomes 2147483647.
long der_len(size_t len) { return len > 0x7fffffff ? 0x7fffffff : static_cast<long>(len); }

// A step answers false when it failed (its errors stay); otherwise it may
// have filled the slot.
bool try_name(Step &s) {
  KRVN_RAISE_RETURN_IF(s.o.text == nullptr, ERR_LIB_KRVN_STORE, ERR_R_PASSED_INVALID_ARGUMENT, false);
  char *name = KRVN_strdup(s.o.text);
  char *desc = s.o.desc != nullptr ? KRVN_strdup(s.o.desc) : nullptr;
  // Made only if both copies worked. Until info exists the two strings still belong to this
  // function, hence the frees on failure.
  KRVN_STORE_INFO *info = name != nullptr && (s.o.desc == nullptr || desc != nullptr)
                              ? KRVN_STORE_INFO_new_NAME(name)
                              : nullptr;
  if (info == nullptr) {
    KRVN_free(name);
    KRVN_free(desc);
    return false;
  }
  KRVN_STORE_INFO_set0_NAME_description(info, desc);
  s.data->v = info;
  return true;
}

// A key the provider holds, by reference: loaded by a key manager of the
// loader's own provider, or exported into one of another.
EVP_PKEY *key_from_reference(Step &s) {
  KRVN_RAISE_RETURN_IF(s.o.data_type == nullptr, ERR_LIB_KRVN_STORE, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  const KRVN_STORE_LOADER *loader = s.ctx->fetched_loader;
  EVP_KEYMGMT *keymgmt = EVP_KEYMGMT_fetch(s.libctx, s.o.data_type, s.propq);
  EVP_PKEY *pkey = nullptr;
  ERR_set_mark();
  // At most two rounds. The first uses whichever key manager the fetch finds: one of the loader's
  // own provider loads the reference directly, another imports what the loader exports. If the
  // import gives nothing, the second round uses a key manager from the loader's provider, which
  // can only load.
  for (int attempt = 0; attempt < 2 && keymgmt != nullptr && pkey == nullptr; ++attempt) {
    void *keydata = nullptr;
    const bool own = EVP_KEYMGMT_get0_provider(keymgmt) == loader->prov;
    if (own) {
      keydata = evp_keymgmt_load(keymgmt, s.o.ref, s.o.ref_len);
    } else if (loader->p_export_object != nullptr) {
      evp_keymgmt_util_try_import_data_st import = {keymgmt, nullptr, 0, kSelectEverything};
      krvn_call(loader->p_export_object, s.ctx->loader_ctx, s.o.ref, s.o.ref_len, evp_keymgmt_util_try_import,
                static_cast<void *>(&import));
      keydata = import.keydata;
    }
    // Errors of an earlier round are dropped here, so if the key cannot be built only the reason
    // for that remains.
    if (keydata != nullptr) {
      ERR_pop_to_mark();
      ERR_set_mark();
      pkey = evp_keymgmt_util_make_pkey(keymgmt, keydata);
      // The key data passes to the key only on success; otherwise it has to be freed here.
      if (pkey == nullptr) evp_keymgmt_freedata(keymgmt, keydata);
      break;
    }
    // Loading in the loader's own provider was the last resort, so its failure ends the search
    // with its errors kept.
    if (own) break;
    EVP_KEYMGMT_free(keymgmt);
    keymgmt = evp_keymgmt_fetch_from_prov(loader->prov, s.o.data_type, s.propq);
    if (keymgmt == nullptr) break;
    ERR_pop_to_mark();
    ERR_set_mark();
  }
  if (pkey != nullptr)
    ERR_pop_to_mark();
  else
    ERR_clear_last_mark();
  EVP_KEYMGMT_free(keymgmt);
  return pkey;
}

// The wider choices add the bits named above: 0x84 | 2 is 0x86 for a public key, and 0x86 | 1 is
// 0x87 for a private one. A type that is not a key, such as a certificate, gives -1 and the
// decoders are not run.
int selection_for(int expected) {
  switch (expected) {
    case 0: return 0;
    case KRVN_STORE_INFO_PARAMS: return 0x84;
    case KRVN_STORE_INFO_PUBKEY: return 0x86;
    case KRVN_STORE_INFO_PKEY: return kSelectEverything;
    default: return -1;
  }
}

EVP_PKEY *key_from_decoders(Step &s) {
  const int selection = selection_for(s.ctx->expected_type);
  if (selection < 0) return nullptr;
  EVP_PKEY *pkey = nullptr;
  KRVN_DECODER_CTX *dctx =
      KRVN_DECODER_CTX_new_for_pkey(&pkey, nullptr, s.o.structure, s.o.data_type, selection, s.libctx, s.propq);
  if (dctx == nullptr) return nullptr;
  KRVN_DECODER_CTX_set_passphrase_cb(dctx, krvn_pw_passphrase_callback_dec, &s.ctx->pwdata);
  const unsigned char *p = s.o.octets;
  size_t len = s.o.octets_len;
  // The return value is not needed: a decoded key shows up in pkey, which was given to the context
  // when it was made.
  KRVN_DECODER_from_data(dctx, &p, &len);
  KRVN_DECODER_CTX_free(dctx);
  return pkey;
}

// An EncryptedPrivateKeyInfo decrypted with a passphrase from the source,
// or plain PrivateKeyInfo bytes, read by the key methods.
EVP_PKEY *try_key_value_legacy(Step &s) {
  const unsigned char *der = s.o.octets;
  long len = der_len(s.o.octets_len);
  krvn::SecretBytes plain;
  const unsigned char *q = der;
  // Input that is not an X509_SIG skips this block, and the bytes are read as plain PKCS#8 from
  // der, which still points at their start.
  if (X509_SIG *p8 = d2i_X509_SIG(nullptr, &q, len)) {
    char pass[kPassphraseSize];
    size_t pass_len = 0;
    if (krvn_pw_passphrase_callback_dec(pass, sizeof pass, &pass_len, nullptr, &s.ctx->pwdata) == 0) {
      ERR_raise(ERR_LIB_KRVN_STORE, KRVN_STORE_R_BAD_PASSWORD_READ);
    } else {
      unsigned char *out = nullptr;
      int outlen = 0;
      const ASN1_OCTET_STRING *body = p8->digest;
      PKCS12_pbe_crypt_ex(p8->algor, pass, static_cast<int>(pass_len), ASN1_STRING_get0_data(body),
                          ASN1_STRING_length(body), &out, &outlen, 0, s.libctx, s.propq);
      // The decrypted bytes replace the input, or none remain.
      plain.reset(out, static_cast<size_t>(outlen));
      // If decryption produced nothing, out is null and the test after the block ends the attempt.
      // Otherwise plain owns the bytes until the function returns, after the key has been built
      // from them.
      der = out;
      len = outlen;
    }
    KORVANE_cleanse(pass, sizeof pass);
    X509_SIG_free(p8);
  }
  if (der == nullptr || len <= 0) return nullptr;
  q = der;
  PKCS8_PRIV_KEY_INFO *p8inf = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &q, len);
  if (p8inf == nullptr) return nullptr;
  EVP_PKEY *pkey = EVP_PKCS82PKEY_ex(p8inf, s.libctx, s.propq);
  PKCS8_PRIV_KEY_INFO_free(p8inf);
  return pkey;
}

// A provider reference must yield a key or the load fails. With encoded bytes, finding no key is
// not a failure, since they may be a certificate, a CRL or a PKCS#12 file.
bool try_key(Step &s) {
  EVP_PKEY *pkey = nullptr;
  int type = 0;  // the result type, 0 while the key decides it
  if (s.o.type == kObjectPkey && s.o.ref != nullptr) {
    pkey = key_from_reference(s);
    if (pkey == nullptr) return false;
  } else if (s.o.octets != nullptr) {
    const int expected = s.ctx->expected_type;
    pkey = key_from_decoders(s);
    // The expected type limits the fallbacks. With 0 both are tried, public key first; when
    // parameters are expected neither is, and only the decoders count.
    if (pkey == nullptr && (expected == 0 || expected == KRVN_STORE_INFO_PUBKEY)) {
      const unsigned char *q = s.o.octets;
      pkey = d2i_PublicKeyInfo_ex(nullptr, &q, der_len(s.o.octets_len), s.libctx, s.propq);
      if (pkey != nullptr) type = KRVN_STORE_INFO_PUBKEY;
    }
    if (pkey == nullptr && (expected == 0 || expected == KRVN_STORE_INFO_PKEY)) {
      pkey = try_key_value_legacy(s);
      if (pkey != nullptr) type = KRVN_STORE_INFO_PKEY;
    }
  }
  if (pkey == nullptr) return true;
  // A key from a reference or the decoders is labelled by what it holds: private part first, then
  // public, else parameters. A key pair holds both and so must be tested for the private part
  // first.
  if (type == 0) {
    if (evp_keymgmt_util_has(pkey, kSelectPrivate) != 0)
      type = KRVN_STORE_INFO_PKEY;
    else if (evp_keymgmt_util_has(pkey, kSelectPublic) != 0)
      type = KRVN_STORE_INFO_PUBKEY;
    else
      type = KRVN_STORE_INFO_PARAMS;
  }
  KRVN_STORE_INFO *info = type == KRVN_STORE_INFO_PKEY     ? KRVN_STORE_INFO_new_PKEY(pkey)
                          : type == KRVN_STORE_INFO_PUBKEY ? KRVN_STORE_INFO_new_PUBKEY(pkey)
                                                           : KRVN_STORE_INFO_new_PARAMS(pkey);
  if (info == nullptr) EVP_PKEY_free(pkey);
  s.data->v = info;
  return true;
}

// A certificate bound to the context's library context, read by decoder.
X509 *cert_by(Step &s, X509 *(*decode)(X509 **, const unsigned char **, long), bool *alloc_failed) {
  X509 *x = X509_new_with_libctx(s.libctx, s.propq);
  // Reported apart from a decoding failure, because running out of memory must fail the load and
  // not pass for an unrecognised object.
  if (x == nullptr) {
    *alloc_failed = true;
    return nullptr;
  }
  // Decoding moves the pointer forward, so it works on a copy and a second attempt starts again
  // from the first byte.
  const unsigned char *q = s.o.octets;
  if (decode(&x, &q, der_len(s.o.octets_len)) == nullptr) {
    // x was passed by address, so this frees whatever the decoder left there.
    X509_free(x);
    return nullptr;
  }
  return x;
}

bool try_cert(Step &s) {
  if (s.o.octets == nullptr) return true;
  bool alloc_failed = false;
  X509 *x = cert_by(s, d2i_X509_AUX, &alloc_failed);
  // The form with trust settings is tried first. Data labelled "TRUSTED CERTIFICATE", in any
  // letter case, must have that form; other data gets a second try as a plain certificate.
  if (x == nullptr && !alloc_failed &&
      (s.o.data_type == nullptr || KORVANE_strcasecmp(s.o.data_type, "TRUSTED CERTIFICATE") != 0))
    x = cert_by(s, d2i_X509, &alloc_failed);
  if (alloc_failed) return false;
  if (x == nullptr) return true;
  KRVN_STORE_INFO *info = KRVN_STORE_INFO_new_CERT(x);
  if (info == nullptr) X509_free(x);
  s.data->v = info;
  return true;
}

bool try_crl(Step &s) {
  if (s.o.octets == nullptr) return true;
  const unsigned char *q = s.o.octets;
  X509_CRL *crl = d2i_X509_CRL(nullptr, &q, der_len(s.o.octets_len));
  if (crl == nullptr) return true;
  // A CRL that cannot be bound to the library context is dropped and counts as not recognised.
  if (krvn_x509_crl_set_library_context(crl, s.libctx, s.propq) == 0) {
    X509_CRL_free(crl);
    return true;
  }
  KRVN_STORE_INFO *info = KRVN_STORE_INFO_new_CRL(crl);
  if (info == nullptr) X509_CRL_free(crl);
  s.data->v = info;
  return true;
}

// The password of a PKCS#12 file: none when it has no MAC or the MAC needs
// none, the empty one when that verifies, else asked for. False with the
// reason when asking fails or the MAC refuses the answer.
bool pkcs12_password(Step &s, PKCS12 *p12, char *pass, size_t size, const char **use) {
  *use = nullptr;
  // No password and an empty one are separate cases in PKCS#12 and give different keys, so each is
  // tried before the user is asked.
  if (PKCS12_mac_present(p12) == 0 || PKCS12_verify_mac(p12, nullptr, 0) != 0) return true;
  *use = "";
  if (PKCS12_verify_mac(p12, "", 0) != 0) return true;
  char info[] = "PKCS12 import pass phrase";
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("info", info, 0), KRVN_PARAM_construct_end()};
  size_t len = 0;
  // One byte is held back for the terminator: with a 1025-byte buffer at most 1024 are asked for,
  // and pass[1024] is the last place the zero can go.
  if (krvn_pw_get_passphrase(pass, size - 1, &len, params, 0, &s.ctx->pwdata) == 0) {
    ERR_raise(ERR_LIB_KRVN_STORE, KRVN_STORE_R_PASSPHRASE_CALLBACK_ERROR);
    return false;
  }
  pass[len] = '\0';
  *use = pass;
  if (PKCS12_verify_mac(p12, pass, static_cast<int>(len)) != 0) return true;
  ERR_raise_data(ERR_LIB_KRVN_STORE, KRVN_STORE_R_ERROR_VERIFYING_PKCS12_MAC, "%s",
                 len == 0 ? "empty password" : "maybe wrong password");
  return false;
}

// Key, certificate and chain of the parsed file as results, in that order;
// null when one cannot be made (what was not handed over is freed).
KORVANE_STACK *pkcs12_results(EVP_PKEY *pkey, X509 *cert, KORVANE_STACK_OF(X509) *chain) {
  KORVANE_STACK *out = KORVANE_sk_new_null();
  bool ok = out != nullptr;
  // Takes over info: when the push fails the result is freed here, so callers need not look at it
  // again.
  auto push = [&](KRVN_STORE_INFO *info) {
    if (info == nullptr || KORVANE_sk_push(out, info) == 0) {
      KRVN_STORE_INFO_free(info);
      return false;
    }
    return true;
  };
  if (ok && pkey != nullptr) {
    KRVN_STORE_INFO *info = KRVN_STORE_INFO_new_PKEY(pkey);
    if (info == nullptr) EVP_PKEY_free(pkey);
    ok = push(info);
    // The result, or the free above, has taken the key by now. Clearing the pointer keeps the
    // common free below from releasing it twice.
    pkey = nullptr;
  }
  if (ok && cert != nullptr) {
    KRVN_STORE_INFO *info = KRVN_STORE_INFO_new_CERT(cert);
    if (info == nullptr) X509_free(cert);
    ok = push(info);
    cert = nullptr;
  }
  // A null chain counts as having no entries, so a file without extra certificates skips this
  // loop.
  while (ok && sk_X509_num(chain) > 0) {
    X509 *x = sk_X509_shift(chain);
    KRVN_STORE_INFO *info = KRVN_STORE_INFO_new_CERT(x);
    if (info == nullptr) X509_free(x);
    ok = push(info);
  }
  EVP_PKEY_free(pkey);
  X509_free(cert);
  sk_X509_pop_free(chain, X509_free);
  if (ok) return out;
  // After a failure the results already made are freed too, so the caller gets the full list or
  // nothing.
  while (out != nullptr && KORVANE_sk_num(out) > 0)
    KRVN_STORE_INFO_free(static_cast<KRVN_STORE_INFO *>(KORVANE_sk_pop(out)));
  KORVANE_sk_free(out);
  return nullptr;
}

// A PKCS#12 file: its key now, its certificates on the following loads.
bool try_pkcs12(Step &s) {
  if (s.o.octets == nullptr) return true;
  const unsigned char *q = s.o.octets;
  PKCS12 *p12 = d2i_PKCS12(nullptr, &q, der_len(s.o.octets_len));
  if (p12 == nullptr) return true;
  char pass[kPassphraseSize + 1];
  const char *use = nullptr;
  bool ok = pkcs12_password(s, p12, pass, sizeof pass, &use);
  EVP_PKEY *pkey = nullptr;
  X509 *cert = nullptr;
  KORVANE_STACK_OF(X509) *chain = nullptr;
  if (ok) ok = PKCS12_parse(p12, use, &pkey, &cert, &chain) != 0;
  // The password may lie in this buffer with use pointing at it, so it is wiped only after
  // parsing, and on the failing path as well.
  KORVANE_cleanse(pass, sizeof pass);
  PKCS12_free(p12);
  if (!ok) return false;
  KORVANE_STACK *results = pkcs12_results(pkey, cert, chain);
  if (results == nullptr) return false;
  // Loads hand out cached results before they read on, so the list is
  // empty here; anything left in it is freed.
  while (s.ctx->cached_info != nullptr && KORVANE_sk_num(s.ctx->cached_info) > 0)
    KRVN_STORE_INFO_free(static_cast<KRVN_STORE_INFO *>(KORVANE_sk_pop(s.ctx->cached_info)));
  KORVANE_sk_free(s.ctx->cached_info);
  s.ctx->cached_info = results;
  // With a key, its certificate and two chain certificates there are four results: the key is
  // returned now and three stay cached. A file without contents leaves v null, and the entry point
  // reports it as unsupported.
  if (KORVANE_sk_num(results) > 0) s.data->v = static_cast<KRVN_STORE_INFO *>(KORVANE_sk_shift(results));
  return true;
}

// Runs one step under its own mark; false when it failed.
bool run_step(Step &s, bool (*step)(Step &)) {
  ERR_set_mark();
  if (!step(s)) {
    ERR_clear_last_mark();
    return false;
  }
  ERR_pop_to_mark();
  return true;
}

}  // namespace

extern "C" {

// Serves contexts opened with a provider's loader, as it reads fetched_loader without a test. The
// caller must pass v as null, because a step after the name step runs only while it is empty.
int krvn_store_handle_load_result(const KRVN_PARAM params[], void *arg) {
  auto *data = static_cast<krvn_store_load_data *>(arg);
  KRVN_STORE_CTX *ctx = data->ctx;
  Object o;
  if (!read_object(params, &o)) return 0;
  Step s = {data, ctx, krvn_provider_libctx(ctx->fetched_loader->prov), ctx->properties, o};
  if (o.type == kObjectName && !run_step(s, try_name)) return 0;
  if (data->v == nullptr && (o.type == kObjectUnknown || o.type == kObjectPkey) && !run_step(s, try_key)) return 0;
  if (data->v == nullptr && (o.type == kObjectUnknown || o.type == kObjectCert) && !run_step(s, try_cert))
    return 0;
  if (data->v == nullptr && (o.type == kObjectUnknown || o.type == kObjectCrl) && !run_step(s, try_crl)) return 0;
  if (data->v == nullptr && o.type == kObjectUnknown && !run_step(s, try_pkcs12)) return 0;
  // Reached when no step recognised the object, and also for a type outside 0 to 4, for which no
  // step runs.
  if (data->v == nullptr) {
    ERR_raise(ERR_LIB_KRVN_STORE, ERR_R_UNSUPPORTED);
    return 0;
  }
  return 1;
}

}  // extern "C"
