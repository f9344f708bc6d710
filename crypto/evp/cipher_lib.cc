// Reading and small writing over cipher method records and cipher
// contexts: the record's fields and names, the family an identifier
// belongs to, and the IV and block position of a context, which a
// provider may keep in its own state.
#include "crypto/evp/evp_method.h"
#include "include/internal/evp_cipher.h"
#include "include/korvane/core_names.h"

namespace {

// The name a record is known by: its type name, else its identifier's.
const char *cipher_name(const EVP_CIPHER *cipher) {
  return cipher->type_name != nullptr ? cipher->type_name : OBJ_nid2sn(cipher->nid);
}

// The identifiers whose family is another identifier: the RC4, RC2 and
// the CFB bit and byte variants of DES, triple DES and AES.
struct family_member {
  int nid;
  int family;
};
constexpr family_member kFamilies[] = {
    {5, 5},     {97, 5},                                // RC4, RC4-40
    {37, 37},   {98, 37},   {166, 37},                  // RC2-CBC, RC2-40-CBC, RC2-64-CBC
    {30, 30},   {656, 30},  {657, 30},                  // DES-CFB, -CFB1, -CFB8
    {61, 30},   {658, 30},  {659, 30},                  // DES-EDE3-CFB, -CFB1, -CFB8
    {421, 421}, {650, 421}, {653, 421},                 // AES-128-CFB, -CFB1, -CFB8
    {425, 425}, {651, 425}, {654, 425},                 // AES-192-CFB, -CFB1, -CFB8
    {429, 429}, {652, 429}, {655, 429},                 // AES-256-CFB, -CFB1, -CFB8
};

// The address a provider gives for one of the context's IVs, starting
// from the context's own buffer; a legacy cipher leaves it there.
unsigned char *iv_address(const EVP_CIPHER_CTX *ctx, const char *name, const unsigned char *own) {
  void *v = const_cast<unsigned char *>(own);
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_octet_ptr(name, &v, EVP_MAX_IV_LENGTH), KRVN_PARAM_construct_end()};
  if (evp_cipher_call_get_ctx_params(ctx->cipher, ctx->algctx, params) == 0) return nullptr;
  return static_cast<unsigned char *>(v);
}

// A copy of one of the provider's IVs into the caller's buffer.
int copy_provider_iv(const EVP_CIPHER_CTX *ctx, const char *name, void *buf, size_t len) {
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_octet_string(name, buf, len), KRVN_PARAM_construct_end()};
  return evp_cipher_call_get_ctx_params(ctx->cipher, ctx->algctx, params) > 0 ? 1 : 0;
}

}  // namespace

extern "C" {

unsigned long EVP_CIPHER_get_flags(const EVP_CIPHER *cipher) { return cipher == nullptr ? 0 : cipher->flags; }
int EVP_CIPHER_get_nid(const EVP_CIPHER *cipher) { return cipher == nullptr ? 0 : cipher->nid; }
int EVP_CIPHER_get_block_size(const EVP_CIPHER *cipher) { return cipher == nullptr ? 0 : cipher->block_size; }
int EVP_CIPHER_get_iv_length(const EVP_CIPHER *cipher) { return cipher == nullptr ? 0 : cipher->iv_len; }
int EVP_CIPHER_get_key_length(const EVP_CIPHER *cipher) { return cipher->key_len; }
int EVP_CIPHER_impl_ctx_size(const EVP_CIPHER *cipher) { return cipher->ctx_size; }

int EVP_CIPHER_get_mode(const EVP_CIPHER *cipher) {
  return cipher == nullptr ? 0 : static_cast<int>(cipher->flags & EVP_CIPH_MODE);
}

int EVP_CIPHER_get_type(const EVP_CIPHER *cipher) {
  if (cipher == nullptr) return 0;
  const int nid = cipher->nid;
  for (const family_member &m : kFamilies)
    if (m.nid == nid) return m.family;
  ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  const bool encoded = obj != nullptr && OBJ_length(obj) != 0;
  ASN1_OBJECT_free(obj);
  return encoded ? nid : 0;
}

const char *EVP_CIPHER_get0_name(const EVP_CIPHER *cipher) {
  return cipher == nullptr ? nullptr : cipher_name(cipher);
}

const char *EVP_CIPHER_get0_description(const EVP_CIPHER *cipher) {
  return cipher->description != nullptr ? cipher->description : OBJ_nid2ln(cipher->nid);
}

const KRVN_PROVIDER *EVP_CIPHER_get0_provider(const EVP_CIPHER *cipher) { return cipher->prov; }

int evp_cipher_get_number(const EVP_CIPHER *cipher) { return cipher->name_id; }

int EVP_CIPHER_is_a(const EVP_CIPHER *cipher, const char *name) {
  return krvn::evp::is_a<EVP_CIPHER, cipher_name>(cipher, name);
}

int EVP_CIPHER_names_do_all(const EVP_CIPHER *cipher, void (*fn)(const char *name, void *data), void *data) {
  return krvn::evp::names_do_all(cipher, fn, data);
}

const EVP_CIPHER *EVP_CIPHER_CTX_get0_cipher(const EVP_CIPHER_CTX *ctx) {
  return ctx == nullptr ? nullptr : ctx->cipher;
}
const EVP_CIPHER *EVP_CIPHER_CTX_cipher(const EVP_CIPHER_CTX *ctx) { return EVP_CIPHER_CTX_get0_cipher(ctx); }

EVP_CIPHER *EVP_CIPHER_CTX_get1_cipher(EVP_CIPHER_CTX *ctx) {
  if (ctx == nullptr || ctx->cipher == nullptr) return nullptr;
  auto *cipher = const_cast<EVP_CIPHER *>(ctx->cipher);
  EVP_CIPHER_up_ref(cipher);
  return cipher;
}

int EVP_CIPHER_CTX_get_nid(const EVP_CIPHER_CTX *ctx) { return EVP_CIPHER_get_nid(ctx->cipher); }
int EVP_CIPHER_CTX_is_encrypting(const EVP_CIPHER_CTX *ctx) { return ctx->encrypt; }

int EVP_CIPHER_CTX_get_tag_length(const EVP_CIPHER_CTX *ctx) {
  size_t taglen = 0;
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_AEAD_TAGLEN, &taglen),
                          KRVN_PARAM_construct_end()};
  if (evp_cipher_call_get_ctx_params(ctx->cipher, ctx->algctx, params) != 1 || taglen > INT32_MAX) return 0;
  return static_cast<int>(taglen);
}

