// Reading records: the header table, a GnuTLS ClientHello, partial input,
// empty and ChangeCipherSpec records, the MAC checks, pipelining,
// compression and early data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "include/korvane/comp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/record/rl_harness.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::rl::Layer;
using qtest::rl::record;
using qtest::rl::LayerSetup;
using qtest::rl::operator+;
using Bytes = std::vector<unsigned char>;

using RecordRead = qtest::rl::RecordTest;
using qtest::rl::reason_text;

// Each vector row gets its own layer, so no state carries from row to row. A row names the header
// bytes and the expected outcome; optional columns change the role, buffer size, version or what
// was read before.
TEST_F(RecordRead, HeaderTable) {
  for (const auto &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/headers.txt")) {
    SCOPED_TRACE(k.where() + " " + k["Name"]);
    LayerSetup s;
    if (k["Layer"] == "tls12") {
      s.version = TLS1_2_VERSION;
      // A fixed-version row goes through the shared constructor and this table, so the default
      // header check judges the header instead of the any-version one.
      s.funcs = qtest::rl::plain_tls12_funcs();
    }
    if (k.get("Role") == "client") s.role = KRVN_RECORD_ROLE_CLIENT;
    if (auto b = k.get("BufferLen")) s.read_buffer_len = std::stoul(*b);
    Layer l(s);
    ASSERT_EQ(l.status, KRVN_RECORD_RETURN_SUCCESS);
    // Versions in the table are hexadecimal, hence base 16: "0304" becomes 0x0304.
    if (auto v = k.get("SetVersion")) {
      ASSERT_EQ(qtest::rl::tls().set_protocol_version(l.rl, std::stoi(*v, nullptr, 16)), 1);
    }
    // A row with Prior has one whole record read and released first, so the header under test is
    // not the first one the layer sees.
    if (auto prior = k.get("Prior")) {
      l.feed(qtest::unhex(*prior));
      ASSERT_EQ(l.take().ret, KRVN_RECORD_RETURN_SUCCESS);
    }
    Bytes in = qtest::unhex(k["Header"]);
    // Body is a count, not bytes: a 5-byte header with Body 16 is fed as 21 bytes, the last 16
    // zero.
    if (auto b = k.get("Body")) in.resize(in.size() + std::stoul(*b), 0);
    l.feed(in);
    Layer::Read r = l.read();
    if (k["Reason"] == "none") {
      ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
      EXPECT_EQ(r.type, std::stoi(k["Type"]));
      EXPECT_EQ(r.version, std::stoi(k["RecVersion"], nullptr, 16));
      EXPECT_EQ(r.data.size(), std::stoul(k["Length"]));
    } else {
      EXPECT_EQ(r.ret, KRVN_RECORD_RETURN_FATAL);
      // reason_text empties the error queue, so the reason can be fetched only once per failure.
      EXPECT_EQ(reason_text(), k["Reason"]);
    }
    // Checked for accepted and refused rows alike, so an accepted header must also leave the alert
    // code its row states.
    EXPECT_EQ(l.alert(), std::stoi(k["Alert"]));
    if (auto v = k.get("LayerVersion")) {
      EXPECT_EQ(l.rl->version, std::stoi(*v, nullptr, 16));
    }
  }
}

TEST_F(RecordRead, GnutlsClientHelloReadsAsOneHandshakeRecord) {
  const auto kat = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/gnutls_client_hello.txt");
  const Bytes wire = qtest::unhex(kat.at(0)["Record"]);
  Layer l;
  l.feed(wire);
  Layer::Read r = l.take();
  ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(r.type, KRVN_RT_HANDSHAKE);
  EXPECT_EQ(r.version, TLS1_VERSION);
  // The payload starts after the 5-byte record header; the header itself is not handed to the
  // caller.
  EXPECT_EQ(r.data, Bytes(wire.begin() + 5, wire.end()));
  EXPECT_EQ(l.cb.reported_types, std::vector<int>{KRVN_RT_HEADER});
  EXPECT_EQ(qtest::rl::tls().unprocessed_read_pending(l.rl), 0);
  // The stream is empty but not ended, so the layer asks to be called again instead of reporting
  // end of input.
  EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_RETRY);
}

