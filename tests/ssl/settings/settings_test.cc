// Settings and callbacks of contexts and connections: round trips by
// table per object kind (a QUIC connection object reaches its inner
// connection, a QUIC stream object reaches none), and the checks and side
// effects the setters carry.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "include/korvane/pem.h"
#include "include/korvane/x509v3.h"
#include "tests/ssl/settings/settings_support.h"
#include "tests/support/err_records.h"

using namespace qtest::settings;

namespace {

// Reads the whole file in binary mode, so line ends reach the parser unchanged. A file that can't
// be opened gives an empty string instead of an error, which means a missing fixture shows up
// later, as a failed parse.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parses a PEM object through a memory BIO, with no password callback. The caller owns the result
// and frees it or hands it on; null means the BIO or the parse failed, so tests assert on the
// pointer first. The text outlives the BIO here, which matters because a memory BIO may read
// straight from the buffer it was given.
template <class T>
T *read_pem(const std::string &path, T *(*reader)(BIO *, T **, pem_password_cb *, void *)) {
  const std::string text = slurp(path);
  BIO *b = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  T *v = b != nullptr ? reader(b, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(b);
  return v;
}

// The path is joined by literal concatenation, so QUORIX_VECTORS_DIR has to be defined as a string
// literal, not as a variable.
std::string verify_fixture(const char *name) { return std::string(QUORIX_VECTORS_DIR "/x509_verify/") + name; }

// One setter and getter pair, brought to a common int and long shape so that differently typed
// settings fit one table. The setter slot returns void, so a status that a setter returns is
// dropped here; the loop judges success by reading the value back.
struct IntRow {
  const char *name;
  std::function<void(SSL *, int)> set;
  std::function<long(SSL *)> get;
  // Set only on a TLS/DTLS connection object, not through a QUIC connection.
  bool tls_only;
};

using ConnectionSettings = SettingsTest;

// Each write in the loop uses a different number, 3 to 6, so the value read back tells which
// object's write took effect. To add a setting, add a row whose getter gives 0 for a stream object
// and for null, and for which 3 and 4 are acceptable values.
TEST_F(ConnectionSettings, IntegerRoundTrips) {
  const IntRow rows[] = {
      {"verify mode", [](SSL *s, int v) { SSL_set_verify(s, v, nullptr); }, SSL_get_verify_mode, false},
      {"verify depth", SSL_set_verify_depth, SSL_get_verify_depth, false},
      {"verify result", SSL_set_verify_result, SSL_get_verify_result, false},
      {"security level", SSL_set_security_level, SSL_get_security_level, false},
      {"tickets", [](SSL *s, int v) { SSL_set_num_tickets(s, static_cast<size_t>(v)); },
       [](SSL *s) { return static_cast<long>(SSL_get_num_tickets(s)); }, false},
      {"quiet shutdown", SSL_set_quiet_shutdown, SSL_get_quiet_shutdown, true},
      {"max early data", [](SSL *s, int v) { SSL_set_max_early_data(s, static_cast<uint32_t>(v)); },
       [](SSL *s) { return static_cast<long>(SSL_get_max_early_data(s)); }, true},
      {"recv max early data", [](SSL *s, int v) { SSL_set_recv_max_early_data(s, static_cast<uint32_t>(v)); },
       [](SSL *s) { return static_cast<long>(SSL_get_recv_max_early_data(s)); }, true},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    r.set(ssl_, 3);
    EXPECT_EQ(r.get(ssl_), 3);
    // The write goes in through the QUIC object but is read from ssl_, the connection that object
    // wraps. A shared setting now reads 4, while a tls_only one still holds the 3 written before.
    r.set(quic_conn(), 4);
    EXPECT_EQ(r.get(ssl_), r.tls_only ? 3 : 4);
    // Neither of these has a connection to write to, so 5 and 6 must vanish without a crash. The
    // getters answer 0 for both objects, and the last check shows that ssl_ was not touched.
    r.set(quic_stream(), 5);
    r.set(nullptr, 6);
    EXPECT_EQ(r.get(quic_stream()), 0);
    EXPECT_EQ(r.get(nullptr), 0);
    EXPECT_EQ(r.get(ssl_), r.tls_only ? 3 : 4);
  }
  // The getter side is restricted too: ssl_ holds 3 at this point, yet the QUIC connection object
  // reports 0.
  EXPECT_EQ(SSL_get_quiet_shutdown(quic_conn()), 0);
}

// Values are set through the QUIC connection object and read from ssl_, so a match shows that the
// setter reached the inner connection. The address of marker serves purely as a recognisable
// pointer.
TEST_F(ConnectionSettings, CallbackAndPointerRoundTrips) {
  int marker = 0;
  pem_password_cb *pw = [](char *, int, int, void *) { return 0; };
  SSL_security_cb sec = [](const SSL *, const SSL_CTX *, int, int, int, void *, void *) { return 1; };
  void (*info)(const SSL *, int, int) = [](const SSL *, int, int) {};
  SSL_set_default_passwd_cb(quic_conn(), pw);
  SSL_set_default_passwd_cb_userdata(quic_conn(), &marker);
  SSL_set_security_callback(quic_conn(), sec);
  SSL_set0_security_ex_data(quic_conn(), &marker);
  SSL_set_info_callback(quic_conn(), info);
  SSL_set_record_padding_callback_arg(quic_conn(), &marker);
  EXPECT_EQ(SSL_get_default_passwd_cb(ssl_), pw);
  EXPECT_EQ(SSL_get_default_passwd_cb_userdata(ssl_), &marker);
  EXPECT_EQ(SSL_get_security_callback(ssl_), sec);
  EXPECT_EQ(SSL_get0_security_ex_data(ssl_), &marker);
  EXPECT_EQ(SSL_get_info_callback(ssl_), info);
  EXPECT_EQ(SSL_get_record_padding_callback_arg(ssl_), &marker);
  // The padding callback itself is the record layer's: TLS/DTLS objects only.
  EXPECT_EQ(SSL_set_record_padding_callback(quic_conn(), nullptr), 0);
  // The same null callback is accepted on the plain connection, so the refusal just before comes
  // from the kind of object and not from the argument.
  EXPECT_EQ(SSL_set_record_padding_callback(ssl_, nullptr), 1);
  // A stream object gives null even though the connection has these callbacks set by now, and the
  // null object is handled the same way.
  EXPECT_EQ(SSL_get_default_passwd_cb(quic_stream()), nullptr);
  EXPECT_EQ(SSL_get_security_callback(quic_stream()), nullptr);
  EXPECT_EQ(SSL_get0_param(quic_stream()), nullptr);
  EXPECT_EQ(SSL_get0_param(nullptr), nullptr);
  EXPECT_EQ(SSL_get_info_callback(nullptr), nullptr);
  EXPECT_EQ(SSL_get0_verified_chain(nullptr), nullptr);
  EXPECT_EQ(SSL_get0_peername(quic_stream()), nullptr);
  // Pointer equality matters: the getter hands out the connection's own parameter object, so
  // changes made through it affect that connection.
  EXPECT_EQ(SSL_get0_param(quic_conn()), sc()->param);

  // An application data slot must be registered for the SSL class before use. The index is valid
  // from 0 upwards, hence the check against 0 and not against 1.
  const int idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(SSL_set_ex_data(ssl_, idx, &marker), 1);
  EXPECT_EQ(SSL_get_ex_data(ssl_, idx), &marker);
}

// Passing a null callback means different things on the two objects: a context drops the callback
// it had, a connection keeps it. The mode is replaced in both cases.
TEST_F(ConnectionSettings, VerifyCallbackKeptOnNullClearedOnContext) {
  SSL_verify_cb cb = [](int ok, X509_STORE_CTX *) { return ok; };
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, cb);
  EXPECT_EQ(SSL_CTX_get_verify_callback(ctx_), cb);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
  EXPECT_EQ(SSL_CTX_get_verify_callback(ctx_), nullptr);

  SSL_set_verify(ssl_, SSL_VERIFY_PEER, cb);
  // Null leaves cb in place while the mode still falls to SSL_VERIFY_NONE, so the two checks that
  // follow must be read together.
  SSL_set_verify(ssl_, SSL_VERIFY_NONE, nullptr);
  EXPECT_EQ(SSL_get_verify_callback(ssl_), cb);
  EXPECT_EQ(SSL_get_verify_mode(ssl_), SSL_VERIFY_NONE);

  // A new connection starts from the context's callback.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, cb);
  // ssl_ was created in SetUp, before the context had this callback, so a fresh connection is
  // needed to see what is inherited.
  SSL *other = SSL_new(ctx_);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(SSL_get_verify_callback(other), cb);
  EXPECT_EQ(SSL_get_verify_mode(other), SSL_VERIFY_PEER);
  SSL_free(other);
}

// Names form a list while the address has a single slot, and both live in the same parameter
// object. p is borrowed from the connection, stays valid across the calls below and must not be
// freed here.
TEST_F(ConnectionSettings, HostNamesAndOneAddress) {
  X509_VERIFY_PARAM *p = SSL_get0_param(ssl_);
  ASSERT_EQ(SSL_set1_host(ssl_, "one.example"), 1);
  ASSERT_EQ(SSL_add1_host(ssl_, "two.example"), 1);
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_host(p, 0), "one.example");
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_host(p, 1), "two.example");
  // Setting a host discards the whole list, not just its first entry: two names were stored, and
  // afterwards index 0 holds the new one and index 1 is null.
  ASSERT_EQ(SSL_set1_host(ssl_, "three.example"), 1);
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_host(p, 0), "three.example");
  EXPECT_EQ(X509_VERIFY_PARAM_get0_host(p, 1), nullptr);

  ASSERT_EQ(SSL_add1_host(ssl_, "192.0.2.1"), 1);
  EXPECT_EQ(SSL_add1_host(ssl_, "2001:db8::1"), 0);
  // This getter returns a newly allocated string that the caller releases with KRVN_free, unlike
  // the host getter, whose result is compared in place and not freed.
  char *ip = X509_VERIFY_PARAM_get1_ip_asc(p);
  EXPECT_STREQ(ip, "192.0.2.1");
  KRVN_free(ip);
  // An address is never taken for a host name.
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_host(p, 0), "three.example");
  EXPECT_EQ(X509_VERIFY_PARAM_get0_host(p, 1), nullptr);

  // set1 replaces the address as it replaces names.
  ASSERT_EQ(SSL_set1_host(ssl_, "2001:db8::1"), 1);
  ip = X509_VERIFY_PARAM_get1_ip_asc(p);
  // The printed form is upper case with all eight groups written out, so it differs from the short
  // text that was passed in.
  EXPECT_STREQ(ip, "2001:DB8:0:0:0:0:0:1");
  KRVN_free(ip);
  EXPECT_EQ(SSL_set1_host(quic_stream(), "one.example"), 0);
}

