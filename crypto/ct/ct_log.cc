// Trusted logs, known by their key and the ID derived from it, and the
// store they are looked up in, filled from a log list file. A bad entry in
// the file is counted and passed over, so that one broken log does not
// leave a verifier without the good ones.
#include <cstring>

#include "crypto/ct/ct_local.h"
#include "include/internal/ct.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/safe_getenv.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

// Builds log records from public keys and fills a store with them from a configuration file.
// CTLOG_STORE_load_file reads the file and has load_log called on the names in enabled_logs;
// load_log looks up the section of that name, has a log built from its key and description, and
// pushes it. From then on the store owns the log, and a pointer from CTLOG_STORE_get0_log_by_id
// lasts only as long as the store. Library contexts are borrowed and must outlive logs and stores,
// while names and property queries are copied.
constexpr const char kDefaultLogListFile[] = "Quorix:ct_log_list.cnf";
constexpr const char kLogListVariable[] = "CTLOG_FILE";

// State that CTLOG_STORE_load_file passes through the list walk's void pointer. Store and
// configuration are borrowed; the count survives from one callback to the next, so that the final
// result can tell of a skipped log.
struct LoadContext {
  CTLOG_STORE *store;
  CONF *conf;
  int invalid_entries;
};

}  // namespace

// Overwrites *out without freeing it, so the slot must not hold a text yet. After a failure it is
// null, which lets the owner's normal cleanup run.
bool ct_copy_optional(const char *text, char **out) {
  *out = nullptr;
  if (text == nullptr) return true;
  *out = KRVN_strdup(text);
  return *out != nullptr;
}

int ct_sha256(KRVN_LIB_CTX *libctx, const char *propq, const unsigned char *data, size_t len, unsigned char out[32]) {
  EVP_MD *sha256 = EVP_MD_fetch(libctx, "SHA2-256", propq);
  if (sha256 == nullptr) KRVN_RAISE_RETURN(ERR_LIB_CT, ERR_R_EVP_LIB, 0);
  const int ok = EVP_Digest(data, len, out, nullptr, sha256, nullptr);
  EVP_MD_free(sha256);
  return ok;
}

namespace {

// The log ID: the SHA-256 of the key's DER SubjectPublicKeyInfo.
int compute_log_id(CTLOG *log, EVP_PKEY *pkey) {
  // A null pointer makes the encoder allocate the buffer, which is freed below whether or not
  // hashing worked.
  unsigned char *der = nullptr;
  const int der_len = i2d_PublicKeyInfo(pkey, &der);
  if (der_len <= 0) KRVN_RAISE_RETURN(ERR_LIB_CT, CT_R_LOG_KEY_INVALID, 0);
  const int ok = ct_sha256(log->libctx, log->propq, der, static_cast<size_t>(der_len), log->log_id);
  KRVN_free(der);
  return ok;
}

// A key of a log's section; its absence is reported once, as the caller's
// reason, rather than also as the configuration's own.
const char *section_value(CONF *conf, const char *section, const char *name, int missing_reason) {
  ERR_set_mark();
  const char *value = NCONF_get_string(conf, section, name);
  if (value != nullptr) {
    ERR_clear_last_mark();
    return value;
  }
  ERR_pop_to_mark();
  KRVN_RAISE_RETURN(ERR_LIB_CT, missing_reason, nullptr);
}

// Loads the log of one listed section; 1 lets the walk go on (a bad entry
// is counted, not fatal), -1 ends it.
int load_log(const char *elem, int len, void *arg) {
  LoadContext *ctx = static_cast<LoadContext *>(arg);
  if (elem == nullptr || len <= 0) return 1;
  char *section = static_cast<char *>(KRVN_malloc(static_cast<size_t>(len) + 1));
  if (section == nullptr) return -1;
  std::memcpy(section, elem, static_cast<size_t>(len));
  section[len] = '\0';
  const char *description = section_value(ctx->conf, section, "description", CT_R_LOG_CONF_MISSING_DESCRIPTION);
  const char *key =
      description != nullptr ? section_value(ctx->conf, section, "key", CT_R_LOG_CONF_MISSING_KEY) : nullptr;
  // Both values belong to the configuration, not to this copy of the section name, so the name can
  // go before they are used.
  KRVN_free(section);
  CTLOG *log = nullptr;
  // A missing description leaves key null as well, so this one test covers both lookups and a key
  // that yields no log.
  if (key == nullptr || !CTLOG_new_from_base64_ex(&log, key, description, ctx->store->libctx, ctx->store->propq)) {
    ++ctx->invalid_entries;
    return 1;
  }
  if (!sk_CTLOG_push(ctx->store->logs, log)) {
    CTLOG_free(log);
    KRVN_RAISE_RETURN(ERR_LIB_CT, ERR_R_CRYPTO_LIB, -1);
  }
  return 1;
}

}  // namespace