// Reads before each byte is fed, so at step i the layer has had exactly i bytes. A read that falls
// short must keep what it has gathered, or the body compared at the end would have gaps.
TEST_F(RecordRead, OneByteAtATimeGivesTheSameRecord) {
  Bytes body(300);
  // The pattern differs between neighbouring bytes, so a lost or repeated byte shows. A length of
  // 300 is 0x012C, which makes both length bytes of the header count.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<unsigned char>(i * 7);
  const Bytes wire = record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, body);
  Layer l;
  for (size_t i = 0; i < wire.size(); ++i) {
    ASSERT_EQ(l.read().ret, KRVN_RECORD_RETURN_RETRY) << "at byte " << i;
    const char *s = nullptr, *lg = nullptr;
    qtest::rl::tls().get_state(l.rl, &s, &lg);
    // Bytes 0 to 4 still belong to the header. At i = 5 the header is complete, and the read that
    // parses it moves on to the body before running dry.
    EXPECT_STREQ(s, i < 5 ? "RH" : "RB") << "at byte " << i;
    EXPECT_STREQ(lg, i < 5 ? "read header" : "read body");
    l.feed({wire[i]});
  }
  Layer::Read r = l.take();
  ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(r.data, body);
  // 300 reads ran short in the body after the header was parsed; none of them may call the message
  // callback again.
  EXPECT_EQ(l.cb.reported_types.size(), 1u) << "the header is reported once";
}

TEST_F(RecordRead, EndOfInputAndMissingStream) {
  Layer l;
  // Two bytes are less than a header, so the end of the stream falls inside a record. That gives
  // EOF with no alert set, which reads as -1.
  l.feed({0x16, 0x03});
  l.end();
  EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_EOF);
  EXPECT_EQ(l.alert(), -1);
  EXPECT_EQ(qtest::rl::tls().set1_bio(l.rl, nullptr), 1);
  EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(reason_text(), "read bio not set");
  EXPECT_EQ(l.alert(), SSL_AD_INTERNAL_ERROR);
  // 99 is a marker: a request for zero bytes returns before it writes the count, and needs no
  // stream to do so.
  size_t n = 99;
  EXPECT_EQ(tls_default_read_n(l.rl, 0, 0, 0, 0, &n), KRVN_RECORD_RETURN_NON_FATAL_ERR);
  EXPECT_EQ(n, 99u);
}

// The byte reader serves DTLS too: one transport read is one datagram, and
// a record never reaches past it.
TEST_F(RecordRead, DatagramReadsStayInsideTheDatagram) {
  Layer l;
  // Set by hand on a TLS layer, so the read buffer has to be set up again below to be sized for
  // the 13-byte DTLS header. It comes to 16724, 8 more than the TLS 16716.
  l.rl->isdtls = 1;
  ASSERT_EQ(tls_setup_read_buffer(l.rl), 1);
  EXPECT_EQ(l.rl->rbuf.len, 16384u + 13 + 327);
  // A memory stream keeps no boundary between writes, so these two feeds arrive as a single
  // 70-byte read, which stands for one datagram.
  l.feed(Bytes(20, 7));
  l.feed(Bytes(50, 8));
  size_t n = 0;
  ASSERT_EQ(tls_default_read_n(l.rl, 13, l.rl->rbuf.len, 0, 1, &n), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(n, 13u);
  EXPECT_EQ(l.rl->rbuf.left, 57u) << "the memory stream gave all it held at once";
  // The fourth argument extends the current packet. The 100 bytes asked for are cut to the 57
  // left, and the packet grows from 13 to 70.
  ASSERT_EQ(tls_default_read_n(l.rl, 100, 100, 1, 0, &n), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(n, 57u) << "what is left, no more";
  EXPECT_EQ(l.rl->packet_length, 70u);
  // With nothing left of the datagram, extending fails without a fatal error and does not fetch
  // another one.
  EXPECT_EQ(tls_default_read_n(l.rl, 5, 5, 1, 0, &n), KRVN_RECORD_RETURN_NON_FATAL_ERR);
}

TEST_F(RecordRead, EmptyRecordLimit) {
  const Bytes empty = record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, {});
  Layer l;
  // The limit is on empty records in a row. The one-byte record between the two runs starts the
  // count again, so all 32 + 1 + 32 = 65 records pass.
  for (int i = 0; i < 32; ++i) l.feed(empty);
  l.feed(record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, {1}));
  for (int i = 0; i < 32; ++i) l.feed(empty);
  for (int i = 0; i < 65; ++i) ASSERT_EQ(l.take().ret, KRVN_RECORD_RETURN_SUCCESS) << "record " << i;
  // The 33rd empty record since the one that carried data.
  l.feed(empty);
  EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(reason_text(), "record too small");
  EXPECT_EQ(l.alert(), SSL_AD_UNEXPECTED_MESSAGE);
}