// The limit is 256 characters without the terminator: 256 is stored, 257 is refused with a length
// error and the earlier hint survives. A null hint is a valid request that removes the stored one
// and still returns 1.
TEST_F(ConnectionSettings, PskIdentityHintLength) {
  const std::string hint256(256, 'h'), hint257(257, 'h');
  EXPECT_EQ(SSL_CTX_use_psk_identity_hint(ctx_, hint256.c_str()), 1);
  EXPECT_EQ(ctx_->cert->psk_identity_hint, hint256);
  EXPECT_EQ(SSL_CTX_use_psk_identity_hint(ctx_, hint257.c_str()), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_DATA_LENGTH_TOO_LONG, ""}));
  EXPECT_EQ(ctx_->cert->psk_identity_hint, hint256);
  EXPECT_EQ(SSL_use_psk_identity_hint(quic_conn(), "conn"), 1);
  EXPECT_STREQ(sc()->cert->psk_identity_hint, "conn");
  EXPECT_EQ(SSL_use_psk_identity_hint(ssl_, nullptr), 1);
  EXPECT_EQ(sc()->cert->psk_identity_hint, nullptr);
  EXPECT_EQ(SSL_use_psk_identity_hint(quic_stream(), "x"), 0);
}

TEST_F(ConnectionSettings, BlockPadding) {
  // Columns are the two requested sizes, the return value, and the two fields afterwards. Size 1
  // is stored as 0, since padding to a multiple of one adds nothing, and 16384 is the largest size
  // accepted. The sizes are handled in order: 64/16385 returns 0 but leaves 64 in the first field,
  // while 16385/64 stops before either is written.
  struct {
    size_t app, hs;
    int result;
    size_t block, hs_after;
  } rows[] = {
      {1, 1, 1, 0, 0},          {512, 512, 1, 512, 512}, {16384, 16384, 1, 16384, 16384},
      {16385, 16385, 0, 0, 0},  {64, 16385, 0, 64, 0},   {16385, 64, 0, 0, 0},
      {0, 32, 1, 0, 32},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << r.app << "/" << r.hs);
    // Both fields are zeroed before each call so that values left by the previous row can't pass
    // for this row's result. The connection keeps its own copy in the record layer and gets the
    // same reset.
    ctx_->block_padding = ctx_->hs_padding = 0;
    EXPECT_EQ(SSL_CTX_set_block_padding_ex(ctx_, r.app, r.hs), r.result);
    EXPECT_EQ(ctx_->block_padding, r.block);
    EXPECT_EQ(ctx_->hs_padding, r.hs_after);
    sc()->rlayer.block_padding = sc()->rlayer.hs_padding = 0;
    EXPECT_EQ(SSL_set_block_padding_ex(ssl_, r.app, r.hs), r.result);
    EXPECT_EQ(sc()->rlayer.block_padding, r.block);
    EXPECT_EQ(sc()->rlayer.hs_padding, r.hs_after);
  }
  EXPECT_EQ(SSL_CTX_set_block_padding(ctx_, 1), 1);
  EXPECT_EQ(ctx_->block_padding, 0u);
  EXPECT_EQ(SSL_CTX_set_block_padding(ctx_, 16385), 0);
  // QUIC pads its own packets: "none" is all a QUIC connection takes.
  EXPECT_EQ(SSL_set_block_padding(quic_conn(), 1), 1);
  // 64 is within the range a TLS connection accepts, so the object kind is what rejects it. A
  // stream object refuses even 0.
  EXPECT_EQ(SSL_set_block_padding(quic_conn(), 64), 0);
  EXPECT_EQ(SSL_set_block_padding(quic_stream(), 0), 0);
}

