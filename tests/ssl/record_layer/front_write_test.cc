// The TLS write front end over the recording layer: how a write is cut
// into records, resumed after a would-block, and checked when repeated.
#include "tests/ssl/record_layer/rl_fixture.h"

namespace {

using qtest::RecordingConnection;
using Lengths = std::vector<std::vector<size_t>>;

// A connection past its handshake, writing through the recording layer.
class Writer : public RecordingConnection {
 public:
  explicit Writer(const SSL_METHOD *method = tlsv1_2_client_method()) : RecordingConnection(method) {
    sc()->statem.in_init = 0;
    sc()->statem.hand_state = KRVN_HS_OK;
    // Long enough for two full records and a rest: 40000 = 2 * 16384 + 7232.
    data.assign(40000, 'w');
  }
  // With no buffer given, the bytes come from data, whose address must stay the same between a
  // blocked write and its repeat. Resizing data in between could move it.
  int write(size_t len, const unsigned char *from = nullptr) {
    return ssl3_write_bytes(ssl(), SSL3_RT_APPLICATION_DATA, from != nullptr ? from : data.data(), len, &written);
  }
  std::vector<unsigned char> data;
  size_t written = 0;
};

int first_reason() {
  const auto errs = qtest::drain_errors();
  return errs.empty() ? 0 : ERR_GET_REASON(errs[0].code);
}

TEST(FrontWrite, AWriteIsCutByTheMaximumAndTheSplitFragment) {
  const struct {
    size_t records, split;
    // One inner list is one call to the layer. In the second case 30000 bytes go out first and the
    // last 10000 are spread over three records, with the odd byte in the first: 3334, 3333, 3333.
    // In the third, 32 * 1000 leaves 8000, which makes 32 records of 250.
    Lengths want;
  } cases[] = {
      {1, 16384, {{16384}, {16384}, {7232}}},
      {3, 10000, {{10000, 10000, 10000}, {3334, 3333, 3333}}},
      // 32 at most per call, then what is left spread over them
      {40, 1000, {std::vector<size_t>(32, 1000), std::vector<size_t>(32, 250)}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.records);
    Writer w;
    w->split_send_fragment = k.split;
    w.write_layer()->max_records = k.records;
    ASSERT_EQ(w.write(40000), 1);
    EXPECT_EQ(w.written, 40000u);
    EXPECT_EQ(w.write_layer()->writes, k.want);
    // No bytes may stay pending after a complete write, or the next one would be taken for a
    // repeat.
    EXPECT_EQ(w->rlayer.wpend_tot, 0u);
  }
}

TEST(FrontWrite, PipelinesAndPartialWritesLimitACall) {
  Writer w;
  w->split_send_fragment = 10000;
  // The layer offers three records, but the connection's limit of two wins, so a call carries 2 *
  // 10000 bytes. Partial mode then returns after that call with 20000 of the 40000 written.
  w->max_pipelines = 2;
  w->mode |= SSL_MODE_ENABLE_PARTIAL_WRITE;
  w.write_layer()->max_records = 3;
  ASSERT_EQ(w.write(40000), 1);
  EXPECT_EQ(w.written, 20000u);
  EXPECT_EQ(w.write_layer()->writes, (Lengths{{10000, 10000}}));
}

TEST(FrontWrite, AWouldBlockResumesWithTheSameBuffer) {
  Writer w;
  // The first record goes out and the second blocks. Once this script is used up, the layer
  // answers with success.
  w.write_layer()->write_results = {KRVN_RECORD_RETURN_SUCCESS, KRVN_RECORD_RETURN_RETRY};
  EXPECT_EQ(w.write(40000), -1);
  EXPECT_EQ(w->rwstate, SSL_WRITING);
  // The caller sees -1 and no count, so the connection itself remembers that 16384 bytes are done
  // (wnum) and 16384 more are held by the layer (wpend_tot). The repeat passes the whole buffer
  // again and goes on from there.
  EXPECT_EQ(w->rlayer.wnum, 16384u);
  EXPECT_EQ(w->rlayer.wpend_tot, 16384u);
  ASSERT_EQ(w.write(40000), 1);
  EXPECT_EQ(w.written, 40000u);
  // The blocked record is finished by a retry and not written anew, which is why writes has three
  // entries and not four.
  EXPECT_EQ(w.write_layer()->retries, 1);
  EXPECT_EQ(w.write_layer()->writes, (Lengths{{16384}, {16384}, {7232}}));
  EXPECT_EQ(w->rlayer.wnum, 0u);
}

TEST(FrontWrite, ARepeatMustKeepItsLengthTypeAndBuffer) {
  // Holds the same bytes at another address: the check on a repeat goes by the pointer, not by the
  // contents.
  std::vector<unsigned char> copy(40000, 'w');
  const struct {
    const char *name;
    size_t len;
    bool other_buffer;
    uint32_t mode;
    int result, reason;
  } cases[] = {
      {"shorter", 100, false, 0, -1, SSL_R_BAD_LENGTH},
      {"another buffer", 40000, true, 0, -1, SSL_R_BAD_WRITE_RETRY},
      {"another buffer, moving mode", 40000, true, 0x2, 1, 0},
      {"longer", 50000, false, 0, 1, 0},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    Writer w;
    // Done before the first write, so that the address stays the same for the repeat and the
    // longer case has 50000 real bytes behind it.
    w.data.resize(50000, 'w');
    w.write_layer()->write_results = {KRVN_RECORD_RETURN_RETRY};
    ASSERT_EQ(w.write(40000), -1);
    w->mode |= k.mode;
    EXPECT_EQ(w.write(k.len, k.other_buffer ? copy.data() : nullptr), k.result);
    EXPECT_EQ(first_reason(), k.reason);
  }
  Writer t;
  t.write_layer()->write_results = {KRVN_RECORD_RETURN_RETRY};
  ASSERT_EQ(t.write(100), -1);
  EXPECT_EQ(ssl3_write_bytes(t.ssl(), SSL3_RT_HANDSHAKE, t.data.data(), 100, &t.written), -1);
  EXPECT_EQ(first_reason(), SSL_R_BAD_WRITE_RETRY) << "another type";
}

TEST(FrontWrite, TheRecordVersionOfAFirstClientHelloIsTls10) {
  const struct {
    int version, hand_state, hrr;
    // The lower version appears when a ClientHello is being written and no retry request is
    // pending; the second row differs from the first in that alone. After the handshake a TLS 1.3
    // connection still writes the TLS 1.2 number.
    unsigned int want;
  } cases[] = {
      {TLS1_2_VERSION, KRVN_HS_CW_CLIENT_HELLO, SSL_HRR_NONE, TLS1_VERSION},
      {TLS1_2_VERSION, KRVN_HS_CW_CLIENT_HELLO, SSL_HRR_PENDING, TLS1_2_VERSION},
      {TLS1_2_VERSION, KRVN_HS_OK, SSL_HRR_NONE, TLS1_2_VERSION},
      {TLS1_3_VERSION, KRVN_HS_OK, SSL_HRR_NONE, TLS1_2_VERSION},
      {TLS1_VERSION, KRVN_HS_CW_CLIENT_HELLO, SSL_HRR_NONE, TLS1_VERSION},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << k.version << " " << k.hand_state);
    Writer w;
    w->version = k.version;
    w->statem.hand_state = k.hand_state;
    w->hello_retry_request = k.hrr;
    ASSERT_EQ(w.write(10), 1);
    EXPECT_EQ(w.write_layer()->versions, std::vector<unsigned int>{k.want});
  }
}

