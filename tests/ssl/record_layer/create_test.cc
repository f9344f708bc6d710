// Making a connection's record layers: what a new layer is handed, which
// method makes it, and what becomes of the layer it replaces; a reset
// that keeps the unused layers of the last one.
#include "ssl/pqueue.h"
#include "ssl/record/methods/recmethod_local.h"
#include "tests/ssl/record_layer/rl_fixture.h"

namespace {

using qtest::RecordingConnection;
using qtest::rec::log;
using Keys = std::vector<std::string>;

// The sent-message queue of a datagram connection, as the tests set it.
bool g_sent_pending = false;
int g_received_dropped = 0;

void msg_cb(int, int, int, const void *, size_t, SSL *, void *) {}
size_t padding_cb(SSL *, int, size_t, void *) { return 0; }

TEST(NewLayer, OptionsAndSettingsComeInTheirOrderForEachDirection) {
  RecordingConnection c(TLS_any_version_method());
  c->s3.flags |= TLS1_FLAGS_ENCRYPT_THEN_MAC_READ;
  c->mac_flags = KRVN_SSL_MAC_FLAG_READ_MAC_STREAM | KRVN_SSL_MAC_FLAG_READ_MAC_TLSTREE;
  BIO *ahead = c->rlayer.rrlnext;
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  ASSERT_EQ(log().made.size(), 2u);
  const auto r = log().made[0], w = log().made[1];
  EXPECT_EQ(r.options, (Keys{"options", "mode", "read_buffer_len", "read_ahead"}));
  EXPECT_EQ(r.settings, (Keys{"use_etm", "stream_mac", "tlstree"}));
  EXPECT_EQ(w.options, (Keys{"options", "mode", "block_padding", "hs_padding"}));
  EXPECT_EQ(w.settings, Keys{}) << "the read side's flags only";
  EXPECT_EQ(r.transport, c->rbio);
  EXPECT_EQ(r.cbarg, c.sc());
  EXPECT_EQ(r.rlarg, &c.rlarg);
  // A read layer hands what it read ahead on through a stream: one that
  // nothing will come through goes on as the new layer's own; when the old
  // layer holds unread bytes, or the stream has some, the new layer reads
  // it first and gets a fresh one.
  ASSERT_NE(ahead, nullptr);
  EXPECT_EQ(r.next, ahead);
  EXPECT_EQ(r.prev, nullptr);
  EXPECT_EQ(w.next, nullptr);
  qtest::rec::of(c->rlayer.rrl)->unprocessed = 1;
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  const auto after_unread = log().made[2];
  EXPECT_EQ(after_unread.prev, ahead);
  EXPECT_NE(after_unread.next, nullptr);
  EXPECT_NE(after_unread.next, ahead);
  EXPECT_EQ(c->rlayer.rrlnext, after_unread.next);
  ASSERT_EQ(BIO_write(after_unread.next, "x", 1), 1);
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  EXPECT_EQ(log().made[3].prev, after_unread.next);
  EXPECT_NE(log().made[3].next, after_unread.next);
  EXPECT_EQ(c->rlayer.rrlnext, log().made[3].next);
  EXPECT_EQ(log().freed, (std::vector<int>{1, 1, 1, 1}));
}

TEST(NewLayer, TheReadFragmentLimitFollowsTheSessionsMode) {
  RecordingConnection c(TLS_any_version_method());
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  EXPECT_EQ(log().made.back().settings, Keys{}) << "no session";
  c->session = SSL_SESSION_new();
  ASSERT_NE(c->session, nullptr);
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  EXPECT_EQ(log().made.back().settings, Keys{}) << "a session without a mode";
  c->session->ext.max_fragment_len_mode = 2;
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  EXPECT_EQ(log().made.back().settings, Keys{"max_frag_len"});
  EXPECT_EQ(log().made.back().max_frag_len, 1024u);
}

TEST(NewLayer, TheEarlyDataLimitGoesToTheLayersThatCarryEarlyData) {
  const struct {
    int server, direction, level;
    bool gets;
  } cases[] = {
      {1, KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_EARLY, true},
      {1, KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE, true},
      {1, KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, false},
      {1, KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_EARLY, false},
      {0, KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_EARLY, true},
      {0, KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE, false},
      {0, KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_EARLY, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << k.server << " " << k.direction << " " << k.level);
    RecordingConnection c(TLS_any_version_method());
    c->server = k.server;
    c->recv_max_early_data = 300;
    c->session = SSL_SESSION_new();
    ASSERT_NE(c->session, nullptr);
    c->session->ext.max_early_data = 200;
    ASSERT_EQ(c.install(k.direction, k.level), 1);
    const auto &m = log().made.back();
    EXPECT_EQ(m.settings, k.gets ? Keys{"max_early_data"} : Keys{});
    if (k.gets) {
      EXPECT_EQ(m.max_early_data, k.server != 0 ? 300u : 200u);
    }
  }
}

TEST(NewLayer, AClientWithoutAnyEarlyDataLimitFailsYetGetsItsLayer) {
  RecordingConnection c(TLS_any_version_method());
  c->server = 0;
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_EARLY), 1);
  EXPECT_EQ(log().made.back().settings, Keys{});
  EXPECT_NE(c->rlayer.wrl, nullptr);
  EXPECT_EQ(krvn_statem_in_error(c.sc()), 1);
  EXPECT_EQ(c->s3.send_alert[1], SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_R_INTERNAL_ERROR);
  ERR_clear_error();
}

