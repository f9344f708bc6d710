// The shim's record-layer method driven directly, as the connection drives
// it, with the channel's callbacks recorded: secrets by level, handshake
// records offered in parts, alerts, records read and released, and the
// refusals that put the shim in error.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_tls_method.h"
#include "ssl/ssl_method.h"
#include "tests/ssl/quic/tls_shim/shim_recorder.h"
#include "tests/support/err_records.h"

namespace {

using qtest::qtls::Bytes;
using qtest::qtls::Recorder;
// The tests reach the layers' slots through this table, as the TLS code does, so a layer made by
// make() is also freed through it.
const KRVN_RECORD_METHOD &M = krvn_quic_tls_record_method;

// One call of the message callback. The defaulted comparison lets a test compare the whole list at
// once, so the number and order of calls are checked along with their contents.
struct Msg {
  int write_p, version, content_type;
  Bytes data;
  bool operator==(const Msg &) const = default;
};
// The list is shared by all tests in the file and emptied by fresh(). Its address is also the
// callback argument make() hands to a layer, which on_msg checks on each call.
std::vector<Msg> &msgs() {
  static std::vector<Msg> m;
  return m;
}
// Copies the bytes into the list, since the buffer is only lent for the call. The check on arg
// shows that the layer passes back the pointer its constructor was given.
void on_msg(int write_p, int version, int content_type, const void *buf, size_t len, void *arg) {
  EXPECT_EQ(arg, &msgs());
  const auto *p = static_cast<const unsigned char *>(buf);
  msgs().push_back({write_p, version, content_type, Bytes(p, p + len)});
}
// Layers made with kNone have no message callback, so the refusal tables that use it also run the
// write and read paths without one.
const KRVN_DISPATCH kWithMsg[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_RLAYER_MSG_CALLBACK, on_msg), KRVN_DISPATCH_END};
const KRVN_DISPATCH kNone[] = {KRVN_DISPATCH_END};

struct CipherFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
struct MdFree {
  void operator()(EVP_MD *m) const { EVP_MD_free(m); }
};

