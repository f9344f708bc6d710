// RFC 8448 on the client side, after a ClientHello of ours: section 3's
// ServerHello gives the handshake keys that open the server's flight, and
// section 5's HelloRetryRequest turns the transcript into message_hash
// plus the retry and asks for a second ClientHello with the cookie and a
// P-256 share. Then the ServerHello decisions that need the whole path: a
// record that holds more than the ServerHello, TLS 1.2's downgrade
// sentinel, the session-secret callback's length, and a session miss.
#include <gtest/gtest.h>

#include <algorithm>

#include "include/korvane/evp.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_clnt.h"
#include "tests/ssl/clnt_hello/clnt_fixture.h"
#include "tests/ssl/keysched/keysched_fixture.h"

namespace {

using namespace clnt;

// The vector file is parsed on the first call and kept for the whole run, so the returned
// references stay valid. Case 0 is the plain handshake and case 1 the retry; at() throws on an
// index past the last case instead of reading beyond it.
const qtest::KatCase &section(int i) {
  static const std::vector<qtest::KatCase> all = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/clnt_hello/rfc8448.txt");
  return all.at(static_cast<size_t>(i));
}

// Our ClientHello (so the extensions count as sent); the transcript then
// holds `transcript`, the trace's ClientHello, in its place.
Bytes send_hello(Client &c, const Bytes &transcript = {}) {
  // Raising the floor to TLS 1.2 still lets the server answer with 1.2 or 1.3. Compatibility mode
  // is cleared because it would put a session id in the hello, which a TLS 1.3 answer has to echo,
  // while the answers built by retry() carry an empty one.
  c->min_proto_version = TLS1_2_VERSION;
  c->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  Writer w;
  // The header opens a length-prefixed body that the constructor fills; wpacket_close() then
  // writes the length, so w.bytes() may be taken only after it.
  EXPECT_EQ(ssl3_set_handshake_header(c.get(), w.pkt(), SSL3_MT_CLIENT_HELLO), 1);
  EXPECT_EQ(tls_construct_client_hello(c.get(), w.pkt()), KRVN_CONSTRUCT_SUCCESS) << clnt::reason();
  EXPECT_EQ(wpacket_close(w.pkt()), 1);
  const Bytes msg = w.bytes();
  // Only the transcript is swapped. The caller still gets the message really built, which is the
  // one to inspect for extensions.
  const Bytes &t = transcript.empty() ? msg : transcript;
  // Resetting first makes this hello the sole content of the transcript, so a second call on the
  // same connection also drops the messages recorded before it.
  EXPECT_EQ(ssl3_init_finished_mac(c.get()), 1);
  EXPECT_EQ(ssl3_finish_mac(c.get(), t.data(), t.size()), 1);
  return msg;
}

// Reads a whole message (header included) as the message reader hands it
// over: in the transcript unless it is a HelloRetryRequest, the body to
// the processing function, the message in the handshake buffer.
int receive(Client &c, const Bytes &msg, bool retry = false) {
  // In TLS 1.3 the first ClientHello must be replaced by its message_hash before the retry is
  // hashed. Adding the retry here would hash it too early, so that case is left to the processing
  // function.
  if (!retry) {
    EXPECT_EQ(ssl3_finish_mac(c.get(), msg.data(), msg.size()), 1);
  }
  if (c->init_buf == nullptr) c->init_buf = BUF_MEM_new();
  EXPECT_NE(BUF_MEM_grow(c->init_buf, msg.size()), 0u);
  std::copy(msg.begin(), msg.end(), reinterpret_cast<unsigned char *>(c->init_buf->data));
  // The buffer holds header and body, but init_num counts the body alone: a 90-byte message gives
  // 86. A message shorter than the 4-byte header must not be passed.
  c->init_num = msg.size() - 4;
  const Bytes body(msg.begin() + 4, msg.end());
  // The PACKET only points into body, which therefore has to live until the call returns.
  PACKET p = reader(body);
  return tls_process_server_hello(c.get(), &p);
}

// The client's share replaced by the trace's key.
void use_trace_key(Client &c, const Bytes &priv) {
  // The key generated while building the hello is released before its slot is reused; the
  // connection then owns the replacement.
  EVP_PKEY_free(c->s3.tmp.pkey);
  c->s3.tmp.pkey = EVP_PKEY_new_raw_private_key_ex(nullptr, "X25519", nullptr, priv.data(), priv.size());
  // A fatal assertion leaves only this helper, so the calling test would carry on after a failure
  // here.
  ASSERT_NE(c->s3.tmp.pkey, nullptr);
  // The group must agree with the new key, since the server's share is matched against the group
  // the client offered.
  c->s3.group_id = kX25519;
}

// One TLS 1.3 record opened with a key and IV at sequence 0: the inner
// plaintext without its content type and padding.
Bytes open_record(const Bytes &record, const Bytes &key, const Bytes &iv) {
  const size_t tag = 16;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  // The record splits into a 5-byte header, the ciphertext and a 16-byte tag, so it must be at
  // least 21 bytes long. A 100-byte record leaves 79 bytes of ciphertext.
  Bytes ct(record.begin() + 5, record.end() - tag), tagv(record.end() - tag, record.end()), out(ct.size());
  int n = 0, m = 0;
  // The order matters: cipher, IV length, then key and IV. The call with a null output feeds the
  // record header as additional data, and the tag must be set before the final step, which checks
  // it. At sequence 0 the nonce is the IV itself, because the number XORed into it is zero.
  bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(iv.size()), nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data()) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &n, record.data(), 5) == 1 &&
            EVP_DecryptUpdate(ctx, out.data(), &n, ct.data(), static_cast<int>(ct.size())) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tag), tagv.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx, out.data() + n, &m) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // A wrong key or IV fails the tag check and yields an empty result, which the caller's size
  // assertion then reports.
  if (!ok) return {};
  out.resize(static_cast<size_t>(n + m));
  while (!out.empty() && out.back() == 0) out.pop_back();
  // The zero padding went first, so the last byte left is the content type. As that type is never
  // zero, content that itself ends in zeros is not cut short.
  if (!out.empty()) out.pop_back();
  return out;
}

