// Records a bad peer sends: cut short (the stream then ending or staying
// open), longer than any record may be, malformed (alerts and
// ChangeCipherSpec of the wrong size, unknown types and versions, empty
// records without end), CBC records whose padding or MAC was changed on
// the way, and an RSA key exchange whose premaster is wrong, which must go
// unnoticed until Finished. Each side of our own is
// under test in turn, behind the wire the test holds.
#include <string>
#include <vector>

#include "include/korvane/sslerr.h"
#include "ssl/statem/statem.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/badpeer/wire.h"

namespace {

using namespace qtest::badpeer;
using namespace qtest::hs;

class BadRecords : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
    KeyLog::clear();
  }
};

constexpr int kBadRecordMac = 20, kRecordOverflow = 22;

const char *side_name(bool client) { return client ? "client" : "server"; }

// The first record the peer sends towards s, once s is in its first
// reading state.
Rec first_record_to(Wire &w, SSL *s) {
  w.step(w.client());
  if (s == w.client()) w.pass_all(w.client());
  std::deque<Rec> &q = w.from(w.peer_of(s));
  EXPECT_FALSE(q.empty());
  if (q.empty()) return {};
  Rec r = q.front();
  q.pop_front();
  return r;
}

// --- Records cut short ----------------------------------------------------------

struct CutRow {
  const char *name;
  size_t keep;  // bytes of the record's wire form given
  bool stream_ends;
};

// A record cut anywhere, and the stream then closed, is an unexpected end
// of the stream; left open, the side waits for the rest.
TEST_F(BadRecords, CutShort) {
  const CutRow rows[] = {
      {"three header bytes, then the end", 3, true},
      {"the header alone, then the end", 5, true},
      {"half the body, then the end", 0, true},
      {"half the body, stream open", 0, false},
  };
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    for (bool client : {true, false}) {
      for (const CutRow &row : rows) {
        SCOPED_TRACE(std::string(version == TLS1_3_VERSION ? "TLS 1.3 " : "TLS 1.2 ") + side_name(client) + ": " +
                     row.name);
        Contexts x(kRsaCert, kRsaKey);
        x.both(set_version, version);
        Wire w(x.client.get(), x.server.get());
        SSL *s = client ? w.client() : w.server();
        const Bytes whole = first_record_to(w, s).wire();
        const size_t keep = row.keep != 0 ? row.keep : 5 + (whole.size() - 5) / 2;
        w.give_bytes(s, Bytes(whole.begin(), whole.begin() + static_cast<long>(keep)));
        if (row.stream_ends) w.close_towards(s);
        w.step(s);
        const SideState &st = w.state_of(s);
        if (!row.stream_ends) {
          EXPECT_FALSE(st.stopped()) << "kind " << st.kind;
          EXPECT_EQ(SSL_want(s), SSL_READING);
          continue;
        }
        EXPECT_EQ(st.kind, SSL_ERROR_SSL);
        EXPECT_EQ(st.reason, SSL_R_UNEXPECTED_EOF_WHILE_READING)
            << ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, st.reason));
      }
    }
  }
}

// A handshake message may span records; one that the stream ends inside is
// cut short the same way.
TEST_F(BadRecords, MessageCutAcrossRecords) {
  for (bool client : {true, false}) {
    SCOPED_TRACE(side_name(client));
    Contexts x(kRsaCert, kRsaKey);
    x.both(set_version, TLS1_2_VERSION);
    Wire w(x.client.get(), x.server.get());
    SSL *s = client ? w.client() : w.server();
    Rec r = first_record_to(w, s);
    r.body.resize(r.body.size() / 2);
    w.give(s, r);
    w.close_towards(s);
    w.step(s);
    EXPECT_EQ(w.state_of(s).kind, SSL_ERROR_SSL);
    EXPECT_EQ(w.state_of(s).reason, SSL_R_UNEXPECTED_EOF_WHILE_READING);
  }
}

// --- Records too long --------------------------------------------------------------

enum class Phase {
  first_record,       // the peer's first record, in the clear
  tls13_after_hello,  // protected, TLS 1.3, after the ServerHello
  tls12_done,         // protected, TLS 1.2, after the handshake
};

struct LengthRow {
  const char *name;
  int version;
  Phase phase;
  size_t length;
  int reason;
  int alert;
};