TEST(NewLayer, TheMessageAndPaddingCallbacksAreOfferedOnlyWhenSet) {
  RecordingConnection c(TLS_any_version_method());
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  EXPECT_EQ(log().made.back().fns, (std::vector<int>{1, 3}));
  c->msg_callback = msg_cb;
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  EXPECT_EQ(log().made.back().fns, (std::vector<int>{1, 2, 3}));
  c->rlayer.record_padding_cb = padding_cb;
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  EXPECT_EQ(log().made.back().fns, (std::vector<int>{1, 2, 3, 4}));
}

TEST(NewLayer, ANonFatalRefusalFallsBackToTheInstalledMethod) {
  RecordingConnection c(TLS_any_version_method());
  // The installed read layer is the second method's.
  qtest::drop_layer(c->rlayer.rrlmethod, c->rlayer.rrl);
  krvn_ssl_set_custom_record_layer(c.sc(), &qtest::rec::kSecond, nullptr);
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_NONE), 1);
  krvn_ssl_set_custom_record_layer(c.sc(), &qtest::rec::kFirst, nullptr);
  log() = {};
  log().results = {KRVN_RECORD_RETURN_NON_FATAL_ERR};
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  ASSERT_EQ(log().made.size(), 2u);
  EXPECT_EQ(log().made[0].method, 1);
  EXPECT_EQ(log().made[1].method, 2);
  EXPECT_EQ(c->rlayer.rrlmethod, &qtest::rec::kSecond);
  EXPECT_EQ(c.read_layer()->method, 2);
}

TEST(NewLayer, FailuresLeaveTheOldLayerWithTheirAlertAndReason) {
  const struct {
    std::deque<int> results;
    int reason;
  } cases[] = {
      {{KRVN_RECORD_RETURN_NON_FATAL_ERR}, SSL_R_NO_SUITABLE_RECORD_LAYER},
      {{KRVN_RECORD_RETURN_FATAL}, SSL_R_RECORD_LAYER_FAILURE},
      {{KRVN_RECORD_RETURN_RETRY}, ERR_R_INTERNAL_ERROR},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.reason);
    RecordingConnection c(TLS_any_version_method());
    KRVN_RECORD_LAYER *old = c->rlayer.wrl;
    log().results = k.results;
    EXPECT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 0);
    EXPECT_EQ(c->rlayer.wrl, old);
    EXPECT_EQ(c->s3.send_alert[1], SSL_AD_INTERNAL_ERROR);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), k.reason);
    ERR_clear_error();
  }
  // With no method at all there is only the error.
  qtest::Connection c(TLS_any_version_method());
  qtest::drop_layer(c->rlayer.wrlmethod, c->rlayer.wrl);
  EXPECT_EQ(ssl_set_new_record_layer(c.operator->(), TLS1_2_VERSION, KRVN_RECORD_DIRECTION_WRITE,
                                     KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, nullptr, 0, nullptr, 0, nullptr, 0,
                                     nullptr, 0, nullptr, 0, 0, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(krvn_statem_in_error(c.operator->()), 0);
  const uint32_t e = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(e), ERR_R_INTERNAL_ERROR);
}