// Returns the first match in the shared list of recorded installs, or null. Tests clear the list
// before receive(), otherwise an entry left by an earlier connection could be found instead.
const qtest::Install *install(int direction) {
  for (const qtest::Install &i : qtest::installs())
    if (i.direction == direction && i.level == KRVN_RL_LEVEL_HANDSHAKE) return &i;
  return nullptr;
}

TEST(Rfc8448Client, ServerHelloGivesTheKeysOfTheServersFlight) {
  const qtest::KatCase &k = section(0);
  Flow f;
  Client &c = f.c;
  set_groups(c, {kX25519, kP256});
  const Bytes ch = qtest::unhex(k["ClientHello"]);
  send_hello(c, ch);
  use_trace_key(c, qtest::unhex(k["ClientPriv"]));
  // Bytes 6 to 37 are the random, after the 4-byte header and the 2-byte version. The connection's
  // stored random then agrees with the hello in the transcript.
  std::copy(ch.begin() + 6, ch.begin() + 38, c->s3.client_random);
  qtest::installs().clear();

  ASSERT_EQ(receive(c, qtest::unhex(k["ServerHello"])), KRVN_PROCESS_CONTINUE_READING) << clnt::errors();
  EXPECT_EQ(c->version, TLS1_3_VERSION);
  EXPECT_EQ(c->hit, 0);
  EXPECT_EQ(c->s3.tmp.new_cipher, c.suite("TLS_AES_128_GCM_SHA256"));
  const qtest::Install *rd = install(KRVN_RL_DIR_READ);
  ASSERT_NE(rd, nullptr);
  EXPECT_EQ(rd->key, qtest::unhex(k["server_handshake_key"]));
  EXPECT_EQ(rd->iv, qtest::unhex(k["server_handshake_iv"]));
  // Without early data or middlebox compatibility the write key comes too.
  const qtest::Install *wr = install(KRVN_RL_DIR_WRITE);
  ASSERT_NE(wr, nullptr);
  EXPECT_EQ(wr->key, qtest::unhex(k["client_handshake_key"]));

  // This is the first record under the new read key, hence sequence 0. Opening it proves key and
  // IV against real ciphertext as well as against the listed values.
  const Bytes flight = open_record(qtest::unhex(k["ServerFlight"]), rd->key, rd->iv);
  const Bytes ee = qtest::unhex(k["EncryptedExtensions"]);
  ASSERT_GE(flight.size(), ee.size());
  // The flight packs several messages into one record and EncryptedExtensions leads, so only the
  // prefix is compared.
  EXPECT_EQ(Bytes(flight.begin(), flight.begin() + static_cast<long>(ee.size())), ee);
}

