// Writing records through the method table: the published trace's records
// as the writer sends them, the empty-fragment prefix, the outer type of
// TLS 1.3 alerts, a transport that takes little, stalls or fails, and the
// sent buffer handed to the layer that replaces the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/record/tls13_harness.h"
#include "tests/support/kat_file.h"

namespace {

using namespace qtest::rl13;
using qtest::rl::tls;

// A transport that takes at most `per_call` bytes a call, or stalls
// asking for a retry, or takes nothing without asking.
struct Trickle {
  // kStall and kRefuse both take nothing and return 0; they differ in the retry flag, which is how
  // the writer tells a wait (RETRY) from a failure (FATAL).
  enum Mode { kTake, kStall, kRefuse };
  Mode mode = kTake;
  size_t per_call = 3;
  size_t calls = 0;
  Bytes got;

  static int write(BIO *b, const char *in, size_t len, size_t *written) {
    auto *t = static_cast<Trickle *>(BIO_get_data(b));
    ++t->calls;
    // Clears the flag a stalled call left behind; otherwise a later refusal would still look like
    // a request to retry.
    BIO_clear_retry_flags(b);
    *written = 0;
    if (t->mode == kStall) return BIO_set_retry_write(b), 0;
    if (t->mode == kRefuse) return 0;
    const size_t n = std::min(len, t->per_call);
    // Appends what was taken, so `got` holds the byte stream in sending order across calls and
    // records.
    t->got.insert(t->got.end(), in, in + n);
    *written = n;
    return 1;
  }
  static long ctrl(BIO *, int, long, void *) { return 0; }
};

// Owns a BIO whose data pointer is the member `t`, so a test can change the mode or `per_call`
// between writes and read the counters directly. Declare it before the Layer that writes to it, so
// that the layer is destroyed first.
struct TrickleBio {
  TrickleBio() : meth(BIO_meth_new(0x4a1, "trickle")) {
    BIO_meth_set_write_ex(meth, Trickle::write);
    BIO_meth_set_ctrl(meth, Trickle::ctrl);
    bio = BIO_new(meth);
    BIO_set_data(bio, &t);
    BIO_set_init(bio, 1);
  }
  ~TrickleBio() {
    // The BIO goes before the method table it was made from.
    BIO_free(bio);
    BIO_meth_free(meth);
  }
  // A copy would free the same BIO and method twice, and its BIO would still report to the first
  // object's `t`.
  TrickleBio(const TrickleBio &) = delete;
  TrickleBio &operator=(const TrickleBio &) = delete;
  Trickle t;
  BIO_METHOD *meth;
  BIO *bio;
};

// Sends one record through write_records and returns its KRVN_RECORD_RETURN_ code. The template
// points into `data` without copying it. The default version is TLS 1.2 because that is what a
// protected TLS 1.3 record carries in its header.
int write(Layer &w, uint8_t type, const Bytes &data, unsigned version = TLS1_2_VERSION) {
  KRVN_RECORD_TEMPLATE t{type, version, data.data(), data.size()};
  return tls().write_records(w.rl, &t, 1);
}

TEST(RecordWrite, TraceRecordsAsTheWriterSendsThem) {
  Cipher gcm("AES-128-GCM");
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/tls13_rfc8448.txt")) {
    SCOPED_TRACE(k.where());
    LayerSetup s = tls13(gcm.c, qtest::unhex(k["Key"]), qtest::unhex(k["IV"]), KRVN_RECORD_DIRECTION_WRITE);
    Layer w(s);
    ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS);
    // The TLS 1.3 nonce is the IV XORed with the record sequence number, so the layer must stand
    // at the case's number before its output can match the published bytes.
    advance(w, static_cast<unsigned>(std::stoul(k["Sequence"])));
    const auto type = static_cast<uint8_t>(std::stoi(k["Type"]));
    ASSERT_EQ(write(w, type, qtest::unhex(k["Content"])), KRVN_RECORD_RETURN_SUCCESS) << qtest::rl::last_reason();
    EXPECT_EQ(hex(w.sent()), hex(qtest::unhex(k["Record"])));
    EXPECT_EQ(w.cb.reported_types, (std::vector<int>{KRVN_RT_HEADER, KRVN_RT_INNER_CONTENT_TYPE}));
    // Room for the largest explicit IV (which TLS 1.3 does not use), header
    // allowance, the largest fragment, its type byte, the seal room and a
    // prefix's room.
    EXPECT_EQ(w.rl->wbuf[0].len, 16u + 12 + 16384 + 1 + 80 + 92);
  }
}

