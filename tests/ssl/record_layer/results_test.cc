// What a layer's result becomes for the connection, the records the
// connection holds, and the early-data count.
#include "ssl/record/rec_layer_read_local.h"
#include "tests/ssl/record_layer/rl_fixture.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

using qtest::RecordingConnection;

// An option bit that turns an unexpected end of the stream into an orderly close, for reading
// only, as the two "eof" rows that set it show.
constexpr uint64_t kIgnoreUnexpectedEof = 0x80;

TEST(LayerResult, MapsToWaitStatesAlertsAndResults) {
  const struct {
    const char *name;
    int writing, ret;
    uint64_t options;
    // An alert of -1 in a row says that the result must leave no error state and no queued error;
    // the reason is then not looked at.
    int result, rwstate, alert, reason, shutdown;
  } cases[] = {
      {"retry reading", 0, KRVN_RECORD_RETURN_RETRY, 0, -1, SSL_READING, -1, 0, 0},
      {"retry writing", 1, KRVN_RECORD_RETURN_RETRY, 0, -1, SSL_WRITING, -1, 0, 0},
      {"success", 0, KRVN_RECORD_RETURN_SUCCESS, 0, 1, SSL_NOTHING, -1, 0, 0},
      {"eof ignored", 0, KRVN_RECORD_RETURN_EOF, kIgnoreUnexpectedEof, 0, SSL_NOTHING, -1, 0, SSL_RECEIVED_SHUTDOWN},
      {"eof reading", 0, KRVN_RECORD_RETURN_EOF, 0, 0, SSL_NOTHING, SSL_AD_DECODE_ERROR,
       SSL_R_UNEXPECTED_EOF_WHILE_READING, 0},
      {"eof writing", 1, KRVN_RECORD_RETURN_EOF, kIgnoreUnexpectedEof, -1, SSL_NOTHING, SSL_AD_INTERNAL_ERROR,
       ERR_R_INTERNAL_ERROR, 0},
      {"fatal", 0, KRVN_RECORD_RETURN_FATAL, 0, -1, SSL_NOTHING, 20, SSL_R_RECORD_LAYER_FAILURE, 0},
      {"non-fatal", 0, KRVN_RECORD_RETURN_NON_FATAL_ERR, 0, 0, SSL_NOTHING, -1, 0, 0},
      {"other", 0, -7, 0, -1, SSL_NOTHING, -1, 0, 0},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    RecordingConnection c(TLS_any_version_method());
    c->options = k.options;
    // Starts from a wait state so that the rows expecting SSL_NOTHING prove it is reset.
    c->rwstate = SSL_READING;
    // close_notify has the number 0, so a start value of 0 could not show whether the field was
    // written.
    c->s3.warn_alert = -1;
    // The code the "fatal" row expects back: the connection asks the layer which alert to send.
    // The "eof" rows bring alerts of their own and must not show 20.
    c.read_layer()->alert = 20;
    c.write_layer()->alert = 20;
    // The macro has to be used right here, because the error it queues names the file of its
    // caller, which is checked below.
    EXPECT_EQ(KRVN_RLAYER_RETURN(c.sc(), k.writing, k.ret), k.result);
    EXPECT_EQ(c->rwstate, k.rwstate);
    EXPECT_EQ(c->shutdown, k.shutdown);
    EXPECT_EQ(c->s3.warn_alert, k.shutdown != 0 ? SSL_AD_CLOSE_NOTIFY : -1);
    if (k.alert == -1) {
      EXPECT_EQ(krvn_statem_in_error(c.sc()), 0);
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      EXPECT_EQ(c->s3.send_alert[1], k.alert);
      const auto errs = qtest::drain_errors();
      ASSERT_FALSE(errs.empty());
      EXPECT_EQ(ERR_GET_REASON(errs[0].code), k.reason);
      EXPECT_NE(errs[0].file.find("results_test"), std::string::npos) << "the caller's place";
    }
  }
}

// Three records the read layer hands on at once, held as one batch.
void hand_three(const RecordingConnection &c) {
  // Application data, handshake, application data, with lengths 10, 11 and 12 so that a sum shows
  // which records went into it.
  const uint8_t types[] = {23, 22, 23};
  for (size_t i = 0; i < 3; ++i) c.read_layer()->incoming.push_back({types[i], std::vector<unsigned char>(10 + i, 7)});
}