TEST(Rfc8448Client, WithMiddleboxCompatibilityOnlyTheReadKeyChanges) {
  const qtest::KatCase &k = section(0);
  Flow f;
  Client &c = f.c;
  set_groups(c, {kX25519});
  const Bytes ch = qtest::unhex(k["ClientHello"]);
  send_hello(c, ch);
  use_trace_key(c, qtest::unhex(k["ClientPriv"]));
  // The option is set after send_hello(), which clears it. The hello thus stays without a session
  // id, as the trace's ServerHello expects, and only the key change sees the option.
  c->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  qtest::installs().clear();
  ASSERT_EQ(receive(c, qtest::unhex(k["ServerHello"])), KRVN_PROCESS_CONTINUE_READING) << clnt::reason();
  EXPECT_NE(install(KRVN_RL_DIR_READ), nullptr);
  // In this mode a plaintext ChangeCipherSpec still has to go out before the client encrypts, so
  // the write key must not be installed yet.
  EXPECT_EQ(install(KRVN_RL_DIR_WRITE), nullptr);
}

TEST(Rfc8448Client, AServerHelloSharingItsRecordIsRefused) {
  const qtest::KatCase &k = section(0);
  // This layer reports data still pending. Bytes after the ServerHello in its record would be
  // under the old keys, while what follows must use the new ones.
  Flow f(&kHolding);
  Client &c = f.c;
  set_groups(c, {kX25519});
  send_hello(c, qtest::unhex(k["ClientHello"]));
  use_trace_key(c, qtest::unhex(k["ClientPriv"]));
  EXPECT_EQ(receive(c, qtest::unhex(k["ServerHello"])), KRVN_PROCESS_ERROR);
  EXPECT_EQ(c.alert(), SSL_AD_UNEXPECTED_MESSAGE);
  EXPECT_EQ(clnt::reason(), SSL_R_NOT_ON_RECORD_BOUNDARY);
}

// The extension data of one type in a ClientHello body, or empty.
Bytes extension(const Bytes &msg, unsigned type) {
  // The message starts with its handshake header. Absent and present-but-empty extensions both
  // give an empty result, so callers check the size or contents.
  PACKET p = reader(msg), sub{};
  // Skips header, version and random, 38 bytes in all. The three reads that follow step over the
  // session id, cipher suites and compression methods, whose length prefixes take 1, 2 and 1
  // bytes.
  packet_forward(&p, 4 + 2 + 32);
  packet_get_length_prefixed_1(&p, &sub);
  packet_get_length_prefixed_2(&p, &sub);
  packet_get_length_prefixed_1(&p, &sub);
  PACKET exts{}, data{};
  packet_get_length_prefixed_2(&p, &exts);
  uint32_t t = 0;
  while (packet_get_net_2(&exts, &t) != 0 && packet_get_length_prefixed_2(&exts, &data) != 0)
    if (t == type) return Bytes(packet_data(&data), packet_end(&data));
  return {};
}

