// An authority from a configuration-file section, key by key, with its
// certificates and key loaded from PEM files.
#include <cstdlib>
#include <cstring>

#include "crypto/ts/ts_local.h"
#include "include/korvane/engine.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509v3.h"

namespace {

// Fills a response context from one configuration section, with a setter for each key or group of
// keys. TS_CONF_get_tsa_section picks the section, and its result is what the setters take as
// their section argument. Where a setter has a parameter for an explicit value, that value wins
// over the key. Mandatory keys go through required, yes/no keys through set_flag_by_key and lists
// through each_entry, which put the section and key into the error they raise. The setters return
// 1 for an optional key that is absent and 0 on failure.
constexpr const char *kBaseSection = "tsa";
constexpr int kChilSetForkcheck = 100;
constexpr unsigned kAllMethods = 0xFFFF;

void ts_CONF_lookup_fail(const char *name, const char *tag) {
  ERR_raise_data(ERR_LIB_TS, TS_R_CANNOT_FIND_CONFIG_VARIABLE, "%s::%s", name, tag);
}

void ts_CONF_invalid(const char *name, const char *tag) {
  ERR_raise_data(ERR_LIB_TS, TS_R_VAR_BAD_VALUE, "%s::%s", name, tag);
}

// The explicit value when there is one, else the key's; null after the
// lookup failure when neither is there.
const char *required(CONF *conf, const char *section, const char *given, const char *key) {
  // TS_CONF_set_serial and TS_CONF_set_digests have no override and pass null here, so for them
  // the section alone decides. The returned text is borrowed from the caller or the configuration
  // and must not be freed.
  if (given != nullptr) return given;
  const char *value = NCONF_get_string(conf, section, key);
  if (value == nullptr) ts_CONF_lookup_fail(section, key);
  return value;
}

// "yes" adds the flag, "no" or no key changes nothing, anything else is
// refused.
int set_flag_by_key(CONF *conf, const char *section, const char *key, int flag, TS_RESP_CTX *ctx) {
  const char *value = NCONF_get_string(conf, section, key);
  // Flags are only ever added: "no" does not clear one set earlier on the context. The comparison
  // is exact, so "YES" or "true" ends in the refusal below.
  if (value == nullptr || std::strcmp(value, "no") == 0) return 1;
  if (std::strcmp(value, "yes") == 0) return TS_RESP_CTX_add_flags(ctx, flag);
  ts_CONF_invalid(section, key);
  return 0;
}

// Each entry of a list key, its value when it has one, else its name;
// false after the reason when the list does not parse, is empty where it
// must not be, or an entry is refused.
template <typename Use>
bool each_entry(const char *value, const char *section, const char *key, bool allow_empty, Use use) {
  KORVANE_STACK_OF(CONF_VALUE) *list = X509V3_parse_list(value);
  // With allow_empty false, a list that parses to no entries fails before use is called.
  bool ok = list != nullptr && (allow_empty || sk_CONF_VALUE_num(list) > 0);
  // The loop stops at the first refusal, but entries already handed to use are not taken back: if
  // the second of three digests is unknown, the first stays in the context and the third is not
  // tried.
  for (int i = 0; ok && i < sk_CONF_VALUE_num(list); ++i) {
    const CONF_VALUE *v = sk_CONF_VALUE_value(list, i);
    // An entry written as label:1.2.3 yields 1.2.3, while a plain sha256 has no value and yields
    // its name.
    ok = use(v->value != nullptr ? v->value : v->name);
  }
  sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
  if (!ok) ts_CONF_invalid(section, key);
  return ok;
}

}  // namespace

