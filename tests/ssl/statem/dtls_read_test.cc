// The receiving side of DTLS handshake messages over a scripted read slot
// that hands out records the test lays down: reassembly in any order with
// the rebuilt header, what is kept ahead and what is dropped, the lengths
// refused, and the messages a client ignores.
#include <deque>

#include "ssl/d1_local.h"
#include "tests/ssl/statem/statem_fixture.h"

namespace {

using qtest::hs::Bytes;
using qtest::hs::Conn;

// The data shrinks as it is read, so it holds only what has not been handed out yet.
struct Rec {
  uint8_t type;
  Bytes data;
};
// One queue serves every reader, since the read slot has no place for a test's own data.
std::deque<Rec> &incoming() {
  static std::deque<Rec> q;
  return q;
}

// The read slot: the current record's bytes, what is left of it kept where
// the record layer keeps it.
int scripted_read(SSL *ssl, uint8_t, uint8_t *recvd_type, unsigned char *buf, size_t len, int, size_t *got) {
  SSL_CONNECTION *s = krvn::ssl::connection_of(ssl);
  auto &q = incoming();
  // An empty queue looks like a stream with no input yet: -1 with the reading state set and no
  // error raised.
  if (q.empty()) {
    s->rwstate = SSL_READING;
    return -1;
  }
  Rec &r = q.front();
  // A read may take less than the record. Reading the 12 header bytes of a 62-byte record leaves
  // 50 for the next call.
  const size_t n = len < r.data.size() ? len : r.data.size();
  memcpy(buf, r.data.data(), n);
  r.data.erase(r.data.begin(), r.data.begin() + long(n));
  if (recvd_type != nullptr) *recvd_type = r.type;
  *got = n;
  // One record, at index 0, is presented as current. Its length must be what is left after this
  // read, because a fragment's claimed length is checked against it.
  s->rlayer.num_recs = 1;
  s->rlayer.curr_rec = 0;
  s->rlayer.tlsrecs[0].length = r.data.size();
  // The reference into the queue is dead after this, so it has to come last.
  if (r.data.empty()) q.pop_front();
  return 1;
}

// Builds a 12-byte header and the body. The fragment length is taken from the body, while message
// length and offset are the caller's, so a test can make them disagree.
Bytes fragment(uint8_t type, size_t msg_len, unsigned seq, size_t off, const Bytes &body) {
  Bytes f(12 + body.size());
  const size_t fields[] = {msg_len, off, body.size()};
  f[0] = type;
  f[4] = static_cast<unsigned char>(seq >> 8);
  f[5] = static_cast<unsigned char>(seq);
  // The three 24-bit fields start at bytes 1, 6 and 9.
  const size_t at[] = {1, 6, 9};
  // High byte first: 3000 is 0x000BB8, so the shifts by 16, 8 and 0 give 00, 0B, B8 in bytes 1 to
  // 3.
  for (size_t k = 0; k < 3; ++k)
    for (size_t b = 0; b < 3; ++b) f[at[k] + b] = static_cast<unsigned char>(fields[k] >> (16 - 8 * b));
  for (size_t k = 0; k < body.size(); ++k) f[12 + k] = body[k];
  return f;
}

// Copies the bytes from off up to off + len; the range is not checked and must lie inside the
// body.
Bytes part(const Bytes &body, size_t off, size_t len) {
  return Bytes(body.begin() + long(off), body.begin() + long(off + len));
}

// A connection whose method table is copied with only the read slot replaced. The copy is shared
// by all readers, so two alive at once must be made from the same method.
struct Reader : Conn {
  explicit Reader(const SSL_METHOD *m) : Conn(m) {
    static SSL_METHOD scripted;
    // Assigned apart from the declaration, because a static's initializer runs only once and would
    // keep the first reader's method.
    scripted = *m;
    scripted.ssl_read_bytes = scripted_read;
    c()->ssl.method = &scripted;
    ready_for_messages();
    // Drops records that an earlier test or reader left unread.
    incoming().clear();
  }
  void lay(const Bytes &f, uint8_t type = SSL3_RT_HANDSHAKE) const { incoming().push_back({type, f}); }
  // The next message: its type, or -1.
  int next() const {
    // Neither a message type nor the failure value, so a success that sets no type would show up.
    int mt = -2;
    return dtls_get_message(c(), &mt) == 1 ? mt : -1;
  }
  // The buffer holds the 12-byte header first, and init_num counts the body alone.
  Bytes message() const { return Bytes(c()->init_buf->data, c()->init_buf->data + 12 + c()->init_num); }
};

// The bytes repeat only every 256 places, so the pieces cut at 0, 1000 and 2000 begin with 1, 201
// and 145, and a misplaced piece would show.
Bytes body_of(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 13 + 1);
  return b;
}

