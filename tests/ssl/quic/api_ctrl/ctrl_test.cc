// The control channel, option bits and typed values of QUIC connection and
// stream objects on a client connection that has not started: the mode
// commands with an all-or-nothing write under way, the option masks on
// both kinds of object and the inner TLS object, and the value workers'
// refusals, each with its reason and the function it names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "include/korvane/ssl.h"
#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_impl_local.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/support/err_records.h"

namespace {

constexpr uint64_t kConnOptions = UINT64_C(0x3DF6FFB87);
constexpr uint64_t kTlsOptions = UINT64_C(0x3DF6FFB85);
constexpr uint64_t kStreamOptions = UINT64_C(0x0DE0FA987);

class QuicCtrl : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ctx_ = SSL_CTX_new(KRVN_QUIC_client_method());
    ASSERT_NE(ctx_, nullptr);
    conn_ = SSL_new(ctx_);
    ASSERT_NE(conn_, nullptr);
    qc_ = reinterpret_cast<QUIC_CONNECTION *>(conn_);
  }
  void TearDown() override {
    SSL_free(conn_);
    SSL_CTX_free(ctx_);
    ERR_clear_error();
    RuntimeTest::TearDown();
  }

  // A stream object over a stream record of the channel; the caller frees
  // it.
  SSL *stream_object(QUIC_STREAM *qs) {
    if (qs == nullptr) return nullptr;
    quic_lock(qc_);
    QUIC_XSO *xso = create_xso_from_stream(qc_, qs);
    quic_unlock(qc_);
    return xso != nullptr ? &xso->ssl : nullptr;
  }
  // Over a new local stream, or one the peer opened.
  SSL *new_stream(int is_uni) { return stream_object(krvn_quic_channel_new_stream_local(qc_->ch, is_uni)); }
  SSL *new_remote_stream(uint64_t id) { return stream_object(krvn_quic_channel_new_stream_remote(qc_->ch, id)); }
  // The same, made the connection's default stream (the connection owns it).
  QUIC_XSO *attach_default_stream() {
    SSL *s = new_stream(0);
    if (s == nullptr || krvn_quic_attach_stream(conn_, s) != 1) return nullptr;
    return qc_->default_xso;
  }

  SSL_CTX *ctx_ = nullptr;
  SSL *conn_ = nullptr;
  QUIC_CONNECTION *qc_ = nullptr;
};

QUIC_XSO *xso_of(SSL *s) { return reinterpret_cast<QUIC_XSO *>(s); }

// The one error queued: reason and the function it names.
struct Raised {
  int reason;
  std::string func;
  bool operator==(const Raised &) const = default;
};
Raised raised() {
  auto errs = qtest::drain_errors();
  if (errs.size() != 1) return {-static_cast<int>(errs.size()), "count"};
  return {ERR_GET_REASON(errs[0].code), errs[0].func};
}

std::ostream &operator<<(std::ostream &os, const Raised &r) { return os << r.reason << " in " << r.func; }

