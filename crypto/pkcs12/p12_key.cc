// The PKCS#12 key derivation over a BMP password, and the two forms that
// convert a single-byte or UTF-8 password to BMP first.
#include "include/internal/kdf_derive.h"
#include "crypto/pkcs12/p12_local.h"
#include "include/internal/err.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/pkcs12.h"

namespace {

// The derivation's purpose byte: key, IV or MAC key.
constexpr const char *kParamId = "id";

using Converter = unsigned char *(const char *, int, unsigned char **, int *);

// A null password stays an empty byte string; any other is converted, and
// the converted copy is wiped before it goes.
int key_gen_converted(Converter *convert, const char *pass, int passlen, unsigned char *salt, int saltlen, int id,
                      int iter, int n, unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *ctx,
                      const char *propq) {
  // Null skips the converter and is derived with length 0, so it stays distinct from "", which
  // does go through the converter. PKCS12_parse depends on that difference when it tries both
  // forms against the MAC.
  if (pass == nullptr) return PKCS12_key_gen_uni_ex(nullptr, 0, salt, saltlen, id, iter, n, out, md_type, ctx, propq);
  unsigned char *uni = nullptr;
  int unilen = 0;
  // A failed conversion returns before anything is derived, so out is left untouched.
  if (convert(pass, passlen, &uni, &unilen) == nullptr) {
    ERR_raise(ERR_LIB_PKCS12, krvn::pkcs12::kPasswordConversion);
    return 0;
  }
  // The result is kept in ret rather than returned at once, because the converted password has to
  // be wiped after a failed derivation as well as a good one.
  const int ret = PKCS12_key_gen_uni_ex(uni, unilen, salt, saltlen, id, iter, n, out, md_type, ctx, propq);
  KRVN_clear_free(uni, static_cast<size_t>(unilen));
  return ret;
}

}  // namespace

extern "C" {

// The derivation that the other forms end in: the arguments are packed as parameters and the
// PKCS12KDF algorithm writes n bytes to out. passlen counts bytes, not characters, so two BMP
// characters are 4 bytes before any terminator.
int PKCS12_key_gen_uni_ex(unsigned char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                          unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *libctx, const char *propq) {
  // The lengths are cast to size_t below, where a negative int would become a huge count. These
  // refusals record no error; pkcs12_gen_mac adds PKCS12_R_KEY_GEN_ERROR on its own side.
  if (n <= 0 || md_type == nullptr || passlen < 0 || saltlen < 0) return 0;
  // Gives a null password or salt of length 0 a non-null address to pass on.
  static constexpr unsigned char kEmpty[1] = {0};
  auto *empty = const_cast<unsigned char *>(kEmpty);
  char *mdname = const_cast<char *>(EVP_MD_get0_name(md_type));
  if (mdname == nullptr) return 0;
  // The id and iter entries are built from the addresses of this call's own arguments, so the
  // array must not outlive the call.
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, mdname, 0),
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_PASSWORD, pass != nullptr ? pass : empty,
                                        static_cast<size_t>(passlen)),
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, salt != nullptr ? salt : empty,
                                        static_cast<size_t>(saltlen)),
      KRVN_PARAM_construct_int(kParamId, &id),
      KRVN_PARAM_construct_int(KRVN_KDF_PARAM_ITER, &iter),
      KRVN_PARAM_construct_end()};
  // Any result other than 1, a negative one included, is reported as 0, so callers may test for
  // zero alone.
  return krvn::evp::derive_once(libctx, "PKCS12KDF", propq, out, static_cast<size_t>(n), params) == 1 ? 1 : 0;
}

int PKCS12_key_gen_uni(unsigned char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                       unsigned char *out, const EVP_MD *md_type) {
  return PKCS12_key_gen_uni_ex(pass, passlen, salt, saltlen, id, iter, n, out, md_type, nullptr, nullptr);
}

int PKCS12_key_gen_asc_ex(const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                          unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *ctx, const char *propq) {
  return key_gen_converted(KORVANE_asc2uni, pass, passlen, salt, saltlen, id, iter, n, out, md_type, ctx, propq);
}

// Null context and property query: the digest and derivation come from the default library
// context.
int PKCS12_key_gen_asc(const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                       unsigned char *out, const EVP_MD *md_type) {
  return PKCS12_key_gen_asc_ex(pass, passlen, salt, saltlen, id, iter, n, out, md_type, nullptr, nullptr);
}

int PKCS12_key_gen_utf8_ex(const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                           unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *ctx, const char *propq) {
  return key_gen_converted(KORVANE_utf82uni, pass, passlen, salt, saltlen, id, iter, n, out, md_type, ctx, propq);
}

int PKCS12_key_gen_utf8(const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                        unsigned char *out, const EVP_MD *md_type) {
  return PKCS12_key_gen_utf8_ex(pass, passlen, salt, saltlen, id, iter, n, out, md_type, nullptr, nullptr);
}

}  // extern "C"
