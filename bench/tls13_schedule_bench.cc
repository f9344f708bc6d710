// One whole TLS 1.3 key schedule with SHA-256 (early secret to resumption
// master secret: three extracts, sixteen label expansions, six transcript
// hashes and both Finished MACs) through the connection's key-schedule
// calls, beside the same HKDF sequence written over Nettle's hkdf_extract
// and hkdf_expand. The record layer that would take the keys is a stand-in
// that keeps nothing, so only the derivations are timed.
#include <benchmark/benchmark.h>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>
#include <nettle/sha2.h>

#include <cstring>

#include "include/korvane/ssl.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_method.h"

// The key-schedule calls hand their derived keys to this function. C linkage and the parameter
// list must match its declaration, and returning 1 reports success so that
// tls13_change_cipher_state can go on.
extern "C" int ssl_set_new_record_layer(SSL_CONNECTION *, int, int, int, unsigned char *, size_t, unsigned char *,
                                        size_t, unsigned char *, size_t, unsigned char *, size_t, const EVP_CIPHER *,
                                        size_t, int, const EVP_MD *, const SSL_COMP *, const EVP_MD *) {
  return 1;
}

namespace {

// The key-exchange secret both sides extract from: two set bytes, the rest zero.
unsigned char kShared[32] = {0x8b, 0xd4};
// Both sides hash these same 512 bytes as their transcript.
unsigned char kMessages[512] = {1, 0, 1, 0xfc};

// No handshake is run. Version, role, session and cipher suite are set by hand, and these must be
// in place before the key-schedule calls below.
void schedule_ours(benchmark::State &state) {
  SSL_CTX *ctx = SSL_CTX_new(tlsv1_3_server_method());
  SSL *ssl = SSL_new(ctx);
  SSL_CONNECTION *s = krvn::ssl::connection_of(ssl);
  s->version = TLS1_3_VERSION;
  s->server = 1;
  s->session = SSL_SESSION_new();
  const SSL_CIPHER *suite = ssl3_get_cipher_by_std_name("TLS_AES_128_GCM_SHA256");
  s->s3.tmp.new_cipher = suite;
  s->session->cipher = suite;
  const SSL_ENC_METHOD *enc = krvn::ssl::method_of(s)->ssl3_enc;
  // The order matters: the transcript is started, fed, then turned into a running digest before
  // the key block is set up. The first failure skips the remaining steps and leaves ok false.
  bool ok = ssl3_init_finished_mac(s) == 1 && ssl3_finish_mac(s, kMessages, sizeof kMessages) == 1 &&
            ssl3_digest_cached_records(s, 0) == 1 && tls13_setup_key_block(s) == 1;
  unsigned char mac[128];
  size_t len = 0;
  // The transcript is not extended in the loop, so each pass hashes the same input and overwrites
  // the same secrets. Results gather in ok with &=, which runs every step whatever the earlier
  // ones returned, and ok is tested once afterwards.
  for (auto _ : state) {
    // With no pre-shared key the input is null with length 0; the Nettle side passes 32 zero bytes
    // for it.
    ok &= tls13_generate_secret(s, ssl_handshake_md(s), nullptr, nullptr, 0, s->early_secret) == 1;
    ok &= tls13_generate_handshake_secret(s, kShared, sizeof kShared) == 1;
    ok &= tls13_change_cipher_state(s, SSL3_CC_HANDSHAKE | SSL3_CC_SERVER | SSL3_CC_WRITE) == 1;
    ok &= tls13_change_cipher_state(s, SSL3_CC_HANDSHAKE | SSL3_CC_SERVER | SSL3_CC_READ) == 1;
    // The return value is the MAC's length, 32 for SHA-256, rather than 1.
    ok &= enc->final_finish_mac(s, enc->server_finished_label, enc->server_finished_label_len, mac) == 32;
    ok &= tls13_generate_master_secret(s, s->master_secret, s->handshake_secret, 0, &len) == 1;
    ok &= tls13_change_cipher_state(s, SSL3_CC_APPLICATION | SSL3_CC_SERVER | SSL3_CC_WRITE) == 1;
    ok &= enc->final_finish_mac(s, enc->client_finished_label, enc->client_finished_label_len, mac) == 32;
    ok &= tls13_change_cipher_state(s, SSL3_CC_APPLICATION | SSL3_CC_SERVER | SSL3_CC_READ) == 1;
    benchmark::DoNotOptimize(s->resumption_master_secret);
  }
  if (!ok) state.SkipWithError("a schedule step failed");
  state.SetItemsProcessed(state.iterations());
  SSL_free(ssl);
  SSL_CTX_free(ctx);
}

// Nettle's side: the same extracts and label expansions.
struct NettleHkdf {
  // Scratch state, keyed afresh by each method, so nothing carries over between calls.
  hmac_sha256_ctx c;
  // The salt is the HMAC key and ikm the message; salt, ikm and prk are all 32 bytes.
  void extract(const unsigned char *salt, const unsigned char *ikm, unsigned char *prk) {
    hmac_sha256_set_key(&c, 32, salt);
    hkdf_extract(&c, reinterpret_cast<nettle_hash_update_func *>(hmac_sha256_update),
                 reinterpret_cast<nettle_hash_digest_func *>(hmac_sha256_digest), 32, 32, ikm, prk);
  }
  // Builds the TLS 1.3 label structure: two bytes of output length, the prefixed label with its
  // length, then the context with its length. For "key" with a 16-byte output and no context, info
  // is 0, 16, 9, "tls13 key", 0, which is 10 + 3 + 0 = 13 bytes.
  void expand_label(const unsigned char *secret, const char *label, const unsigned char *ctx, size_t ctxlen,
                    unsigned char *out, size_t outlen) {
    // Callers must keep the label within 249 bytes, as its length byte also counts the 6-byte
    // prefix, and the context within 64. The longest used here are 12 and 32.
    unsigned char info[2 + 1 + 255 + 1 + 64];
    const size_t ll = strlen(label);
    info[0] = static_cast<unsigned char>(outlen >> 8);
    info[1] = static_cast<unsigned char>(outlen);
    info[2] = static_cast<unsigned char>(6 + ll);
    memcpy(info + 3, "tls13 ", 6);
    memcpy(info + 9, label, ll);
    info[9 + ll] = static_cast<unsigned char>(ctxlen);
    // The key, IV and finished expansions pass a null context, which must not reach memcpy.
    if (ctxlen != 0) memcpy(info + 10 + ll, ctx, ctxlen);
    hmac_sha256_set_key(&c, 32, secret);
    hkdf_expand(&c, reinterpret_cast<nettle_hash_update_func *>(hmac_sha256_update),
                reinterpret_cast<nettle_hash_digest_func *>(hmac_sha256_digest), 32, 10 + ll + ctxlen, info, outlen,
                out);
  }
};

// A snapshot of the running transcript, as each step takes one.
void transcript_hash(const sha256_ctx &running, unsigned char *out) {
  // Taking a digest resets a Nettle context, so it is done on a copy and the running hash stays
  // usable.
  sha256_ctx copy = running;
  sha256_digest(&copy, 32, out);
}

void empty_hash(unsigned char *out) {
  sha256_ctx e;
  sha256_init(&e);
  sha256_digest(&e, 32, out);
}

// A traffic secret with its key and IV, and its finished key when fin is
// given.
void traffic(NettleHkdf &h, const unsigned char *from, const char *label, const unsigned char *hash,
             unsigned char *secret, unsigned char *fin) {
  // Sizes for AES-128-GCM. Both buffers are dropped on return, so DoNotOptimize below keeps their
  // expansions from being removed.
  unsigned char key[16], iv[12];
  h.expand_label(from, label, hash, 32, secret, 32);
  h.expand_label(secret, "key", nullptr, 0, key, sizeof key);
  h.expand_label(secret, "iv", nullptr, 0, iv, sizeof iv);
  // Only the handshake secrets ask for this fourth expansion; the application calls pass null and
  // make three.
  if (fin != nullptr) h.expand_label(secret, "finished", nullptr, 0, fin, 32);
  benchmark::DoNotOptimize(key);
  benchmark::DoNotOptimize(iv);
}

// The Finished value: an HMAC over the transcript hash, not over the messages themselves.
void finished_mac(const unsigned char *key, const unsigned char *hash, unsigned char *out) {
  hmac_sha256_ctx m;
  hmac_sha256_set_key(&m, 32, key);
  hmac_sha256_update(&m, 32, hash);
  hmac_sha256_digest(&m, 32, out);
}

void schedule_nettle(benchmark::State &state) {
  // Filled once outside the loop and only copied from then on.
  sha256_ctx running;
  sha256_init(&running);
  sha256_update(&running, sizeof kMessages, kMessages);
  const unsigned char zeros[32] = {};
  unsigned char early[32], derived[32], hs[32], master[32], hash[32], empty[32], chts[32], shts[32], cats[32],
      sats[32], exp[32], res[32], sfin[32], cfin[32], mac[32];
  NettleHkdf h;
  for (auto _ : state) {
    h.extract(zeros, zeros, early);
    empty_hash(empty);
    // Each extract is salted by a "derived" expansion of the secret before it: early leads to hs,
    // and hs to master.
    h.expand_label(early, "derived", empty, 32, derived, 32);
    h.extract(derived, kShared, hs);
    transcript_hash(running, hash);
    // Server first, then client, as schedule_ours changes its write state before its read state.
    // The finished keys saved here are used by the two finished_mac calls further down.
    traffic(h, hs, "s hs traffic", hash, shts, sfin);
    transcript_hash(running, hash);
    traffic(h, hs, "c hs traffic", hash, chts, cfin);
    transcript_hash(running, hash);
    finished_mac(sfin, hash, mac);
    // The value is the same as before but is computed again, so each pass pays for two empty
    // hashes.
    empty_hash(empty);
    h.expand_label(hs, "derived", empty, 32, derived, 32);
    h.extract(derived, zeros, master);
    transcript_hash(running, hash);
    traffic(h, master, "s ap traffic", hash, sats, nullptr);
    h.expand_label(master, "exp master", hash, 32, exp, 32);
    transcript_hash(running, hash);
    finished_mac(cfin, hash, mac);
    transcript_hash(running, hash);
    // This and the client traffic secret are separate expansions of master over the same hash, so
    // neither depends on the other's result.
    h.expand_label(master, "res master", hash, 32, res, 32);
    traffic(h, master, "c ap traffic", hash, cats, nullptr);
    benchmark::DoNotOptimize(res);
    benchmark::DoNotOptimize(mac);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The shared prefix lets one benchmark filter select both rows.
BENCHMARK(schedule_ours)->Name("TLS13-schedule-SHA256/ours");
BENCHMARK(schedule_nettle)->Name("TLS13-schedule-SHA256/nettle");
