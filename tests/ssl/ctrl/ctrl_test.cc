// The commands the control calls settle on the object, their limits at
// both sides, the version check before the bound setter, the routing to the
// method's slots, and what the record layers are told.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ssl/ctrl/ctrl_fixture.h"

namespace {

using qtest::c::GET_EXTMS_SUPPORT;
namespace c = qtest::c;

// One command sent to the connection: result is what the call must return, and expect is what
// read_back must find afterwards. The two are separate because a setter may return the old value,
// a success flag or the new word, and because a command may change a field other than its own.
struct Step {
  int cmd;
  long larg;
  long result;
  std::function<long(const SSL_CONNECTION *)> read_back;
  long expect;
};

// These readers take the fields directly instead of going through the get commands, so a refused
// value that was stored anyway would show.
long max_frag(const SSL_CONNECTION *s) { return static_cast<long>(s->max_send_fragment); }
long split_frag(const SSL_CONNECTION *s) { return static_cast<long>(s->split_send_fragment); }
long pipelines(const SSL_CONNECTION *s) { return static_cast<long>(s->max_pipelines); }
long cert_list(const SSL_CONNECTION *s) { return static_cast<long>(s->max_cert_list); }
long mode(const SSL_CONNECTION *s) { return static_cast<long>(s->mode); }
long read_ahead(const SSL_CONNECTION *s) { return s->rlayer.read_ahead; }

// One connection taken through the commands in order, each limit at both
// sides; a refused value leaves the field as the step before left it.
TEST(ConnectionControl, CommandsAndTheirLimits) {
  qtest::Made m;
  ASSERT_NE(m.ssl, nullptr);
  // The order matters, as each row starts from the state the row before left. Lowering the
  // fragment size to 1024 pulls the split size down from 16384 to 1024, and 512 lowers it again,
  // which is why a split of 513 is then refused. Raising the size to 4096 leaves the split at 512
  // until it is set by its own command.
  const Step steps[] = {
      {c::SET_MAX_SEND_FRAGMENT, 511, 0, max_frag, 16384},
      {c::SET_MAX_SEND_FRAGMENT, 16385, 0, max_frag, 16384},
      {c::SET_MAX_SEND_FRAGMENT, 16384, 1, split_frag, 16384},
      {c::SET_MAX_SEND_FRAGMENT, 1024, 1, split_frag, 1024},
      {c::SET_MAX_SEND_FRAGMENT, 512, 1, max_frag, 512},
      {c::SET_SPLIT_SEND_FRAGMENT, 513, 0, split_frag, 512},
      {c::SET_SPLIT_SEND_FRAGMENT, 0, 0, split_frag, 512},
      {c::SET_MAX_SEND_FRAGMENT, 4096, 1, split_frag, 512},
      {c::SET_SPLIT_SEND_FRAGMENT, 4096, 1, split_frag, 4096},
      {c::SET_SPLIT_SEND_FRAGMENT, 1, 1, split_frag, 1},
      {c::SET_MAX_PIPELINES, 0, 0, pipelines, 0},
      {c::SET_MAX_PIPELINES, 33, 0, pipelines, 0},
      {c::SET_MAX_PIPELINES, 32, 1, pipelines, 32},
      {c::SET_MAX_PIPELINES, 1, 1, pipelines, 1},
      {c::GET_MAX_CERT_LIST, 0, 102400, cert_list, 102400},
      {c::SET_MAX_CERT_LIST, -1, 0, cert_list, 102400},
      {c::SET_MAX_CERT_LIST, 0, 102400, cert_list, 0},
      {c::MODE, 0x1, 0x5, mode, 0x5},
      {c::CLEAR_MODE, 0x4, 0x1, mode, 0x1},
      {c::SET_READ_AHEAD, 1, 0, read_ahead, 1},
      {c::GET_READ_AHEAD, 0, 1, read_ahead, 1},
      {c::SET_RETRY_VERIFY, 0, 1, [](const SSL_CONNECTION *s) { return long{s->rwstate}; }, 8},
      {c::GET_RI_SUPPORT, 0, 0, read_ahead, 1},  // no renegotiation info seen
  };
  for (const Step &st : steps) {
    SCOPED_TRACE(testing::Message() << "command " << st.cmd << " L " << st.larg);
    EXPECT_EQ(SSL_control(m.ssl, st.cmd, st.larg, nullptr), st.result);
    EXPECT_EQ(st.read_back(m.sc()), st.expect);
  }
  EXPECT_EQ(SSL_get_read_ahead(m.ssl), 1);
  // The same command answered 0 in the table, so this flag alone turns the answer to 1.
  m.sc()->s3.send_connection_binding = 1;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_RI_SUPPORT, 0, nullptr), 1);
}