TEST(RecordWrite, Tls13AlertsAreProtectedUnlessPlaintextAlertsAreOn) {
  Cipher gcm("AES-128-GCM");
  for (int plain : {0, 1}) {
    SCOPED_TRACE(plain);
    Layer w(tls13(gcm.c, Bytes(16), Bytes(12), KRVN_RECORD_DIRECTION_WRITE));
    tls().set_plain_alerts(w.rl, plain);
    ASSERT_EQ(write(w, KRVN_RT_ALERT, {2, 40}), KRVN_RECORD_RETURN_SUCCESS);
    const Bytes sent = w.sent();
    // In plaintext the alert is the 5-byte header and its 2 bytes. Protected, it gains an inner
    // type byte and the tag, hence 5 + 3 + tag, and its outer type hides that it is an alert.
    if (plain) {
      EXPECT_EQ(sent, record(KRVN_RT_ALERT, TLS1_2_VERSION, {2, 40}));
    } else {
      ASSERT_EQ(sent.size(), 5 + 3 + kGcmTag);
      EXPECT_EQ(sent[0], KRVN_RT_APPLICATION_DATA);
    }
  }
}

// The prefix depends on the version, the option and the content type; the
// table's cipher is the identity, so a record's body is its content.
TEST(RecordWrite, EmptyFragmentPrefix) {
  Cipher cbc("AES-128-CBC");
  // A copy of the TLS 1 table with the cipher replaced and the MAC removed. It is static because
  // each layer is handed a pointer to it through `s.funcs`.
  static const RECORD_FUNCTIONS funcs = [] {
    RECORD_FUNCTIONS f = tls_1_funcs;
    f.cipher = tls_any_cipher;
    f.mac = nullptr;
    return f;
  }();
  struct Case {
    int version;
    uint64_t options;
    uint8_t type;
    bool prefix;
  };
  // TLS 1.0 CBC takes a record's IV from the last ciphertext block before it, so an empty record
  // moves the IV on ahead of application data. TLS 1.1 sends an explicit IV with each record and
  // needs no prefix. Each later row changes one thing from the first.
  const Case cases[] = {
      {TLS1_VERSION, 0, KRVN_RT_APPLICATION_DATA, true},
      {TLS1_VERSION, KRVN_RL_OPTION_NO_EMPTY_FRAGMENTS, KRVN_RT_APPLICATION_DATA, false},
      {TLS1_1_VERSION, 0, KRVN_RT_APPLICATION_DATA, false},
      {TLS1_VERSION, 0, KRVN_RT_HANDSHAKE, false},
  };
  const Bytes hello{'h', 'e', 'l', 'l', 'o'};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.options << " " << int{c.type});
    LayerSetup s;
    s.version = c.version;
    s.level = KRVN_RECORD_PROTECTION_LEVEL_APPLICATION;
    s.direction = KRVN_RECORD_DIRECTION_WRITE;
    s.options = qtest::rl::kNoCompression | c.options;
    s.ciph = cbc.c;
    s.funcs = &funcs;
    Layer w(s);
    ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS);
    ASSERT_EQ(write(w, c.type, hello, static_cast<unsigned>(c.version)), KRVN_RECORD_RETURN_SUCCESS)
        << qtest::rl::last_reason();
    Bytes want = record(c.type, c.version, hello);
    // The prefix is a bare 5-byte header with length 0, so "hello" goes out as 5 + 10 = 15 bytes
    // instead of 10.
    if (c.prefix) want = record(KRVN_RT_APPLICATION_DATA, c.version, {}) + want;
    EXPECT_EQ(hex(w.sent()), hex(want));
    // The prefix has a write buffer of its own, number 0, and the data moves to number 1.
    EXPECT_EQ(w.rl->numwpipes, c.prefix ? 2u : 1u);
    if (c.prefix) {
      EXPECT_EQ(w.rl->wbuf[0].len, 1116u);
    }
  }
}

// A TLS 1.3 write layer over the given transport. Key and IV are arbitrary fixed bytes, since the
// tests using it check lengths and results, not ciphertext.
LayerSetup over(BIO *transport, const EVP_CIPHER *ciph) {
  LayerSetup s = tls13(ciph, Bytes(16, 7), Bytes(12, 9), KRVN_RECORD_DIRECTION_WRITE);
  s.transport = transport;
  return s;
}

TEST(RecordWrite, ASlowTransportGetsTheWholeRecordInOneCall) {
  Cipher gcm("AES-128-GCM");
  TrickleBio tb;
  Layer w(over(tb.bio, gcm.c));
  ASSERT_EQ(write(w, KRVN_RT_APPLICATION_DATA, Bytes(40, 'x')), KRVN_RECORD_RETURN_SUCCESS);
  // Header, 40 bytes of content plus the inner type byte, and the tag. With a 16-byte tag that is
  // 62 bytes, so at 3 a call the writer loops 21 times, the last call taking 2.
  const size_t total = 5 + 41 + kGcmTag;
  EXPECT_EQ(tb.t.got.size(), total);
  EXPECT_EQ(tb.t.calls, (total + 2) / 3);
  // `nextwbuf` indexes the buffer to send next; reaching `numwpipes` means nothing is left to
  // send.
  EXPECT_EQ(w.rl->nextwbuf, w.rl->numwpipes);
}