// A layer speaking TLS 1.3 in its first handshake, at level none.
void first_tls13_handshake(Layer &l) {
  // An ASSERT in a helper leaves only the helper; the calling test goes on after a failure here.
  ASSERT_EQ(l.status, KRVN_RECORD_RETURN_SUCCESS);
  ASSERT_EQ(qtest::rl::tls().set_protocol_version(l.rl, TLS1_3_VERSION), 1);
  // The version alone is not enough for ChangeCipherSpec records to be skipped: the last case of
  // the next test leaves this call out and gets the record back.
  qtest::rl::tls().set_first_handshake(l.rl, 1);
}

TEST_F(RecordRead, CompatibilityChangeCipherSpec) {
  const Bytes ccs = record(KRVN_RT_CHANGE_CIPHER_SPEC, TLS1_2_VERSION, {1});
  {
    Layer l;
    first_tls13_handshake(l);
    // Both records are fed together, so a single read has to drop the first and go on to the
    // second.
    l.feed(ccs + record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {2, 0, 0, 0}));
    Layer::Read r = l.take();
    ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
    EXPECT_EQ(r.type, KRVN_RT_HANDSHAKE) << "the ChangeCipherSpec is skipped";
    EXPECT_EQ(l.cb.reported_types, (std::vector<int>{KRVN_RT_HEADER, KRVN_RT_CHANGE_CIPHER_SPEC, KRVN_RT_HEADER}));
  }
  // One has the wrong value, the other the right value but a second byte. Only a body of exactly
  // one byte 1 may be skipped.
  for (const Bytes &bad : {record(KRVN_RT_CHANGE_CIPHER_SPEC, TLS1_2_VERSION, {2}),
                           record(KRVN_RT_CHANGE_CIPHER_SPEC, TLS1_2_VERSION, {1, 1})}) {
    Layer l;
    first_tls13_handshake(l);
    l.feed(bad);
    EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(reason_text(), "invalid ccs message");
    EXPECT_EQ(l.alert(), SSL_AD_UNEXPECTED_MESSAGE);
  }
  {
    Layer l;
    first_tls13_handshake(l);
    for (int i = 0; i < 32; ++i) l.feed(ccs);
    EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_RETRY) << "32 are skipped";
    // The count outlives the read that returned RETRY, so this record is the 33rd even though it
    // arrives in a later call.
    l.feed(ccs);
    EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(reason_text(), "unexpected ccs message");
  }
  {
    // Outside the first handshake it is an ordinary record.
    Layer l;
    ASSERT_EQ(qtest::rl::tls().set_protocol_version(l.rl, TLS1_3_VERSION), 1);
    l.feed(ccs);
    Layer::Read r = l.read();
    ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
    EXPECT_EQ(r.type, KRVN_RT_CHANGE_CIPHER_SPEC);
  }
}

