// Run under Valgrind's memcheck: shared secrets through the key API's
// exchange, EVP_PKEY_derive on the default provider's ECDH (plain and with
// the X9.63 derivation), X25519 and X448 operations. The own private key is
// marked undefined from after the peer is set until the secret is out, so
// every branch and address the exchange computes from it is reported; the
// secret is marked defined before it is compared with the peer's side,
// derived without marks.
#include <cstdio>
#include <cstring>
#include <vector>

#include "include/internal/bignum.h"
#include "include/internal/ecx.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "tests/support/secret_taint.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The provider's own key record: an EC key or an X25519/X448 key.
void mark_private(const EVP_PKEY *pkey, bool secret) {
  const void *words = nullptr;
  size_t n = 0;
  if (EVP_PKEY_is_a(pkey, "EC")) {
    const BIGNUM *d = EC_KEY_get0_private_scalar(static_cast<const EC_KEY *>(pkey->keydata));
    words = bn_get_words(d);
    n = sizeof(BN_ULONG) * static_cast<size_t>(bn_get_top(d));
  } else {
    const auto *ecx = static_cast<const ECX_KEY *>(pkey->keydata);
    words = ecx->privkey;
    n = ecx->keylen;
  }
  if (secret)
    VALGRIND_MAKE_MEM_UNDEFINED(words, n);
  else
    VALGRIND_MAKE_MEM_DEFINED(words, n);
}

struct Case {
  const char *what;
  const char *type;
  const char *curve;  // null for X25519 and X448
  bool kdf;           // the X9.63 derivation with SHA-256 into 48 bytes
};

constexpr Case kCases[] = {
    {"ECDH P-256", "EC", "P-256", false},
    {"ECDH P-384", "EC", "P-384", false},
    {"ECDH P-521", "EC", "P-521", false},
    {"ECDH P-256, X9.63 KDF", "EC", "P-256", true},
    {"X25519", "X25519", nullptr, false},
    {"X448", "X448", nullptr, false},
};

EVP_PKEY *keygen(const Case &c) {
  return c.curve != nullptr ? EVP_PKEY_Q_keygen(nullptr, nullptr, c.type, c.curve)
                            : EVP_PKEY_Q_keygen(nullptr, nullptr, c.type);
}

// The secret of own with peer; with `taint`, own's private key is marked
// while the exchange derives it.
Bytes derive(const Case &c, EVP_PKEY *own, EVP_PKEY *peer, bool taint) {
  Bytes out;
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr);
  bool ok = ctx != nullptr && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_derive_set_peer(ctx, peer) == 1;
  if (ok && c.kdf)
    ok = EVP_PKEY_CTX_set_ecdh_kdf_type(ctx, EVP_PKEY_ECDH_KDF_X9_63) == 1 &&
         EVP_PKEY_CTX_set_ecdh_kdf_md(ctx, EVP_sha256()) == 1 && EVP_PKEY_CTX_set_ecdh_kdf_outlen(ctx, 48) == 1;
  size_t len = 0;
  ok = ok && EVP_PKEY_derive(ctx, nullptr, &len) == 1;
  if (ok) {
    out.resize(len);
    if (taint) mark_private(own, true);
    int r = EVP_PKEY_derive(ctx, out.data(), &len);
    if (taint) mark_private(own, false);
    qtest::public_now(r);
    qtest::public_now(len);
    qtest::public_bytes(out.data(), out.size());
    if (r != 1 || len > out.size()) out.clear();
    out.resize(len);
  }
  EVP_PKEY_CTX_free(ctx);
  return out;
}

}  // namespace

int main() {
  int failures = 0;
  for (const Case &c : kCases) {
    EVP_PKEY *own = keygen(c), *peer = keygen(c);
    Bytes mine, theirs;
    if (own != nullptr && peer != nullptr) {
      mine = derive(c, own, peer, true);
      theirs = derive(c, peer, own, false);
    }
    const bool ok = !mine.empty() && mine == theirs && (!c.kdf || mine.size() == 48);
    failures += ok ? 0 : 1;
    std::printf("%s %s: %zu bytes\n", ok ? "ok  " : "FAIL", c.what, mine.size());
    EVP_PKEY_free(own);
    EVP_PKEY_free(peer);
  }
  return failures != 0;
}
