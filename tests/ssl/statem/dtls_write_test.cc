// The sending side of DTLS handshake messages over an unprotected record
// layer: fragments cut to the MTU with their own 12-byte headers, the
// transcript fed as if the message went whole, the flight kept under
// sequence keys (a ChangeCipherSpec just before its Finished, never a
// HelloVerifyRequest) and sent again in order without entering the
// transcript twice; a record the path refuses as too large tried once more.
#include "ssl/d1_local.h"
#include "tests/ssl/statem/statem_fixture.h"

namespace {

using qtest::hs::Bytes;
using qtest::hs::Conn;

constexpr size_t kRecordHeader = 13;
constexpr size_t kMessageHeader = 12;

struct Datagram {
  uint8_t type;
  Bytes body;
};

// The DTLS records written so far (all in one memory stream).
std::vector<Datagram> records(const Conn &c) {
  std::vector<Datagram> out;
  BIO_flush(c->wbio);
  unsigned char *p = nullptr;
  const long n = BIO_get_mem_data(SSL_get_wbio(c.ssl()), &p);
  for (long i = 0; i + long(kRecordHeader) <= n;) {
    const size_t len = size_t(p[i + 11]) << 8 | p[i + 12];
    out.push_back({p[i], Bytes(p + i + kRecordHeader, p + i + kRecordHeader + len)});
    i += long(kRecordHeader + len);
  }
  return out;
}

size_t get24(const unsigned char *p) { return size_t(p[0]) << 16 | size_t(p[1]) << 8 | p[2]; }

// Builds a message as the driver does, through the DTLS operations.
void build(const Conn &c, int type, const Bytes &body) {
  WPACKET pkt;
  ASSERT_EQ(wpacket_init(&pkt, c->init_buf), 1);
  const SSL_ENC_METHOD *enc = c->ssl.method->ssl3_enc;
  ASSERT_EQ(enc->set_handshake_header(c.c(), &pkt, type), 1);
  if (type == SSL3_MT_CHANGE_CIPHER_SPEC)
    ASSERT_EQ(dtls_construct_change_cipher_spec(c.c(), &pkt), 1);
  else
    ASSERT_EQ(wpacket_memcpy(&pkt, body.data(), body.size()), 1);
  ASSERT_EQ(enc->close_construct_packet(c.c(), &pkt, type), 1);
  ASSERT_EQ(wpacket_finish(&pkt), 1);
}

struct DtlsConn : Conn {
  explicit DtlsConn(const SSL_METHOD *m) : Conn(m) {
    ready_for_messages();
    c()->d1->link_mtu = 1200;
  }
};

TEST(DtlsWrite, AMessageGoesOutInFragmentsThatFitTheMtuAndEntersTheTranscriptWhole) {
  DtlsConn c(DTLS_any_version_client_method());
  Bytes body(3000);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<unsigned char>(i * 7);
  build(c, SSL3_MT_CLIENT_HELLO, body);
  ASSERT_EQ(c->ssl.method->ssl3_enc->do_write(c.c()), 1);
  const size_t overhead =
      c->rlayer.wrlmethod->get_max_record_overhead(c->rlayer.wrl);
  const size_t per = 1200 - overhead - kMessageHeader;
  const auto out = records(c);
  ASSERT_EQ(out.size(), 3u);
  Bytes joined;
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char *h = out[i].body.data();
    EXPECT_EQ(out[i].type, SSL3_RT_HANDSHAKE);
    EXPECT_EQ(h[0], SSL3_MT_CLIENT_HELLO);
    EXPECT_EQ(get24(h + 1), 3000u);
    EXPECT_EQ(h[4] << 8 | h[5], 0);
    EXPECT_EQ(get24(h + 6), i * per) << i;
    const size_t want = i < 2 ? per : 3000 - 2 * per;
    EXPECT_EQ(get24(h + 9), want) << i;
    EXPECT_EQ(out[i].body.size(), want + kMessageHeader) << i;
    joined.insert(joined.end(), h + kMessageHeader, h + out[i].body.size());
  }
  EXPECT_EQ(joined, body);
  Bytes whole = {SSL3_MT_CLIENT_HELLO, 0, 0x0B, 0xB8, 0, 0, 0, 0, 0, 0, 0x0B, 0xB8};
  whole.insert(whole.end(), body.begin(), body.end());
  EXPECT_EQ(c.transcript(), whole);
  ASSERT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(c.seen[0].write_p, 1);
}

