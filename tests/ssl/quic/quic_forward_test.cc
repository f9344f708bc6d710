// The TLS front ends on QUIC objects: a QUIC connection (header, then its
// inner TLS connection) and a QUIC stream object, both made through the
// common header's init. Each call reaches its QUIC operation with its
// arguments and returns that result unchanged; null and TLS objects reach
// none; without a QUIC layer the operations answer with their object
// checks.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "include/korvane/ssl.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/quic/recording_entries.h"
#include "tests/support/err_records.h"
#include "ssl/ssl_local.h"

using qtest::quic::Call;
using qtest::quic::Recorder;
using qtest::quic::word;

namespace {

// Who may call an operation: any QUIC object, a connection only (a stream
// gets "conn use only"), or nobody needs to (no object to check).
enum class Objects { kAny, kConnOnly, kUnchecked };

// Case's function signatures take Fixture by reference, for which this incomplete type is enough;
// the rows are only built after the full definition.
struct Fixture;

// One row drives three tests. With a Recorder in place, run must produce exactly the call (entry,
// args) and return chosen; on null or TLS objects run must record nothing; with no Recorder, run
// must return failure and leave the reason that objects selects. A new public call therefore needs
// all seven values, in this order, because the rows are filled by position.
struct Case {
  const char *call;
  // The key under which the Recorder both looks up the answer and logs the call. It need not be
  // unique: SSL_shutdown and SSL_shutdown_ex both land on conn_shutdown and differ only in their
  // arguments.
  const char *entry;
  // The public call on the object; nullopt for calls without a result.
  std::function<std::optional<uint64_t>(Fixture &, SSL *)> run;
  // The arguments the operation must see.
  std::function<std::vector<uint64_t>(Fixture &, SSL *)> args;
  // What the operation answers (kPointer for a pointer result).
  uint64_t chosen;
  // What the call returns while no QUIC layer answers.
  uint64_t failure;
  // Read only by the test without a QUIC layer. The forwarding test ignores it and sends
  // connection-only calls on a stream as well, because the refusal belongs to the operation and
  // not to the front end.
  Objects objects;
};

// Differs from 0, 1 and -1, which serve as failure values in the table, so a front end that
// answers by itself instead of passing the operation's result on is noticed.
constexpr uint64_t kInt = 7;
// Stands for the scratch area's address, the answer of an operation that
// returns an object or a BIO.
constexpr uint64_t kPointer = 2;
// Needs all 64 bits and has a different value in each byte. A front end that narrowed it to 32
// bits would hand on 0x44332211, and the comparison would fail.
constexpr uint64_t kWide = 0x8877665544332211ULL;
// The failure value of SSL_get_stream_id, whose result is an unsigned 64-bit number rather than an
// int.
constexpr uint64_t kAllOnes = UINT64_MAX;
// Goes through the same word conversion that the rows apply to an int result, so a returned -1
// compares equal however it is widened.
const uint64_t kMinusOne = word(-1);

// Everything a row's lambdas may touch. It is kept apart from the test class so that Case can name
// it first; the tests derive from it and pass *this, so run and args see the same addresses.
struct Fixture {
  SSL_CTX *ctx = nullptr;
  SSL *tls = nullptr;
  // The connection is embedded by value: its ssl member is the object handed to the public calls,
  // and its tls member points to the separately allocated inner connection.
  krvn_quic_conn_head conn{};
  SSL stream{};
  BIO *bio = nullptr;
  // Lent out for its address alone, which the tests compare but whose contents they never check.
  // The sizes passed beside it (5, 8, 24 and 40) all stay within the 64 bytes.
  alignas(16) unsigned char scratch[64] = {};
  size_t count = 0;
  // The output parameters are members of their own, so their addresses differ from scratch and
  // from each other. If SSL_get_event_timeout swapped its two pointers, the recorded list would no
  // longer match.
  uint64_t code = 0;
  int flag = 0;