// Holds one shim, its recorder, one stream and the layers made on them. Table tests whose rows put
// the shim in error call fresh() for each row, because in_error() would otherwise still answer for
// the row before.
class QuicTlsMethod : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  void TearDown() override {
    drop();
    ERR_clear_error();
  }
  // The layers go first, because they were built on the stream and the shim released after them.
  // The first call from SetUp finds nothing to free, which is fine: the loop is empty and BIO_free
  // accepts null.
  void drop() {
    for (KRVN_RECORD_LAYER *l : layers_) M.free(l);
    layers_.clear();
    BIO_free(bio_);
    bio_ = nullptr;
    qtls_.reset();
  }
  // A new shim, recorder and stream, for each row of a table.
  void fresh() {
    drop();
    ERR_clear_error();
    msgs().clear();
    // The recorder is reset in place before its callbacks are handed to the new shim. Results a
    // test wants to force, such as yield_result or send_result, must therefore be set after
    // fresh() and not before.
    rec_ = Recorder{};
    const QUIC_TLS_ARGS a = rec_.args(nullptr, false);
    qtls_.reset(krvn_quic_tls_new(&a));
    ASSERT_NE(qtls_, nullptr);
    // Handshake bytes travel through the recorder's callbacks, not this stream. The tests look
    // only at the retry flags the layer sets on it.
    bio_ = BIO_new(BIO_s_null());
    ASSERT_NE(bio_, nullptr);
  }

  // A layer, or null with *result the constructor's answer.
  KRVN_RECORD_LAYER *make(int level, int direction, const char *cipher, const char *md, int *result = nullptr,
                          const KRVN_DISPATCH *fns = kWithMsg) {
    // These references end when make() returns, while the layer lives on until drop(), so a layer
    // cannot count on the caller to keep its cipher or digest.
    std::unique_ptr<EVP_CIPHER, CipherFree> c(EVP_CIPHER_fetch(nullptr, cipher, nullptr));
    std::unique_ptr<EVP_MD, MdFree> d(EVP_MD_fetch(nullptr, md, nullptr));
    EXPECT_TRUE(c && d) << cipher << " " << md;
    // The buffer fits the longest digest used, 48 bytes for SHA-384, and the constructor is told
    // only the digest's own size. Each byte depends on level and position: level 4 gives 64, 65,
    // 66 and so on, so a secret from another level or a shifted copy shows.
    unsigned char secret[48];
    for (size_t i = 0; i < sizeof secret; i++) secret[i] = static_cast<unsigned char>(level * 16 + i);
    KRVN_RECORD_LAYER *rl = reinterpret_cast<KRVN_RECORD_LAYER *>(&rec_);  // must be overwritten
    const int r = M.new_record_layer(nullptr, nullptr, TLS1_3_VERSION, 0, direction, level, 0, secret,
                                     EVP_MD_get_size(d.get()), nullptr, 0, nullptr, 0, nullptr, 0, c.get(), 16, 0,
                                     nullptr, nullptr, d.get(), nullptr, bio_, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, fns, &msgs(), qtls_.get(), &rl);
    if (result != nullptr) *result = r;
    // On refusal the constructor must have set rl to null, which the non-null starting value makes
    // visible. Such a layer is not put in layers_, so drop() will not free it.
    if (r != KRVN_RECORD_RETURN_SUCCESS) {
      EXPECT_EQ(rl, nullptr);
      return nullptr;
    }
    layers_.push_back(rl);
    return rl;
  }
  // Asks only whether the shim is in error; the null arguments decline the details of which error
  // it was.
  bool in_error() { return krvn_quic_tls_get_error(qtls_.get(), nullptr, nullptr, nullptr) == 1; }
  // The one error queued, its reason; the shim in error and alert 80.
  void expect_failed(KRVN_RECORD_LAYER *rl, int reason) {
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, reason, ""}));
    EXPECT_TRUE(in_error());
    // A refused constructor leaves no layer to ask for an alert, so those callers pass null.
    if (rl != nullptr) {
      EXPECT_EQ(M.get_alert_code(rl), SSL_AD_INTERNAL_ERROR);
    }
  }

  // Does two jobs: it keeps what the shim's callbacks were given, and its result fields decide
  // what those callbacks answer.
  Recorder rec_;
  std::unique_ptr<QUIC_TLS, qtest::qtls::ShimFree> qtls_;
  BIO *bio_ = nullptr;
  // Layers owned by the fixture, added only when the constructor succeeded.
  std::vector<KRVN_RECORD_LAYER *> layers_;
};