TEST(HeldRecords, PendingCountsApplicationDataUpToTheFirstOtherRecord) {
  RecordingConnection c(TLS_any_version_method());
  RECORD_LAYER &rl = c->rlayer;
  EXPECT_EQ(rl.tlsrecs, &rl.one_rec) << "a connection holds one record of its own";
  hand_three(c);
  // The layer reports more processed records for as long as incoming is not empty, so one call
  // collects the three.
  ASSERT_EQ(krvn::ssl::rec::fill_batch(c.sc(), false), 1);
  ASSERT_EQ(rl.num_recs, 3u);
  EXPECT_NE(rl.tlsrecs, &rl.one_rec) << "a longer batch is held in a table";
  // Counting stops at the handshake record: 10, not 10 + 12.
  EXPECT_EQ(ssl3_pending(c.ssl()), 10u);
  EXPECT_EQ(SSL_pending(c.ssl()), 10);
  EXPECT_EQ(RECORD_LAYER_processed_read_pending(&rl), 1);
  EXPECT_EQ(ssl3_pending(nullptr), 0u);

  // A part of a record moves its start; length 0 is all that is left.
  ASSERT_EQ(ssl_release_record(c.sc(), &rl.tlsrecs[0], 4), 1);
  EXPECT_EQ(rl.tlsrecs[0].off, 4u);
  EXPECT_EQ(rl.tlsrecs[0].length, 6u);
  EXPECT_EQ(rl.curr_rec, 0u);
  ASSERT_EQ(ssl_release_record(c.sc(), &rl.tlsrecs[0], 0), 1);
  EXPECT_EQ(rl.tlsrecs[0].off, 0u);
  EXPECT_EQ(rl.tlsrecs[0].length, 0u);
  EXPECT_EQ(rl.curr_rec, 1u);
  // Clearing releases the rest once each, and the table goes.
  EXPECT_EQ(RECORD_LAYER_clear(&rl), 1);
  EXPECT_EQ(rl.curr_rec, 0u);
  EXPECT_EQ(rl.num_recs, 0u);
  // Clearing frees the layers too, so a pointer taken from read_layer() earlier is dead by now.
  EXPECT_EQ(c.read_layer(), nullptr);
  EXPECT_EQ(rl.tlsrecs, &rl.one_rec);
  EXPECT_EQ(RECORD_LAYER_processed_read_pending(&rl), 0);
}

// The connection stays a small block of the task's pool (4096 bytes with the
// allocator's 16-byte header), and a batch whose table cannot be made fails
// the connection.
TEST(HeldRecords, ALongerBatchNeedsATableOfItsOwn) {
  // Leaves at most 4080 bytes for SSL_CONNECTION. A field that takes it past that fails here.
  EXPECT_LE(sizeof(SSL_CONNECTION) + 16, 4096u);
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("ssl/record/rec_layer_read_common"), 1);
  RecordingConnection c(TLS_any_version_method());
  hand_three(c);
  // Armed only after the connection and its records exist, so that their own allocations succeed
  // and the table is what fails. It is switched off again before the connection is torn down.
  qtest::failing::after = 0;
  EXPECT_EQ(krvn::ssl::rec::fill_batch(c.sc(), false), -1);
  EXPECT_EQ(c->statem.state, KRVN_FLOW_ERROR);
  // The pointer must still lead to the built-in record, as later code reads through it without
  // asking whether a table was made.
  EXPECT_EQ(c->rlayer.tlsrecs, &c->rlayer.one_rec);
  qtest::failing::after = -1;
  ERR_clear_error();
}

TEST(HeldRecords, BothLayersLearnTheNegotiatedVersion) {
  RecordingConnection c(TLS_any_version_method());
  c->version = TLS1_2_VERSION;
  EXPECT_EQ(ssl_set_record_protocol_version(c.sc(), TLS1_2_VERSION), 1);
  EXPECT_EQ(c.read_layer()->protocol_version, TLS1_2_VERSION);
  EXPECT_EQ(c.write_layer()->protocol_version, TLS1_2_VERSION);
  c->rlayer.tlsrecs[0].version = 2;
  EXPECT_EQ(RECORD_LAYER_is_sslv2_record(&c->rlayer), 1) << "a version-2 ClientHello";
  // The version has to reach both directions, so with one layer gone the call reports failure.
  qtest::drop_layer(c->rlayer.wrlmethod, c->rlayer.wrl);
  EXPECT_EQ(ssl_set_record_protocol_version(c.sc(), TLS1_2_VERSION), 0);
}