// A version table over a test cipher and MAC: the cipher succeeds or
// fails as told and, for MAC-then-encrypt, points the MAC slot at the last
// bytes of each record; the MAC is 32 bytes of 0xA5.
struct TestProtection {
  // Static because the table's functions take no argument of the test's own. Protected's
  // constructor puts the first three back, so a test must set cipher_ok or cipher_alert after
  // building it.
  static inline bool cipher_ok = true;
  static inline bool cipher_alert = false;
  static inline size_t calls = 0;
  static inline size_t last_n_recs = 0;
  // The two failures differ on purpose: cipher_alert picks an alert itself, while a false
  // cipher_ok only raises an error and leaves the alert to the layer. With no MAC slots, as in
  // encrypt-then-MAC, success leaves the records as they are.
  static int cipher(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n, int, RECORD_MAC_BUF *macs, size_t macsize) {
    ++calls;
    last_n_recs = n;
    if (cipher_alert) return KRVN_RLAYERfatal(rl, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT), 0;
    if (!cipher_ok) return ERR_raise(ERR_LIB_SSL, SSL_R_BAD_DECOMPRESSION), 0;
    for (size_t i = 0; macs != nullptr && i < n; ++i) {
      if (recs[i].length < macsize) return 0;
      // The MAC is cut off by shortening the record: 35 bytes with a 32-byte MAC become length 3,
      // and the slot points at data + 3, still inside the record.
      recs[i].length -= macsize;
      macs[i].mac = recs[i].data + recs[i].length;
    }
    return 1;
  }
  // Ignores the record, so a test can write a matching MAC without keys. It fills 32 bytes, the
  // SHA-256 size the layer takes from its digest context.
  static int mac(TLS_RECORD_LAYER *, TLS_RL_RECORD *, unsigned char *md, int) {
    std::memset(md, 0xA5, 32);
    return 1;
  }
  static const RECORD_FUNCTIONS *funcs() {
    // Built once and kept for the whole run, since a layer stores only the pointer to its table.
    static const RECORD_FUNCTIONS f = [] {
      RECORD_FUNCTIONS t = *qtest::rl::plain_tls12_funcs();
      t.cipher = cipher;
      t.mac = mac;
      return t;
    }();
    return &f;
  }
};

// A layer over the test protection: a cipher context on a cipher of the
// given flags, and a SHA-256 digest context for the MAC's size.
class Protected {
 public:
  explicit Protected(unsigned long flags, bool etm) {
    TestProtection::cipher_ok = true;
    TestProtection::cipher_alert = false;
    TestProtection::calls = 0;
    // Block size 1 and no key. The cipher only carries the flags and gives the layer a valid
    // context; its do_cipher does nothing, as the records go through TestProtection::cipher.
    ciph_ = EVP_CIPHER_meth_new(1, 1, 0);
    EVP_CIPHER_meth_set_flags(ciph_, flags);
    EVP_CIPHER_meth_set_do_cipher(ciph_, [](EVP_CIPHER_CTX *, unsigned char *, const unsigned char *, size_t) {
      return 1;
    });
    LayerSetup s;
    s.version = TLS1_2_VERSION;
    s.level = KRVN_RECORD_PROTECTION_LEVEL_APPLICATION;
    s.funcs = TestProtection::funcs();
    layer = std::make_unique<Layer>(s);
    TLS_RECORD_LAYER *rl = layer->rl;
    rl->enc_ctx = EVP_CIPHER_CTX_new();
    EXPECT_EQ(EVP_CipherInit_ex(rl->enc_ctx, ciph_, nullptr, nullptr, nullptr, 0), 1);
    rl->md_ctx = EVP_MD_CTX_new();
    EXPECT_EQ(EVP_DigestInit_ex(rl->md_ctx, EVP_sha256(), nullptr), 1);
    // Decides who removes the MAC: the layer itself before decrypting when set, otherwise the
    // cipher through its MAC slots.
    rl->use_etm = etm ? 1 : 0;
  }
  ~Protected() {
    // The layer must go first: its cipher context was initialised on ciph_, which is freed next.
    layer.reset();
    EVP_CIPHER_meth_free(ciph_);
  }
  std::unique_ptr<Layer> layer;

 private:
  EVP_CIPHER *ciph_;
};

Bytes with_mac(Bytes body, unsigned char fill = 0xA5) {
  body.insert(body.end(), 32, fill);
  return body;
}