// The fragment offset of the next datagram on the other end, or -1.
long next_offset(BIO *peer) {
  unsigned char d[2048];
  const int n = BIO_read(peer, d, sizeof d);
  if (n < int(kRecordHeader + kMessageHeader)) return -1;
  return long(get24(d + kRecordHeader + 6));
}

TEST(DtlsWrite, AWriteThatWouldBlockResumesAtTheFragmentItStoppedAt) {
  DtlsConn c(DTLS_any_version_client_method());
  // Room for one datagram of the MTU at a time.
  BIO *ours = nullptr, *peer = nullptr;
  ASSERT_EQ(BIO_new_bio_dgram_pair(&ours, 1300, &peer, 1300), 1);
  SSL_set_bio(c.ssl(), SSL_get_rbio(c.ssl()), ours);
  const Bytes body(3000, 0x5A);
  build(c, SSL3_MT_CLIENT_HELLO, body);
  const size_t per = 1200 - c->rlayer.wrlmethod->get_max_record_overhead(c->rlayer.wrl) - kMessageHeader;
  EXPECT_EQ(dtls1_do_write(c.c(), SSL3_RT_HANDSHAKE), -1);
  EXPECT_EQ(next_offset(peer), 0);
  EXPECT_EQ(dtls1_do_write(c.c(), SSL3_RT_HANDSHAKE), -1);
  EXPECT_EQ(next_offset(peer), long(per));
  EXPECT_EQ(dtls1_do_write(c.c(), SSL3_RT_HANDSHAKE), 1);
  EXPECT_EQ(next_offset(peer), long(2 * per));
  EXPECT_EQ(next_offset(peer), -1);
  // Each fragment entered the transcript once.
  EXPECT_EQ(c.transcript().size(), body.size() + kMessageHeader);
  BIO_free(peer);
  ERR_clear_error();
}

unsigned key_of(const pitem *item) { return unsigned(item->priority[6]) << 8 | item->priority[7]; }

TEST(DtlsWrite, TheFlightIsKeptUnderSequenceKeysAndSentAgainInOrder) {
  DtlsConn c(DTLS_any_version_client_method());
  build(c, SSL3_MT_CLIENT_HELLO, {1, 2, 3});
  ASSERT_EQ(dtls1_do_write(c.c(), SSL3_RT_HANDSHAKE), 1);
  build(c, SSL3_MT_CHANGE_CIPHER_SPEC, {});
  ASSERT_EQ(dtls1_do_write(c.c(), SSL3_RT_CHANGE_CIPHER_SPEC), 1);
  build(c, SSL3_MT_FINISHED, Bytes(12, 9));
  ASSERT_EQ(dtls1_do_write(c.c(), SSL3_RT_HANDSHAKE), 1);
  // The ChangeCipherSpec shares the Finished's sequence number, 1.
  std::vector<unsigned> keys;
  std::vector<unsigned> ccs;
  piterator it = pqueue_iterator(c->d1->sent_messages);
  for (pitem *item = pqueue_next(&it); item != nullptr; item = pqueue_next(&it)) {
    keys.push_back(key_of(item));
    ccs.push_back(static_cast<hm_fragment *>(item->data)->msg_header.is_ccs);
  }
  EXPECT_EQ(keys, (std::vector<unsigned>{0, 1, 2}));
  EXPECT_EQ(ccs, (std::vector<unsigned>{0, 1, 0}));
  const Bytes transcript = c.transcript();
  const auto first = records(c);
  ASSERT_EQ(first.size(), 3u);

  ASSERT_EQ(dtls1_retransmit_buffered_messages(c.c()), 1);
  const auto all = records(c);
  ASSERT_EQ(all.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(all[3 + i].type, first[i].type) << i;
    EXPECT_EQ(all[3 + i].body, first[i].body) << i;
  }
  EXPECT_EQ(all[4].type, SSL3_RT_CHANGE_CIPHER_SPEC);
  EXPECT_EQ(c.transcript(), transcript);
  // A key that is not queued cannot be sent again.
  int found = 1;
  EXPECT_EQ(dtls1_retransmit_message(c.c(), 7, &found), 0);
  EXPECT_EQ(found, 0);
}

TEST(DtlsWrite, AHelloVerifyRequestIsNeverKept) {
  DtlsConn c(DTLS_any_version_server_method());
  build(c, DTLS1_MT_HELLO_VERIFY_REQUEST, {0xFE, 0xFF, 0});
  EXPECT_EQ(pqueue_size(c->d1->sent_messages), 0u);
  build(c, SSL3_MT_SERVER_HELLO, {1});
  EXPECT_EQ(pqueue_size(c->d1->sent_messages), 1u);
}