TEST(FrontWrite, EarlyDataWritesCountAgainstTheSessionsLimit) {
  Writer w;
  w->server = 0;
  w->early_data_state = SSL_EARLY_DATA_WRITING;
  w->session = SSL_SESSION_new();
  ASSERT_NE(w->session, nullptr);
  w->session->ext.max_early_data = 100;
  ERR_clear_error();
  // 60 bytes fit the limit of 100. Then 60 + 41 = 101 is one too many, and since the refused write
  // is not counted, the count stays at 60. A sender gets no overhead on top.
  ASSERT_EQ(w.write(60), 1);
  EXPECT_EQ(w.write(41), -1);
  EXPECT_EQ(w->s3.send_alert[1], SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(first_reason(), SSL_R_TOO_MUCH_EARLY_DATA);
  EXPECT_EQ(w->early_data_count, 60u);
}

TEST(FrontWrite, FragmentSizesThatCannotWorkAreAnInternalError) {
  Writer w;
  w->max_send_fragment = 0;
  EXPECT_EQ(w.write(10), -1);
  EXPECT_EQ(first_reason(), ERR_R_INTERNAL_ERROR);
  EXPECT_EQ(w.write_layer()->writes, Lengths{{2}}) << "the fatal alert alone";
}

TEST(FrontWrite, APendingAlertGoesOutFirst) {
  Writer w;
  // Marks the alert as waiting, as a close that could not send it would. Its two bytes must reach
  // the layer before the ten of data, and the mark must then be gone.
  w->s3.alert_dispatch = 1;
  w->s3.send_alert[0] = SSL3_AL_WARNING;
  w->s3.send_alert[1] = SSL_AD_CLOSE_NOTIFY;
  ASSERT_EQ(w.write(10), 1);
  EXPECT_EQ(w.write_layer()->writes, (Lengths{{2}, {10}}));
  EXPECT_EQ(w->s3.alert_dispatch, 0);
}

}  // namespace