// These setters return 0 for success and nonzero for failure, the reverse of most setters in these
// tests. Each vector runs once on the context and once on the connection.
TEST_F(ConnectionSettings, AlpnListsAreCheckedBeforeTheyReplace) {
  // The list is in wire form, a length byte followed by that many characters: 2, then h and 2.
  static const unsigned char kept[] = {0x02, 'h', '2'};
  for (const auto &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/settings/alpn_lists.txt")) {
    SCOPED_TRACE(k.where());
    const auto list = bytes(k, "List");
    const int result = std::stoi(k["Result"]);
    for (bool on_ctx : {true, false}) {
      // A known list is installed before each vector, so a rejected list can be told from one that
      // was stored: after a failure the three bytes of kept must still be there.
      ASSERT_EQ(on_ctx ? SSL_CTX_set_alpn_protos(ctx_, kept, sizeof kept) : SSL_set_alpn_protos(ssl_, kept, sizeof kept),
                0);
      const int got = on_ctx ? SSL_CTX_set_alpn_protos(ctx_, list.data(), static_cast<unsigned>(list.size()))
                             : SSL_set_alpn_protos(ssl_, list.data(), static_cast<unsigned>(list.size()));
      EXPECT_EQ(got, result);
      const unsigned char *stored = on_ctx ? ctx_->ext.alpn : sc()->ext.alpn;
      const size_t len = on_ctx ? ctx_->ext.alpn_len : sc()->ext.alpn_len;
      // An accepted list must be stored byte for byte. If it is empty, the stored pointer must be
      // null with length 0, which clears the earlier list instead of keeping it.
      const auto want = result == 0 ? list : std::vector<unsigned char>(kept, kept + sizeof kept);
      EXPECT_EQ(std::vector<unsigned char>(stored, stored + len), want);
      EXPECT_EQ(stored == nullptr, want.empty());
    }
  }
  // The list itself is valid, so 1 here reports the failure to find a connection.
  EXPECT_EQ(SSL_set_alpn_protos(quic_stream(), kept, sizeof kept), 1);
}