// The record layer's levels are not numbered in QUIC's order: early data is QUIC level 2 and the
// handshake level 1. The rows also cover the three suites and both directions.
TEST_F(QuicTlsMethod, EachProtectedLevelYieldsItsSecretAtItsQuicLevel) {
  const struct {
    int level, direction;
    const char *cipher, *md;
    uint32_t quic_level, suite;
  } rows[] = {
      {KRVN_RECORD_PROTECTION_LEVEL_EARLY, KRVN_RECORD_DIRECTION_WRITE, "AES-128-GCM", "SHA256", 2, 1},
      {KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE, KRVN_RECORD_DIRECTION_READ, "AES-256-GCM", "SHA384", 1, 2},
      {KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, KRVN_RECORD_DIRECTION_WRITE, "ChaCha20-Poly1305", "SHA256", 3, 3},
      {KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, KRVN_RECORD_DIRECTION_READ, "AES-128-GCM", "SHA256", 3, 1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.cipher);
    // The rows share one shim, so only the secrets are cleared between them. The checks after the
    // loop then cover all four layers together.
    rec_.secrets.clear();
    ASSERT_NE(make(row.level, row.direction, row.cipher, row.md), nullptr);
    ASSERT_EQ(rec_.secrets.size(), 1u);
    const qtest::qtls::Secret &s = rec_.secrets[0];
    EXPECT_EQ(s.level, row.quic_level);
    EXPECT_EQ(s.direction, row.direction == KRVN_RECORD_DIRECTION_WRITE ? 1 : 0);
    EXPECT_EQ(s.suite, row.suite);
    // The digest is reported under its provider name, so a fetch of SHA256 comes back as SHA2-256.
    EXPECT_EQ(s.md, std::string(row.md) == "SHA384" ? "SHA2-384" : "SHA2-256");
    ASSERT_EQ(s.secret.size(), std::string(row.md) == "SHA384" ? 48u : 32u);
    EXPECT_EQ(s.secret[1], static_cast<unsigned char>(row.level * 16 + 1));
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_FALSE(in_error());
}

// make() passes a secret at this level too, and the layer must not hand it to the channel.
TEST_F(QuicTlsMethod, TheUnprotectedLevelYieldsNoSecret) {
  ASSERT_NE(make(KRVN_RECORD_PROTECTION_LEVEL_NONE, KRVN_RECORD_DIRECTION_WRITE, "AES-128-GCM", "SHA256"), nullptr);
  EXPECT_TRUE(rec_.secrets.empty());
}

// The rows fail for different causes: a cipher with no QUIC suite here, a level outside the known
// ones, and a channel callback that turns the secret down. The last uses a valid cipher and level,
// so only the callback can be the cause.
TEST_F(QuicTlsMethod, RefusedLayersFreeThemselvesAndPutTheShimInError) {
  const struct {
    const char *what;
    int level;
    const char *cipher;
    int yield_result;
    int reason;
  } rows[] = {
      {"CCM suite", KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE, "AES-128-CCM", 1, SSL_R_UNKNOWN_CIPHER_TYPE},
      {"level 4", 4, "AES-128-GCM", 1, ERR_R_INTERNAL_ERROR},
      {"secret refused", KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE, "AES-128-GCM", 0, ERR_R_INTERNAL_ERROR},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    fresh();
    rec_.yield_result = row.yield_result;
    // Starts at 1 so that the 0 expected below has to come from the constructor.
    int result = 1;
    EXPECT_EQ(make(row.level, KRVN_RECORD_DIRECTION_READ, row.cipher, "SHA256", &result), nullptr);
    EXPECT_EQ(result, 0);
    expect_failed(nullptr, row.reason);
  }
}

TEST_F(QuicTlsMethod, AHandshakeRecordTakenInPartsIsRetriedFromWhereItStopped) {
  KRVN_RECORD_LAYER *rl = make(KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE, KRVN_RECORD_DIRECTION_WRITE, "AES-128-GCM",
                               "SHA256");
  ASSERT_NE(rl, nullptr);
  // A length of 300 needs both length bytes of the record header: 1 * 256 + 44, the last two bytes
  // in the expected header message.
  Bytes record(300);
  for (size_t i = 0; i < record.size(); i++) record[i] = static_cast<unsigned char>(i);
  KRVN_RECORD_TEMPLATE t{SSL3_RT_HANDSHAKE, TLS1_2_VERSION, record.data(), record.size()};
  // The recorder accepts 100 bytes on the first offer. With the list then used up, it takes all of
  // the next one.
  rec_.take = {100};
  msgs().clear();
  EXPECT_EQ(M.write_records(rl, &t, 1), KRVN_RECORD_RETURN_RETRY);
  EXPECT_TRUE(BIO_should_write(bio_) && BIO_should_retry(bio_));
  EXPECT_EQ(reinterpret_cast<QUIC_TLS_RL *>(rl)->written, 100u);
  // A protected level shows an application-data header and the inner type.
  EXPECT_EQ(msgs(), (std::vector<Msg>{{1, TLS1_3_VERSION, 256, {23, 3, 3, 1, 44}}, {1, TLS1_3_VERSION, 257, {22}}}));

  t.buflen = 1;  // the retry goes by the record it saved
  // Had the retry read the template again, it would see a length of 1, below the 100 bytes already
  // written. Instead it offers 300 - 100 = 200 bytes, and the two parts join up to the whole
  // record.
  EXPECT_EQ(M.retry_write_records(rl), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(rec_.offers, (std::vector<size_t>{300, 200}));
  EXPECT_EQ(rec_.sent[1], record);  // the level of the write secret
  // The count returns to zero so that the next record starts from its first byte, and the retry
  // flag is cleared so that the caller does not wait again.
  EXPECT_EQ(reinterpret_cast<QUIC_TLS_RL *>(rl)->written, 0u);
  EXPECT_FALSE(BIO_should_retry(bio_));
  EXPECT_FALSE(in_error());
}

// The header bytes take type 22 and version 3, 1 from the template, with length 0, 4, while the
// callback's own version argument stays TLS 1.3.
TEST_F(QuicTlsMethod, UnprotectedRecordsShowTheirOwnTypeAndNoInnerType) {
  KRVN_RECORD_LAYER *rl = make(KRVN_RECORD_PROTECTION_LEVEL_NONE, KRVN_RECORD_DIRECTION_WRITE, "AES-128-GCM", "SHA256");
  ASSERT_NE(rl, nullptr);
  const unsigned char hello[4] = {1, 0, 0, 0};
  KRVN_RECORD_TEMPLATE t{SSL3_RT_HANDSHAKE, TLS1_VERSION, hello, sizeof hello};
  EXPECT_EQ(M.write_records(rl, &t, 1), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(msgs(), (std::vector<Msg>{{1, TLS1_3_VERSION, 256, {22, 3, 1, 0, 4}}}));
}

// The same three bytes serve each row, so what differs is the type, the number of templates or the
// recorder's answer. The second template is passed only in the last row, as the layer takes one
// record per write.
TEST_F(QuicTlsMethod, WriteRefusals) {
  const unsigned char three[3] = {2, 40, 0};
  const struct {
    const char *what;
    uint8_t type;
    size_t len, templates;
    bool over, send_fails;
    int reason;
  } rows[] = {
      {"taken more than offered", SSL3_RT_HANDSHAKE, 3, 1, true, false, ERR_R_INTERNAL_ERROR},
      {"send fails", SSL3_RT_HANDSHAKE, 3, 1, false, true, ERR_R_INTERNAL_ERROR},
      {"3-byte alert", SSL3_RT_ALERT, 3, 1, false, false, SSL_R_BAD_VALUE},
      {"application data", SSL3_RT_APPLICATION_DATA, 3, 1, false, false, ERR_R_INTERNAL_ERROR},
      {"two templates", SSL3_RT_HANDSHAKE, 3, 2, false, false, ERR_R_INTERNAL_ERROR},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    fresh();
    KRVN_RECORD_LAYER *rl = make(KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE, KRVN_RECORD_DIRECTION_WRITE, "AES-128-GCM",
                                 "SHA256", nullptr, kNone);
    ASSERT_NE(rl, nullptr);
    rec_.over = row.over;
    rec_.send_result = row.send_fails ? 0 : 1;
    KRVN_RECORD_TEMPLATE t[2] = {{row.type, TLS1_2_VERSION, three, row.len}, {row.type, TLS1_2_VERSION, three, 1}};
    EXPECT_EQ(M.write_records(rl, t, row.templates), KRVN_RECORD_RETURN_FATAL);
    expect_failed(rl, row.reason);
    const char *shortstr = nullptr, *longstr = nullptr;
    // A layer whose shim is in error names its state "unknown"; TheSmallSlots shows the names
    // given without an error.
    M.get_state(rl, &shortstr, &longstr);
    EXPECT_STREQ(shortstr, "unknown");
    EXPECT_STREQ(longstr, "unknown");
  }
}

// Only the second byte, 40, reaches the channel; the level byte before it does not. When the
// channel then refuses the same alert, the layer's own alert code is internal error and not 40.
TEST_F(QuicTlsMethod, ATwoByteAlertGivesItsDescription) {
  KRVN_RECORD_LAYER *rl = make(KRVN_RECORD_PROTECTION_LEVEL_NONE, KRVN_RECORD_DIRECTION_WRITE, "AES-128-GCM", "SHA256");
  ASSERT_NE(rl, nullptr);
  const unsigned char alert[2] = {SSL3_AL_FATAL, 40};
  KRVN_RECORD_TEMPLATE t{SSL3_RT_ALERT, TLS1_2_VERSION, alert, 2};
  EXPECT_EQ(M.write_records(rl, &t, 1), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(rec_.alerts, (std::vector<int>{40}));
  rec_.alert_result = 0;
  EXPECT_EQ(M.write_records(rl, &t, 1), KRVN_RECORD_RETURN_FATAL);
  expect_failed(rl, ERR_R_INTERNAL_ERROR);
}

TEST_F(QuicTlsMethod, ARecordIsReleasedToQuicOnlyWhenWhollyReleased) {
  KRVN_RECORD_LAYER *rl = make(KRVN_RECORD_PROTECTION_LEVEL_NONE, KRVN_RECORD_DIRECTION_READ, "AES-128-GCM", "SHA256");
  ASSERT_NE(rl, nullptr);
  void *handle = nullptr;
  int version = 0;
  uint8_t type = 0;
  const unsigned char *data = nullptr;
  // Starts at 99 so that the zero length has to be written by the read that finds nothing.
  size_t len = 99;
  EXPECT_EQ(M.read_record(rl, &handle, &version, &type, &data, &len, nullptr, nullptr), KRVN_RECORD_RETURN_RETRY);
  EXPECT_EQ(len, 0u);
  EXPECT_TRUE(BIO_should_read(bio_) && BIO_should_retry(bio_));

  rec_.queue(0, Bytes(10, 7));
  msgs().clear();
  ASSERT_EQ(M.read_record(rl, &handle, &version, &type, &data, &len, nullptr, nullptr), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_FALSE(BIO_should_retry(bio_));
  // The handle is the layer itself, and release_record must be given it back.
  EXPECT_EQ(handle, rl);
  EXPECT_EQ(version, TLS1_3_VERSION);
  EXPECT_EQ(type, SSL3_RT_HANDSHAKE);
  EXPECT_EQ(Bytes(data, data + len), Bytes(10, 7));
  EXPECT_EQ(msgs(), (std::vector<Msg>{{0, TLS1_3_VERSION, 256, {22, 3, 3, 0, 10}}, {0, TLS1_3_VERSION, 257, {22}}}));

  // Not a failure of its own: the connection reports it.
  EXPECT_EQ(M.read_record(rl, &handle, &version, &type, &data, &len, nullptr, nullptr), KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_FALSE(in_error());

  // Of the 10 bytes held, releasing 5 leaves 5, so QUIC is told nothing and another read is still
  // refused. The next 5 bring it to zero, and the channel gets a single release of 10.
  EXPECT_EQ(M.release_record(rl, handle, 5), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_TRUE(rec_.released.empty());
  EXPECT_EQ(M.read_record(rl, &handle, &version, &type, &data, &len, nullptr, nullptr), KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(M.release_record(rl, handle, 5), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(rec_.released, (std::vector<size_t>{10}));
  // Retry instead of fatal shows that the layer no longer holds a record and has gone back to the
  // channel, where nothing is queued.
  EXPECT_EQ(M.read_record(rl, &handle, &version, &type, &data, &len, nullptr, nullptr), KRVN_RECORD_RETURN_RETRY);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Each row breaks one rule against a 10-byte record: releasing 11 is too much, and after a full
// release of 10 even 1 more is refused. In the handle row the size is right, so only the handle
// can be the cause.
TEST_F(QuicTlsMethod, ReadAndReleaseRefusals) {
  const struct {
    const char *what;
    int recv_result, release_result;
    size_t first, second;  // releases (second 0: none)
    bool other_handle;
  } rows[] = {
      {"receive fails", 0, 1, 0, 0, false},
      {"more released than held", 1, 1, 11, 0, false},
      {"released after the whole record", 1, 1, 10, 1, false},
      {"another layer's handle", 1, 1, 10, 0, true},
      {"release to QUIC fails", 1, 0, 10, 0, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    fresh();
    KRVN_RECORD_LAYER *rl =
        make(KRVN_RECORD_PROTECTION_LEVEL_NONE, KRVN_RECORD_DIRECTION_READ, "AES-128-GCM", "SHA256", nullptr, kNone);
    ASSERT_NE(rl, nullptr);
    rec_.queue(0, Bytes(10, 1));
    rec_.recv_result = row.recv_result;
    rec_.release_result = row.release_result;
    void *handle = nullptr;
    int version;
    uint8_t type;
    const unsigned char *data;
    size_t len;
    const int r = M.read_record(rl, &handle, &version, &type, &data, &len, nullptr, nullptr);
    if (row.recv_result == 0) {
      EXPECT_EQ(r, KRVN_RECORD_RETURN_FATAL);
    } else {
      ASSERT_EQ(r, KRVN_RECORD_RETURN_SUCCESS);
      if (row.other_handle) handle = &rec_;
      const int first = M.release_record(rl, handle, row.first);
      // Only the row with a second release expects the first to succeed; there the failure must
      // come from the second.
      EXPECT_EQ(first, row.second == 0 ? KRVN_RECORD_RETURN_FATAL : KRVN_RECORD_RETURN_SUCCESS);
      if (row.second != 0) {
        EXPECT_EQ(M.release_record(rl, handle, row.second), KRVN_RECORD_RETURN_FATAL);
      }
    }
    expect_failed(rl, ERR_R_INTERNAL_ERROR);
  }
}

TEST_F(QuicTlsMethod, TheSmallSlots) {
  KRVN_RECORD_LAYER *rl = make(KRVN_RECORD_PROTECTION_LEVEL_NONE, KRVN_RECORD_DIRECTION_READ, "AES-128-GCM", "SHA256");
  ASSERT_NE(rl, nullptr);
  // The slot is left null, so code using the table has to test it before a call.
  EXPECT_EQ(M.set_in_init, nullptr);
  EXPECT_EQ(M.unprocessed_read_pending(rl), 0);
  EXPECT_EQ(M.processed_read_pending(rl), 0);
  // Cut by a fragment size of 16384, 40000 bytes would need three records, but the answer is one,
  // matching the single template that write_records accepts.
  EXPECT_EQ(M.get_max_records(rl, SSL3_RT_HANDSHAKE, 40000, 16384, nullptr), 1u);
  EXPECT_EQ(M.set_options(rl, nullptr), 1);
  EXPECT_EQ(M.get_compression(rl), nullptr);
  EXPECT_EQ(M.alloc_buffers(rl), 1);
  EXPECT_EQ(M.free_buffers(rl), 1);
  EXPECT_EQ(M.get_alert_code(rl), 0);
  const char *shortstr = nullptr, *longstr = nullptr;
  M.get_state(rl, &shortstr, &longstr);
  EXPECT_STREQ(shortstr, "RH");
  EXPECT_STREQ(longstr, "read header");
  M.get_state(rl, nullptr, nullptr);
  EXPECT_EQ(M.set_protocol_version(rl, TLS1_3_VERSION), 1);

  // The new stream is referenced, the old one let go.
  BIO *other = BIO_new(BIO_s_null());
  ASSERT_EQ(M.set1_bio(rl, other), 1);
  // Drops the test's own reference. The layer's reference keeps the stream alive until set1_bio
  // with null lets it go, while bio_ still belongs to the fixture.
  BIO_free(other);
  EXPECT_EQ(reinterpret_cast<QUIC_TLS_RL *>(rl)->dummybio, other);
  EXPECT_EQ(M.set1_bio(rl, nullptr), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_FALSE(in_error());
}

// The lambdas capture nothing, so they convert to plain function pointers, and the casts bring
// slots with other return types to one signature. Zero alone could pass for a real count, so the
// queued error is what marks the failure.
TEST_F(QuicTlsMethod, SlotsThatMustNotBeCalledAndOtherVersionsFail) {
  const struct {
    const char *what;
    int (*call)(KRVN_RECORD_LAYER *);
    int reason;
  } rows[] = {
      {"app data pending", [](KRVN_RECORD_LAYER *l) { return static_cast<int>(M.app_data_pending(l)); },
       ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED},
      {"max record overhead", [](KRVN_RECORD_LAYER *l) { return static_cast<int>(M.get_max_record_overhead(l)); },
       ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED},
      {"sequence counter", [](KRVN_RECORD_LAYER *l) { return M.increment_sequence_ctr(l); },
       ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED},
      {"TLS 1.2", [](KRVN_RECORD_LAYER *l) { return M.set_protocol_version(l, TLS1_2_VERSION); },
       ERR_R_INTERNAL_ERROR},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    fresh();
    KRVN_RECORD_LAYER *rl = make(KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE, KRVN_RECORD_DIRECTION_READ, "AES-128-GCM",
                                 "SHA256");
    ASSERT_NE(rl, nullptr);
    EXPECT_EQ(row.call(rl), 0);
    expect_failed(rl, row.reason);
  }
}

}  // namespace