void *EVP_CIPHER_CTX_get_app_data(const EVP_CIPHER_CTX *ctx) { return ctx->app_data; }
void EVP_CIPHER_CTX_set_app_data(EVP_CIPHER_CTX *ctx, void *data) { ctx->app_data = data; }
void *EVP_CIPHER_CTX_get_cipher_data(const EVP_CIPHER_CTX *ctx) { return ctx->cipher_data; }

void *EVP_CIPHER_CTX_set_cipher_data(EVP_CIPHER_CTX *ctx, void *cipher_data) {
  void *old = ctx->cipher_data;
  ctx->cipher_data = cipher_data;
  return old;
}

const unsigned char *EVP_CIPHER_CTX_initial_iv(const EVP_CIPHER_CTX *ctx) {
  return iv_address(ctx, KRVN_CIPHER_PARAM_IV, ctx->oiv);
}
const unsigned char *EVP_CIPHER_CTX_iv(const EVP_CIPHER_CTX *ctx) {
  return iv_address(ctx, KRVN_CIPHER_PARAM_UPDATED_IV, ctx->iv);
}
unsigned char *EVP_CIPHER_CTX_iv_noconst(EVP_CIPHER_CTX *ctx) {
  return iv_address(ctx, KRVN_CIPHER_PARAM_UPDATED_IV, ctx->iv);
}

int EVP_CIPHER_CTX_get_updated_iv(EVP_CIPHER_CTX *ctx, void *buf, size_t len) {
  return copy_provider_iv(ctx, KRVN_CIPHER_PARAM_UPDATED_IV, buf, len);
}
int EVP_CIPHER_CTX_get_initial_iv(EVP_CIPHER_CTX *ctx, void *buf, size_t len) {
  return copy_provider_iv(ctx, KRVN_CIPHER_PARAM_IV, buf, len);
}

unsigned char *EVP_CIPHER_CTX_buf_noconst(EVP_CIPHER_CTX *ctx) { return ctx->buf; }

int EVP_CIPHER_CTX_get_num(const EVP_CIPHER_CTX *ctx) {
  auto num = static_cast<unsigned int>(ctx->num);
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_NUM, &num), KRVN_PARAM_construct_end()};
  if (evp_cipher_call_get_ctx_params(ctx->cipher, ctx->algctx, params) == 0) return -1;
  return static_cast<int>(num);
}

int EVP_CIPHER_CTX_set_num(EVP_CIPHER_CTX *ctx, int num) {
  auto n = static_cast<unsigned int>(num);
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_NUM, &n), KRVN_PARAM_construct_end()};
  if (evp_cipher_call_set_ctx_params(ctx->cipher, ctx->algctx, params) == 0) return 0;
  ctx->num = num;
  return 1;
}

}  // extern "C"