TEST(Rfc8448Client, HelloRetryRequestRestartsTheTranscriptAndAsksAgain) {
  const qtest::KatCase &k = section(1);
  Flow f;
  Client &c = f.c;
  set_groups(c, {kX25519, kP256});
  const Bytes first = send_hello(c, qtest::unhex(k["ClientHello1"]));
  // A retry ends the server's turn, so the result is finished reading, where a real ServerHello
  // gives continue reading.
  ASSERT_EQ(receive(c, qtest::unhex(k["HelloRetryRequest"]), true), KRVN_PROCESS_FINISHED_READING)
      << clnt::errors();
  EXPECT_EQ(c->hello_retry_request, SSL_HRR_PENDING);
  EXPECT_EQ(c->s3.group_id, kP256);
  // The hash can be taken only from a running digest, so messages still cached are digested first.
  ASSERT_EQ(ssl3_digest_cached_records(c.get(), 1), 1);
  unsigned char hash[EVP_MAX_MD_SIZE];
  size_t len = 0;
  ASSERT_EQ(ssl_handshake_hash(c.get(), hash, sizeof hash, &len), 1);
  EXPECT_EQ(Bytes(hash, hash + len), qtest::unhex(k["TranscriptAfterRetry"]));

  // The second hello is built directly, because send_hello() would reset the transcript that now
  // holds message_hash and the retry.
  Writer w;
  ASSERT_EQ(ssl3_set_handshake_header(c.get(), w.pkt(), SSL3_MT_CLIENT_HELLO), 1);
  ASSERT_EQ(tls_construct_client_hello(c.get(), w.pkt()), KRVN_CONSTRUCT_SUCCESS) << clnt::reason();
  ASSERT_EQ(wpacket_close(w.pkt()), 1);
  const Bytes second = w.bytes();
  const Bytes cookie = qtest::unhex(k["Cookie"]);
  EXPECT_EQ(extension(second, 44), cat({u16(static_cast<unsigned>(cookie.size())), cookie}));
  const Bytes share = extension(second, 51);
  // List length, group and key length take 2 bytes each, then comes an uncompressed P-256 point:
  // the marker byte 4 and two 32-byte coordinates. That makes 71 bytes and a single share.
  ASSERT_EQ(share.size(), 2u + 2 + 2 + 65);
  EXPECT_EQ(Bytes(share.begin() + 2, share.begin() + 6), cat({u16(kP256), u16(65)}));
  EXPECT_EQ(share[6], 4);
  // The second hello must repeat the first one's random.
  EXPECT_EQ(Bytes(second.begin() + 6, second.begin() + 38), Bytes(first.begin() + 6, first.begin() + 38));
}

// A HelloRetryRequest: the fixed random, an empty session id, AES-128-GCM,
// and the extensions given.
Bytes retry(const Bytes &exts) {
  const Bytes random = qtest::unhex("cf21ad74e59a6111be1d8c021e65b891c2a211167abb8c5e079e09e2c8a8339c");
  const Bytes body = cat({u16(0x0303), random, {0}, u16(0x1301), {0}, u16(static_cast<unsigned>(exts.size())), exts});
  // The 2 is the ServerHello type and the 0 the top byte of the 24-bit length, so the body must
  // stay below 65536 bytes.
  return cat({{2, 0}, u16(static_cast<unsigned>(body.size())), body});
}

TEST(ClientRetry, ARetryThatChangesNothingOrRepeatsTheGroupIsRefused) {
  const Bytes versions = cat({u16(43), u16(2), u16(0x0304)});
  struct Case {
    const char *name;
    Bytes exts;
    int reason;
  } cases[] = {
      {"neither cookie nor group", versions, SSL_R_NO_CHANGE_FOLLOWING_HRR},
      {"the group already sent", cat({versions, u16(51), u16(2), u16(kX25519)}), SSL_R_BAD_KEY_SHARE},
  };
  for (const Case &kc : cases) {
    Flow f;
    Client &c = f.c;
    // X25519 comes first and is the group whose share goes out, which makes it the repeated group
    // in the second case.
    set_groups(c, {kX25519, kP256});
    send_hello(c);
    EXPECT_EQ(receive(c, retry(kc.exts), true), KRVN_PROCESS_ERROR) << kc.name;
    EXPECT_EQ(c.alert(), SSL_AD_ILLEGAL_PARAMETER) << kc.name;
    EXPECT_EQ(clnt::reason(), kc.reason) << kc.name;
  }
}