// A record in the clear holds at most 16384 bytes; a protected one at most
// 16384 + 256 in TLS 1.3 and 16384 + 320 before; a longer one is refused
// from its header, and one longer than the read buffer before any body
// byte is read.
TEST_F(BadRecords, TooLong) {
  const LengthRow rows[] = {
      {"TLS 1.2 in the clear, 16385", TLS1_2_VERSION, Phase::first_record, 16385, SSL_R_DATA_LENGTH_TOO_LONG,
       kRecordOverflow},
      {"TLS 1.2 in the clear, 16705", TLS1_2_VERSION, Phase::first_record, 16705, SSL_R_DATA_LENGTH_TOO_LONG,
       kRecordOverflow},
      {"TLS 1.2 in the clear, 65535", TLS1_2_VERSION, Phase::first_record, 65535, SSL_R_PACKET_LENGTH_TOO_LONG,
       kRecordOverflow},
      {"TLS 1.3 in the clear, 16705", TLS1_3_VERSION, Phase::first_record, 16705, SSL_R_DATA_LENGTH_TOO_LONG,
       kRecordOverflow},
      {"TLS 1.3 protected, 16641", TLS1_3_VERSION, Phase::tls13_after_hello, 16641, SSL_R_ENCRYPTED_LENGTH_TOO_LONG,
       kRecordOverflow},
      {"TLS 1.3 protected, 16705", TLS1_3_VERSION, Phase::tls13_after_hello, 16705, SSL_R_ENCRYPTED_LENGTH_TOO_LONG,
       kRecordOverflow},
      // The longest a protected record may be: on to its MAC, which fails.
      {"TLS 1.2 protected, 16704", TLS1_2_VERSION, Phase::tls12_done, 16704, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC,
       kBadRecordMac},
      {"TLS 1.2 protected, 16705", TLS1_2_VERSION, Phase::tls12_done, 16705, SSL_R_ENCRYPTED_LENGTH_TOO_LONG,
       kRecordOverflow},
  };
  for (bool client : {true, false}) {
    for (const LengthRow &row : rows) {
      SCOPED_TRACE(std::string(side_name(client)) + ": " + row.name);
      Contexts x(kRsaCert, kRsaKey);
      x.both(set_version, row.version);
      Wire w(x.client.get(), x.server.get());
      SSL *s = client ? w.client() : w.server();
      Rec r{kAppData, 0x0303, Bytes(row.length, 0)};
      switch (row.phase) {
        case Phase::first_record: {
          first_record_to(w, s);
          const unsigned char type = client ? SSL3_MT_SERVER_HELLO : SSL3_MT_CLIENT_HELLO;
          r = {kHandshake, client ? 0x0303u : 0x0301u, message(type, Bytes(row.length - 4, 0))};
          break;
        }
        case Phase::tls13_after_hello:
          ASSERT_TRUE(w.drive_to(s, client ? KRVN_HS_CR_SERVER_HELLO : KRVN_HS_EARLY_DATA));
          break;
        case Phase::tls12_done:
          ASSERT_FALSE(w.drive_to(s, -1));
          ASSERT_TRUE(w.state_of(w.client()).done && w.state_of(w.server()).done);
          break;
      }
      w.give(s, r);
      w.read_on(s);
      const SideState &st = w.state_of(s);
      EXPECT_EQ(st.kind, SSL_ERROR_SSL);
      EXPECT_EQ(st.reason, row.reason) << ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, st.reason));
      EXPECT_EQ(AlertLog::of(s).sent, row.alert);
    }
  }
}

// --- Records that are no well-formed record ------------------------------------

struct Answer {
  int reason;  // 0: the side goes on waiting
  int alert;
};

struct MalformedRow {
  const char *name;
  std::vector<Rec> records;
  Answer client, server;
};