// Both queries depend on handshake state that a new connection lacks, so the test plants that
// state by hand and takes it away again.
TEST(ConnectionControl, RawCipherListAndExtendedMasterSecret) {
  qtest::Made m;
  SSL_CONNECTION *s = m.sc();
  unsigned char *raw = nullptr;
  // Without an output pointer the command answers 2 and not a list length. With one it answers the
  // length in bytes, 0 while no list is held and 4 for the list below, and the pointer comes back
  // as the stored list itself, not a copy.
  EXPECT_EQ(SSL_control(m.ssl, c::GET_RAW_CIPHERLIST, 0, nullptr), 2);
  EXPECT_EQ(SSL_control(m.ssl, c::GET_RAW_CIPHERLIST, 0, &raw), 0);
  unsigned char list[4] = {0x13, 0x01, 0x13, 0x02};
  s->s3.tmp.ciphers_raw = list;
  s->s3.tmp.ciphers_rawlen = sizeof list;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_RAW_CIPHERLIST, 0, &raw), 4);
  EXPECT_EQ(raw, list);
  // The list is a local array, so the connection must not keep pointing at it when it is freed.
  s->s3.tmp.ciphers_raw = nullptr;

  EXPECT_EQ(SSL_control(m.ssl, GET_EXTMS_SUPPORT, 0, nullptr), -1);  // no session
  // A zeroed local session is enough here, because the query looks at its flags. It is detached at
  // the end of the test, before the connection is freed.
  SSL_SESSION session{};
  s->session = &session;
  EXPECT_EQ(SSL_control(m.ssl, GET_EXTMS_SUPPORT, 0, nullptr), -1);  // a new connection is in init
  // With a session present and init over, the answer becomes 0 or 1 according to the session's
  // flag. Marking the connection as inside the handshake brings back -1 even though the flag is
  // still set.
  s->statem.in_init = 0;
  EXPECT_EQ(SSL_control(m.ssl, GET_EXTMS_SUPPORT, 0, nullptr), 0);
  session.flags = SSL_SESS_FLAG_EXTMS;
  EXPECT_EQ(SSL_control(m.ssl, GET_EXTMS_SUPPORT, 0, nullptr), 1);
  krvn_statem_set_in_handshake(s, 1);
  EXPECT_EQ(SSL_control(m.ssl, GET_EXTMS_SUPPORT, 0, nullptr), -1);
  krvn_statem_set_in_handshake(s, 0);
  s->session = nullptr;
}