TEST(ClientRetry, AServerHelloMustKeepTheRetrysSuite) {
  Flow f;
  Client &c = f.c;
  set_groups(c, {kX25519, kP256});
  send_hello(c);
  ASSERT_EQ(receive(c, retry(cat({u16(43), u16(2), u16(0x0304), u16(51), u16(2), u16(kP256)})), true),
            KRVN_PROCESS_FINISHED_READING)
      << clnt::reason();
  send_hello(c);
  // The suite is 0x1302 where the retry chose 0x1301. The random is an ordinary one, so this
  // counts as the real ServerHello.
  const Bytes body = cat({u16(0x0303), Bytes(32, 5), {0}, u16(0x1302), {0}, u16(6), u16(43), u16(2), u16(0x0304)});
  EXPECT_EQ(receive(c, cat({{2, 0}, u16(static_cast<unsigned>(body.size())), body})), KRVN_PROCESS_ERROR);
  EXPECT_EQ(c.alert(), SSL_AD_ILLEGAL_PARAMETER);
  EXPECT_EQ(clnt::reason(), SSL_R_WRONG_CIPHER_RETURNED);
}

// --- the resumption ticket offered ---

TEST(ClientPskOffer, TheTicketAgeIsObfuscatedAndItsBinderComesLast) {
  clnt::TaskClock clock;
  Flow f;
  Client &c = f.c;
  SSL_SESSION *ss = c->session;
  ss->ssl_version = TLS1_3_VERSION;
  ss->cipher = c.suite("TLS_AES_128_GCM_SHA256");
  ss->cipher_id = ss->cipher->id;
  ss->master_key_length = 32;
  std::memset(ss->master_key, 0x21, 32);
  const Bytes ticket(16, 0x5C);
  ss->ext.tick = static_cast<unsigned char *>(KRVN_memdup(ticket.data(), ticket.size()));
  ss->ext.ticklen = ticket.size();
  ss->ext.tick_lifetime_hint = 7200;
  // The value is 2^32 - 4096, so an age of 5000 wraps round to 904 while 4000 gives 0xFFFFFFA0.
  // Unsigned subtraction in the check below undoes both.
  ss->ext.tick_age_add = 0xFFFFF000u;
  const KRVN_TIME now = krvn_time_now();
  // Times are unsigned nanoseconds; a clock under 5.5 seconds would make the next subtraction
  // wrap.
  ASSERT_GT(now, UINT64_C(10) * 1000000000);
  ss->time = now - UINT64_C(5500) * 1000000;
  const Bytes msg = send_hello(c);
  const Bytes psk = extension(msg, 41);
  // identities (2), the ticket (2 + 16), its age (4); binders (2), one of 1 + 32
  ASSERT_EQ(psk.size(), 2u + 2 + 16 + 4 + 2 + 1 + 32);
  // The identity list is 22 bytes long: a 2-byte ticket length, 16 ticket bytes and a 4-byte age.
  EXPECT_EQ(Bytes(psk.begin(), psk.begin() + 4), cat({u16(22), u16(16)}));
  EXPECT_EQ(Bytes(psk.begin() + 4, psk.begin() + 20), ticket);
  const uint32_t age = static_cast<uint32_t>(psk[20]) << 24 | static_cast<uint32_t>(psk[21]) << 16 |
                       static_cast<uint32_t>(psk[22]) << 8 | psk[23];
  // five seconds and a half, less the one the ticket may have waited, in
  // milliseconds, plus the age add modulo 2^32
  EXPECT_TRUE(age - 0xFFFFF000u == 4000 || age - 0xFFFFF000u == 5000) << age;
  // The binder list is 33 bytes long: one length byte of 32, then a SHA-256 sized binder.
  EXPECT_EQ(Bytes(psk.begin() + 24, psk.begin() + 27), (Bytes{0, 33, 32}));
  EXPECT_EQ(c->ext.tick_identity, 1);
  // pre_shared_key is the last extension.
  EXPECT_EQ(Bytes(msg.end() - static_cast<long>(psk.size()) - 4, msg.end() - static_cast<long>(psk.size())),
            cat({u16(41), u16(static_cast<unsigned>(psk.size()))}));
}