TEST_F(RecordRead, MacChecks) {
  // Both orders must give the same result, and the same reason and alert on a bad MAC, though the
  // MAC is stripped in different places.
  for (bool etm : {true, false}) {
    SCOPED_TRACE(etm ? "encrypt-then-MAC" : "MAC-then-encrypt");
    Protected p(0, etm);
    Layer &l = *p.layer;
    l.feed(record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, with_mac({1, 2, 3})));
    Layer::Read r = l.take();
    ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
    EXPECT_EQ(r.data, (Bytes{1, 2, 3}));
    // 0xA4 differs from 0xA5 in the lowest bit of each byte, so the MAC has the right length but
    // the wrong value.
    l.feed(record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, with_mac({1, 2, 3}, 0xA4)));
    EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(reason_text(), "decryption failed or bad record mac");
    EXPECT_EQ(l.alert(), KRVN_RL_AD_BAD_RECORD_MAC);
  }
  {
    Protected p(0, true);
    // One byte short of a 32-byte MAC, so there is nothing to split off and compare.
    p.layer->feed(record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, Bytes(31, 0xA5)));
    EXPECT_EQ(p.layer->read().ret, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(reason_text(), "length too short");
    EXPECT_EQ(TestProtection::calls, 0u) << "nothing is decrypted before the MAC is checked";
  }
  {
    // The alert the cipher chose is the one sent.
    Protected p(0, false);
    TestProtection::cipher_alert = true;
    p.layer->feed(record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, with_mac({1})));
    EXPECT_EQ(p.layer->read().ret, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(p.layer->alert(), SSL_AD_DECODE_ERROR);
  }
}

TEST_F(RecordRead, SkippingRejectedEarlyData) {
  for (int skip : {1, 0}) {
    SCOPED_TRACE(skip ? "skipping" : "not skipping");
    Protected p(0, true);
    Layer &l = *p.layer;
    // The MAC is good and is checked first, so the failure comes from the cipher, the way data
    // under an unknown key would fail.
    TestProtection::cipher_ok = false;
    l.cb.skip = skip;
    // The 20 bytes sent are above this limit of 16 and still get dropped quietly, because the
    // count is compared with the limit plus an allowance.
    l.rl->max_early_data = 16;
    // Filled with a non-zero pattern so that the reset to zero after a dropped record can be seen.
    std::memset(l.rl->sequence, 0x11, sizeof(l.rl->sequence));
    l.feed(record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, with_mac(Bytes(20, 9))));
    if (skip) {
      EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_RETRY) << "the record is dropped";
      EXPECT_EQ(ERR_peek_error(), 0u) << "the cipher's errors are taken back";
      // Counted after the 32 MAC bytes were taken off the 52-byte record.
      EXPECT_EQ(l.rl->early_data_count, 20u);
      EXPECT_EQ(Bytes(l.rl->sequence, l.rl->sequence + 8), Bytes(8, 0));
    } else {
      EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_FATAL);
      EXPECT_EQ(reason_text(), "decryption failed or bad record mac");
      EXPECT_EQ(l.alert(), KRVN_RL_AD_BAD_RECORD_MAC);
    }
  }
  {
    // Beyond the limit and its allowance the dropped data is refused.
    Protected p(0, true);
    TestProtection::cipher_ok = false;
    p.layer->cb.skip = 1;
    p.layer->rl->max_early_data = 1;
    p.layer->feed(record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, with_mac(Bytes(106, 9))));
    EXPECT_EQ(p.layer->read().ret, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(reason_text(), "too much early data");
    EXPECT_EQ(p.layer->alert(), SSL_AD_UNEXPECTED_MESSAGE);
  }
}

TEST_F(RecordRead, EarlyDataCount) {
  Layer l;
  l.rl->max_early_data = 10;
  // The arguments after the layer are length, allowance and whether this side sends. Exactly 10 of
  // 10 is accepted and added to the running count, so the next single byte makes 11 and is
  // refused.
  EXPECT_EQ(rlayer_early_data_count_ok(l.rl, 10, 0, 0), 1);
  EXPECT_EQ(rlayer_early_data_count_ok(l.rl, 1, 0, 1), 0);
  EXPECT_EQ(l.alert(), SSL_AD_INTERNAL_ERROR) << "a sender's excess is its own fault";
  EXPECT_EQ(reason_text(), "too much early data");
  l.rl->max_early_data = 0;
  // A limit of zero refuses even an empty length with an allowance of 5; the allowance only
  // stretches a limit that is above zero.
  EXPECT_EQ(rlayer_early_data_count_ok(l.rl, 0, 5, 0), 0) << "no early data allowed at all";
  ERR_clear_error();
}