TEST(RecordWrite, AStalledWriteIsRetriedAndMayNotBeReplaced) {
  Cipher gcm("AES-128-GCM");
  TrickleBio tb;
  Layer w(over(tb.bio, gcm.c));
  tb.t.per_call = 20;
  const Bytes data(40, 'x');
  ASSERT_EQ(write(w, KRVN_RT_APPLICATION_DATA, Bytes(1, 'a')), KRVN_RECORD_RETURN_SUCCESS);
  // Bytes of the first record, which went out in full; subtracted below so that the stalled record
  // is counted alone.
  const size_t first = tb.t.got.size();
  tb.t.mode = Trickle::kStall;
  EXPECT_EQ(write(w, KRVN_RT_APPLICATION_DATA, data), KRVN_RECORD_RETURN_RETRY);
  // The stalled record is already sealed in the write buffer, so a second write is refused even
  // with identical data. The refusal leaves the waiting bytes alone, as the retry below shows.
  EXPECT_EQ(write(w, KRVN_RT_APPLICATION_DATA, data), KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(w.alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  ERR_clear_error();
  tb.t.mode = Trickle::kTake;
  // Takes no template: it sends what the buffer still holds, without sealing the data again.
  EXPECT_EQ(tls().retry_write_records(w.rl), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(tb.t.got.size() - first, 5 + 41 + kGcmTag) << "the stalled record, once";
}

// A transport that takes nothing and asks for no retry has failed: the
// write is not counted as sent, and the bytes stay for a later retry.
TEST(RecordWrite, ATransportThatTakesNothingFails) {
  Cipher gcm("AES-128-GCM");
  TrickleBio tb;
  Layer w(over(tb.bio, gcm.c));
  tb.t.mode = Trickle::kRefuse;
  EXPECT_EQ(write(w, KRVN_RT_APPLICATION_DATA, Bytes(10, 'x')), KRVN_RECORD_RETURN_FATAL);
  const unsigned long e = ERR_peek_last_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_SYS);
  ERR_clear_error();
  // A failed transport sets no alert, unlike the misuse in the test above, which sets
  // internal_error.
  EXPECT_EQ(w.alert(), -1);
  // Still on the first buffer with its whole record left: header, 10 bytes plus the type byte, and
  // the tag.
  EXPECT_EQ(w.rl->nextwbuf, 0u);
  EXPECT_EQ(w.rl->wbuf[0].left, 5 + 11 + kGcmTag);
  EXPECT_TRUE(tb.t.got.empty());
}

}  // namespace

namespace {

// Calls get_max_records directly on a bare layer, with two made-up ciphers that differ in the
// pipeline flag.
TEST(RecordWrite, HowManyRecordsAWriteMayBecome) {
  EVP_CIPHER *pipeline = EVP_CIPHER_meth_new(1, 1, 0);
  EVP_CIPHER_meth_set_flags(pipeline, EVP_CIPH_FLAG_PIPELINE);
  EVP_CIPHER *plain = EVP_CIPHER_meth_new(2, 1, 0);
  struct Case {
    int version;
    EVP_CIPHER *ciph;
    size_t max_pipelines;
    size_t len;
    size_t preffrag;
    size_t want;
  };
  // The first row needs 10000 / 4096 rounded up, 3 records, within the 4 pipelines allowed; a
  // limit of 2 cuts that to 2. TLS 1.0, a cipher without the flag, no pipelines, no data or no
  // preferred fragment size each give 1.
  const Case cases[] = {
      {TLS1_2_VERSION, pipeline, 4, 10000, 4096, 3}, {TLS1_VERSION, pipeline, 4, 10000, 4096, 1},
      {TLS1_2_VERSION, plain, 4, 10000, 4096, 1},    {TLS1_2_VERSION, pipeline, 2, 10000, 4096, 2},
      {TLS1_2_VERSION, pipeline, 0, 10000, 4096, 1}, {TLS1_2_VERSION, pipeline, 4, 0, 4096, 1},
      {TLS1_1_VERSION, pipeline, 4, 4096, 4096, 1},  {TLS1_2_VERSION, pipeline, 4, 10000, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.max_pipelines << " " << c.len << " " << c.preffrag);
    TLS_RECORD_LAYER rl{};
    rl.version = c.version;
    rl.max_pipelines = c.max_pipelines;
    rl.enc_ctx = EVP_CIPHER_CTX_new();
    // No key or IV is given: this just attaches the cipher to the context, so that its flags can
    // be looked up.
    ASSERT_EQ(EVP_CipherInit_ex(rl.enc_ctx, c.ciph, nullptr, nullptr, nullptr, 1), 1);
    // The preferred size is passed by address, so the call gets a copy rather than the const row.
    size_t pref = c.preffrag;
    EXPECT_EQ(tls_1_funcs.get_max_records(&rl, KRVN_RT_APPLICATION_DATA, c.len, 16384, &pref), c.want);
    EVP_CIPHER_CTX_free(rl.enc_ctx);
  }
  EVP_CIPHER_meth_free(pipeline);
  EVP_CIPHER_meth_free(plain);
}

// A key change: the protected layer takes the unprotected one's buffer
// once it is all sent, and writes what a layer with a buffer of its own
// would; a buffer with bytes waiting, or of another size, stays.
TEST(RecordWrite, AKeyChangeHandsTheSentBufferToTheProtectedLayer) {
  Cipher gcm("AES-128-GCM");
  const Bytes hello{'h', 'e', 'l', 'l', 'o'};
  auto plain = [] {
    LayerSetup s;
    s.direction = KRVN_RECORD_DIRECTION_WRITE;
    return s;
  };
  auto keyed = [&] { return tls13(gcm.c, Bytes(16, 1), Bytes(12, 2), KRVN_RECORD_DIRECTION_WRITE); };
  // `after` and `fresh` share key, IV and starting sequence number, so their first records must be
  // identical whichever buffer they were built in.
  Layer before(plain()), after(keyed()), fresh(keyed());
  ASSERT_EQ(before.status, KRVN_RECORD_RETURN_SUCCESS);
  ASSERT_EQ(after.status, KRVN_RECORD_RETURN_SUCCESS);
  ASSERT_EQ(write(before, KRVN_RT_HANDSHAKE, hello), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(hex(before.sent()), hex(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, hello)));
  unsigned char *buf = before.rl->wbuf[0].buf;
  // The taker comes first, then the giver, each after its method table. The result is 1 when the
  // buffer moved and 0 when both layers keep what they had.
  ASSERT_EQ(krvn_rlayer_take_buffers(&tls(), after.rl, &tls(), before.rl), 1);
  EXPECT_EQ(after.rl->wbuf[0].buf, buf);
  // The giver must let go of the pointer, or both layers would own the same memory.
  EXPECT_EQ(before.rl->wbuf[0].buf, nullptr);
  EXPECT_EQ(before.rl->numwpipes, 0u);
  ASSERT_EQ(write(after, KRVN_RT_APPLICATION_DATA, hello), KRVN_RECORD_RETURN_SUCCESS);
  ASSERT_EQ(write(fresh, KRVN_RT_APPLICATION_DATA, hello), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(after.rl->wbuf[0].buf, buf) << "kept, not made again";
  EXPECT_EQ(hex(after.sent()), hex(fresh.sent()));
  // `after` has sent everything, so what prevents this move is the buffer `fresh` made for its own
  // write.
  EXPECT_EQ(krvn_rlayer_take_buffers(&tls(), fresh.rl, &tls(), after.rl), 0) << "the taker has a buffer";

  struct Case {
    const char *name;
    // Breaks one condition of an otherwise acceptable move, on either the giver or the taker.
    void (*spoil)(TLS_RECORD_LAYER *from, TLS_RECORD_LAYER *to);
  };
  const Case kept[] = {
      {"bytes wait to be sent", [](TLS_RECORD_LAYER *from, TLS_RECORD_LAYER *) { from->wbuf[0].left = 3; }},
      {"a smaller fragment limit", [](TLS_RECORD_LAYER *, TLS_RECORD_LAYER *to) { tls().set_max_frag_len(to, 512); }},
  };
  for (const Case &c : kept) {
    SCOPED_TRACE(c.name);
    Layer from(plain()), to(keyed());
    ASSERT_EQ(write(from, KRVN_RT_HANDSHAKE, hello), KRVN_RECORD_RETURN_SUCCESS);
    c.spoil(from.rl, to.rl);
    EXPECT_EQ(krvn_rlayer_take_buffers(&tls(), to.rl, &tls(), from.rl), 0);
    EXPECT_NE(from.rl->wbuf[0].buf, nullptr);
    EXPECT_EQ(to.rl->numwpipes, 0u);
    // Takes back the 3 waiting bytes the first row invented, before the layer is destroyed.
    from.rl->wbuf[0].left = 0;
  }
  Layer from(plain()), to(keyed());
  ASSERT_EQ(write(from, KRVN_RT_HANDSHAKE, hello), KRVN_RECORD_RETURN_SUCCESS);
  // The pair would qualify under one method, as the first move showed; naming the DTLS table for
  // the taker is enough to refuse it.
  EXPECT_EQ(krvn_rlayer_take_buffers(&krvn_dtls_record_method, to.rl, &tls(), from.rl), 0) << "another method";
}

}  // namespace