// The old layer is freed even when it reports that it could not hand on
// its unread bytes: the new one is installed, the connection fails, and
// nothing touches the old one again (the address sanitizer watches).
TEST(NewLayer, AFailingFreeStillInstallsTheNewLayerAndFailsTheConnection) {
  RecordingConnection c(TLS_any_version_method());
  c.read_layer()->free_result = 0;
  EXPECT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 0);
  ASSERT_NE(c->rlayer.rrl, nullptr);
  EXPECT_EQ(c->rlayer.rrlmethod, &qtest::rec::kFirst);
  EXPECT_EQ(log().made.size(), 1u);
  EXPECT_EQ(log().freed, (std::vector<int>{1}));
  EXPECT_EQ(c.read_layer()->free_result, 1) << "the new layer";
  EXPECT_EQ(krvn_statem_in_error(c.sc()), 1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_R_INTERNAL_ERROR);
  ERR_clear_error();
  EXPECT_EQ(RECORD_LAYER_read_pending(&c->rlayer), 0);
}

TEST(NewLayer, FirstHandshakeAndPipelinesAreToldToTheNewLayer) {
  RecordingConnection c(TLS_any_version_method());
  c->max_pipelines = 4;
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  EXPECT_EQ(c.write_layer()->first_handshake, 1);
  EXPECT_EQ(c.write_layer()->pipelines, 4u);
  c->s3.tmp.finish_md_len = 12;
  c->s3.tmp.peer_finish_md_len = 12;
  c->max_pipelines = 0;
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION), 1);
  EXPECT_EQ(c.write_layer()->first_handshake, 0);
  EXPECT_EQ(c.write_layer()->pipelines, 0u);
}

// A datagram connection on the TLS object: its method row and its record
// part are swapped in for the test and out again before it is freed.
class DatagramConnection : public RecordingConnection {
 public:
  DatagramConnection() : RecordingConnection(TLS_any_version_method()) {
    tls_ = sc()->ssl.method;
    sc()->ssl.method = DTLS_any_version_method();
    EXPECT_EQ(DTLS_RECORD_LAYER_new(&sc()->rlayer), 1);
  }
  ~DatagramConnection() {
    RECORD_LAYER_clear(&sc()->rlayer);
    DTLS_RECORD_LAYER_free(&sc()->rlayer);
    sc()->ssl.method = tls_;
  }

 private:
  const SSL_METHOD *tls_;
};