// Ownership of the key passes to the library only when the call returns 1. That is why the same dh
// can be offered again after each refusal, and why a refused key must not have been freed or
// stored.
TEST_F(ConnectionSettings, TemporaryDhKeyBelowTheLevelStaysTheCallers) {
  // The parameter reader takes two arguments, so the lambda adapts it to the four-argument shape
  // read_pem expects and ignores the password pair.
  EVP_PKEY *dh = read_pem<EVP_PKEY>(QUORIX_VECTORS_DIR "/ssl/settings/dh512.pem",
                                    [](BIO *b, EVP_PKEY **x, pem_password_cb *, void *) {
                                      return PEM_read_bio_Parameters(b, x);
                                    });
  ASSERT_NE(dh, nullptr);
  ERR_clear_error();
  // Below 1024 bits a prime counts for no security bits at all.
  ASSERT_EQ(EVP_PKEY_get_security_bits(dh), 0);
  ERR_clear_error();
  SSL_CTX_set_security_level(ctx_, 1);
  EXPECT_EQ(SSL_CTX_set0_tmp_dh_pkey(ctx_, dh), 0);
  EXPECT_EQ(qtest::take_last_reason(), SSL_R_DH_KEY_TOO_SMALL);
  EXPECT_EQ(ctx_->cert->dh_tmp, nullptr);
  SSL_set_security_level(ssl_, 1);
  EXPECT_EQ(SSL_set0_tmp_dh_pkey(ssl_, dh), 0);
  EXPECT_EQ(qtest::take_last_reason(), SSL_R_DH_KEY_TOO_SMALL);
  EXPECT_EQ(sc()->cert->dh_tmp, nullptr);
  // Level 0 still refuses a temporary DH key below 80 bits.
  SSL_set_security_level(ssl_, 0);
  EXPECT_EQ(SSL_set0_tmp_dh_pkey(ssl_, dh), 0);
  ERR_clear_error();
  // A callback that allows it: the connection takes the key.
  SSL_set_security_callback(ssl_, [](const SSL *, const SSL_CTX *, int, int, int, void *, void *) { return 1; });
  // From here the connection owns dh and releases it when TearDown frees ssl_. Freeing it in the
  // test as well would be a double free.
  EXPECT_EQ(SSL_set0_tmp_dh_pkey(ssl_, dh), 1);
  EXPECT_EQ(sc()->cert->dh_tmp, dh);
}