// (method, minimum before, maximum before, command, value) -> result and
// the bounds after: the mixed-kind and below-the-floor refusals, then the
// setter, which stores only what suits the method's kind.
TEST(ConnectionControl, VersionBoundsCheckedBeforeTheSetter) {
  // A result of 1 does not imply that the bound changed. With a TLS method and no maximum, 0xFEFD
  // returns 1 and the minimum stays 0; with a maximum of 0x0303 the same value is refused with 0,
  // since the two bounds would be of different kinds. A value of 0 removes a bound, as in the row
  // that takes the maximum from 0x0303 to 0.
  struct Case {
    bool dtls;
    int min, max, cmd, value;
    long result;
    int min_after, max_after;
  } const cases[] = {
      {false, 0, 0, c::SET_MIN_PROTO_VERSION, 0x0200, 0, 0, 0},
      {false, 0, 0, c::SET_MIN_PROTO_VERSION, 0x0300, 1, 0x0300, 0},
      {false, 0, 0x0303, c::SET_MIN_PROTO_VERSION, 0xFEFD, 0, 0, 0x0303},
      {false, 0, 0, c::SET_MIN_PROTO_VERSION, 0xFEFD, 1, 0, 0},  // valid, not a TLS bound
      {false, 0, 0, c::SET_MIN_PROTO_VERSION, 0x0305, 0, 0, 0},
      {false, 0x0303, 0, c::SET_MAX_PROTO_VERSION, 0x0304, 1, 0x0303, 0x0304},
      {false, 0x0303, 0, c::SET_MAX_PROTO_VERSION, 0xFEFF, 0, 0x0303, 0},
      {false, 0x0301, 0x0303, c::SET_MAX_PROTO_VERSION, 0, 1, 0x0301, 0},
      {true, 0, 0, c::SET_MIN_PROTO_VERSION, 0xFEFF, 1, 0xFEFF, 0},
      {true, 0, 0, c::SET_MIN_PROTO_VERSION, 0x0100, 1, 0x0100, 0},
      {true, 0, 0xFEFD, c::SET_MIN_PROTO_VERSION, 0x0303, 0, 0, 0xFEFD},
      {true, 0, 0, c::SET_MAX_PROTO_VERSION, 0x0303, 1, 0, 0},  // valid, not a DTLS bound
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "dtls " << k.dtls << " min " << k.min << " max " << k.max
                                    << " cmd " << std::dec << k.cmd << " value " << std::hex << k.value);
    // DTLS connections cannot be made yet: the bound setter reads only the
    // version of the default method, so a TLS connection stands in.
    qtest::Made m;
    // The connection's default method and the context's method are both switched, because the same
    // row is run against each of them.
    const SSL_METHOD *kind = k.dtls ? DTLS_any_version_method() : TLS_any_version_method();
    const SSL_METHOD *ctx_method = m.ctx->method;
    m.sc()->ssl.default_method = kind;
    m.ctx->method = kind;
    m.sc()->min_proto_version = k.min;
    m.sc()->max_proto_version = k.max;
    // Both bounds are read back after the one set, so a setter that touched the opposite bound
    // would fail too.
    EXPECT_EQ(SSL_control(m.ssl, k.cmd, k.value, nullptr), k.result);
    EXPECT_EQ(SSL_control(m.ssl, c::GET_MIN_PROTO_VERSION, 0, nullptr), k.min_after);
    EXPECT_EQ(SSL_control(m.ssl, c::GET_MAX_PROTO_VERSION, 0, nullptr), k.max_after);
    // the context takes the same check with its own bounds
    m.ctx->min_proto_version = k.min;
    m.ctx->max_proto_version = k.max;
    EXPECT_EQ(SSL_CTX_control(m.ctx, k.cmd, k.value, nullptr), k.result);
    EXPECT_EQ(m.ctx->min_proto_version, k.min_after);
    EXPECT_EQ(m.ctx->max_proto_version, k.max_after);
    // Gives the context its own method back before Made frees it.
    m.ctx->method = ctx_method;
  }
}

// Calls the bound setter directly, without the check against the opposite bound. The return value
// tells whether the version is valid at all, and stored whether it was written: 0xFEFE for the TLS
// method returns 1 and writes nothing, while 0x0305 returns 0. For a fixed-version method, 0x0303
// is accepted but not stored, yet 0 is.
TEST(VersionBound, SuitsTheMethodKind) {
  struct Case {
    int method, version, ok;
    bool stored;
  } const cases[] = {
      {TLS_ANY_VERSION, 0, 1, true},           {TLS_ANY_VERSION, 0x0300, 1, true},
      {TLS_ANY_VERSION, 0x0304, 1, true},      {TLS_ANY_VERSION, 0x0305, 0, false},
      {TLS_ANY_VERSION, 0x02FF, 0, false},     {TLS_ANY_VERSION, 0xFEFE, 1, false},
      {DTLS_ANY_VERSION, 0xFEFC, 0, false},    {DTLS_ANY_VERSION, 0xFEFD, 1, true},
      {DTLS_ANY_VERSION, 0x0100, 1, true},     {DTLS_ANY_VERSION, 0x0303, 1, false},
      {TLS1_2_VERSION, 0x0303, 1, false},      {TLS1_2_VERSION, 0, 1, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.method << " " << k.version);
    // A starting value that no row uses as a version, so an untouched bound can be told from one
    // set to 0.
    int bound = 0x7777;
    EXPECT_EQ(ssl_set_version_bound(k.method, k.version, &bound), k.ok);
    EXPECT_EQ(bound, k.stored ? k.version : 0x7777);
  }
}

