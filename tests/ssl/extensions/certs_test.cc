// Certificate chains, raw public keys and CA name lists as the Certificate
// and CertificateRequest messages carry them, over the certtool-made
// certificates of tests/vectors/x509_verify (RSA-2048 chain, P-256 and
// Ed25519 leaves).
#include <gtest/gtest.h>

#include "include/korvane/bio.h"
#include "include/korvane/pem.h"
#include "platform/dos/dos.h"
#include "tests/ssl/extensions/ext_support.h"

using namespace qtest::ext;

namespace {

using X509Ptr = std::unique_ptr<X509, Free<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;

// Writes and reads the certificate messages' bodies in memory: chains, raw public keys and CA name
// lists. The readers load PEM files through a volume name that the fixture maps to the vector
// directory, so they work only between SetUp and TearDown. Most tests take what a server writes
// through a Writer and either split it up or feed it to a client's parser. The table tests build
// bodies by hand, with one length or byte wrong, and check the alert and reason the client
// records.
X509 *read_cert(const std::string &name) {
  BioPtr b(BIO_new_file(("Vectors:x509_verify/" + name).c_str(), "r"));
  return b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr;
}
EVP_PKEY *read_key(const std::string &name) {
  // A file that cannot be opened gives null here, as a file without a readable key does, so
  // callers check the pointer before use.
  BioPtr b(BIO_new_file(("Vectors:x509_verify/" + name).c_str(), "r"));
  return b ? PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr) : nullptr;
}

class Certs : public ::testing::Test {
 protected:
  // Maps the Vectors volume to the source tree's vector directory; without it no file name used by
  // the two readers would resolve.
  void SetUp() override { qx_dos_set_volumes("Vectors=" QUORIX_VECTORS_DIR "/"); }
  void TearDown() override {
    // The mapping is process-wide state and goes away with the test, as do errors left queued by
    // the refusals that the tests provoke.
    qx_dos_set_volumes(nullptr);
    ERR_clear_error();
  }
  // A server whose current slot holds the leaf and its key.
  static void install(Conn &conn, const std::string &leaf) {
    // Both are released when this function returns, while the connection goes on using them, so it
    // relies on the setters taking references of their own.
    X509Ptr x(read_cert(leaf + ".pem"));
    KeyPtr k(read_key(leaf + ".key"));
    ASSERT_TRUE(x && k);
    // The certificate goes in before the key, which the library then checks against it.
    ASSERT_EQ(SSL_use_certificate(conn.ssl(), x.get()), 1);
    ASSERT_EQ(SSL_use_PrivateKey(conn.ssl(), k.get()), 1);
  }
};

// The DER certificates of a written chain, from its 3-byte lengths.
std::vector<Bytes> entries(const Bytes &body) {
  PACKET pkt{}, list{}, cert{};
  std::vector<Bytes> out;
  // The list's 3-byte length must cover the body exactly; the next check refuses bytes after it.
  EXPECT_TRUE(packet_buf_init(&pkt, body.data(), body.size()) && packet_get_length_prefixed_3(&pkt, &list));
  EXPECT_EQ(packet_remaining(&pkt), 0u);
  while (packet_remaining(&list) > 0) {
    if (!packet_get_length_prefixed_3(&list, &cert)) {
      ADD_FAILURE() << "a broken entry";
      // The loop ends only when the list is empty, and a failed read need not shorten it, so a
      // broken entry has to stop it here.
      break;
    }
    out.emplace_back(packet_data(&cert), packet_data(&cert) + packet_remaining(&cert));
  }
  return out;
}
Bytes der_of(X509 *x) {
  unsigned char *p = nullptr;
  const int n = i2d_X509(x, &p);
  // A failed encoding has n of 0 or less and gives an empty result instead of a range with a
  // negative length.
  Bytes out(p, p + (n > 0 ? n : 0));
  // The encoder allocated this buffer because p was null when it was called, so it has to be freed
  // once copied.
  KRVN_free(p);
  return out;
}