extern "C" {

X509 *TS_CONF_load_cert(const char *file) {
  BIO *cert = BIO_new_file(file, "r");
  // The file is closed before the result is tested, so a failed open and a failed parse share one
  // exit and one error. The caller owns the certificate.
  X509 *x = cert != nullptr ? PEM_read_bio_X509_AUX(cert, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(cert);
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_TS, TS_R_CANNOT_LOAD_CERTIFICATE, nullptr);
  return x;
}

KORVANE_STACK_OF(X509) *TS_CONF_load_certs(const char *file) {
  BIO *certs = BIO_new_file(file, "r");
  KRVN_RAISE_RETURN_IF(certs == nullptr, ERR_LIB_TS, TS_R_CANNOT_LOAD_CERTIFICATE, nullptr);
  KORVANE_STACK_OF(X509) *othercerts = sk_X509_new_null();
  KORVANE_STACK_OF(X509_INFO) *allcerts = PEM_X509_INFO_read_bio(certs, nullptr, nullptr, nullptr);
  bool ok = othercerts != nullptr;
  for (int i = 0; ok && i < sk_X509_INFO_num(allcerts); ++i) {
    X509_INFO *xi = sk_X509_INFO_value(allcerts, i);
    // A PEM file may also hold keys or revocation lists; entries without a certificate are passed
    // over.
    if (xi->x509 == nullptr) continue;
    ok = sk_X509_push(othercerts, xi->x509) != 0;
    // The certificate now belongs to othercerts. Without clearing the pointer, freeing allcerts
    // below would release it while the new stack still holds it. After a failed push it stays with
    // its entry and is freed there.
    if (ok) xi->x509 = nullptr;
  }
  sk_X509_INFO_pop_free(allcerts, X509_INFO_free);
  BIO_free(certs);
  if (ok) return othercerts;
  // Releases the certificates already moved along with the stack, so a failure returns no partial
  // list.
  sk_X509_pop_free(othercerts, X509_free);
  KRVN_RAISE_RETURN(ERR_LIB_TS, TS_R_CANNOT_LOAD_CERTIFICATE, nullptr);
}

EVP_PKEY *TS_CONF_load_key(const char *file, const char *pass) {
  BIO *key = BIO_new_file(file, "r");
  // With no callback given, pass goes in the callback's argument slot, where the PEM readers take
  // it as the passphrase. That slot is not const, hence the cast.
  EVP_PKEY *pkey =
      key != nullptr ? PEM_read_bio_PrivateKey(key, nullptr, nullptr, const_cast<char *>(pass)) : nullptr;
  BIO_free(key);
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_TS, TS_R_CANNOT_LOAD_PRIVATE_KEY, nullptr);
  return pkey;
}

// Given null and a base section with default_tsa = tsa_one, this returns "tsa_one"; a section
// named by the caller is returned without a check that it exists.
const char *TS_CONF_get_tsa_section(CONF *conf, const char *section) {
  if (section != nullptr) return section;
  const char *value = NCONF_get_string(conf, kBaseSection, "default_tsa");
  if (value == nullptr) ts_CONF_lookup_fail(kBaseSection, "default_tsa");
  return value;
}

int TS_CONF_set_serial(CONF *conf, const char *section, TS_serial_cb cb, TS_RESP_CTX *ctx) {
  const char *serial = required(conf, section, nullptr, "serial");
  if (serial == nullptr) return 0;
  // The text of the setting is handed over as the callback's data, which is an untyped pointer,
  // hence the cast.
  return TS_RESP_CTX_set_serial_cb(ctx, cb, const_cast<char *>(serial));
}

int TS_CONF_set_default_engine(const char *name) {
  // The builtin choice succeeds without looking up an engine and does not undo a default set
  // earlier.
  if (std::strcmp(name, "builtin") == 0) return 1;
  ENGINE *e = ENGINE_by_id(name);
  bool ok = e != nullptr;
  // Only the chil engine gets this control, and it is sent before the engine becomes the default.
  // Its result is not examined, so the lookup and ENGINE_set_default decide the outcome.
  if (ok && std::strcmp(name, "chil") == 0) ENGINE_ctrl(e, kChilSetForkcheck, 1, nullptr, nullptr);
  ok = ok && ENGINE_set_default(e, kAllMethods) != 0;
  // Drops the reference that ENGINE_by_id returned, on success and failure alike.
  ENGINE_free(e);
  if (!ok) ERR_raise_data(ERR_LIB_TS, TS_R_COULD_NOT_SET_ENGINE, "engine:%s", name);
  return ok ? 1 : 0;
}