TEST_F(QuicCtrl, ModeKeepsPartialWritesOffWhileAnAllOrNothingWriteIsUnderWay) {
  SSL *s = new_stream(0);
  ASSERT_NE(s, nullptr);
  QUIC_XSO *xso = xso_of(s);
  xso->aon_write_in_progress = 1;
  const uint32_t before = xso->ssl_mode;
  long mode = SSL_set_mode(s, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  EXPECT_EQ(static_cast<uint32_t>(mode), before | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  EXPECT_EQ(xso->ssl_mode & SSL_MODE_ENABLE_PARTIAL_WRITE, 0u);
  // A stream object leaves the mode new streams start with alone.
  EXPECT_EQ(qc_->default_ssl_mode & SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, 0u);
  // Once the write has finished, the bit is taken.
  xso->aon_write_in_progress = 0;
  mode = SSL_set_mode(s, SSL_MODE_ENABLE_PARTIAL_WRITE);
  EXPECT_NE(static_cast<uint32_t>(mode) & SSL_MODE_ENABLE_PARTIAL_WRITE, 0u);
  mode = SSL_clear_mode(s, SSL_MODE_ENABLE_PARTIAL_WRITE);
  EXPECT_EQ(static_cast<uint32_t>(mode), before | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_free(s);
}

TEST_F(QuicCtrl, ModeOnAConnectionReachesItsDefaultStream) {
  // Without a default stream the connection's own mode comes back.
  long mode = SSL_set_mode(conn_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  EXPECT_EQ(static_cast<uint32_t>(mode), qc_->default_ssl_mode);
  EXPECT_NE(qc_->default_ssl_mode & SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, 0u);
  QUIC_XSO *xso = attach_default_stream();
  ASSERT_NE(xso, nullptr);
  xso->aon_write_in_progress = 1;
  mode = SSL_set_mode(conn_, SSL_MODE_ENABLE_PARTIAL_WRITE);
  // The connection keeps the whole request for streams still to come; the
  // default stream, mid-write, does not take partial writes.
  EXPECT_NE(qc_->default_ssl_mode & SSL_MODE_ENABLE_PARTIAL_WRITE, 0u);
  EXPECT_EQ(static_cast<uint32_t>(mode), xso->ssl_mode);
  EXPECT_EQ(xso->ssl_mode & SSL_MODE_ENABLE_PARTIAL_WRITE, 0u);
  xso->aon_write_in_progress = 0;
  xso->ssl_mode |= SSL_MODE_AUTO_RETRY;
  mode = SSL_clear_mode(conn_, SSL_MODE_AUTO_RETRY | SSL_MODE_ENABLE_PARTIAL_WRITE);
  EXPECT_EQ(static_cast<uint32_t>(mode), xso->ssl_mode);
  EXPECT_EQ(xso->ssl_mode & SSL_MODE_AUTO_RETRY, 0u);
  EXPECT_EQ(qc_->default_ssl_mode & (SSL_MODE_AUTO_RETRY | SSL_MODE_ENABLE_PARTIAL_WRITE), 0u);
}

TEST_F(QuicCtrl, RecordLayerCommandsAnswerZeroAndChangeNothing) {
  SSL_CONNECTION *tls = krvn::ssl::connection_of(qc_->tls);
  const int read_ahead = tls->rlayer.read_ahead;
  const size_t max_send = tls->max_send_fragment, split = tls->split_send_fragment, pipelines = tls->max_pipelines;
  for (int cmd : {SSL_CTRL_GET_READ_AHEAD, SSL_CTRL_SET_READ_AHEAD, SSL_CTRL_SET_MAX_SEND_FRAGMENT,
                  SSL_CTRL_SET_SPLIT_SEND_FRAGMENT, SSL_CTRL_SET_MAX_PIPELINES}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(SSL_control(conn_, cmd, 1024, nullptr), 0);
  }
  EXPECT_EQ(tls->rlayer.read_ahead, read_ahead);
  EXPECT_EQ(tls->max_send_fragment, max_send);
  EXPECT_EQ(tls->split_send_fragment, split);
  EXPECT_EQ(tls->max_pipelines, pipelines);
  // Any other command is the inner TLS object's.
  EXPECT_EQ(SSL_set_max_proto_version(conn_, TLS1_3_VERSION), 1);
  EXPECT_EQ(SSL_get_max_proto_version(conn_), TLS1_3_VERSION);
  EXPECT_EQ(tls->max_proto_version, TLS1_3_VERSION);
  // The timer of a connection that has not started waits for nothing.
  unsigned char tv[16] = {};
  EXPECT_EQ(SSL_control(conn_, DTLS_CTRL_GET_TIMEOUT, 0, tv), 0);
  EXPECT_EQ(SSL_control(conn_, DTLS_CTRL_HANDLE_TIMEOUT, 0, nullptr), 1);
  EXPECT_EQ(krvn_quic_ctrl(nullptr, DTLS_CTRL_HANDLE_TIMEOUT, 0, nullptr), -1);
  EXPECT_EQ(krvn_quic_ctrl(nullptr, SSL_CTRL_MODE, 0, nullptr), 0);
}

TEST_F(QuicCtrl, OptionsOutsideTheMasksStayClear) {
  SSL *other = new_stream(0);
  ASSERT_NE(other, nullptr);
  const uint64_t other_before = SSL_get_options(other);
  QUIC_XSO *def = attach_default_stream();
  ASSERT_NE(def, nullptr);
  SSL_CONNECTION *tls = krvn::ssl::connection_of(qc_->tls);

  EXPECT_EQ(SSL_set_options(conn_, UINT64_MAX), kConnOptions);
  EXPECT_EQ(SSL_get_options(conn_), kConnOptions);
  // The inner TLS object sees the connection's bits except the wiping bit,
  // the default stream those a stream keeps.
  EXPECT_EQ(tls->options & ~kTlsOptions, 0u);
  EXPECT_EQ(tls->options & kTlsOptions, kTlsOptions);
  EXPECT_EQ(def->ssl_options, kStreamOptions);
  EXPECT_EQ(def->stream->sstream->cleanse, 1u);
  EXPECT_EQ(def->stream->rstream->fl.cleanse, 1u);
  // Other stream objects of the connection are left as they were.
  EXPECT_EQ(SSL_get_options(other), other_before);

  EXPECT_EQ(SSL_clear_options(conn_, SSL_OP_CLEANSE_PLAINTEXT), kConnOptions & ~SSL_OP_CLEANSE_PLAINTEXT);
  EXPECT_EQ(def->stream->sstream->cleanse, 0u);
  EXPECT_EQ(def->stream->rstream->fl.cleanse, 0u);
  EXPECT_EQ(tls->options & kTlsOptions, kTlsOptions);

  EXPECT_EQ(SSL_set_options(other, UINT64_MAX), kStreamOptions);
  EXPECT_EQ(xso_of(other)->stream->sstream->cleanse, 1u);
  EXPECT_EQ(SSL_clear_options(other, UINT64_MAX), 0u);
  EXPECT_EQ(xso_of(other)->stream->sstream->cleanse, 0u);
  // A stream object's options go nowhere else.
  EXPECT_EQ(SSL_get_options(conn_), kConnOptions & ~SSL_OP_CLEANSE_PLAINTEXT);
  SSL_free(other);
}

TEST_F(QuicCtrl, OptionsOfAUnidirectionalStreamWipeOnlyWhatItHas) {
  SSL *s = new_stream(1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(xso_of(s)->stream->rstream, nullptr);
  const uint64_t before = SSL_get_options(s);
  EXPECT_EQ(SSL_set_options(s, SSL_OP_CLEANSE_PLAINTEXT), before | SSL_OP_CLEANSE_PLAINTEXT);
  EXPECT_EQ(xso_of(s)->stream->sstream->cleanse, 1u);
  SSL_free(s);
}

TEST_F(QuicCtrl, StreamCountsBeforeTheHandshake) {
  // The peer has granted nothing yet; we grant what our parameters say.
  for (uint32_t id : {1u, 3u}) {
    uint64_t v = 99;
    EXPECT_EQ(SSL_get_value_uint(conn_, 0, id, &v), 1) << id;
    EXPECT_EQ(v, 0u) << id;
  }
  for (uint32_t id : {2u, 4u}) {
    uint64_t v = 0;
    EXPECT_EQ(SSL_get_value_uint(conn_, 0, id, &v), 1) << id;
    EXPECT_EQ(v, krvn_quic_channel_get_remote_stream_count_avail(qc_->ch, id == 4)) << id;
    EXPECT_GT(v, 0u) << id;
  }
}

TEST_F(QuicCtrl, IdleTimeoutRequestIsSetUntilTheParametersExist) {
  uint64_t v = 0;
  ASSERT_EQ(SSL_get_value_uint(conn_, 1, 5, &v), 1);
  const uint64_t initial = krvn_quic_channel_get_max_idle_timeout_request(qc_->ch);
  EXPECT_EQ(v, initial);
  EXPECT_EQ(SSL_set_value_uint(conn_, 1, 5, UINT64_C(1) << 62), 0);
  EXPECT_EQ(raised(), (Raised{ERR_R_PASSED_INVALID_ARGUMENT, "qc_getset_idle_timeout"}));
  EXPECT_EQ(krvn_quic_channel_get_max_idle_timeout_request(qc_->ch), initial);
  EXPECT_EQ(SSL_set_value_uint(conn_, 1, 5, (UINT64_C(1) << 62) - 1), 1);
  EXPECT_EQ(krvn_quic_channel_get_max_idle_timeout_request(qc_->ch), (UINT64_C(1) << 62) - 1);
  EXPECT_EQ(SSL_set_value_uint(conn_, 1, 5, 30000), 1);
  ASSERT_EQ(SSL_get_value_uint(conn_, 1, 5, &v), 1);
  EXPECT_EQ(v, 30000u);
}

struct Refusal {
  const char *what;
  bool on_stream;
  bool set;
  uint32_t class_, id;
  uint64_t value;
  Raised error;
};

TEST_F(QuicCtrl, ValueRefusals) {
  const Refusal rows[] = {
      {"negotiated timeout before the handshake", false, false, 3, 5, 0,
       {SSL_R_FEATURE_NEGOTIATION_NOT_COMPLETE, "qc_getset_idle_timeout"}},
      {"peer's timeout before the handshake", false, false, 2, 5, 0,
       {SSL_R_FEATURE_NEGOTIATION_NOT_COMPLETE, "qc_getset_idle_timeout"}},
      {"negotiated timeout set", false, true, 3, 5, 1, {SSL_R_UNSUPPORTED_CONFIG_VALUE_OP, "qc_getset_idle_timeout"}},
      {"timeout of class 0", false, false, 0, 5, 0, {SSL_R_UNSUPPORTED_CONFIG_VALUE_CLASS, "qc_getset_idle_timeout"}},
      {"timeout of class 4", false, false, 4, 5, 0, {SSL_R_UNSUPPORTED_CONFIG_VALUE_CLASS, "qc_getset_idle_timeout"}},
      {"stream count of class 1", false, false, 1, 1, 0,
       {SSL_R_UNSUPPORTED_CONFIG_VALUE_CLASS, "qc_get_stream_avail"}},
      {"event handling 3", false, true, 0, 6, 3, {ERR_R_PASSED_INVALID_ARGUMENT, "qc_getset_event_handling"}},
      {"event handling of class 1", true, false, 1, 6, 0,
       {SSL_R_UNSUPPORTED_CONFIG_VALUE_CLASS, "qc_getset_event_handling"}},
      {"send buffer without a default stream", false, false, 0, 7, 0,
       {SSL_R_NO_STREAM, "qc_get_stream_write_buf_stat"}},
      {"send buffer of class 2", true, false, 2, 8, 0,
       {SSL_R_UNSUPPORTED_CONFIG_VALUE_CLASS, "qc_get_stream_write_buf_stat"}},
      {"stream count on a stream", true, false, 0, 2, 0, {SSL_R_CONN_USE_ONLY, "expect_quic_conn_only"}},
      {"timeout on a stream", true, false, 1, 5, 0, {SSL_R_CONN_USE_ONLY, "expect_quic_conn_only"}},
      {"unknown value", false, false, 0, 10, 0, {SSL_R_UNSUPPORTED_CONFIG_VALUE, "krvn_quic_get_value_uint"}},
      {"stream count set", false, true, 0, 1, 5, {SSL_R_UNSUPPORTED_CONFIG_VALUE, "krvn_quic_set_value_uint"}},
      {"send buffer set", true, true, 0, 9, 5, {SSL_R_UNSUPPORTED_CONFIG_VALUE, "krvn_quic_set_value_uint"}},
  };
  SSL *s = new_stream(0);
  ASSERT_NE(s, nullptr);
  // The server's first unidirectional stream: nothing to send on it.
  SSL *peer_uni = new_remote_stream(3);
  ASSERT_NE(peer_uni, nullptr);
  uint64_t v = 77;
  EXPECT_EQ(SSL_get_value_uint(peer_uni, 0, 7, &v), 0);
  EXPECT_EQ(raised(), (Raised{SSL_R_STREAM_RECV_ONLY, "qc_get_stream_write_buf_stat"}));
  EXPECT_EQ(v, 0u);
  SSL_free(peer_uni);
  for (const Refusal &r : rows) {
    SCOPED_TRACE(r.what);
    SSL *o = r.on_stream ? s : conn_;
    v = 77;
    EXPECT_EQ(r.set ? SSL_set_value_uint(o, r.class_, r.id, r.value) : SSL_get_value_uint(o, r.class_, r.id, &v), 0);
    EXPECT_EQ(raised(), r.error);
  }
  EXPECT_EQ(SSL_get_value_uint(conn_, 0, 1, nullptr), 0);
  EXPECT_EQ(raised(), (Raised{ERR_R_PASSED_INVALID_ARGUMENT, "krvn_quic_get_value_uint"}));
  SSL_free(s);
}

TEST_F(QuicCtrl, EventHandlingIsEachObjectsOwn) {
  SSL *s = new_stream(0);
  ASSERT_NE(s, nullptr);
  uint64_t v = 9;
  ASSERT_EQ(SSL_get_value_uint(s, 0, 6, &v), 1);
  EXPECT_EQ(v, 0u);  // inherits
  ASSERT_EQ(SSL_set_value_uint(conn_, 0, 6, 2), 1);
  EXPECT_EQ(qc_->event_handling_mode, 2u);
  // The stream still reports its own mode, not the one it follows.
  ASSERT_EQ(SSL_get_value_uint(s, 0, 6, &v), 1);
  EXPECT_EQ(v, 0u);
  ASSERT_EQ(SSL_set_value_uint(s, 0, 6, 1), 1);
  ASSERT_EQ(SSL_get_value_uint(s, 0, 6, &v), 1);
  EXPECT_EQ(v, 1u);
  ASSERT_EQ(SSL_get_value_uint(conn_, 0, 6, &v), 1);
  EXPECT_EQ(v, 2u);
  // A connection's default stream does not take the connection's setting.
  QUIC_XSO *def = attach_default_stream();
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(SSL_set_value_uint(conn_, 0, 6, 1), 1);
  EXPECT_EQ(def->event_handling_mode, 0u);
  EXPECT_EQ(qc_->event_handling_mode, 1u);
  SSL_free(s);
}

TEST_F(QuicCtrl, SendBufferFiguresFollowTheSendState) {
  SSL *s = new_stream(0);
  ASSERT_NE(s, nullptr);
  QUIC_STREAM *qs = xso_of(s)->stream;
  static const unsigned char data[100] = {};
  size_t took = 0;
  ASSERT_EQ(krvn_quic_sstream_append(qs->sstream, data, sizeof data, &took), 1);
  const uint64_t size = krvn_quic_sstream_get_buffer_size(qs->sstream);
  uint64_t v = 0;
  ASSERT_EQ(SSL_get_value_uint(s, 0, 7, &v), 1);
  EXPECT_EQ(v, size);
  ASSERT_EQ(SSL_get_value_uint(s, 0, 8, &v), 1);
  EXPECT_EQ(v, sizeof data);
  ASSERT_EQ(SSL_get_value_uint(s, 0, 9, &v), 1);
  EXPECT_EQ(v, size - sizeof data);
  // Everything sent and acknowledged: no figure any more.
  QUIC_STREAM_MAP *qsm = krvn_quic_channel_get_qsm(qc_->ch);
  krvn_quic_sstream_fin(qs->sstream);
  ASSERT_EQ(krvn_quic_stream_map_ensure_send_part_id(qsm, qs), 1);
  ASSERT_EQ(krvn_quic_stream_map_notify_all_data_sent(qsm, qs), 1);
  ASSERT_EQ(krvn_quic_stream_map_notify_totally_acked(qsm, qs), 1);
  ASSERT_EQ(qs->send_state, QUIC_SSTREAM_STATE_DATA_RECVD);
  v = 5;
  ASSERT_EQ(SSL_get_value_uint(s, 0, 9, &v), 1);
  EXPECT_EQ(v, 0u);
  // The default stream answers for its connection.
  QUIC_XSO *def = attach_default_stream();
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(SSL_get_value_uint(conn_, 0, 9, &v), 1);
  EXPECT_EQ(v, krvn_quic_sstream_get_buffer_avail(def->stream->sstream));
  SSL_free(s);
}

}  // namespace