TEST_F(Certs, ChainsWithAndWithoutTheStore) {
  X509Ptr leaf(read_cert("rsa_leaf.pem")), inter(read_cert("rsa_int.pem"));
  ASSERT_TRUE(leaf && inter);
  {
    Conn conn(true, "tls12");
    install(conn, "rsa_leaf");
    ASSERT_EQ(X509_STORE_add_cert(conn.ctx()->cert_store, inter.get()), 1);
    // The store could supply the intermediate, but this mode forbids building a chain from it, so
    // only the leaf may appear.
    conn->mode |= SSL_MODE_NO_AUTO_CHAIN;
    Writer w;
    ASSERT_EQ(ssl3_output_cert_chain(conn.s(), w.pkt(), conn->cert->key, 0), 1);
    EXPECT_EQ(entries(w.bytes()), (std::vector<Bytes>{der_of(leaf.get())})) << "the leaf alone";
  }
  {
    // Built from the chain store, which lacks the root: the partial chain
    // goes out, and building's error does not stay queued.
    Conn conn(true, "tls12");
    install(conn, "rsa_leaf");
    X509_STORE *store = X509_STORE_new();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(X509_STORE_add_cert(store, inter.get()), 1);
    // The connection's certificate settings own the store from here on, which is why the test does
    // not free it.
    conn->cert->chain_store = store;
    Writer w;
    ASSERT_EQ(ssl3_output_cert_chain(conn.s(), w.pkt(), conn->cert->key, 0), 1);
    EXPECT_EQ(entries(w.bytes()), (std::vector<Bytes>{der_of(leaf.get()), der_of(inter.get())}));
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
  {
    // The context's extra certificates are sent as they are.
    Conn conn(true, "tls12");
    install(conn, "rsa_leaf");
    conn.ctx()->extra_certs = sk_X509_new_null();
    // The stack will release its entry along with the context, while inter releases its own
    // reference, so one more is taken before the push.
    ASSERT_TRUE(X509_add_ref(inter.get()) && sk_X509_push(conn.ctx()->extra_certs, inter.get()));
    Writer w;
    ASSERT_EQ(ssl3_output_cert_chain(conn.s(), w.pkt(), conn->cert->key, 0), 1);
    EXPECT_EQ(entries(w.bytes()), (std::vector<Bytes>{der_of(leaf.get()), der_of(inter.get())}));
  }
  Conn none(false, "tls12");
  Writer w;
  // With no certificate at all the call still succeeds and writes an empty list, which is just its
  // 3-byte length of 0.
  ASSERT_EQ(ssl3_output_cert_chain(none.s(), w.pkt(), nullptr, 0), 1);
  EXPECT_EQ(w.bytes(), (Bytes{0, 0, 0}));
}

// A key written by one side is the key the other side reads, in both
// encodings; TLS 1.3 wraps it in a list with an extension block, after the
// request context the caller writes.
TEST_F(Certs, RawPublicKeysBothWays) {
  for (const char *leaf : {"ec_leaf", "ed_leaf"}) {
    for (const char *version : {"tls12", "tls13"}) {
      SCOPED_TRACE(std::string(leaf) + " " + version);
      Conn server(true, version);
      install(server, leaf);
      Writer w;
      ASSERT_EQ(tls_output_rpk(server.s(), w.pkt(), server->cert->key), 1);
      Bytes body = w.bytes();
      // tls_output_rpk leaves out the request context but tls_process_rpk reads it, so a context
      // of length 0 is put in front for TLS 1.3.
      if (std::string(version) == "tls13") body.insert(body.begin(), 0);
      Conn client(false, version);
      PACKET pkt{};
      ASSERT_TRUE(packet_buf_init(&pkt, body.data(), body.size()));
      EVP_PKEY *got = nullptr;
      ASSERT_EQ(tls_process_rpk(client.s(), &pkt, &got), 1);
      // The key belongs to the caller and is wrapped before the next assertion, so a failure there
      // does not leak it.
      KeyPtr owned(got);
      ASSERT_NE(got, nullptr);
      // Compared with the key inside the certificate, so the result does not depend on the bytes
      // that were sent.
      EXPECT_EQ(EVP_PKEY_eq(got, X509_get0_public_key(server->cert->key->x509)), 1);
    }
  }
}

TEST_F(Certs, RawPublicKeyWithoutAKey) {
  Conn client(false, "tls13");
  Writer w;
  ASSERT_EQ(tls_output_rpk(client.s(), w.pkt(), nullptr), 1);
  EXPECT_EQ(w.bytes(), (Bytes{0, 0, 0})) << "a client declines";
  Conn server(true, "tls13");
  Writer ws;
  // A client may answer without a key, but a server must have one: the same call fails and records
  // an internal error.
  EXPECT_EQ(tls_output_rpk(server.s(), ws.pkt(), nullptr), 0);
  EXPECT_EQ(refusal(server.s()), (Refusal{SSL_AD_INTERNAL_ERROR, "internal error"}));
}

TEST_F(Certs, ReceivedRawPublicKeyBodies) {
  X509Ptr ec(read_cert("ec_leaf.pem"));
  ASSERT_TRUE(ec);
  unsigned char *p = nullptr;
  // The rows embed a real encoded key, so that each one fails at the length it names and not
  // because the key cannot be read.
  const int n = i2d_PublicKeyInfo(X509_get0_public_key(ec.get()), &p);
  ASSERT_GT(n, 0);
  const std::string spki = qtest::hex(p, static_cast<size_t>(n));
  KRVN_free(p);
  // Gives a length as three big-endian bytes in hex, so 5 becomes 000005.
  auto be3 = [](size_t v) { return qtest::hex(std::vector<unsigned char>{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}.data(), 3); };
  const size_t k = static_cast<size_t>(n);
  const struct {
    const char *name;
    const char *version;
    // In TLS 1.3 a body is the context length, the list length, the key length, the key and a
    // 2-byte extension length. A correct list is therefore k + 5 long, 3 for the key length and 2
    // for the extensions. In TLS 1.2 one 3-byte length covers the key alone, so k + 1 leaves a
    // stray byte behind the key.
    std::string body;
    Refusal want;  // alert -1: accepted without a key
  } rows[] = {
      {"an empty list declines", "tls13", "00" "000000", {-1, "no error"}},
      {"an empty list declines, TLS 1.2", "tls12", "000000", {-1, "no error"}},
      {"a key of length 0", "tls13", "00" "000005" "000000" "0000", {SSL_AD_DECODE_ERROR, "empty raw public key"}},
      {"a list longer than the body", "tls13", "00" + be3(k + 6) + be3(k) + spki + "00",
       {SSL_AD_DECODE_ERROR, "length mismatch"}},
      {"an extension block longer than the list holds", "tls13", "00" + be3(k + 5) + be3(k) + spki + "0001",
       {SSL_AD_DECODE_ERROR, "length mismatch"}},
      {"a key length past the list", "tls13", "00" + be3(k + 5) + be3(k + 3) + spki + "0000",
       {SSL_AD_DECODE_ERROR, "length mismatch"}},
      {"a client's context must be empty", "tls13", "0101" + be3(k + 5) + be3(k) + spki + "0000",
       {SSL_AD_DECODE_ERROR, "invalid context"}},
      {"a key that is not the whole field", "tls12", be3(k + 1) + spki + "00", {SSL_AD_DECODE_ERROR, "length mismatch"}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Conn client(false, r.version);
    const Bytes body = qtest::unhex(r.body);
    PACKET pkt{};
    ASSERT_TRUE(packet_buf_init(&pkt, body.data(), body.size()));
    EVP_PKEY *got = nullptr;
    const int ok = tls_process_rpk(client.s(), &pkt, &got);
    // No row yields a key: an accepted empty list leaves the pointer null just as an error does.
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(ok, r.want.alert == -1 ? 1 : 0);
    EXPECT_EQ(refusal(client.s()), r.want);
  }
}

// Two CA names written and read back in order; the option leaves the list
// empty; the extension is not sent without names.
TEST_F(Certs, CaNamesRoundTrip) {
  X509Ptr a(read_cert("rsa_root.pem")), b(read_cert("ec_root.pem"));
  ASSERT_TRUE(a && b);
  KORVANE_STACK_OF(X509_NAME) *names = sk_X509_NAME_new_null();
  // The names are copied because the getter returns a pointer into the certificate, while the
  // stack frees what it holds.
  ASSERT_TRUE(sk_X509_NAME_push(names, X509_NAME_dup(X509_get0_subject_name(a.get()))) &&
              sk_X509_NAME_push(names, X509_NAME_dup(X509_get0_subject_name(b.get()))));
  Conn server(true, "tls13");
  {
    Writer w;
    // Before a CA list is set the extension is left out altogether, and the writer must stay
    // empty.
    EXPECT_EQ(tls_construct_certificate_authorities(server.s(), w.pkt(), EXT_CTX_TLS1_3_CERTIFICATE_REQUEST, nullptr, 0),
              EXTRET_NOT_SENT);
    EXPECT_TRUE(w.bytes().empty());
  }
  // The server takes over the stack and its names, so the test must not free them.
  SSL_set0_CA_list(server.ssl(), names);
  Writer w;
  ASSERT_EQ(construct_ca_names(server.s(), get_ca_names(server.s()), w.pkt()), 1);
  const Bytes body = w.bytes();
  Conn client(false, "tls13");
  PACKET pkt{};
  ASSERT_TRUE(packet_buf_init(&pkt, body.data(), body.size()));
  ASSERT_EQ(parse_ca_names(client.s(), &pkt), 1);
  const KORVANE_STACK_OF(X509_NAME) *got = client->s3.tmp.peer_ca_names;
  ASSERT_EQ(sk_X509_NAME_num(got), 2);
  EXPECT_EQ(X509_NAME_compare(sk_X509_NAME_value(got, 0), X509_get0_subject_name(a.get())), 0);
  EXPECT_EQ(X509_NAME_compare(sk_X509_NAME_value(got, 1), X509_get0_subject_name(b.get())), 0);

  // The names are still set, but the option makes get_ca_names return none, and the message
  // carries only a 2-byte list length of 0.
  server->options |= SSL_OP_NO_CA_NAMES;
  Writer empty;
  ASSERT_EQ(construct_ca_names(server.s(), get_ca_names(server.s()), empty.pkt()), 1);
  EXPECT_EQ(empty.bytes(), (Bytes{0, 0}));
}

TEST_F(Certs, ReceivedCaNameLists) {
  X509Ptr a(read_cert("rsa_root.pem"));
  ASSERT_TRUE(a);
  unsigned char *p = nullptr;
  const int n = i2d_X509_NAME(X509_get0_subject_name(a.get()), &p);
  ASSERT_GT(n, 2);
  const std::string name = qtest::hex(p, static_cast<size_t>(n));
  // The name without its last byte. Its outer lengths agree with each other in the row that uses
  // it, so the fault shows only when the name itself is decoded.
  const std::string name_cut = qtest::hex(p, static_cast<size_t>(n - 1));
  KRVN_free(p);
  // Gives a length as two big-endian bytes in hex. A list with one name is k + 2 long, the entry's
  // own length field and the k bytes of the name.
  auto be2 = [](size_t v) { return qtest::hex(std::vector<unsigned char>{uint8_t(v >> 8), uint8_t(v)}.data(), 2); };
  const size_t k = static_cast<size_t>(n);
  const struct {
    const char *name;
    std::string body;
    // An alert of -1 marks a body that is accepted; the other rows name the alert and reason
    // expected.
    Refusal want;
  } rows[] = {
      {"one name", be2(k + 2) + be2(k) + name, {-1, "no error"}},
      {"a stray byte inside the entry", be2(k + 3) + be2(k + 1) + name + "00",
       {SSL_AD_DECODE_ERROR, "ca dn length mismatch"}},
      {"an entry shorter than its name", be2(k + 1) + be2(k - 1) + name_cut, {SSL_AD_DECODE_ERROR, "ASN1 lib"}},
      {"a stray byte after the last entry", be2(k + 3) + be2(k) + name + "00",
       {SSL_AD_DECODE_ERROR, "length mismatch"}},
      {"a list longer than the body", be2(k + 3) + be2(k) + name, {SSL_AD_DECODE_ERROR, "length mismatch"}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Conn client(false, "tls13");
    KORVANE_STACK_OF(X509_NAME) *before = sk_X509_NAME_new_null();
    // The connection starts with an empty list of its own. Comparing its pointer later shows that
    // a refused body did not replace it, not even with another empty list.
    client->s3.tmp.peer_ca_names = before;
    const Bytes body = qtest::unhex(r.body);
    PACKET pkt{};
    ASSERT_TRUE(packet_buf_init(&pkt, body.data(), body.size()));
    EXPECT_EQ(parse_ca_names(client.s(), &pkt), r.want.alert == -1 ? 1 : 0);
    EXPECT_EQ(refusal(client.s()), r.want);
    if (r.want.alert == -1) {
      EXPECT_EQ(sk_X509_NAME_num(client->s3.tmp.peer_ca_names), 1);
    } else {
      EXPECT_EQ(client->s3.tmp.peer_ca_names, before) << "a failed list leaves the old one";
    }
  }
  // The extension's data must be the list and nothing more.
  Conn client(false, "tls13");
  // The list itself is well formed and the extra byte lies outside its length, so only the
  // extension's own check for leftover data can refuse it.
  const Bytes ext = qtest::unhex(be2(k + 2) + be2(k) + name + "00");
  PACKET pkt{};
  ASSERT_TRUE(packet_buf_init(&pkt, ext.data(), ext.size()));
  EXPECT_EQ(tls_parse_certificate_authorities(client.s(), &pkt, EXT_CTX_TLS1_3_CERTIFICATE_REQUEST, nullptr, 0), 0);
  EXPECT_EQ(refusal(client.s()), (Refusal{SSL_AD_DECODE_ERROR, "bad extension"}));
}

}  // namespace