// Our stream method's read layers go without a stream for unread bytes
// until a switch finds the old layer holding some: they go on through a
// stream made then, which the new layer reads first.
TEST(NewLayer, AStreamForUnreadBytesIsMadeOnlyWhenBytesAreLeft) {
  for (bool left : {false, true}) {
    SCOPED_TRACE(left);
    qtest::RealConnection c(TLS_any_version_client_method());
    RECORD_LAYER &rl = c->rlayer;
    EXPECT_EQ(rl.rrlnext, nullptr);
    EXPECT_EQ(rl.rrl->next, nullptr);
    const KRVN_RECORD_METHOD &tls = krvn_tls_record_method;
    auto read_one = [&](unsigned char want) {
      void *handle = nullptr;
      int version = 0;
      uint8_t type = 0;
      const unsigned char *data = nullptr;
      size_t len = 0;
      ASSERT_EQ(tls.read_record(rl.rrl, &handle, &version, &type, &data, &len, nullptr, nullptr),
                KRVN_RECORD_RETURN_SUCCESS);
      ASSERT_EQ(len, 1u);
      EXPECT_EQ(data[0], want);
      EXPECT_EQ(tls.release_record(rl.rrl, handle, len), KRVN_RECORD_RETURN_SUCCESS);
    };
    // With reading ahead the layer takes in the second record with the first.
    rl.rrl->read_ahead = left ? 1 : 0;
    const unsigned char two[] = {KRVN_RT_HANDSHAKE, 3, 3, 0, 1, 1, KRVN_RT_HANDSHAKE, 3, 3, 0, 1, 2};
    ASSERT_EQ(BIO_write(c->rbio, two, left ? 12 : 6), left ? 12 : 6);
    read_one(1);
    ASSERT_EQ(ssl_set_new_record_layer(c.get(), TLS_ANY_VERSION, KRVN_RECORD_DIRECTION_READ,
                                       KRVN_RECORD_PROTECTION_LEVEL_NONE, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                       nullptr, 0, 0, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(rl.rrl->prev != nullptr, left);
    EXPECT_EQ(rl.rrlnext != nullptr, left);
    EXPECT_EQ(rl.rrl->next, rl.rrlnext);
    if (left) read_one(2);
  }
}

TEST(NewLayer, ADatagramWriteLayerOutlivesItsChangeWhileSentMessagesAreQueued) {
  DatagramConnection c;
  dtls1_increment_epoch(c.sc(), 0);
  dtls1_increment_epoch(c.sc(), 1);
  dtls1_increment_epoch(c.sc(), 1);
  EXPECT_EQ(g_received_dropped, 2);
  EXPECT_EQ(dtls1_get_epoch(c.sc(), 0), 1);
  EXPECT_EQ(dtls1_get_epoch(c.sc(), 1), 2);

  g_sent_pending = true;
  KRVN_RECORD_LAYER *old = c->rlayer.wrl;
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, DTLS1_2_VERSION), 1);
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, DTLS1_2_VERSION), 1);
  g_sent_pending = false;
  EXPECT_EQ(log().freed, (std::vector<int>{1})) << "the read side only";
  EXPECT_NE(c->rlayer.wrl, old);
  EXPECT_EQ(log().made[0].epoch, 1);
  EXPECT_EQ(log().made[1].epoch, 2);
  // The queue's holder frees it in the end.
  qtest::rec::free_layer(old);

  // Unprotected layers start at epoch 0 whatever the epochs are.
  ASSERT_EQ(c.install(KRVN_RECORD_DIRECTION_WRITE, KRVN_RECORD_PROTECTION_LEVEL_NONE, DTLS1_2_VERSION), 1);
  EXPECT_EQ(log().made.back().epoch, 0);
  EXPECT_EQ(log().freed.size(), 3u);
}

TEST(DatagramPart, BufferedApplicationRecordsArePendingAndWipedWhenCleared) {
  DatagramConnection c;
  c->options |= 0x2;
  for (unsigned char seq = 1; seq <= 2; ++seq) {
    auto *rec = static_cast<TLS_RECORD *>(KRVN_zalloc(sizeof(TLS_RECORD)));
    ASSERT_NE(rec, nullptr);
    rec->type = SSL3_RT_APPLICATION_DATA;
    rec->length = 7u * seq;
    rec->allocdata = static_cast<unsigned char *>(KRVN_zalloc(rec->length));
    rec->data = rec->allocdata;
    const unsigned char prio[8] = {0, 0, 0, 0, 0, 0, 0, seq};
    ASSERT_NE(pqueue_insert(c->rlayer.d->buffered_app_data, pitem_new(prio, rec)), nullptr);
  }
  c->rlayer.tlsrecs[0] = {};
  c->rlayer.tlsrecs[0].type = SSL3_RT_APPLICATION_DATA;
  c->rlayer.tlsrecs[0].length = 5;
  c->rlayer.num_recs = 1;
  EXPECT_EQ(ssl3_pending(c.ssl()), 26u);
  c->rlayer.num_recs = 0;
  dtls1_increment_epoch(c.sc(), 0);
  DTLS_RECORD_LAYER_clear(&c->rlayer);
  EXPECT_EQ(pqueue_size(c->rlayer.d->buffered_app_data), 0u);
  EXPECT_EQ(dtls1_get_epoch(c.sc(), 0), 0);
}

TEST(Reset, MakesUnprotectedLayersOfAnyVersionForBothDirections) {
  RecordingConnection c(TLS_any_version_method());
  ASSERT_EQ(RECORD_LAYER_reset(&c->rlayer), 1);
  ASSERT_EQ(log().made.size(), 2u);
  for (const auto &m : log().made) {
    EXPECT_EQ(m.version, TLS_ANY_VERSION);
    EXPECT_EQ(m.level, KRVN_RECORD_PROTECTION_LEVEL_NONE);
  }
  EXPECT_EQ(log().made[0].direction, KRVN_RECORD_DIRECTION_READ);
  EXPECT_EQ(log().made[1].direction, KRVN_RECORD_DIRECTION_WRITE);
  // The write side is still made after the read side failed.
  log() = {};
  log().results = {KRVN_RECORD_RETURN_FATAL};
  EXPECT_EQ(RECORD_LAYER_reset(&c->rlayer), 0);
  EXPECT_EQ(log().made.size(), 2u);
  EXPECT_EQ(c->rlayer.rrl, nullptr);
  EXPECT_NE(c->rlayer.wrl, nullptr);
  ERR_clear_error();
}