TEST_F(RecordRead, PipelinedRecordsNeedAPipelineCipher) {
  for (unsigned long flags : {static_cast<unsigned long>(EVP_CIPH_FLAG_PIPELINE), 0ul}) {
    SCOPED_TRACE(flags != 0 ? "pipeline cipher" : "ordinary cipher");
    Protected p(flags, true);
    Layer &l = *p.layer;
    qtest::rl::tls().set_max_pipelines(l.rl, 3);
    // Each record carries two bytes of its own number, so both the order and the pending byte
    // counts can be checked.
    for (unsigned char i = 1; i <= 4; ++i) l.feed(record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, with_mac({i, i})));
    // read, not take: the first record stays unreleased while the pending counts are looked at.
    // With three records decrypted at once, the two not yet handed out hold 2 + 2 = 4 bytes.
    Layer::Read first = l.read();
    ASSERT_EQ(first.ret, KRVN_RECORD_RETURN_SUCCESS);
    EXPECT_EQ(TestProtection::last_n_recs, flags != 0 ? 3u : 1u);
    EXPECT_EQ(qtest::rl::tls().app_data_pending(l.rl), flags != 0 ? 4u : 0u);
    EXPECT_EQ(qtest::rl::tls().processed_read_pending(l.rl), flags != 0 ? 1 : 0);
    EXPECT_EQ(qtest::rl::tls().release_record(l.rl, first.handle, 2), 1);
    // In the pipeline case records 2 and 3 are already decrypted and 4 needs another pass; in the
    // other case each needs its own. The caller sees the same sequence.
    for (unsigned char i = 2; i <= 4; ++i) {
      Layer::Read r = l.take();
      ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
      EXPECT_EQ(r.data, (Bytes{i, i}));
    }
  }
}

// A test-only compression method: expansion doubles every byte, and a
// body starting 0xFF does not expand.
int doubling_expand(COMP_CTX *, unsigned char *out, unsigned int olen, unsigned char *in, unsigned int ilen) {
  if (ilen > 0 && in[0] == 0xFF) return -1;
  // The output must hold twice the input; otherwise expansion fails before anything is written.
  if (2 * ilen > olen) return -1;
  for (unsigned int i = 0; i < ilen; ++i) out[2 * i] = out[2 * i + 1] = in[i];
  return static_cast<int>(2 * ilen);
}
COMP_METHOD doubling = {1, "doubling", nullptr, nullptr, nullptr, doubling_expand};

TEST_F(RecordRead, Compression) {
  LayerSetup s;
  // Clears the harness's default no-compression option, which would give the smaller 16716-byte
  // buffer.
  s.options = 0;
  Layer l(s);
  // The buffer is not allocated when the layer is made, only by alloc_buffers or when needed. Its
  // size here is 1024 above the one without compression.
  EXPECT_EQ(l.rl->rbuf.len, 0u);
  ASSERT_EQ(qtest::rl::tls().alloc_buffers(l.rl), 1);
  EXPECT_EQ(l.rl->rbuf.len, 17740u) << "room for compression";
  ASSERT_EQ(tls_start_compression(l.rl, &doubling), 1);
  ASSERT_NE(l.rl->compctx, nullptr);
  EXPECT_EQ(qtest::rl::tls().get_compression(l.rl), &doubling);
  l.feed(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {1, 2}));
  Layer::Read r = l.take();
  ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(r.data, (Bytes{1, 1, 2, 2}));
  l.feed(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {0xFF}));
  EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(reason_text(), "bad decompression");
  EXPECT_EQ(l.alert(), KRVN_RL_AD_DECOMPRESSION_FAILURE);
  TLS_RL_RECORD big{};
  // TLS allows a compressed body of at most 16384 + 1024 = 17408 bytes, and this is one more. The
  // record has a null data pointer, so the length must be refused before any byte is expanded.
  big.length = 17409;
  EXPECT_EQ(tls_default_post_process_record(l.rl, &big), 0);
  EXPECT_EQ(reason_text(), "compressed length too long");
}

TEST_F(RecordRead, MaxFragmentLength) {
  Layer l;
  qtest::rl::tls().set_max_frag_len(l.rl, 512);
  // Exactly at the limit, the 5 header bytes not counted; the 513-byte body below is the first
  // size refused.
  l.feed(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, Bytes(512, 1)));
  EXPECT_EQ(l.take().ret, KRVN_RECORD_RETURN_SUCCESS);
  l.feed(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, Bytes(513, 1)));
  EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(reason_text(), "data length too long");
  EXPECT_EQ(l.alert(), KRVN_RL_AD_RECORD_OVERFLOW);
}

}  // namespace