// Each given as the first thing the side reads, in either version. A
// server's first record must be a handshake record; a stream whose first
// record is not TLS at all gets no alert.
TEST_F(BadRecords, Malformed) {
  constexpr int kUnexpected = SSL_AD_UNEXPECTED_MESSAGE, kIllegal = SSL_AD_ILLEGAL_PARAMETER;
  const Answer refused_first{SSL_R_UNEXPECTED_MESSAGE, kUnexpected};
  const MalformedRow rows[] = {
      {"ChangeCipherSpec of value 2", {{kCcs, 0x0303, {2}}}, {SSL_R_BAD_CHANGE_CIPHER_SPEC, kUnexpected},
       {SSL_R_BAD_CHANGE_CIPHER_SPEC, kUnexpected}},
      {"ChangeCipherSpec of two bytes", {{kCcs, 0x0303, {1, 1}}}, {SSL_R_BAD_CHANGE_CIPHER_SPEC, kUnexpected},
       {SSL_R_BAD_CHANGE_CIPHER_SPEC, kUnexpected}},
      {"alert of one byte", {{kAlert, 0x0303, {2}}}, {SSL_R_INVALID_ALERT, kUnexpected}, refused_first},
      {"alert of three bytes", {{kAlert, 0x0303, {2, 40, 0}}}, {SSL_R_INVALID_ALERT, kUnexpected}, refused_first},
      {"alert of level 3", {{kAlert, 0x0303, {3, 40}}}, {SSL_R_UNKNOWN_ALERT_TYPE, kIllegal}, refused_first},
      {"unknown warning", {{kAlert, 0x0303, {1, 200}}}, {0, -1}, refused_first},
      {"application data", {{kAppData, 0x0303, {1, 2, 3}}}, refused_first, refused_first},
      {"record type 99", {{99, 0x0303, {1}}}, refused_first, refused_first},
      {"record version 4.3", {{kHandshake, 0x0403, message(SSL3_MT_SERVER_HELLO)}},
       {SSL_R_WRONG_VERSION_NUMBER, -1}, {SSL_R_WRONG_VERSION_NUMBER, -1}},
      {"empty records without end", std::vector<Rec>(40, Rec{kHandshake, 0x0303, {}}),
       {SSL_R_RECORD_TOO_SMALL, kUnexpected}, {SSL_R_RECORD_TOO_SMALL, kUnexpected}},
  };
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    for (bool client : {true, false}) {
      for (const MalformedRow &row : rows) {
        SCOPED_TRACE(std::string(version == TLS1_3_VERSION ? "TLS 1.3 " : "TLS 1.2 ") + side_name(client) + ": " +
                     row.name);
        Contexts x(kRsaCert, kRsaKey);
        x.both(set_version, version);
        Wire w(x.client.get(), x.server.get());
        SSL *s = client ? w.client() : w.server();
        first_record_to(w, s);
        for (const Rec &r : row.records) w.give(s, r);
        w.step(s);
        const Answer &want = client ? row.client : row.server;
        const SideState &st = w.state_of(s);
        EXPECT_EQ(st.kind, want.reason == 0 ? SSL_ERROR_NONE : SSL_ERROR_SSL);
        EXPECT_EQ(st.reason, want.reason) << ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, st.reason));
        EXPECT_EQ(AlertLog::of(s).sent, want.alert);
      }
    }
  }
}

// --- CBC records changed on the way ------------------------------------------

struct CbcRow {
  const char *name;
  bool encrypt_then_mac;
  // The change: the byte at `from_end` before the body's end XORed with
  // `mask`; a nonzero `cut` drops that many bytes from the end instead.
  size_t from_end;
  unsigned char mask;
  size_t cut;
};

