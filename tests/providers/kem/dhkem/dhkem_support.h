// Keys derived through the key managers' "dhkem-ikm" and encapsulations
// through the key API, for the DH-based key encapsulation tests.
#ifndef QUORIX_TESTS_PROVIDERS_KEM_DHKEM_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_KEM_DHKEM_SUPPORT_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "tests/support/pkey_owners.h"

namespace dhkemtest {

using Bytes = std::vector<unsigned char>;

using Pkey = qtest::Pkey;
using Ctx = qtest::PkeyCtx;

// Makes keys for DHKEM tests and runs both halves of an encapsulation, reporting failure through
// return values instead of assertions, so a refusal can be tested as easily as a success.
// derived() hands out owned keys, while encapsulate() and decapsulate() borrow them and return a
// Kem whose rc is that of the last library call made. private_bytes() and public_bytes() turn keys
// into bytes that can be compared with printed vectors. A non-null sender selects the
// authenticated variant, so both sides of an exchange must be given one or neither.
inline bool is_ecx(const std::string &curve) { return curve == "X25519" || curve == "X448"; }

// A key of the curve derived from ikm, or a random one for an empty ikm.
inline Pkey derived(KRVN_LIB_CTX *lib, const std::string &curve, const Bytes &ikm) {
  Ctx c(EVP_PKEY_CTX_new_from_name(lib, is_ecx(curve) ? curve.c_str() : "EC", nullptr));
  if (c == nullptr || EVP_PKEY_keygen_init(c.get()) != 1) return nullptr;
  std::vector<KRVN_PARAM> params;
  // X25519 and X448 are key types of their own, so their curve is already fixed by the context;
  // the "EC" type needs it named.
  if (!is_ecx(curve))
    params.push_back(KRVN_PARAM_construct_utf8_string("group", const_cast<char *>(curve.c_str()), 0));
  if (!ikm.empty())
    params.push_back(
        KRVN_PARAM_construct_octet_string("dhkem-ikm", const_cast<unsigned char *>(ikm.data()), ikm.size()));
  params.push_back(KRVN_PARAM_construct_end());
  EVP_PKEY *k = nullptr;
  if (EVP_PKEY_CTX_set_params(c.get(), params.data()) != 1 || EVP_PKEY_generate(c.get(), &k) != 1) return nullptr;
  return Pkey(k);
}

// The private key as RFC 9180 prints it: raw bytes, or the scalar
// left-padded to the field's length.
inline Bytes private_bytes(const EVP_PKEY *k, size_t nsk) {
  Bytes out(nsk);
  size_t len = out.size();
  // len goes in as the room available and comes back as the key's length. A key without a raw form
  // fails here and falls through to its "priv" number.
  if (EVP_PKEY_get_raw_private_key(k, out.data(), &len) == 1) return Bytes(out.begin(), out.begin() + len);
  BIGNUM *bn = nullptr;
  if (EVP_PKEY_get_bn_param(k, "priv", &bn) != 1) return {};
  // The padding keeps leading zeros: with nsk 32, a scalar of 31 significant bytes comes out as
  // one zero byte followed by those 31.
  BN_bn2binpad(bn, out.data(), static_cast<int>(nsk));
  BN_clear_free(bn);
  return out;
}

inline Bytes public_bytes(const EVP_PKEY *k) {
  // Ample room: an uncompressed P-521 point takes 1 + 2 * 66 = 133 bytes.
  Bytes out(200);
  size_t len = 0;
  if (EVP_PKEY_get_octet_string_param(k, "encoded-pub-key", out.data(), out.size(), &len) != 1) return {};
  out.resize(len);
  return out;
}

struct Kem {
  // 1 on success. When the init or the size query fails, enc and secret are empty.
  int rc;
  Bytes enc, secret;
};

// "operation" and, when given, "ikme" for an init.
struct InitParams {
  std::string op = "DHKEM";
  Bytes ikme;
  // The entries are built on op's and ikme's own storage, so this object must stay alive and
  // unchanged until the init call has read the list. An empty op leaves "operation" out, for tests
  // of an unset mode.
  std::vector<KRVN_PARAM> list() {
    std::vector<KRVN_PARAM> p;
    if (!op.empty()) p.push_back(KRVN_PARAM_construct_utf8_string("operation", op.data(), 0));
    if (!ikme.empty()) p.push_back(KRVN_PARAM_construct_octet_string("ikme", ikme.data(), ikme.size()));
    p.push_back(KRVN_PARAM_construct_end());
    return p;
  }
};

inline Kem encapsulate(KRVN_LIB_CTX *lib, EVP_PKEY *recipient, EVP_PKEY *sender, InitParams init = {}) {
  Ctx c(EVP_PKEY_CTX_new_from_pkey(lib, recipient, nullptr));
  auto params = init.list();
  int rc = sender != nullptr ? EVP_PKEY_auth_encapsulate_init(c.get(), sender, params.data())
                             : EVP_PKEY_encapsulate_init(c.get(), params.data());
  if (rc != 1) return {rc, {}, {}};
  size_t enclen = 0, secretlen = 0;
  // With null buffers the call only reports the sizes to allocate.
  if ((rc = EVP_PKEY_encapsulate(c.get(), nullptr, &enclen, nullptr, &secretlen)) != 1) return {rc, {}, {}};
  Kem out{0, Bytes(enclen), Bytes(secretlen)};
  out.rc = EVP_PKEY_encapsulate(c.get(), out.enc.data(), &enclen, out.secret.data(), &secretlen);
  out.enc.resize(enclen);
  out.secret.resize(secretlen);
  return out;
}

inline Kem decapsulate(KRVN_LIB_CTX *lib, EVP_PKEY *recipient, EVP_PKEY *sender, const Bytes &enc) {
  Ctx c(EVP_PKEY_CTX_new_from_pkey(lib, recipient, nullptr));
  InitParams init;
  auto params = init.list();
  int rc = sender != nullptr ? EVP_PKEY_auth_decapsulate_init(c.get(), sender, params.data())
                             : EVP_PKEY_decapsulate_init(c.get(), params.data());
  if (rc != 1) return {rc, {}, {}};
  size_t len = 0;
  if ((rc = EVP_PKEY_decapsulate(c.get(), nullptr, &len, enc.data(), enc.size())) != 1) return {rc, {}, {}};
  Kem out{0, enc, Bytes(len)};
  out.rc = EVP_PKEY_decapsulate(c.get(), out.secret.data(), &len, enc.data(), enc.size());
  out.secret.resize(len);
  return out;
}

}  // namespace dhkemtest

#endif