// One record a call: too long for any record, or for the connection's
// largest fragment, is refused before it goes out.
TEST(DtlsWrite, ARecordLongerThanAllowedIsRefused) {
  struct Case {
    size_t max_fragment;
    size_t len;
    int result;
    int reason;
  };
  for (const Case k : {Case{16384, 16385, -1, ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
                       Case{1024, 1025, 0, SSL_R_EXCEEDS_MAX_FRAGMENT_SIZE}}) {
    SCOPED_TRACE(k.len);
    DtlsConn c(DTLS_any_version_client_method());
    c->max_send_fragment = k.max_fragment;
    const Bytes data(k.len, 1);
    size_t written = 0;
    EXPECT_EQ(dtls1_write_bytes(c.c(), SSL3_RT_HANDSHAKE, data.data(), data.size(), &written), k.result);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), k.reason);
    // Only the fatal alert goes out.
    for (const Datagram &d : records(c)) EXPECT_EQ(d.type, SSL3_RT_ALERT);
  }
}

// Before a version is agreed the any-version method's records say DTLS 1.0,
// unless only the pre-standard version may be spoken.
TEST(DtlsWrite, TheAnyVersionMethodWritesDtls10Records) {
  struct Case {
    int max_version;
    unsigned record_version;
  };
  for (const Case k : {Case{0, 0xFEFF}, Case{DTLS1_BAD_VER, DTLS1_BAD_VER}}) {
    SCOPED_TRACE(k.max_version);
    DtlsConn c(DTLS_any_version_server_method());
    c->max_proto_version = k.max_version;
    c->version = k.max_version == 0 ? DTLS1_2_VERSION : DTLS1_BAD_VER;
    const unsigned char one = 1;
    size_t written = 0;
    ASSERT_EQ(dtls1_write_bytes(c.c(), SSL3_RT_HANDSHAKE, &one, 1, &written), 1);
    unsigned char *p = nullptr;
    ASSERT_GE(BIO_get_mem_data(SSL_get_wbio(c.ssl()), &p), long(kRecordHeader));
    EXPECT_EQ(unsigned(p[1]) << 8 | p[2], k.record_version);
  }
}

// A path that refuses the first writes as too large and says so.
struct NarrowPath {
  int refuse = 0;
  int writes = 0;
};
NarrowPath narrow;

int narrow_write(BIO *, const char *, int len) {
  ++narrow.writes;
  return narrow.refuse-- > 0 ? -1 : len;
}

long narrow_ctrl(BIO *, int cmd, long, void *) {
  return cmd == BIO_CTRL_DGRAM_MTU_EXCEEDED || cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO *new_narrow_path(int refuse) {
  static BIO_METHOD *method = [] {
    BIO_METHOD *m = BIO_meth_new(BIO_TYPE_SOURCE_SINK | BIO_get_new_index(), "narrow path");
    BIO_meth_set_write(m, narrow_write);
    BIO_meth_set_ctrl(m, narrow_ctrl);
    BIO_meth_set_create(m, [](BIO *b) {
      BIO_set_init(b, 1);
      return 1;
    });
    return m;
  }();
  narrow = {refuse, 0};
  return BIO_new(method);
}

// A record the path refuses as too large is tried once more, unless the
// application keeps the MTU it set (no MTU queries).
TEST(DtlsWrite, AnMtuRefusalIsRetriedOnceUnlessQueriesAreOff) {
  struct Case {
    uint64_t options;
    int refuse;
    int result;
    int writes;
  };
  for (const Case k : {Case{0, 1, 1, 2}, Case{0, 2, -1, 2}, Case{SSL_OP_NO_QUERY_MTU, 1, -1, 1}}) {
    SCOPED_TRACE(testing::Message() << k.options << " " << k.refuse);
    DtlsConn c(DTLS_any_version_client_method());
    SSL_set_options(c.ssl(), k.options);
    SSL_set_bio(c.ssl(), SSL_get_rbio(c.ssl()), new_narrow_path(k.refuse));
    build(c, SSL3_MT_CLIENT_HELLO, Bytes(100, 0x33));
    EXPECT_EQ(dtls1_do_write(c.c(), SSL3_RT_HANDSHAKE), k.result);
    EXPECT_EQ(narrow.writes, k.writes);
    ERR_clear_error();
  }
}

}  // namespace