extern "C" CTLOG *CTLOG_new_ex(EVP_PKEY *public_key, const char *name, KRVN_LIB_CTX *libctx, const char *propq) {
  krvn::Owned<CTLOG, CTLOG_free> log(static_cast<CTLOG *>(KRVN_zalloc(sizeof(CTLOG))));
  if (!log) return nullptr;
  log->libctx = libctx;
  if (!ct_copy_optional(propq, &log->propq) || !ct_copy_optional(name, &log->name)) return nullptr;
  // Hashes with the log's own libctx and propq, so both must be set by now.
  if (!compute_log_id(log.get(), public_key)) return nullptr;
  // Attached only after the last step that can fail: on a null return the caller still owns the
  // key, on success CTLOG_free releases it.
  log->public_key = public_key;
  return log.release();
}

extern "C" CTLOG *CTLOG_new(EVP_PKEY *public_key, const char *name) {
  return CTLOG_new_ex(public_key, name, nullptr, nullptr);
}

extern "C" void CTLOG_free(CTLOG *log) {
  if (log == nullptr) return;
  KRVN_free(log->name);
  EVP_PKEY_free(log->public_key);
  KRVN_free(log->propq);
  KRVN_free(log);
}

extern "C" const char *CTLOG_get0_name(const CTLOG *log) { return log->name; }

extern "C" void CTLOG_get0_log_id(const CTLOG *log, const uint8_t **log_id, size_t *log_id_len) {
  *log_id = log->log_id;
  *log_id_len = sizeof(log->log_id);
}

extern "C" EVP_PKEY *CTLOG_get0_public_key(const CTLOG *log) { return log->public_key; }

extern "C" CTLOG_STORE *CTLOG_STORE_new_ex(KRVN_LIB_CTX *libctx, const char *propq) {
  krvn::Owned<CTLOG_STORE, CTLOG_STORE_free> store(static_cast<CTLOG_STORE *>(KRVN_zalloc(sizeof(CTLOG_STORE))));
  if (!store) return nullptr;
  store->libctx = libctx;
  if (!ct_copy_optional(propq, &store->propq)) return nullptr;
  store->logs = sk_CTLOG_new_null();
  if (store->logs == nullptr) KRVN_RAISE_RETURN(ERR_LIB_CT, ERR_R_CRYPTO_LIB, nullptr);
  return store.release();
}

extern "C" CTLOG_STORE *CTLOG_STORE_new(void) { return CTLOG_STORE_new_ex(nullptr, nullptr); }

extern "C" void CTLOG_STORE_free(CTLOG_STORE *store) {
  if (store == nullptr) return;
  KRVN_free(store->propq);
  sk_CTLOG_pop_free(store->logs, CTLOG_free);
  KRVN_free(store);
}

extern "C" const CTLOG *CTLOG_STORE_get0_log_by_id(const CTLOG_STORE *store, const uint8_t *log_id, size_t log_id_len) {
  // Keeps the comparison below within the stored ID.
  if (log_id_len > sizeof(CTLOG::log_id)) return nullptr;
  for (int i = 0; i < sk_CTLOG_num(store->logs); ++i) {
    const CTLOG *log = sk_CTLOG_value(store->logs, i);
    if (log_id_len == 0 || std::memcmp(log->log_id, log_id, log_id_len) == 0) return log;
  }
  return nullptr;
}

extern "C" int CTLOG_STORE_load_file(CTLOG_STORE *store, const char *file) {
  krvn::Owned<CONF, NCONF_free> conf(NCONF_new(nullptr));
  if (!conf) return 0;
  LoadContext ctx = {store, conf.get(), 0};
  KRVN_RAISE_RETURN_IF(NCONF_load(conf.get(), file, nullptr) <= 0, ERR_LIB_CT, CT_R_LOG_CONF_INVALID, 0);
  const char *enabled = section_value(conf.get(), nullptr, "enabled_logs", CT_R_LOG_CONF_INVALID);
  if (enabled == nullptr) return 0;
  const int walked = CONF_parse_list(enabled, ',', 1, load_log, &ctx);
  // Logs pushed before a failure stay in the store. With three logs listed and one lacking its
  // key, invalid_entries is 1 and the result is 0, yet the other two can be looked up.
  KRVN_RAISE_RETURN_IF(walked <= 0 || ctx.invalid_entries > 0, ERR_LIB_CT, CT_R_LOG_CONF_INVALID, 0);
  return 1;
}

extern "C" int CTLOG_STORE_load_default_file(CTLOG_STORE *store) {
  const char *file = krvn_safe_getenv(kLogListVariable);
  // The default applies only when the variable is unset; a named file that fails to load is not
  // replaced by it.
  return CTLOG_STORE_load_file(store, file != nullptr ? file : kDefaultLogListFile);
}