TEST(DtlsRead, FragmentsInAnyOrderAreDeliveredOnceWithTheHeaderOfAWholeMessage) {
  Reader r(DTLS_any_version_server_method());
  const Bytes body = body_of(3000);
  // The last piece comes first, so reassembly has to start from the middle of a message.
  for (size_t off : {2000, 0, 1000}) r.lay(fragment(SSL3_MT_CLIENT_HELLO, 3000, 0, off, part(body, off, 1000)));
  EXPECT_EQ(r.next(), SSL3_MT_CLIENT_HELLO);
  // The rebuilt header has offset 0 and fragment length 3000, as if the message had never been
  // split.
  EXPECT_EQ(r.message(), fragment(SSL3_MT_CLIENT_HELLO, 3000, 0, 0, body));
  size_t len = 0;
  ASSERT_EQ(dtls_get_message_body(r.c(), &len), 1);
  EXPECT_EQ(len, 3000u);
  // The transcript takes that header too, so the way the peer split its message leaves no trace in
  // it.
  EXPECT_EQ(r.transcript(), fragment(SSL3_MT_CLIENT_HELLO, 3000, 0, 0, body));
  EXPECT_EQ(r.next(), -1);
  EXPECT_EQ(r->rwstate, SSL_READING);
  EXPECT_EQ(pqueue_size(r->d1->buffered_messages), 0u);
  EXPECT_TRUE(qtest::drain_errors().empty());
}

// Message 0 is the one expected, so 10 is the furthest that is kept, and 11 is dropped.
TEST(DtlsRead, MessagesUpToTenAheadAreKeptAndRepeatsAreDropped) {
  Reader r(DTLS_any_version_server_method());
  const Bytes one = body_of(40);
  r.lay(fragment(SSL3_MT_CERTIFICATE, 40, 11, 0, one));
  r.lay(fragment(SSL3_MT_CERTIFICATE, 40, 10, 0, one));
  // Message 1 in two halves, then a repeat of a half: kept once, whole.
  r.lay(fragment(SSL3_MT_CLIENT_KEY_EXCHANGE, 40, 1, 0, part(one, 0, 20)));
  r.lay(fragment(SSL3_MT_CLIENT_KEY_EXCHANGE, 40, 1, 20, part(one, 20, 20)));
  r.lay(fragment(SSL3_MT_CLIENT_KEY_EXCHANGE, 40, 1, 20, part(one, 20, 20)));
  // All records are taken in, but nothing can be delivered while message 0 is missing.
  EXPECT_EQ(r.next(), -1);
  EXPECT_TRUE(incoming().empty());
  // Messages 1 and 10; the two halves of message 1 share one entry.
  EXPECT_EQ(pqueue_size(r->d1->buffered_messages), 2u);
  // The expected message, then the kept one in its turn.
  r.lay(fragment(SSL3_MT_CLIENT_HELLO, 3, 0, 0, {1, 2, 3}));
  EXPECT_EQ(r.next(), SSL3_MT_CLIENT_HELLO);
  EXPECT_EQ(r.next(), SSL3_MT_CLIENT_KEY_EXCHANGE);
  EXPECT_EQ(r.message(), fragment(SSL3_MT_CLIENT_KEY_EXCHANGE, 40, 1, 0, one));
  EXPECT_TRUE(qtest::drain_errors().empty());
}

TEST(DtlsRead, ABadFragmentIsDroppedAndTheMessageStillComes) {
  Reader r(DTLS_any_version_server_method());
  const Bytes body = body_of(3000);
  r.lay(fragment(SSL3_MT_CLIENT_HELLO, 3000, 0, 0, part(body, 0, 1000)));
  // Its message length differs from the message being put together.
  r.lay(fragment(SSL3_MT_CLIENT_HELLO, 2000, 0, 1000, part(body, 1000, 1000)));
  // It ends beyond its message.
  r.lay(fragment(SSL3_MT_CLIENT_HELLO, 3000, 0, 2500, part(body, 0, 1000)));
  // Bytes 1000 to 2999 are still missing, and this piece brings them all. Neither bad piece may
  // have changed the buffer or ended the reassembly.
  r.lay(fragment(SSL3_MT_CLIENT_HELLO, 3000, 0, 1000, part(body, 1000, 2000)));
  EXPECT_EQ(r.next(), SSL3_MT_CLIENT_HELLO);
  EXPECT_EQ(r.message(), fragment(SSL3_MT_CLIENT_HELLO, 3000, 0, 0, body));
  EXPECT_TRUE(qtest::drain_errors().empty());
}

TEST(DtlsRead, LengthsThatCannotBeAreFatal) {
  struct Case {
    const char *name;
    Bytes record;
    int reason;
  } cases[] = {
      {"longer than its record", part(fragment(SSL3_MT_CLIENT_HELLO, 100, 0, 0, Bytes(100)), 0, 62),
       SSL_R_BAD_LENGTH},
      {"an empty fragment of too long a message", fragment(SSL3_MT_CLIENT_HELLO, 17741, 0, 0, {}),
       SSL_R_EXCESSIVE_MESSAGE_SIZE},
  };
  // The first record has 62 bytes, so 50 follow the header that claims 100. The second claims
  // 17741 against the limit of 17740 set below, and is refused although it carries no body. Each
  // case needs a new reader, as the failure leaves the connection in error.
  for (const Case &k : cases) {
    Reader r(DTLS_any_version_server_method());
    r->max_cert_list = 17740;
    r.lay(k.record);
    EXPECT_EQ(r.next(), -1) << k.name;
    EXPECT_EQ(qtest::hs::first_reason(), k.reason) << k.name;
    EXPECT_EQ(krvn_statem_in_error(r.c()), 1) << k.name;
  }
}