// Goes through the stages in order: no object, no certificate, a certificate without a key, then a
// matching pair. Each stage has its own reason code, so the error queue is emptied between steps.
TEST_F(ConnectionSettings, PrivateKeyChecks) {
  EXPECT_EQ(SSL_check_private_key(nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  // A stream object fails quietly, with nothing queued, whereas a null pointer queues an error.
  // The null context just after reports a missing certificate instead of a null argument.
  EXPECT_EQ(SSL_check_private_key(quic_stream()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(SSL_CTX_check_private_key(nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), SSL_R_NO_CERTIFICATE_ASSIGNED);
  EXPECT_EQ(SSL_check_private_key(ssl_), 0);
  EXPECT_EQ(qtest::take_last_reason(), SSL_R_NO_CERTIFICATE_ASSIGNED);

  X509 *leaf = read_pem<X509>(verify_fixture("rsa_leaf.pem"), PEM_read_bio_X509);
  EVP_PKEY *key = read_pem<EVP_PKEY>(verify_fixture("rsa_leaf.key"), PEM_read_bio_PrivateKey);
  EVP_PKEY *other = read_pem<EVP_PKEY>(verify_fixture("rsa_int.key"), PEM_read_bio_PrivateKey);
  ASSERT_TRUE(leaf != nullptr && key != nullptr && other != nullptr);
  ASSERT_EQ(SSL_use_certificate(ssl_, leaf), 1);
  EXPECT_EQ(SSL_get_certificate(ssl_), leaf);
  EXPECT_EQ(SSL_check_private_key(ssl_), 0);
  EXPECT_EQ(qtest::take_last_reason(), SSL_R_NO_PRIVATE_KEY_ASSIGNED);
  ASSERT_EQ(SSL_use_PrivateKey(ssl_, key), 1);
  EXPECT_EQ(SSL_get_privatekey(quic_conn()), key);
  EXPECT_EQ(SSL_check_private_key(ssl_), 1);
  // A mismatched pair set behind the loader's back is caught.
  EVP_PKEY *own = sc()->cert->key->privatekey;
  // The raw pointer is swapped without taking a reference, so it has to be put back before
  // anything clears or frees the connection. Otherwise other would be released once too often and
  // the original key would leak.
  sc()->cert->key->privatekey = other;
  EXPECT_EQ(SSL_check_private_key(ssl_), 0);
  ERR_clear_error();
  sc()->cert->key->privatekey = own;

  // The key loaded into ssl_ earlier does not show up here: context and connection hold separate
  // certificate data, so the context has a certificate and no key.
  ASSERT_EQ(SSL_CTX_use_certificate(ctx_, leaf), 1);
  EXPECT_EQ(SSL_CTX_get0_certificate(ctx_), leaf);
  EXPECT_EQ(SSL_CTX_get0_privatekey(ctx_), nullptr);
  EXPECT_EQ(SSL_CTX_check_private_key(ctx_), 0);
  EXPECT_EQ(qtest::take_last_reason(), SSL_R_NO_PRIVATE_KEY_ASSIGNED);

  SSL_certs_clear(ssl_);
  EXPECT_EQ(SSL_get_certificate(ssl_), nullptr);
  EXPECT_EQ(SSL_get_privatekey(ssl_), nullptr);
  // These calls release the test's own references from read_pem. The context still holds leaf
  // through its own reference until TearDown.
  X509_free(leaf);
  EVP_PKEY_free(key);
  EVP_PKEY_free(other);
}

TEST_F(ConnectionSettings, TrustStoreAndLocations) {
  X509_STORE *store = X509_STORE_new();
  ASSERT_NE(store, nullptr);
  // The set1 form takes its own reference, so the test still owns the one from X509_STORE_new. The
  // plain set form used next takes over the caller's reference, which is why that new store is
  // never freed here.
  SSL_CTX_set1_cert_store(ctx_, store);
  EXPECT_EQ(SSL_CTX_get_cert_store(ctx_), store);
  SSL_CTX_set_cert_store(ctx_, X509_STORE_new());
  // The context let go of its reference; ours still holds the store.
  EXPECT_EQ(X509_STORE_up_ref(store), 1);
  // Two releases are needed: one for the reference just added by the check and one for the
  // original from X509_STORE_new.
  X509_STORE_free(store);
  X509_STORE_free(store);

  // With neither a file nor a directory there is nothing to load, and that counts as failure, as
  // does a file that doesn't exist.
  EXPECT_EQ(SSL_CTX_load_verify_locations(ctx_, nullptr, nullptr), 0);
  EXPECT_EQ(SSL_CTX_load_verify_locations(ctx_, verify_fixture("no_such.pem").c_str(), nullptr), 0);
  ERR_clear_error();
  EXPECT_EQ(SSL_CTX_load_verify_locations(ctx_, verify_fixture("rsa_root.pem").c_str(), nullptr), 1);
  // The context is on its second store, which started empty. A count of 1 shows that the root was
  // added and that the failed loads left nothing behind.
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(ctx_))), 1);

  // The defaults may be missing: their errors go, what was queued stays.
  ERR_raise(ERR_LIB_SSL, SSL_R_NO_CIPHER_MATCH);
  EXPECT_EQ(SSL_CTX_set_default_verify_dir(ctx_), 1);
  EXPECT_EQ(SSL_CTX_set_default_verify_file(ctx_), 1);
  EXPECT_EQ(SSL_CTX_set_default_verify_store(ctx_), 1);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_NO_CIPHER_MATCH, ""}));
}

