// Signature schemes that providers offer through their "TLS-SIGALG"
// capability: each accepted one is kept in the context's list (for TLS 1.3
// only, and only when a key manager of the same provider serves it), its
// object identifiers registered, and it adds a certificate kind after the
// built-in slots.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "ssl/ssl_sigalgs.h"

namespace {

struct WalkArg {
  SSL_CTX *ctx;
  KRVN_PROVIDER *provider;
};

void free_record(TLS_SIGALG_INFO &r) { krvn_ssl_sigalg_info_clear(&r); }

// A copy of a UTF-8 parameter: 1 copied, 0 absent (the field stays null),
// -1 present with another type or no memory.
int take_text(const KRVN_PARAM params[], const char *key, char **out) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  if (p == nullptr) return 0;
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return -1;
  return KRVN_PARAM_get_utf8_string(p, out, 0) != 0 ? 1 : -1;
}

// The record's values; false when one is missing or malformed.
bool read_record(const KRVN_PARAM params[], TLS_SIGALG_INFO &r) {
  if (take_text(params, "tls-sigalg-name", &r.sigalg_name) != 1) return false;
  if (take_text(params, "tls-sigalg-iana-name", &r.name) != 1) return false;
  unsigned int cp = 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "tls-sigalg-code-point");
  if (p == nullptr || KRVN_PARAM_get_uint(p, &cp) == 0 || cp > 0xFFFF) return false;
  r.code_point = static_cast<uint16_t>(cp);
  p = KRVN_PARAM_locate_const(params, "tls-sigalg-sec-bits");
  if (p == nullptr || KRVN_PARAM_get_uint32(p, &r.secbits) == 0) return false;
  p = KRVN_PARAM_locate_const(params, "tls-min-tls");
  if (p == nullptr || KRVN_PARAM_get_int32(p, &r.mintls) == 0) return false;
  p = KRVN_PARAM_locate_const(params, "tls-max-tls");
  if (p == nullptr || KRVN_PARAM_get_int32(p, &r.maxtls) == 0) return false;
  const struct {
    const char *key;
    char **field;
  } optional[] = {{"tls-sigalg-oid", &r.sigalg_oid},       {"tls-sigalg-sig-name", &r.sig_name},
                  {"tls-sigalg-sig-oid", &r.sig_oid},      {"tls-sigalg-hash-name", &r.hash_name},
                  {"tls-sigalg-hash-oid", &r.hash_oid},    {"tls-sigalg-keytype", &r.keytype},
                  {"tls-sigalg-keytype-oid", &r.keytype_oid}};
  for (const auto &o : optional)
    if (take_text(params, o.key, o.field) < 0) return false;
  return r.maxtls == 0 || r.maxtls == -1 || r.maxtls >= r.mintls;
}

// A bound below TLS 1.3 (0 and -1 mean none) leaves the scheme out.
bool below_tls13(int32_t bound) { return bound != 0 && bound != -1 && bound < TLS1_3_VERSION; }

bool already_listed(const SSL_CTX *ctx, uint16_t cp) {
  for (size_t i = 0; i < ctx->sigalg_list_len; i++)
    if (ctx->sigalg_list[i].code_point == cp) return true;
  return false;
}

// Object identifiers the provider names; a failure here is no reason to
// refuse the scheme.
void register_oid(const char *oid, const char *name) {
  if (oid == nullptr || name == nullptr) return;
  ERR_set_mark();
  OBJ_create(oid, name, nullptr);
  ERR_pop_to_mark();
}

using OwnedKeymgmt = krvn::Owned<EVP_KEYMGMT, EVP_KEYMGMT_free>;

