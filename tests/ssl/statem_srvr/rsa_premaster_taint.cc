// Run under Valgrind's memcheck: a TLS 1.2 server takes RSA
// ClientKeyExchange messages with its private key's numbers marked
// undefined, so that the decrypted block, the version it carries and the
// premaster chosen from it are undefined too; memcheck then reports every
// branch and address the key exchange, the premaster choice and the
// master-secret derivation compute from them. A good block, one carrying
// another version and one with broken padding all go through; which one it
// was must leave no trace until the master secret is compared, after it is
// declared public. The version the client offered is not marked: it came
// in the clear in the ClientHello.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/task_entries.h"
#include "include/internal/bignum.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/support/rsa_taint.h"
#include "tests/support/secret_taint.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr uint32_t kRsaAes128Gcm = 0x009C;

EVP_PKEY *read_key(const char *rel) {
  const std::string path = std::string(QUORIX_VECTORS_DIR) + "/ssl/" + rel;
  BIO *b = BIO_new_file(path.c_str(), "r");
  EVP_PKEY *k = b != nullptr ? PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(b);
  return k;
}

// The body a client writes: the premaster encrypted to the server's key,
// with its two-byte length.
Bytes client_key_exchange(EVP_PKEY *key, const Bytes &premaster) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
  size_t n = static_cast<size_t>(EVP_PKEY_get_size(key));
  Bytes body(2 + n);
  if (ctx == nullptr || EVP_PKEY_encrypt_init(ctx) <= 0 ||
      EVP_PKEY_encrypt(ctx, body.data() + 2, &n, premaster.data(), premaster.size()) <= 0)
    body.clear();
  EVP_PKEY_CTX_free(ctx);
  if (body.empty()) return body;
  body.resize(2 + n);
  body[0] = static_cast<unsigned char>(n >> 8);
  body[1] = static_cast<unsigned char>(n);
  return body;
}

struct Result {
  int processed = 0;
  Bytes master;
};

// One ClientKeyExchange on a fresh connection of the server's context, as
// a ServerHelloDone leaves it: TLS 1.2, the RSA suite pending, a session.
Result take(SSL_CTX *ctx, const RSA *rsa, const Bytes &body, bool tainted) {
  Result r;
  SSL *ssl = SSL_new(ctx);
  if (ssl == nullptr) return r;
  SSL_CONNECTION *s = krvn::ssl::connection_of(ssl);
  s->server = 1;
  s->version = TLS1_2_VERSION;
  s->client_version = TLS1_2_VERSION;
  s->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | kRsaAes128Gcm);
  SSL_SESSION_free(s->session);
  s->session = SSL_SESSION_new();
  if (s->session != nullptr && s->s3.tmp.new_cipher != nullptr) {
    s->session->ssl_version = TLS1_2_VERSION;
    SSL_SESSION_set_cipher(s->session, s->s3.tmp.new_cipher);
    PACKET pkt;
    packet_buf_init(&pkt, body.data(), body.size());
    if (tainted) qtest::mark_rsa_key(rsa, true);
    r.processed = tls_process_client_key_exchange(s, &pkt);
    if (tainted) qtest::mark_rsa_key(rsa, false);
    qtest::public_now(r.processed);
    qtest::public_bytes(s->session->master_key, sizeof s->session->master_key);
    qtest::public_now(s->session->master_key_length);
    r.master.assign(s->session->master_key, s->session->master_key + s->session->master_key_length);
  }
  SSL_free(ssl);
  ERR_clear_error();
  return r;
}

}  // namespace

int main() {
  if (frame_task_init(nullptr, nullptr) != 0) return 2;
  SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_server_method());
  EVP_PKEY *key = read_key("clnt_kex/rsa_key.pem");
  if (ctx == nullptr || key == nullptr || SSL_CTX_use_PrivateKey(ctx, key) != 1) return 2;
  // The numbers the decryption uses: the provider's own key where the key
  // has one, not a legacy copy made for the asking.
  const EVP_PKEY *held = SSL_CTX_get0_privatekey(ctx);
  const RSA *rsa = held->keymgmt != nullptr ? static_cast<const RSA *>(held->keydata) : EVP_PKEY_get0_RSA(held);
  if (rsa == nullptr) return 2;

  Bytes good(48, 0x5C), old_version(48, 0x5C);
  good[0] = 3, good[1] = 3;
  old_version[0] = 3, old_version[1] = 2;
  const Bytes good_body = client_key_exchange(key, good);
  const Bytes version_body = client_key_exchange(key, old_version);
  Bytes padding_body = good_body;
  if (good_body.empty() || version_body.empty()) return 2;
  padding_body[2 + 5] ^= 0x40;

  // A first run, nothing marked, fills the key's caches (Montgomery forms,
  // blinding) and gives the master secret of the good premaster.
  const Result reference = take(ctx, rsa, good_body, false);
  if (reference.processed != KRVN_PROCESS_CONTINUE_PROCESSING || reference.master.size() != 48) return 2;

  struct Case {
    const char *what;
    const Bytes &body;
    bool same_master;
  } cases[] = {
      {"good premaster", good_body, true},
      {"premaster with another version", version_body, false},
      {"broken padding", padding_body, false},
  };
  int failures = 0;
  for (const Case &c : cases) {
    const Result r = take(ctx, rsa, c.body, true);
    // Every block is taken; only the master secret tells them apart.
    const bool ok = r.processed == KRVN_PROCESS_CONTINUE_PROCESSING && (r.master == reference.master) == c.same_master;
    failures += ok ? 0 : 1;
    std::printf("%s %s: processed %d\n", ok ? "ok  " : "FAIL", c.what, r.processed);
  }
  EVP_PKEY_free(key);
  SSL_CTX_free(ctx);
  frame_task_cleanup(nullptr);
  return failures != 0;
}