using ContextSettings = SettingsTest;

// The numbers differ between settings, for example 1000 and 2000 for the two early data limits, so
// a setter writing to its neighbour's field would be noticed.
TEST_F(ContextSettings, RoundTrips) {
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_verify_depth(ctx_, 7);
  SSL_CTX_set_security_level(ctx_, 4);
  SSL_CTX_set_quiet_shutdown(ctx_, 1);
  EXPECT_EQ(SSL_CTX_set_num_tickets(ctx_, 5), 1);
  EXPECT_EQ(SSL_CTX_set_max_early_data(ctx_, 1000), 1);
  EXPECT_EQ(SSL_CTX_set_recv_max_early_data(ctx_, 2000), 1);
  EXPECT_EQ(SSL_CTX_get_verify_mode(ctx_), SSL_VERIFY_PEER);
  EXPECT_EQ(SSL_CTX_get_verify_depth(ctx_), 7);
  EXPECT_EQ(SSL_CTX_get_security_level(ctx_), 4);
  EXPECT_EQ(SSL_CTX_get_quiet_shutdown(ctx_), 1);
  EXPECT_EQ(SSL_CTX_get_num_tickets(ctx_), 5u);
  EXPECT_EQ(SSL_CTX_get_max_early_data(ctx_), 1000u);
  EXPECT_EQ(SSL_CTX_get_recv_max_early_data(ctx_), 2000u);
  EXPECT_EQ(SSL_CTX_set_purpose(ctx_, X509_PURPOSE_SSL_SERVER), 1);
  // 999 is not a known purpose and is refused. The error this may queue is cleared before the rest
  // of the test.
  EXPECT_EQ(SSL_CTX_set_purpose(ctx_, 999), 0);
  EXPECT_EQ(SSL_CTX_set_trust(ctx_, X509_TRUST_SSL_SERVER), 1);
  ERR_clear_error();

  int marker = 0;
  SSL_CTX_keylog_cb_func keylog = [](const SSL *, const char *) {};
  SSL_CTX_set_keylog_callback(ctx_, keylog);
  SSL_CTX_set_default_passwd_cb_userdata(ctx_, &marker);
  SSL_CTX_set_record_padding_callback_arg(ctx_, &marker);
  SSL_CTX_set0_security_ex_data(ctx_, &marker);
  EXPECT_EQ(SSL_CTX_get_keylog_callback(ctx_), keylog);
  EXPECT_EQ(SSL_CTX_get_default_passwd_cb_userdata(ctx_), &marker);
  EXPECT_EQ(SSL_CTX_get_record_padding_callback_arg(ctx_), &marker);
  EXPECT_EQ(SSL_CTX_get0_security_ex_data(ctx_), &marker);
  // No security callback was set on this context, so the getter must return the library's default
  // and not null.
  EXPECT_EQ(SSL_CTX_get_security_callback(ctx_), ssl_security_default_callback);
  EXPECT_EQ(SSL_CTX_sessions(ctx_), ctx_->sessions);
  EXPECT_EQ(SSL_CTX_get0_param(ctx_), ctx_->param);

  const int idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(SSL_CTX_set_ex_data(ctx_, idx, &marker), 1);
  EXPECT_EQ(SSL_CTX_get_ex_data(ctx_, idx), &marker);

  // What a new connection copies.
  SSL *s = SSL_new(ctx_);
  // This connection is created after the settings above; ssl_ predates them and would still show
  // the old values.
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_get_verify_depth(s), 7);
  EXPECT_EQ(SSL_get_security_level(s), 4);
  EXPECT_EQ(SSL_get_quiet_shutdown(s), 1);
  EXPECT_EQ(SSL_get_num_tickets(s), 5u);
  EXPECT_EQ(SSL_get_max_early_data(s), 1000u);
  SSL_free(s);
}