// Registers the record's objects and keeps it; false when it is skipped.
bool accept_record(const WalkArg &w, TLS_SIGALG_INFO &r) {
  SSL_CTX *ctx = w.ctx;
  ERR_set_mark();
  const char *kmname = r.keytype != nullptr ? r.keytype : r.sig_name != nullptr ? r.sig_name : r.sigalg_name;
  OwnedKeymgmt km(EVP_KEYMGMT_fetch(ctx->libctx, kmname, ctx->propq));
  ERR_pop_to_mark();
  if (!km || EVP_KEYMGMT_get0_provider(km.get()) != w.provider) return false;
  register_oid(r.sigalg_oid, r.sigalg_name);
  if (r.sig_name != nullptr) register_oid(r.sig_oid, r.sig_name);
  register_oid(r.keytype_oid, r.keytype);
  register_oid(r.hash_oid, r.hash_name);
  const int alg = OBJ_txt2nid(r.sigalg_name);
  if (alg == 0 || OBJ_nid2obj(alg) == nullptr) {
    ERR_raise(ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT);
    return false;
  }
  const int digest = r.hash_name != nullptr ? OBJ_txt2nid(r.hash_name) : 0;
  const char *keyname = r.keytype != nullptr ? r.keytype : r.sig_name != nullptr ? r.sig_name : r.sigalg_name;
  OBJ_add_sigid(alg, digest, OBJ_txt2nid(keyname));
  return true;
}

int add_provider_sigalgs(const KRVN_PARAM params[], void *data) {
  const WalkArg &w = *static_cast<WalkArg *>(data);
  SSL_CTX *ctx = w.ctx;
  if (ctx->sigalg_list_len == ctx->sigalg_list_max) {
    const size_t max = ctx->sigalg_list_max + 10;
    auto *grown = static_cast<TLS_SIGALG_INFO *>(KRVN_realloc(ctx->sigalg_list, max * sizeof(TLS_SIGALG_INFO)));
    if (grown == nullptr) return 0;
    memset(grown + ctx->sigalg_list_max, 0, 10 * sizeof(TLS_SIGALG_INFO));
    ctx->sigalg_list = grown;
    ctx->sigalg_list_max = max;
  }
  TLS_SIGALG_INFO &r = ctx->sigalg_list[ctx->sigalg_list_len];
  if (!read_record(params, r)) {
    free_record(r);
    ERR_raise(ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  // Setting a text list walks the providers again: a scheme the context
  // holds already is not added twice.
  if (below_tls13(r.mintls) || below_tls13(r.maxtls) || already_listed(ctx, r.code_point) || !accept_record(w, r)) {
    free_record(r);
    return 1;
  }
  ctx->sigalg_list_len++;
  return 1;
}

int discover_provider_sigalgs(KRVN_PROVIDER *provider, void *vctx) {
  WalkArg w{static_cast<SSL_CTX *>(vctx), provider};
  // A malformed record ends this provider's walk, not the others'.
  KRVN_PROVIDER_get_capabilities(provider, "TLS-SIGALG", add_provider_sigalgs, &w);
  return 1;
}

}  // namespace

extern "C" {

void krvn_ssl_sigalg_info_clear(TLS_SIGALG_INFO *r) {
  for (char *t : {r->name, r->sigalg_name, r->sigalg_oid, r->sig_name, r->sig_oid, r->hash_name, r->hash_oid,
                  r->keytype, r->keytype_oid})
    KRVN_free(t);
  *r = TLS_SIGALG_INFO{};
}

int ssl_load_sigalgs(SSL_CTX *ctx) {
  if (KRVN_PROVIDER_do_all(ctx->libctx, discover_provider_sigalgs, ctx) == 0) return 0;
  if (ctx->sigalg_list_len == 0) return 1;
  auto *kinds = static_cast<SSL_CERT_LOOKUP *>(KRVN_zalloc(ctx->sigalg_list_len * sizeof(SSL_CERT_LOOKUP)));
  if (kinds == nullptr) return 0;
  for (size_t i = 0; i < ctx->sigalg_list_len; i++) kinds[i] = {OBJ_txt2nid(ctx->sigalg_list[i].sigalg_name), 0};
  KRVN_free(ctx->ssl_cert_info);
  ctx->ssl_cert_info = kinds;
  ctx->sigalg_cert_kinds = ctx->sigalg_list_len;
  return 1;
}

}  // extern "C"