TEST(ContextControl, CommandsAndStatistics) {
  qtest::Made m;
  SSL_CTX *ctx = m.ctx;
  // The counters are loaded with the numbers 21 to 31 in the order of the struct's fields, so that
  // each statistics command must answer its own number. A command wired to a neighbouring counter
  // would return a different one.
  ctx->stats = {21, 23, 22, 24, 26, 25, 29, 30, 31, 27, 28};
  for (int cmd = c::SESS_CONNECT; cmd <= c::SESS_CACHE_FULL; ++cmd) EXPECT_EQ(SSL_CTX_control(ctx, cmd, 0, nullptr), cmd);
  EXPECT_EQ(SSL_CTX_control(ctx, c::SESS_NUMBER, 0, nullptr), 0);

  // Rows run in order on one context. The accepted cache size, cache mode, read-ahead and
  // certificate list setters return the value they replace, so setting 10 answers 20480 and the
  // get after it answers 10. The mode commands return the new word: 0x10 added to 0x4 gives 0x14,
  // and clearing 0x4 leaves 0x10.
  struct Case {
    int cmd;
    long larg, result;
  } const cases[] = {
      {c::SET_SESS_CACHE_SIZE, -1, 0},       {c::SET_SESS_CACHE_SIZE, 10, 20480}, {c::GET_SESS_CACHE_SIZE, 0, 10},
      {c::SET_SESS_CACHE_MODE, 3, 2},        {c::GET_SESS_CACHE_MODE, 0, 3},      {c::MODE, 0x10, 0x14},
      {c::CLEAR_MODE, 0x4, 0x10},            {c::SET_READ_AHEAD, 1, 0},           {c::GET_READ_AHEAD, 0, 1},
      {c::SET_MAX_CERT_LIST, -1, 0},         {c::SET_MAX_CERT_LIST, 5, 102400},   {c::GET_MAX_CERT_LIST, 0, 5},
      {c::SET_MAX_SEND_FRAGMENT, 511, 0},    {c::SET_MAX_SEND_FRAGMENT, 16385, 0}, {c::SET_MAX_SEND_FRAGMENT, 2048, 1},
      {c::SET_SPLIT_SEND_FRAGMENT, 2049, 0}, {c::SET_SPLIT_SEND_FRAGMENT, 0, 0},  {c::SET_SPLIT_SEND_FRAGMENT, 100, 1},
      {c::SET_MAX_PIPELINES, 33, 0},         {c::SET_MAX_PIPELINES, 0, 0},        {c::SET_MAX_PIPELINES, 32, 1},
      {c::GET_MIN_PROTO_VERSION, 0, 0},      {c::GET_MAX_PROTO_VERSION, 0, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "command " << k.cmd << " L " << k.larg);
    EXPECT_EQ(SSL_CTX_control(ctx, k.cmd, k.larg, nullptr), k.result);
  }
  // The fields hold the last accepted values, which shows that the refused ones around them left
  // no trace.
  EXPECT_EQ(ctx->max_send_fragment, 2048u);
  EXPECT_EQ(ctx->split_send_fragment, 100u);
  EXPECT_EQ(ctx->max_pipelines, 32u);

  int arg = 0;
  EXPECT_EQ(SSL_CTX_control(ctx, c::SET_MSG_CALLBACK_ARG, 0, &arg), 1);
  EXPECT_EQ(ctx->msg_callback_arg, &arg);
  // the null context answers 0 for every command but the list checks
  EXPECT_EQ(SSL_CTX_control(nullptr, c::MODE, 1, nullptr), 0);
}

// Neither callback is called for its effect; the tests compare their addresses.
void msg_cb(int, int, int, const void *, size_t, SSL *, void *) {}
int not_resumable(SSL *, int) { return 0; }

TEST(CallbackControl, StoredWhereTheyBelong) {
  qtest::Made m;
  SSL_CTX_set_msg_callback(m.ctx, msg_cb);
  EXPECT_EQ(m.ctx->msg_callback, msg_cb);
  // Emptied so that the next check proves the store made by the callback control call, not the one
  // made just before.
  m.ctx->msg_callback = nullptr;
  // The control call takes a generic function pointer, so the callback is cast to that type here
  // and has to be compared in its own type afterwards.
  EXPECT_EQ(SSL_CTX_callback_ctrl(m.ctx, c::SET_MSG_CALLBACK, reinterpret_cast<void (*)(void)>(msg_cb)), 1);
  EXPECT_EQ(m.ctx->msg_callback, msg_cb);
  SSL_CTX_set_not_resumable_session_callback(m.ctx, not_resumable);
  EXPECT_EQ(m.ctx->not_resumable_session_cb, not_resumable);

  SSL_set_msg_callback(m.ssl, msg_cb);
  EXPECT_EQ(m.sc()->msg_callback, msg_cb);
  SSL_set_not_resumable_session_callback(m.ssl, not_resumable);
  EXPECT_EQ(m.sc()->not_resumable_session_cb, not_resumable);
  // An unknown command number is answered with 0.
  EXPECT_EQ(SSL_callback_ctrl(m.ssl, 9999, reinterpret_cast<void (*)(void)>(msg_cb)), 0);
}