TEST(DtlsRead, AClientIgnoresAnEmptyHelloRequestAndTakesAChangeCipherSpec) {
  Reader r(DTLS_any_version_client_method());
  r->statem.hand_state = KRVN_HS_CR_SERVER_HELLO;
  // Both messages have sequence 0: the ignored request must not use up the number that the
  // ServerHello carries.
  r.lay(fragment(SSL3_MT_HELLO_REQUEST, 0, 0, 0, {}));
  r.lay(fragment(SSL3_MT_SERVER_HELLO, 2, 0, 0, {7, 8}));
  EXPECT_EQ(r.next(), SSL3_MT_SERVER_HELLO);
  ASSERT_FALSE(r.seen.empty());
  // The request was not delivered, but it was still noted as seen.
  EXPECT_EQ(r.seen[0].data, fragment(SSL3_MT_HELLO_REQUEST, 0, 0, 0, {}));
  r.lay({1}, SSL3_RT_CHANGE_CIPHER_SPEC);
  EXPECT_EQ(r.next(), SSL3_MT_CHANGE_CIPHER_SPEC);
  // A ChangeCipherSpec has no handshake header or body to pass on; its single byte must be 1, and
  // the 2 below is fatal.
  EXPECT_EQ(r->init_num, 0u);
  r.lay({2}, SSL3_RT_CHANGE_CIPHER_SPEC);
  EXPECT_EQ(r.next(), -1);
  EXPECT_EQ(qtest::hs::first_reason(), SSL_R_BAD_CHANGE_CIPHER_SPEC);
}

// After a HelloVerifyRequest, a first ClientHello sent again (sequence 0)
// starts the exchange over; a ClientHello with its cookie queued behind an
// old one is the one taken.
TEST(DtlsRead, AServerThatSentAHelloVerifyRequestTakesTheFirstClientHelloAgain) {
  Reader r(DTLS_any_version_server_method());
  r->statem.hand_state = KRVN_HS_SW_HELLO_VERIFY_REQUEST;
  // Both counters stand at 1, as after one ClientHello read and one reply sent.
  r->d1->handshake_read_seq = 1;
  r->d1->next_handshake_write_seq = 1;
  r.lay(fragment(SSL3_MT_CLIENT_HELLO, 2, 0, 0, {4, 4}));
  EXPECT_EQ(r.next(), SSL3_MT_CLIENT_HELLO);
  EXPECT_EQ(r.message(), fragment(SSL3_MT_CLIENT_HELLO, 2, 0, 0, {4, 4}));
  EXPECT_EQ(r->d1->handshake_read_seq, 1);
  // The write counter goes back to 0, so the new reply is numbered as the first one was.
  EXPECT_EQ(r->d1->next_handshake_write_seq, 0);

  Reader q(DTLS_any_version_server_method());
  q->statem.hand_state = KRVN_HS_SW_HELLO_VERIFY_REQUEST;
  q->d1->handshake_read_seq = 1;
  q->d1->next_handshake_write_seq = 1;
  for (const unsigned seq : {0u, 1u}) {
    hm_fragment *f = dtls1_hm_fragment_new(2, 0);
    ASSERT_NE(f, nullptr);
    f->fragment[0] = f->fragment[1] = static_cast<unsigned char>(4 + seq);
    f->msg_header.type = SSL3_MT_CLIENT_HELLO;
    // Fragment and message lengths are equal, so each queued entry is a whole message.
    f->msg_header.msg_len = f->msg_header.frag_len = 2;
    f->msg_header.seq = static_cast<uint16_t>(seq);
    // The sequence number sits in the last byte of the key, which puts the old ClientHello at the
    // head of the queue.
    const unsigned char key[8] = {0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(seq)};
    ASSERT_NE(pqueue_insert(q->d1->buffered_messages, pitem_new(key, f)), nullptr);
  }
  EXPECT_EQ(q.next(), SSL3_MT_CLIENT_HELLO);
  EXPECT_EQ(q.message(), fragment(SSL3_MT_CLIENT_HELLO, 2, 1, 0, {5, 5}));
  EXPECT_EQ(q->d1->handshake_read_seq, 2);
  // Unlike above, the write counter stays at 1, because the ClientHello taken carries the expected
  // number 1. The old one is discarded, which leaves the queue empty.
  EXPECT_EQ(q->d1->next_handshake_write_seq, 1);
  EXPECT_EQ(pqueue_size(q->d1->buffered_messages), 0u);
  EXPECT_TRUE(qtest::drain_errors().empty());
}

}  // namespace