// Callbacks without getters are only stored for the handshake: each lands
// in its own field, and a new connection takes those it carries itself.
TEST_F(ContextSettings, CallbacksLandInTheirFieldsAndConnectionsCopyTheirs) {
  int arg = 0;
  // The callbacks capture nothing, so they convert to plain function pointers. The unary plus in
  // the comparisons below forces that conversion, because a lambda object can't be compared with a
  // pointer field directly.
  auto client_hello = [](SSL *, int *, void *) { return 1; };
  auto alpn = [](SSL *, const unsigned char **, unsigned char *, const unsigned char *, unsigned int, void *) {
    return 0;
  };
  auto npn_adv = [](SSL *, const unsigned char **, unsigned int *, void *) { return 0; };
  auto npn_sel = [](SSL *, unsigned char **, unsigned char *, const unsigned char *, unsigned int, void *) {
    return 0;
  };
  auto gen = [](SSL *, void *) { return 1; };
  auto dec = [](SSL *, SSL_SESSION *, const unsigned char *, size_t, SSL_TICKET_STATUS, void *) { return 0; };
  auto psk_client = [](SSL *, const char *, char *, unsigned int, unsigned char *, unsigned int) { return 0u; };
  auto psk_server = [](SSL *, const char *, unsigned char *, unsigned int) { return 0u; };
  auto find = [](SSL *, const unsigned char *, size_t, SSL_SESSION **) { return 1; };
  auto use = [](SSL *, const EVP_MD *, const unsigned char **, size_t *, SSL_SESSION **) { return 1; };
  auto early = [](SSL *, void *) { return 1; };
  auto padding = [](SSL *, int, size_t, void *) -> size_t { return 0; };
  auto cert = [](SSL *, void *) { return 1; };
  auto app_verify = [](X509_STORE_CTX *, void *) { return 1; };

  SSL_CTX_set_client_hello_cb(ctx_, client_hello, &arg);
  SSL_CTX_set_alpn_select_cb(ctx_, alpn, &arg);
  SSL_CTX_set_next_protos_advertised_cb(ctx_, npn_adv, &arg);
  SSL_CTX_set_next_proto_select_cb(ctx_, npn_sel, &arg);
  EXPECT_EQ(SSL_CTX_set_session_ticket_cb(ctx_, gen, dec, &arg), 1);
  SSL_CTX_set_psk_client_callback(ctx_, psk_client);
  SSL_CTX_set_psk_server_callback(ctx_, psk_server);
  SSL_CTX_set_psk_find_session_callback(ctx_, find);
  SSL_CTX_set_psk_use_session_callback(ctx_, use);
  SSL_CTX_set_allow_early_data_cb(ctx_, early, &arg);
  SSL_CTX_set_record_padding_callback(ctx_, padding);
  SSL_CTX_set_cert_cb(ctx_, cert, &arg);
  SSL_CTX_set_cert_verify_callback(ctx_, app_verify, &arg);
  EXPECT_EQ(ctx_->client_hello_cb, +client_hello);
  EXPECT_EQ(ctx_->alpn_select_cb, +alpn);
  EXPECT_EQ(ctx_->npn_advertised_cb, +npn_adv);
  EXPECT_EQ(ctx_->npn_select_cb, +npn_sel);
  EXPECT_EQ(ctx_->generate_ticket_cb, +gen);
  EXPECT_EQ(ctx_->decrypt_ticket_cb, +dec);
  EXPECT_EQ(ctx_->app_verify_callback, +app_verify);
  EXPECT_EQ(ctx_->cert->cert_cb, +cert);
  // Every setter that takes an argument was given the same address, so one loop can check all the
  // argument fields. The PSK and padding setters take none and are left out.
  for (void *a : {ctx_->client_hello_cb_arg, ctx_->alpn_select_cb_arg, ctx_->npn_advertised_cb_arg,
                  ctx_->npn_select_cb_arg, ctx_->ticket_cb_data, ctx_->allow_early_data_cb_data,
                  ctx_->app_verify_arg, ctx_->cert->cert_cb_arg})
    EXPECT_EQ(a, &arg);

  SSL *s = SSL_new(ctx_);
  ASSERT_NE(s, nullptr);
  // Looks inside the connection because these callbacks have no getters. Its fields were filled
  // from the context when SSL_new ran.
  SSL_CONNECTION *c = krvn::ssl::connection_of(s);
  EXPECT_EQ(c->psk_client_callback, +psk_client);
  EXPECT_EQ(c->psk_server_callback, +psk_server);
  EXPECT_EQ(c->psk_find_session_cb, +find);
  EXPECT_EQ(c->psk_use_session_cb, +use);
  EXPECT_EQ(c->allow_early_data_cb, +early);
  EXPECT_EQ(c->rlayer.record_padding_cb, +padding);
  EXPECT_EQ(c->cert->cert_cb, +cert);
  // The connection's own setters change only the connection.
  SSL_set_psk_client_callback(s, nullptr);
  SSL_set_psk_find_session_callback(s, nullptr);
  SSL_set_allow_early_data_cb(s, nullptr, nullptr);
  SSL_set_cert_cb(s, nullptr, nullptr);
  EXPECT_EQ(c->psk_client_callback, nullptr);
  EXPECT_EQ(c->psk_find_session_cb, nullptr);
  EXPECT_EQ(c->allow_early_data_cb, nullptr);
  EXPECT_EQ(c->cert->cert_cb, nullptr);
  // Clearing the connection's callbacks must leave the context as it was. For the certificate
  // callback this also shows that the connection works on its own cert structure and not on the
  // context's.
  EXPECT_EQ(ctx_->psk_client_callback, +psk_client);
  EXPECT_EQ(ctx_->cert->cert_cb, +cert);
  SSL_free(s);
}

// No handshake has run, so there are no record buffers in use. On a plain connection both calls
// succeed; a QUIC connection refuses to free but reports success for allocating, and so does a
// stream object.
TEST_F(ContextSettings, RecordBuffersWithoutLayers) {
  EXPECT_EQ(SSL_free_buffers(ssl_), 1);
  EXPECT_EQ(SSL_alloc_buffers(ssl_), 1);
  EXPECT_EQ(SSL_free_buffers(quic_conn()), 0);
  EXPECT_EQ(SSL_alloc_buffers(quic_conn()), 1);
  EXPECT_EQ(SSL_alloc_buffers(quic_stream()), 1);
  EXPECT_EQ(SSL_get_current_compression(ssl_), nullptr);
  EXPECT_EQ(SSL_get_current_expansion(quic_conn()), nullptr);
  // Returns nothing to check; the test just needs the call to link and come back.
  SSL_no_operation();
}

}  // namespace