// --- TLS 1.2 answers to a TLS 1.3 offer ---

// A TLS 1.2 ServerHello choosing ECDHE-RSA-AES128-GCM-SHA256 with the
// session id given and a renegotiation_info answer.
Bytes tls12_hello(const Bytes &random, const Bytes &sid) {
  const Bytes exts = cat({u16(0xFF01), u16(1), {0}});
  // No supported_versions extension is sent, so the version field 0x0303 alone selects TLS 1.2.
  // The id's length must fit one byte.
  const Bytes body = cat({u16(0x0303), random, {static_cast<unsigned char>(sid.size())}, sid, u16(0xC02F), {0},
                          u16(static_cast<unsigned>(exts.size())), exts});
  return cat({{2, 0}, u16(static_cast<unsigned>(body.size())), body});
}

Bytes random_ending(const Bytes &tail) {
  // The tail overwrites the end of a constant 32-byte random, so it may be at most 32 bytes; an
  // empty one leaves the filler unchanged.
  Bytes r(32, 0x42);
  std::copy(tail.begin(), tail.end(), r.end() - static_cast<long>(tail.size()));
  return r;
}

TEST(ClientTls12Answer, TheDowngradeSentinelIsRefused) {
  // Seven letters and one version byte make eight, which land in bytes 24 to 31 of the random.
  const Bytes downgrd = {'D', 'O', 'W', 'N', 'G', 'R', 'D'};
  struct Case {
    const char *name;
    Bytes tail;
    int reason;  // 0: accepted
  } cases[] = {
      {"no sentinel", {}, 0},
      {"TLS 1.2 sentinel", cat({downgrd, {1}}), SSL_R_INAPPROPRIATE_FALLBACK},
      {"TLS 1.1 sentinel", cat({downgrd, {0}}), 0},
  };
  for (const Case &k : cases) {
    Flow f;
    Client &c = f.c;
    send_hello(c);
    const int r = receive(c, tls12_hello(random_ending(k.tail), Bytes(32, 0x11)));
    if (k.reason == 0) {
      EXPECT_EQ(r, KRVN_PROCESS_CONTINUE_READING) << k.name << " " << clnt::reason();
      EXPECT_EQ(c->version, TLS1_2_VERSION) << k.name;
      // The server's id is kept for a later resumption.
      EXPECT_EQ(Bytes(c->session->session_id, c->session->session_id + c->session->session_id_length),
                Bytes(32, 0x11))
          << k.name;
      continue;
    }
    EXPECT_EQ(r, KRVN_PROCESS_ERROR) << k.name;
    EXPECT_EQ(c.alert(), SSL_AD_ILLEGAL_PARAMETER) << k.name;
    EXPECT_EQ(clnt::reason(), k.reason) << k.name;
  }
}

// Without TLS 1.3 on offer the retry's random is only a random.
TEST(ClientTls12Answer, TheRetryRandomIsARandomWithoutTls13) {
  Flow f;
  Client &c = f.c;
  // The cap has to be set before the hello is built, because it decides which versions are
  // offered.
  c->max_proto_version = TLS1_2_VERSION;
  send_hello(c);
  const Bytes random = qtest::unhex("cf21ad74e59a6111be1d8c021e65b891c2a211167abb8c5e079e09e2c8a8339c");
  ASSERT_EQ(receive(c, tls12_hello(random, {})), KRVN_PROCESS_CONTINUE_READING) << clnt::errors();
  EXPECT_EQ(c->hello_retry_request, SSL_HRR_NONE);
  EXPECT_EQ(Bytes(c->s3.server_random, c->s3.server_random + 32), random);
}