TEST(Options, ContextWordSetAndCleared) {
  qtest::Made m;
  EXPECT_EQ(SSL_CTX_get_options(m.ctx), UINT64_C(0x00120000));
  // This option is bit 32, so the result would lose it if the word passed through a 32-bit type.
  // Both setting and clearing return the whole word after the change.
  EXPECT_EQ(SSL_CTX_set_options(m.ctx, UINT64_C(0x100000000)), UINT64_C(0x100120000));
  EXPECT_EQ(SSL_CTX_clear_options(m.ctx, UINT64_C(0x00020000)), UINT64_C(0x100100000));
  EXPECT_EQ(SSL_get_options(nullptr), 0u);
}

// The option word reaches both layers, the mode and read-ahead only the
// read side, the fragment size only the write side, pipelines the read side.
TEST(Options, RecordLayersToldOfEachChange) {
  // The recorders are declared after m and so are destroyed before it, which is why the test ends
  // by detaching them.
  qtest::Made m;
  qtest::ToldLayer read, write;
  qtest::install(m.sc(), read, write);
  EXPECT_EQ(SSL_set_options(m.ssl, UINT64_C(0x100000000)), UINT64_C(0x100120000));
  EXPECT_EQ(SSL_clear_options(m.ssl, UINT64_C(0x00100000)), UINT64_C(0x100020000));
  EXPECT_EQ(SSL_get_options(m.ssl), UINT64_C(0x100020000));
  // A layer is told the whole resulting word, not the bits that changed, once for the set and once
  // for the clear.
  const std::vector<std::string> options = {"options=" + std::to_string(UINT64_C(0x100120000)),
                                            "options=" + std::to_string(UINT64_C(0x100020000))};
  EXPECT_EQ(read.params, options);
  EXPECT_EQ(write.params, options);

  // Emptied so that the next comparison sees just the mode and read-ahead calls.
  read.params.clear();
  write.params.clear();
  EXPECT_EQ(SSL_control(m.ssl, c::MODE, 0x1, nullptr), 0x5);
  // Clearing changes the connection's word back to 0x4 but tells the read layer nothing, so the
  // list below holds mode=5 and no mode=4.
  EXPECT_EQ(SSL_control(m.ssl, c::CLEAR_MODE, 0x1, nullptr), 0x4);
  SSL_set_read_ahead(m.ssl, 1);
  EXPECT_EQ(read.params, (std::vector<std::string>{"mode=5", "read_ahead=1"}));
  EXPECT_TRUE(write.params.empty());

  // Each limit is first sent a value it refuses. The lists checked below hold 1024 and 4 alone, so
  // a refused value must stop before it reaches a layer.
  EXPECT_EQ(SSL_control(m.ssl, c::SET_MAX_SEND_FRAGMENT, 511, nullptr), 0);
  EXPECT_EQ(SSL_control(m.ssl, c::SET_MAX_SEND_FRAGMENT, 1024, nullptr), 1);
  EXPECT_EQ(SSL_control(m.ssl, c::SET_MAX_PIPELINES, 33, nullptr), 0);
  EXPECT_EQ(SSL_control(m.ssl, c::SET_MAX_PIPELINES, 4, nullptr), 1);
  EXPECT_EQ(write.max_frag, std::vector<size_t>{1024});
  EXPECT_TRUE(read.max_frag.empty());
  EXPECT_EQ(read.pipelines, std::vector<size_t>{4});
  EXPECT_TRUE(write.pipelines.empty());
  // Without this the connection would be freed while still pointing at recorders that no longer
  // exist.
  m.sc()->rlayer.rrl = nullptr;
  m.sc()->rlayer.wrl = nullptr;
}

// The count is planted in the connection, and the general control call must bring it back although
// it does not handle that command itself. The internal entry point gives the same answer with its
// last argument set to 1.
TEST(ConnectionControl, UnhandledCommandsReachTheMethodSlot) {
  qtest::Made m;
  m.sc()->s3.total_renegotiations = 3;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_TOTAL_RENEGOTIATIONS, 0, nullptr), 3);
  EXPECT_EQ(krvn_ctrl_internal(m.ssl, c::GET_TOTAL_RENEGOTIATIONS, 0, nullptr, 1), 3);
  EXPECT_EQ(SSL_control(nullptr, c::MODE, 1, nullptr), 0);
  // The context has the same route: the strength ends up in its SRP settings.
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_TLS_EXT_SRP_STRENGTH, 2048, nullptr), 1);
  EXPECT_EQ(m.ctx->srp_ctx.strength, 2048);
}

}  // namespace