TEST(HeldRecords, TheReadStateIsTheReadLayers) {
  RecordingConnection c(TLS_any_version_method());
  EXPECT_STREQ(SSL_get_read_state_string(c.ssl()), "RB");
  EXPECT_STREQ(SSL_get_read_state_string_long(c.ssl()), "read body");
  qtest::drop_layer(c->rlayer.rrlmethod, c->rlayer.rrl);
  // A connection without a read layer has a state text, "unknown"; something that is no connection
  // at all gives null.
  EXPECT_STREQ(SSL_get_read_state_string(c.ssl()), "unknown");
  EXPECT_STREQ(SSL_get_read_state_string_long(c.ssl()), "unknown");
  EXPECT_EQ(SSL_get_read_state_string(nullptr), nullptr);
  // A bare SSL with no connection around it. The getter and the setter must look at its type
  // before they reach for connection fields, which do not exist here.
  SSL stream{};
  stream.type = KRVN_SSL_TYPE_QUIC_XSO;
  EXPECT_EQ(SSL_get_read_state_string_long(&stream), nullptr);
  SSL_set_default_read_buffer_length(&stream, 5);
  SSL_set_default_read_buffer_length(c.ssl(), 70000);
  EXPECT_EQ(c->rlayer.default_read_buf_len, 70000u);
}

TEST(EarlyData, TheCountMayPassTheLimitByTheOverheadOnly) {
  RecordingConnection c(TLS_any_version_method());
  c->server = 1;
  c->recv_max_early_data = 100;
  c->early_data_count = 150;
  // The limit is 100 + 104 = 204. 150 + 55 = 205 is refused and leaves the count alone, while 150
  // + 54 lands exactly on it and passes. The last argument is 0 for data received, and then the
  // alert blames the peer.
  EXPECT_EQ(krvn_early_data_count_ok(c.sc(), 55, 104, 0), 0);
  EXPECT_EQ(c->s3.send_alert[1], SSL_AD_UNEXPECTED_MESSAGE);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_TOO_MUCH_EARLY_DATA);
  ERR_clear_error();
  EXPECT_EQ(c->early_data_count, 150u);
  EXPECT_EQ(krvn_early_data_count_ok(c.sc(), 54, 104, 0), 1);
  EXPECT_EQ(c->early_data_count, 204u);
}

TEST(EarlyData, AServerThatAcceptedKeepsToTheSessionsSmallerLimit) {
  RecordingConnection c(TLS_any_version_method());
  c->server = 1;
  c->recv_max_early_data = 100;
  c->session = SSL_SESSION_new();
  ASSERT_NE(c->session, nullptr);
  c->session->ext.max_early_data = 40;
  // Before early data is accepted, the session's 40 plays no part. Once it is, the smaller of the
  // two limits holds: 40 against 100, then 100 against 400.
  EXPECT_EQ(krvn_get_max_early_data(c.sc()), 100u);
  c->early_data_status = KRVN_EARLY_DATA_ACCEPTED;
  EXPECT_EQ(krvn_get_max_early_data(c.sc()), 40u);
  c->session->ext.max_early_data = 400;
  EXPECT_EQ(krvn_get_max_early_data(c.sc()), 100u);
}

TEST(EarlyData, AClientTakesThePskSessionsLimitAndFailsWithoutAny) {
  RecordingConnection c(TLS_any_version_method());
  c->server = 0;
  c->psksession = SSL_SESSION_new();
  ASSERT_NE(c->psksession, nullptr);
  c->psksession->ext.max_early_data = 16;
  ERR_clear_error();
  EXPECT_EQ(krvn_get_max_early_data(c.sc()), 16u);
  // 17 is one over the limit of 16 with no overhead. The last argument is 1 for data being sent,
  // so the alert is an internal error and not an unexpected message.
  EXPECT_EQ(krvn_early_data_count_ok(c.sc(), 17, 0, 1), 0);
  EXPECT_EQ(c->s3.send_alert[1], SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_TOO_MUCH_EARLY_DATA);
  ERR_clear_error();
  SSL_SESSION_free(c->psksession);
  // Set to null after the free so that the connection's teardown cannot free the session again.
  c->psksession = nullptr;
  RecordingConnection d(TLS_any_version_method());
  d->server = 0;
  // Without a session to take a limit from, even one byte fails, and the reason differs from that
  // of a limit passed.
  EXPECT_EQ(krvn_early_data_count_ok(d.sc(), 1, 0, 1), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_R_INTERNAL_ERROR);
  ERR_clear_error();
}

}  // namespace