// The callback's length is bounded by the session's buffer.
int secret_cb(SSL *, void *secret, int *len, KORVANE_STACK_OF(SSL_CIPHER) *, const SSL_CIPHER **, void *arg) {
  // On entry *len is the room in the buffer. The write is held to that room, but the length wanted
  // is reported unaltered, so 600 overruns nothing and still tests the caller's check.
  const int want = *static_cast<int *>(arg);
  std::memset(secret, 0x33, static_cast<size_t>(std::min(want, *len)));
  *len = want;
  return 1;
}

TEST(ClientTls12Answer, TheSessionSecretCallbackMustFitTheSession) {
  // 600 exceeds the 512-byte limit and 0 is no secret at all; 48 is the usual TLS 1.2 size and 512
  // the largest that fits.
  for (int want : {600, 0, 48, 512}) {
    Flow f;
    Client &c = f.c;
    send_hello(c);
    // The ticket is attached after the hello is built, so it was not offered there. It is
    // allocated with the library's allocator because the session owns and frees it.
    c->session->ext.tick = static_cast<unsigned char *>(KRVN_zalloc(8));
    c->session->ext.ticklen = 8;
    c->session_secret_cb = secret_cb;
    c->session_secret_cb_arg = &want;
    const int r = receive(c, tls12_hello(random_ending({}), {}));
    if (want > 0 && want <= 512) {
      EXPECT_EQ(r, KRVN_PROCESS_CONTINUE_READING) << want << " " << clnt::reason();
      EXPECT_EQ(c->session->master_key_length, static_cast<size_t>(want));
      continue;
    }
    EXPECT_EQ(r, KRVN_PROCESS_ERROR) << want;
    EXPECT_EQ(c.alert(), SSL_AD_INTERNAL_ERROR) << want;
    EXPECT_EQ(clnt::reason(), ERR_R_INTERNAL_ERROR) << want;
  }
}

TEST(ClientTls12Answer, AnotherIdThanTheOneOfferedIsASessionMiss) {
  Flow f;
  Client &c = f.c;
  SSL_SESSION *offered = c->session;
  offered->ssl_version = TLS1_2_VERSION;
  // This is the suite tls12_hello() selects; a resumed session has to keep its suite.
  offered->cipher = c.suite("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  offered->session_id_length = 32;
  std::memset(offered->session_id, 0x77, 32);
  // The extra reference keeps the offered session alive after the connection drops it. Without it,
  // the new session could be allocated at the same address and the pointer comparison would mean
  // nothing.
  SSL_SESSION_up_ref(offered);
  send_hello(c);
  // The counter belongs to the context, so the test checks its increase and not its absolute
  // value.
  const int misses = c->session_ctx->stats.sess_miss;
  ASSERT_EQ(receive(c, tls12_hello(random_ending({}), Bytes(32, 0x11))), KRVN_PROCESS_CONTINUE_READING)
      << clnt::reason();
  EXPECT_EQ(c->hit, 0);
  EXPECT_EQ(c->session_ctx->stats.sess_miss, misses + 1);
  EXPECT_NE(c->session, offered);
  EXPECT_EQ(Bytes(c->session->session_id, c->session->session_id + c->session->session_id_length), Bytes(32, 0x11));
  SSL_SESSION_free(offered);

  // The same id resumes.
  Flow fr;
  Client &r = fr.c;
  // No extra reference is needed here: on a hit the connection keeps this very session.
  SSL_SESSION *again = r->session;
  again->ssl_version = TLS1_2_VERSION;
  again->cipher = r.suite("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  again->session_id_length = 32;
  std::memset(again->session_id, 0x77, 32);
  send_hello(r);
  ASSERT_EQ(receive(r, tls12_hello(random_ending({}), Bytes(32, 0x77))), KRVN_PROCESS_CONTINUE_READING)
      << clnt::reason();
  EXPECT_EQ(r->hit, 1);
  EXPECT_EQ(r->session, again);
}

}  // namespace