  void *p() { return scratch; }
  // Gives the scratch address the pointer type that a call's signature asks for. No T is
  // constructed there; args names the same address through p(), so the two compare equal as words.
  template <class T>
  T *as() {
    return reinterpret_cast<T *>(scratch);
  }
  // One reference of the BIO, given away by the call.
  BIO *give_bio(SSL *o) {
    // The setter uses up the added reference, which leaves the fixture's own for TearDown. For a
    // null object none is added, so the pointer is merely lent and the count stays as it was.
    if (o != nullptr) BIO_up_ref(bio);
    return bio;
  }
  // The address is known only once a fixture exists, so the table holds the marker kPointer and
  // chosen_word puts this value in its place.
  uint64_t chosen_pointer() { return word(p()); }
};

// Lets a void call stand in a one-expression lambda: "SSL_set_accept_state(o), none()" makes the
// call and yields an empty optional, which tells the tests to skip the comparison of results.
std::optional<uint64_t> none() { return std::nullopt; }

// Each args lambda restates what run passes, plus whatever the front end fills in. SSL_shutdown(o)
// is expected as {o, 0, 0, 0}, the long form with zero flags, no argument block and size 0, while
// SSL_get_key_update_type hands on no object and expects an empty list. The set0 rows let the
// operation answer 1 although the public call returns nothing.
std::vector<Case> cases() {
  using F = Fixture;
  // Brings int, pointer and 64-bit results to one type, so that all run functions fit the same
  // signature. The rows capture it by value because they outlive this function; a captured
  // reference would dangle once the table is returned.
  auto w = [](auto v) { return std::optional<uint64_t>(word(v)); };
  return {
      {"SSL_write_ex2", "write_flags",
       [w](F &f, SSL *o) { return w(SSL_write_ex2(o, f.p(), 5, 0x10, &f.count)); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(f.p()), 5, 0x10, word(&f.count)}; }, kInt, 0,
       Objects::kAny},
      {"SSL_do_handshake", "do_handshake", [w](F &, SSL *o) { return w(SSL_do_handshake(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, kMinusOne, Objects::kAny},
      {"SSL_shutdown", "conn_shutdown", [w](F &, SSL *o) { return w(SSL_shutdown(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 0, 0, 0}; }, kInt, kMinusOne, Objects::kConnOnly},
      {"SSL_shutdown_ex", "conn_shutdown",
       [w](F &f, SSL *o) { return w(SSL_shutdown_ex(o, 3, f.as<SSL_SHUTDOWN_EX_ARGS>(), 24)); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), 3, word(f.p()), 24}; }, kInt, kMinusOne,
       Objects::kConnOnly},
      {"SSL_key_update", "key_update", [w](F &, SSL *o) { return w(SSL_key_update(o, 1)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 1}; }, kInt, 0, Objects::kConnOnly},
      {"SSL_get_key_update_type", "get_key_update_type", [w](F &, SSL *o) { return w(SSL_get_key_update_type(o)); },
       [](F &, SSL *) { return std::vector<uint64_t>{}; }, kInt, kMinusOne, Objects::kUnchecked},
      // Without a QUIC layer the kind comes from the error queue.
      {"SSL_get_error_kind", "get_error", [w](F &, SSL *o) { return w(SSL_get_error_kind(o, -1)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), word(-1)}; }, kInt, SSL_ERROR_SSL, Objects::kAny},
      {"SSL_want", "want", [w](F &, SSL *o) { return w(SSL_want(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 1, Objects::kAny},
      {"SSL_net_read_desired", "get_net_read_desired", [w](F &, SSL *o) { return w(SSL_net_read_desired(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 0, Objects::kAny},
      {"SSL_net_write_desired", "get_net_write_desired", [w](F &, SSL *o) { return w(SSL_net_write_desired(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 0, Objects::kAny},
      {"SSL_get_shutdown", "get_shutdown", [w](F &, SSL *o) { return w(SSL_get_shutdown(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 0, Objects::kConnOnly},
      {"SSL_has_pending", "has_pending", [w](F &, SSL *o) { return w(SSL_has_pending(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 0, Objects::kAny},
      {"SSL_get_options", "get_options", [w](F &, SSL *o) { return w(SSL_get_options(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kWide, 0, Objects::kAny},
      {"SSL_set_options", "set_options", [w](F &, SSL *o) { return w(SSL_set_options(o, 0x4000000000000001ULL)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 0x4000000000000001ULL}; }, kWide, 0, Objects::kAny},
      {"SSL_clear_options", "clear_options",
       [w](F &, SSL *o) { return w(SSL_clear_options(o, 0x4000000000000001ULL)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 0x4000000000000001ULL}; }, kWide, 0, Objects::kAny},
      {"SSL_set_accept_state", "set_accept_state", [](F &, SSL *o) { return SSL_set_accept_state(o), none(); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, 0, 0, Objects::kAny},
      {"SSL_set_connect_state", "set_connect_state", [](F &, SSL *o) { return SSL_set_connect_state(o), none(); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, 0, 0, Objects::kAny},
      {"SSL_set0_rbio", "conn_set0_net_rbio", [](F &f, SSL *o) { return SSL_set0_rbio(o, f.give_bio(o)), none(); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(f.bio)}; }, 1, 0, Objects::kAny},
      {"SSL_set0_wbio", "conn_set0_net_wbio", [](F &f, SSL *o) { return SSL_set0_wbio(o, f.give_bio(o)), none(); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(f.bio)}; }, 1, 0, Objects::kAny},
      {"SSL_get_rbio", "conn_get_net_rbio", [w](F &, SSL *o) { return w(SSL_get_rbio(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kPointer, 0, Objects::kAny},
      {"SSL_get_wbio", "conn_get_net_wbio", [w](F &, SSL *o) { return w(SSL_get_wbio(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kPointer, 0, Objects::kAny},
      {"SSL_get_rpoll_descriptor", "get_rpoll_descriptor",
       [w](F &f, SSL *o) { return w(SSL_get_rpoll_descriptor(o, f.as<BIO_POLL_DESCRIPTOR>())); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(f.p())}; }, kInt, 0, Objects::kAny},
      {"SSL_get_wpoll_descriptor", "get_wpoll_descriptor",
       [w](F &f, SSL *o) { return w(SSL_get_wpoll_descriptor(o, f.as<BIO_POLL_DESCRIPTOR>())); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(f.p())}; }, kInt, 0, Objects::kAny},
      {"SSL_set_blocking_mode", "conn_set_blocking_mode", [w](F &, SSL *o) { return w(SSL_set_blocking_mode(o, 1)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 1}; }, kInt, 0, Objects::kAny},
      {"SSL_get_blocking_mode", "conn_get_blocking_mode", [w](F &, SSL *o) { return w(SSL_get_blocking_mode(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, kMinusOne, Objects::kAny},
      {"SSL_set1_initial_peer_addr", "conn_set_initial_peer_addr",
       [w](F &f, SSL *o) { return w(SSL_set1_initial_peer_addr(o, f.as<BIO_ADDR>())); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(f.p())}; }, kInt, 0, Objects::kAny},
      {"SSL_stream_conclude", "conn_stream_conclude", [w](F &, SSL *o) { return w(SSL_stream_conclude(o, 9)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 9}; }, kInt, 0, Objects::kAny},
      {"SSL_new_stream", "conn_stream_new", [w](F &, SSL *o) { return w(SSL_new_stream(o, 2)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 2}; }, kPointer, 0, Objects::kConnOnly},
      {"SSL_get0_connection", "get0_connection", [w](F &, SSL *o) { return w(SSL_get0_connection(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kPointer, 0, Objects::kAny},
      {"SSL_get_stream_type", "get_stream_type", [w](F &, SSL *o) { return w(SSL_get_stream_type(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 0, Objects::kAny},
      {"SSL_get_stream_id", "get_stream_id", [w](F &, SSL *o) { return w(SSL_get_stream_id(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kWide, kAllOnes, Objects::kAny},
      {"SSL_is_stream_local", "is_stream_local", [w](F &, SSL *o) { return w(SSL_is_stream_local(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, kMinusOne, Objects::kAny},
      {"SSL_set_default_stream_mode", "set_default_stream_mode",
       [w](F &, SSL *o) { return w(SSL_set_default_stream_mode(o, 2)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 2}; }, kInt, 0, Objects::kConnOnly},
      {"SSL_set_incoming_stream_policy", "set_incoming_stream_policy",
       [w](F &, SSL *o) { return w(SSL_set_incoming_stream_policy(o, 2, kWide)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 2, kWide}; }, kInt, 0, Objects::kConnOnly},
      {"SSL_accept_stream", "accept_stream", [w](F &, SSL *o) { return w(SSL_accept_stream(o, 1)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 1}; }, kPointer, 0, Objects::kConnOnly},
      {"SSL_get_accept_stream_queue_len", "get_accept_stream_queue_len",
       [w](F &, SSL *o) { return w(SSL_get_accept_stream_queue_len(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 0, Objects::kConnOnly},
      {"SSL_stream_reset", "stream_reset",
       [w](F &f, SSL *o) { return w(SSL_stream_reset(o, f.as<SSL_STREAM_RESET_ARGS>(), 8)); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(f.p()), 8}; }, kInt, 0, Objects::kAny},
      {"SSL_get_stream_read_state", "get_stream_read_state",
       [w](F &, SSL *o) { return w(SSL_get_stream_read_state(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 0, Objects::kAny},
      {"SSL_get_stream_write_state", "get_stream_write_state",
       [w](F &, SSL *o) { return w(SSL_get_stream_write_state(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 0, Objects::kAny},
      {"SSL_get_stream_read_error_code", "get_stream_read_error_code",
       [w](F &f, SSL *o) { return w(SSL_get_stream_read_error_code(o, &f.code)); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(&f.code)}; }, kInt, kMinusOne, Objects::kAny},
      {"SSL_get_stream_write_error_code", "get_stream_write_error_code",
       [w](F &f, SSL *o) { return w(SSL_get_stream_write_error_code(o, &f.code)); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(&f.code)}; }, kInt, kMinusOne, Objects::kAny},
      {"SSL_get_conn_close_info", "get_conn_close_info",
       [w](F &f, SSL *o) { return w(SSL_get_conn_close_info(o, f.as<SSL_CONN_CLOSE_INFO>(), 40)); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(f.p()), 40}; }, kInt, kMinusOne,
       Objects::kConnOnly},
      {"SSL_get_value_uint", "get_value_uint", [w](F &f, SSL *o) { return w(SSL_get_value_uint(o, 1, 2, &f.code)); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), 1, 2, word(&f.code)}; }, kInt, 0, Objects::kAny},
      {"SSL_set_value_uint", "set_value_uint", [w](F &, SSL *o) { return w(SSL_set_value_uint(o, 1, 2, kWide)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o), 1, 2, kWide}; }, kInt, 0, Objects::kAny},
      {"SSL_handle_events", "handle_events", [w](F &, SSL *o) { return w(SSL_handle_events(o)); },
       [](F &, SSL *o) { return std::vector<uint64_t>{word(o)}; }, kInt, 0, Objects::kAny},
      {"SSL_get_event_timeout", "get_event_timeout",
       [w](F &f, SSL *o) { return w(SSL_get_event_timeout(o, f.as<struct timeval>(), &f.flag)); },
       [](F &f, SSL *o) { return std::vector<uint64_t>{word(o), word(f.p()), word(&f.flag)}; }, kInt, 0,
       Objects::kAny},
  };
}

// Since kPointer is the plain number 2, a row cannot ask for a literal answer of 2: it would be
// replaced by the scratch address.
uint64_t chosen_word(Fixture &f, const Case &c) { return c.chosen == kPointer ? f.chosen_pointer() : c.chosen; }

// Holds one object of each kind: a TLS connection on the heap and two QUIC objects inside the
// fixture itself. The embedded ones must never go to SSL_free; release undoes their init instead.
class QuicForward : public ::testing::Test, protected Fixture {
 protected:
  void SetUp() override {
    // The error queue outlives a test, so it is emptied both here and in TearDown. A leftover
    // record would otherwise be read as the reason of a later call.
    ERR_clear_error();
    ctx = SSL_CTX_new(TLS_any_version_method());
    // A failed assertion ends SetUp but TearDown still runs, so TearDown has to cope with objects
    // that were never initialised.
    ASSERT_NE(ctx, nullptr);
    tls = SSL_new(ctx);
    ASSERT_NE(tls, nullptr);
    ASSERT_EQ(krvn_ssl_init(&conn.ssl, ctx, ctx->method, KRVN_SSL_TYPE_QUIC_CONNECTION), 1);
    // A borrowed pointer: release does not follow it, and TearDown frees tls once on its own. The
    // same tls also serves as the plain TLS object in the null and TLS test.
    conn.tls = tls;
    ASSERT_EQ(krvn_ssl_init(&stream, ctx, ctx->method, KRVN_SSL_TYPE_QUIC_XSO), 1);
    bio = BIO_new(BIO_s_mem());
    ASSERT_NE(bio, nullptr);
  }
  void TearDown() override {
    release(&stream);
    release(&conn.ssl);
    SSL_free(tls);
    BIO_free(bio);
    // Drops only the fixture's own reference. The ones counted for the two QUIC objects have gone
    // in release by then.
    SSL_CTX_free(ctx);
    ERR_clear_error();
  }
  // What the header's init took: the lock, the ex_data, the context reference.
  static void release(SSL *s) {
    // Both objects start zeroed, so a null lock means that init never set this one up and there is
    // nothing to undo.
    if (s->lock == nullptr) return;
    // Free callbacks registered for the SSL index receive s, so this runs while the lock and the
    // context reference are still in place.
    CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL, s, &s->ex_data);
    CRYPTO_THREAD_lock_free(s->lock);
    SSL_CTX_free(s->ctx);
  }
  SSL *quic_conn() { return &conn.ssl; }
  SSL *quic_stream() { return &stream; }
};

// Comparing the whole call list checks the entry, the order of the arguments and that there was
// exactly one call. For example, SSL_new_stream(o, 2) must log conn_stream_new with {o, 2} and
// return the scratch address, on a stream just as on a connection.
TEST_F(QuicForward, EachCallOnAQuicObjectReachesItsOperationWithItsArgumentsAndReturnsItsResult) {
  for (const Case &c : cases()) {
    for (SSL *o : {quic_conn(), quic_stream()}) {
      SCOPED_TRACE(std::string(c.call) + (o == quic_conn() ? " on a QUIC connection" : " on a QUIC stream"));
      // A new Recorder for each call, so that neither an answer nor a logged call from the
      // previous object or row can satisfy this one.
      Recorder rec;
      const uint64_t chosen = chosen_word(*this, c);
      rec.results[c.entry] = chosen;
      const std::optional<uint64_t> got = c.run(*this, o);
      EXPECT_EQ(rec.calls, (std::vector<Call>{{c.entry, c.args(*this, o)}}));
      if (got.has_value()) {
        EXPECT_EQ(*got, chosen);
      }
    }
  }
}

TEST_F(QuicForward, NullAndTlsObjectsReachNoQuicOperation) {
  for (const Case &c : cases()) {
    // The same tls serves all the rows, so whatever one call leaves on it, such as a handshake
    // role or a BIO, is there for the rows after it.
    for (SSL *o : {static_cast<SSL *>(nullptr), tls}) {
      SCOPED_TRACE(std::string(c.call) + (o == nullptr ? " on null" : " on a TLS connection"));
      Recorder rec;
      // The result is dropped on purpose: the question here is only where the call went, not how
      // TLS answered it.
      c.run(*this, o);
      // The message after << is evaluated only when the expectation fails, that is, when calls has
      // an entry. Moving front() out of the macro would read from an empty vector on success.
      EXPECT_TRUE(rec.calls.empty()) << rec.calls.front().entry;
      ERR_clear_error();
    }
  }
}

TEST_F(QuicForward, AStreamIsConnectedToTheConnectionItsLayerNames) {
  Recorder rec;
  // One answer serves both checks: the connection it names differs from the stream, giving 0, and
  // is the connection itself, giving 1.
  rec.results["get0_connection"] = word(quic_conn());
  EXPECT_EQ(SSL_is_connection(quic_stream()), 0);
  EXPECT_EQ(SSL_is_connection(quic_conn()), 1);
}

// Descriptors: a QUIC connection wraps them in datagram sockets for its
// layer, both sides sharing one; a stream has none of its own.
TEST_F(QuicForward, DescriptorsGiveAConnectionDatagramSocketsAndAStreamNone) {
  // Only carried into the BIO and read back; the test opens no socket under this number.
  constexpr int kFd = 9;
  Recorder rec;
  // The layer accepts both BIOs, and the Recorder keeps them in held, in the order in which they
  // were handed over.
  rec.results["conn_set0_net_rbio"] = 1;
  rec.results["conn_set0_net_wbio"] = 1;
  ASSERT_EQ(SSL_set_fd(quic_conn(), kFd), 1);
  ASSERT_EQ(rec.held.size(), 2u);
  BIO *sock = rec.held[0];
  EXPECT_EQ(rec.held[1], sock);
  EXPECT_EQ(BIO_method_type(sock), BIO_TYPE_DGRAM);
  EXPECT_EQ(BIO_get_fd(sock, nullptr), kFd);
  // The write side is the last call logged, so SSL_set_fd sets the read side first.
  EXPECT_EQ(rec.calls.back(), (Call{"conn_set0_net_wbio", {word(quic_conn()), word(sock)}}));

  // The layer's write BIO carries the descriptor: the read side shares it,
  // and the read side's descriptor is the layer's BIO's.
  rec.results["conn_get_net_wbio"] = word(sock);
  rec.results["conn_get_net_rbio"] = word(sock);
  ASSERT_EQ(SSL_set_rfd(quic_conn(), kFd), 1);
  // Counts on from the two BIOs of SSL_set_fd. A new BIO for the read side would also make three,
  // so the next check compares it with sock.
  ASSERT_EQ(rec.held.size(), 3u);
  EXPECT_EQ(rec.held[2], sock);
  EXPECT_EQ(SSL_get_rfd(quic_conn()), kFd);

  // Forgets the connection's calls, so that the final check for an empty list speaks for the
  // stream alone.
  rec.calls.clear();
  for (int (*set)(SSL *, int) : {SSL_set_fd, SSL_set_rfd, SSL_set_wfd}) {
    EXPECT_EQ(set(quic_stream(), kFd), 0);
    EXPECT_EQ(qtest::take_last_reason(), SSL_R_CONN_USE_ONLY);
  }
  EXPECT_TRUE(rec.calls.empty());
}

// No QUIC layer: every operation fails with its failure value after its
// object checks; a BIO handed to a setter that refuses it is freed (ASan).
TEST_F(QuicForward, WithoutAQuicLayerEachCallFailsWithItsObjectCheck) {
  for (const Case &c : cases()) {
    for (SSL *o : {quic_conn(), quic_stream()}) {
      SCOPED_TRACE(std::string(c.call) + (o == quic_conn() ? " on a QUIC connection" : " on a QUIC stream"));
      // Run without a Recorder, each call leaves its own record. Clearing first matters doubly for
      // SSL_get_error_kind, whose answer is itself drawn from the queue.
      ERR_clear_error();
      const std::optional<uint64_t> got = c.run(*this, o);
      if (got.has_value()) {
        EXPECT_EQ(*got, c.failure);
      }
      // Starts from the general case, then narrows it. SSL_new_stream on a connection passes its
      // object check and ends in the internal error, but on a stream it stops earlier with the
      // connection-only reason. A reason of 0 means that no record was left at all.
      int reason = ERR_GET_REASON(ERR_R_INTERNAL_ERROR);
      if (c.objects == Objects::kUnchecked) reason = 0;
      if (c.objects == Objects::kConnOnly && o == quic_stream()) reason = SSL_R_CONN_USE_ONLY;
      EXPECT_EQ(qtest::take_last_reason(), reason);
    }
  }
  // The checks themselves, for objects no front end hands on.
  EXPECT_EQ(krvn_quic_want(nullptr), 1);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  // tls is a valid object but not a QUIC one, so the reason differs from the null case above,
  // while the value is the usual failure value of this call.
  EXPECT_EQ(krvn_quic_get_stream_id(tls), UINT64_MAX);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

}  // namespace