int TS_CONF_set_crypto_device(CONF *conf, const char *section, const char *device, TS_RESP_CTX *) {
  if (device == nullptr) device = NCONF_get_string(conf, section, "crypto_device");
  // No device from either source counts as success. The context parameter is unused because the
  // engine is set as a library default, not per context.
  if (device == nullptr || TS_CONF_set_default_engine(device) != 0) return 1;
  ts_CONF_invalid(section, "crypto_device");
  return 0;
}

int TS_CONF_set_signer_cert(CONF *conf, const char *section, const char *cert, TS_RESP_CTX *ctx) {
  const char *file = required(conf, section, cert, "signer_cert");
  X509 *x = file != nullptr ? TS_CONF_load_cert(file) : nullptr;
  const int ret = x != nullptr ? TS_RESP_CTX_set_signer_cert(ctx, x) : 0;
  // The local reference is dropped whether or not the setter succeeded, so the context has to hold
  // one of its own.
  X509_free(x);
  return ret;
}

int TS_CONF_set_certs(CONF *conf, const char *section, const char *certs, TS_RESP_CTX *ctx) {
  if (certs == nullptr) certs = NCONF_get_string(conf, section, "certs");
  // Extra certificates are optional, so a missing key leaves the context as it was; a named file
  // that cannot be loaded still fails.
  if (certs == nullptr) return 1;
  KORVANE_STACK_OF(X509) *list = TS_CONF_load_certs(certs);
  const int ret = list != nullptr ? TS_RESP_CTX_set_certs(ctx, list) : 0;
  sk_X509_pop_free(list, X509_free);
  return ret;
}

int TS_CONF_set_signer_key(CONF *conf, const char *section, const char *key, const char *pass, TS_RESP_CTX *ctx) {
  const char *file = required(conf, section, key, "signer_key");
  EVP_PKEY *pkey = file != nullptr ? TS_CONF_load_key(file, pass) : nullptr;
  const int ret = pkey != nullptr ? TS_RESP_CTX_set_signer_key(ctx, pkey) : 0;
  // As with the certificate, only the local reference ends here; pass is used for loading and is
  // not given to the context.
  EVP_PKEY_free(pkey);
  return ret;
}

int TS_CONF_set_signer_digest(CONF *conf, const char *section, const char *md, TS_RESP_CTX *ctx) {
  const char *name = required(conf, section, md, "signer_digest");
  if (name == nullptr) return 0;
  // Digests found by name belong to the library's table, so there is nothing to free here.
  const EVP_MD *sign_md = EVP_get_digestbyname(name);
  if (sign_md == nullptr) {
    ts_CONF_invalid(section, "signer_digest");
    return 0;
  }
  return TS_RESP_CTX_set_signer_digest(ctx, sign_md);
}

int TS_CONF_set_def_policy(CONF *conf, const char *section, const char *policy, TS_RESP_CTX *ctx) {
  const char *text = required(conf, section, policy, "default_policy");
  if (text == nullptr) return 0;
  // The 0 allows registered names as well as dotted numbers such as 1.2.3.4.
  ASN1_OBJECT *policy_obj = OBJ_txt2obj(text, 0);
  if (policy_obj == nullptr) {
    ts_CONF_invalid(section, "default_policy");
    return 0;
  }
  const int ret = TS_RESP_CTX_set_def_policy(ctx, policy_obj);
  // The setter must have kept its own copy, since this object goes away in either case.
  ASN1_OBJECT_free(policy_obj);
  return ret;
}

int TS_CONF_set_policies(CONF *conf, const char *section, TS_RESP_CTX *ctx) {
  const char *policies = NCONF_get_string(conf, section, "other_policies");
  if (policies == nullptr) return 1;
  // An empty list is accepted here, unlike in TS_CONF_set_digests, where at least one entry is
  // needed. Each object is released after the attempt to add it.
  return each_entry(policies, section, "other_policies", true, [ctx](const char *text) {
           ASN1_OBJECT *obj = OBJ_txt2obj(text, 0);
           const bool ok = obj != nullptr && TS_RESP_CTX_add_policy(ctx, obj) != 0;
           ASN1_OBJECT_free(obj);
           return ok;
         })
             ? 1
             : 0;
}