// The last byte of the second-last block is XORed into the padding length
// on decryption. However the record is wrong, the answer is the same
// bad_record_mac, so that padding and MAC cannot be told apart.
TEST_F(BadRecords, CbcPaddingAndMac) {
  const CbcRow rows[] = {
      // 16 IV bytes, then 20 of data, 20 of MAC and 8 of padding sealed.
      {"padding length changed", false, 16, 0x01, 0},
      {"padding length beyond the record", false, 16, 0xF0, 0},
      {"a data byte changed", false, 40, 0x80, 0},
      {"not a whole number of blocks", false, 0, 0, 1},
      // 16 IV bytes, 20 of data and 12 of padding sealed, then 20 of MAC.
      {"encrypt-then-MAC, padding changed", true, 36, 0x01, 0},
      {"encrypt-then-MAC, MAC changed", true, 0, 0x01, 0},
  };
  for (bool client : {true, false}) {
    for (const CbcRow &row : rows) {
      SCOPED_TRACE(std::string(side_name(client)) + ": " + row.name);
      Contexts x(kRsaCert, kRsaKey);
      x.both(set_version, TLS1_2_VERSION);
      EXPECT_EQ(SSL_CTX_set_cipher_list(x.client.get(), "ECDHE-RSA-AES128-SHA"), 1);
      if (!row.encrypt_then_mac) SSL_CTX_set_options(x.client.get(), SSL_OP_NO_ENCRYPT_THEN_MAC);
      Wire w(x.client.get(), x.server.get());
      SSL *s = client ? w.client() : w.server();
      ASSERT_FALSE(w.drive_to(s, -1));
      ASSERT_TRUE(w.state_of(w.client()).done && w.state_of(w.server()).done);
      const std::string text = "twenty bytes of data";
      ASSERT_EQ(SSL_write(w.peer_of(s), text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
      std::deque<Rec> &q = w.from(w.peer_of(s));
      ASSERT_EQ(q.size(), 1u);
      Rec r = q.front();
      ASSERT_EQ(r.type, kAppData);
      if (row.cut != 0) {
        r.body.resize(r.body.size() - row.cut);
      } else {
        r.body[r.body.size() - 1 - row.from_end] ^= row.mask;
      }
      w.give(s, r);
      w.read_on(s);
      EXPECT_EQ(w.state_of(s).kind, SSL_ERROR_SSL);
      EXPECT_EQ(w.state_of(s).reason, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
      EXPECT_EQ(AlertLog::of(s).sent, kBadRecordMac);
    }
  }
}

// --- The RSA premaster ----------------------------------------------------------------

Bytes rsa_key_exchange(const Bytes &premaster) {
  KeyPtr key(read_key(kRsaKey));
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
  size_t n = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
  Bytes body(2 + n);
  const bool ok = ctx != nullptr && EVP_PKEY_encrypt_init(ctx) == 1 &&
                  EVP_PKEY_encrypt(ctx, body.data() + 2, &n, premaster.data(), premaster.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  EXPECT_TRUE(ok);
  body.resize(2 + n);
  body[0] = static_cast<unsigned char>(n >> 8);
  body[1] = static_cast<unsigned char>(n);
  return body;
}

struct PremasterRow {
  const char *name;
  unsigned char major, minor;
  bool garbage;  // not an encryption of any block
};

// The client's key exchange replaced: a premaster with another version, one
// with the right version that is not the client's, a block that decrypts
// to nothing. The server takes each and fails only at the client's
// Finished, the same way each time.
TEST_F(BadRecords, RsaPremasterFailsAtFinished) {
  const PremasterRow rows[] = {
      {"another version", 3, 2, false},
      {"the right version, not the client's premaster", 3, 3, false},
      {"no PKCS #1 block", 0, 0, true},
  };
  for (const PremasterRow &row : rows) {
    SCOPED_TRACE(row.name);
    Contexts x(kRsaCert, kRsaKey);
    x.both(set_version, TLS1_2_VERSION);
    EXPECT_EQ(SSL_CTX_set_cipher_list(x.client.get(), "AES128-GCM-SHA256"), 1);
    Wire w(x.client.get(), x.server.get());
    ASSERT_TRUE(w.drive_to(w.server(), KRVN_HS_SW_SERVER_DONE));
    w.pass_all(w.server());
    std::deque<Rec> &q = w.from(w.client());
    ASSERT_GE(q.size(), 3u);
    ASSERT_EQ(q.front().body.at(0), SSL3_MT_CLIENT_KEY_EXCHANGE);
    Bytes premaster(48, 0xA5);
    premaster[0] = row.major;
    premaster[1] = row.minor;
    Bytes body = rsa_key_exchange(premaster);
    if (row.garbage) std::fill(body.begin() + 2, body.end(), 0x42);
    q.front().body = message(SSL3_MT_CLIENT_KEY_EXCHANGE, body);
    ASSERT_TRUE(w.pass_one(w.server()));
    EXPECT_FALSE(w.state_of(w.server()).stopped()) << "refused at the key exchange";
    EXPECT_EQ(SSL_get_state(w.server()), KRVN_HS_SR_KEY_EXCHANGE);
    while (w.pass_one(w.server()) && !w.state_of(w.server()).stopped()) {
    }
    EXPECT_EQ(w.state_of(w.server()).kind, SSL_ERROR_SSL);
    EXPECT_EQ(w.state_of(w.server()).reason, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
    EXPECT_EQ(SSL_get_state(w.server()), KRVN_HS_SR_CHANGE_CIPHER_SPEC) << "the Finished record";
    EXPECT_EQ(AlertLog::of(w.server()).sent, kBadRecordMac);
  }
}

}  // namespace