// A mark on a layer that no new one has (and that is no use of it).
constexpr size_t kMark = 7;
void mark(KRVN_RECORD_LAYER *l) { l->empty_record_count = kMark; }
bool marked(const KRVN_RECORD_LAYER *l) { return l != nullptr && l->empty_record_count == kMark; }

// A connection's unprotected layers of our own methods outlive the resets
// of its role setter and of its handshake's start while unused and made
// from the same settings; a change of what they are made from, or a use,
// brings new ones. The stream they use is handed to them in place.
TEST(Reset, KeepsUnusedLayersWhileWhatTheyAreMadeFromStays) {
  struct Row {
    const char *what;
    void (*between)(SSL *);
    bool kept;
  };
  const Row rows[] = {
      {"nothing", [](SSL *) {}, true},
      {"the role setter", [](SSL *s) { SSL_set_connect_state(s); }, true},
      {"a new stream",
       [](SSL *s) {
         BIO *b = BIO_new(BIO_s_mem());
         SSL_set_bio(s, b, b);
       },
       true},
      {"the other role", [](SSL *s) { SSL_set_accept_state(s); }, false},
      {"a message callback", [](SSL *s) { SSL_set_msg_callback(s, msg_cb); }, false},
      {"a padding callback", [](SSL *s) { SSL_set_record_padding_callback(s, padding_cb); }, false},
      {"other options", [](SSL *s) { SSL_set_options(s, SSL_OP_NO_TICKET); }, false},
      {"a smaller fragment", [](SSL *s) { SSL_set_max_send_fragment(s, 1024); }, false},
      {"a ClientHello written",
       [](SSL *s) {
         SSL_set_connect_state(s);
         EXPECT_EQ(SSL_do_handshake(s), -1);
         EXPECT_NE(BIO_ctrl_pending(SSL_get_wbio(s)), 0u);
       },
       false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    for (const SSL_METHOD *method : {TLS_any_version_client_method(), DTLS_any_version_client_method()}) {
      qtest::RealConnection c(method);
      RECORD_LAYER &rl = c->rlayer;
      mark(rl.rrl);
      mark(rl.wrl);
      row.between(c.ssl());
      ASSERT_EQ(SSL_clear(c.ssl()), 1);
      EXPECT_EQ(marked(rl.rrl), row.kept);
      EXPECT_EQ(marked(rl.wrl), row.kept);
      EXPECT_EQ(rl.rrl->bio, c->rbio);
      EXPECT_EQ(rl.wrl->bio, c->wbio);
      ERR_clear_error();
    }
  }
}

void count_headers(int write_p, int, int content_type, const void *, size_t, SSL *, void *arg) {
  if (write_p != 0 && content_type == KRVN_RT_HEADER) ++*static_cast<int *>(arg);
}

// What a kept layer would miss: a message callback set after SSL_new sees
// the record headers of the ClientHello it writes.
TEST(Reset, AMessageCallbackSetBeforeTheHandshakeSeesItsRecords) {
  qtest::RealConnection c(TLS_any_version_client_method());
  int headers = 0;
  SSL_set_msg_callback(c.ssl(), count_headers);
  SSL_set_msg_callback_arg(c.ssl(), &headers);
  SSL_set_connect_state(c.ssl());
  EXPECT_EQ(SSL_do_handshake(c.ssl()), -1);
  EXPECT_NE(headers, 0);
  ERR_clear_error();
}

}  // namespace

extern "C" int krvn_dtls_sent_messages_pending(SSL_CONNECTION *) { return g_sent_pending ? 1 : 0; }
extern "C" void krvn_dtls_drop_received_messages(SSL_CONNECTION *) { ++g_received_dropped; }