int TS_CONF_set_digests(CONF *conf, const char *section, TS_RESP_CTX *ctx) {
  const char *digests = required(conf, section, nullptr, "digests");
  if (digests == nullptr) return 0;
  return each_entry(digests, section, "digests", false, [ctx](const char *name) {
           const EVP_MD *md = EVP_get_digestbyname(name);
           return md != nullptr && TS_RESP_CTX_add_md(ctx, md) != 0;
         })
             ? 1
             : 0;
}

int TS_CONF_set_accuracy(CONF *conf, const char *section, TS_RESP_CTX *ctx) {
  int secs = 0;
  int millis = 0;
  int micros = 0;
  const char *accuracy = NCONF_get_string(conf, section, "accuracy");
  if (accuracy != nullptr) {
    KORVANE_STACK_OF(CONF_VALUE) *list = X509V3_parse_list(accuracy);
    bool ok = list != nullptr;
    for (int i = 0; ok && i < sk_CONF_VALUE_num(list); ++i) {
      const CONF_VALUE *v = sk_CONF_VALUE_value(list, i);
      // "secs:1, millisecs:500" gives 1, 500 and 0 microseconds. A name without a value counts as
      // 0, since strtol cannot take null, and a repeated name keeps its last number.
      const int number = v->value != nullptr ? static_cast<int>(std::strtol(v->value, nullptr, 10)) : 0;
      if (std::strcmp(v->name, "secs") == 0) secs = number;
      else if (std::strcmp(v->name, "millisecs") == 0) millis = number;
      else if (std::strcmp(v->name, "microsecs") == 0) micros = number;
      else ok = false;
    }
    sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
    if (!ok) {
      ts_CONF_invalid(section, "accuracy");
      return 0;
    }
  }
  // Reached without the key as well, in which case the context is given 0, 0, 0.
  return TS_RESP_CTX_set_accuracy(ctx, secs, millis, micros);
}

int TS_CONF_set_clock_precision_digits(CONF *conf, const char *section, TS_RESP_CTX *ctx) {
  long digits = 0;
  if (NCONF_get_number_e(conf, section, "clock_precision_digits", &digits) == 0) digits = 0;
  // The range is checked while the number is still signed, since -1 would turn into a huge value
  // in the cast below. Six digits reach down to a microsecond, and a missing key means whole
  // seconds.
  if (digits < 0 || digits > 6) {
    ts_CONF_invalid(section, "clock_precision_digits");
    return 0;
  }
  return TS_RESP_CTX_set_clock_precision_digits(ctx, static_cast<unsigned>(digits));
}

int TS_CONF_set_ordering(CONF *conf, const char *section, TS_RESP_CTX *ctx) {
  return set_flag_by_key(conf, section, "ordering", TS_ORDERING, ctx);
}

int TS_CONF_set_tsa_name(CONF *conf, const char *section, TS_RESP_CTX *ctx) {
  return set_flag_by_key(conf, section, "tsa_name", TS_TSA_NAME, ctx);
}

int TS_CONF_set_ess_cert_id_chain(CONF *conf, const char *section, TS_RESP_CTX *ctx) {
  return set_flag_by_key(conf, section, "ess_cert_id_chain", TS_ESS_CERT_ID_CHAIN, ctx);
}

int TS_CONF_set_ess_cert_id_digest(CONF *conf, const char *section, TS_RESP_CTX *ctx) {
  const char *name = NCONF_get_string(conf, section, "ess_cert_id_alg");
  // The digest falls back to SHA-256 only when the key is absent; an unknown name is an error.
  if (name == nullptr) name = "sha256";
  const EVP_MD *md = EVP_get_digestbyname(name);
  if (md == nullptr) {
    ts_CONF_invalid(section, "ess_cert_id_alg");
    return 0;
  }
  return TS_RESP_CTX_set_ess_cert_id_digest(ctx, md);
}

}  // extern "C"
