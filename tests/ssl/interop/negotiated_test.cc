// What a handshake with GnuTLS negotiated, as our end reports it and as the
// GnuTLS tool prints it, both ways: version, cipher, ALPN, server name, the
// server's chain, Finished and exported keying material.
#include <cstring>

#include "tests/ssl/interop/negotiated_run.h"

namespace {

using namespace qtest::interop;

constexpr const char *kChain = "ssl/interop/cmp_rsa_chain.pem";
constexpr const char *kLeafKey = "x509_verify/rsa_leaf.key";
constexpr const char *kRoot = "x509_verify/rsa_root.pem";
// The terminating zero is not part of the list, so users pass sizeof - 1: 3 + 9 = 12 bytes. h2
// stands first, the reverse of the order in alpn_select_ours.
constexpr unsigned char kAlpnH2Http[] = "\x02h2\x08http/1.1";
constexpr const char *kLabel = "EXPORTER-quorix-compare";

class GnutlsNegotiated : public ToolTest {};

// The certificates of a PEM file, in order, as DER.
std::vector<std::vector<unsigned char>> pem_ders(const std::string &path) {
  std::vector<std::vector<unsigned char>> out;
  BioPtr b(BIO_new_file(path.c_str(), "r"));
  // The loop stops at the first read that yields no certificate. A file that cannot be opened
  // gives an empty list, which the callers catch by asserting a size of 2.
  while (X509 *x = b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr) {
    out.push_back(der_of(x));
    X509_free(x);
  }
  // Running off the end of a PEM file leaves an error in the queue; it is cleared so that it
  // cannot be taken for one from the handshake.
  ERR_clear_error();
  return out;
}

// The server's certificate and its intermediate on a context.
bool serve_chain(SSL_CTX *ctx) {
  BioPtr b(BIO_new_file(vectors(kChain).c_str(), "r"));
  X509Ptr leaf(b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr);
  // Read from the same BIO, so this is the file's second certificate. It is a raw pointer because
  // the context takes it over when EXTRA_CHAIN_CERT succeeds.
  X509 *inter = b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr;
  BioPtr kb(BIO_new_file(vectors(kLeafKey).c_str(), "r"));
  KeyPtr key(kb ? PEM_read_bio_PrivateKey(kb.get(), nullptr, nullptr, nullptr) : nullptr);
  // Adding the intermediate comes last in the chain of conditions, so on any failure it still
  // belongs to this function and is freed below. Moving it earlier would risk a double free.
  if (!leaf || inter == nullptr || !key || SSL_CTX_use_certificate(ctx, leaf.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, key.get()) != 1 ||
      ctx_control(ctx, krvn::ssl::ctrl::EXTRA_CHAIN_CERT, 0, inter) != 1) {
    X509_free(inter);
    return false;
  }
  return true;
}

// The context is null and of length 0 either way; `use_context` alone decides between none (0) and
// an empty one (1), which give different bytes in TLS 1.2.
std::string exported(SSL *s, const char *label, size_t n, int use_context = 0) {
  std::vector<unsigned char> out(n);
  if (SSL_export_keying_material(s, out.data(), n, label, strlen(label), nullptr, 0, use_context) != 1) {
    return "refused";
  }
  return qtest::hex(out.data(), n);
}

// One row per version and cipher, each tool restricted to it.
struct Row {
  int version;
  const char *priority;
  // The two sides spell the same thing differently: our cipher name is the full suite, GnuTLS's
  // only the bulk cipher, so each is compared with its own column.
  const char *ours_version, *gnutls_version;
  const char *ours_cipher, *gnutls_cipher;
};

// Our end is pinned to the version only. The cipher follows from the tool's list, which holds a
// single one; the TLS 1.2 row fixes the key exchange too, as there it is part of the suite name.
const Row kRows[] = {
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM", "TLSv1.3", "TLS1.3",
     "TLS_AES_128_GCM_SHA256", "AES-128-GCM"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+CHACHA20-POLY1305", "TLSv1.3", "TLS1.3",
     "TLS_CHACHA20_POLY1305_SHA256", "CHACHA20-POLY1305"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-256-GCM:-KX-ALL:+ECDHE-RSA", "TLSv1.2", "TLS1.2",
     "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", "AES-256-GCM"},
};

TEST_F(GnutlsNegotiated, OurClientReportsWhatGnutlsServChose) {
  const auto chain = pem_ders(vectors(kChain));
  // Guards the indexing of chain[0] and chain[1] further down.
  ASSERT_EQ(chain.size(), 2u);
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.ours_cipher);
    ClientRun run(std::string("--priority=") + r.priority + " --alpn h2 --alpn http/1.1 --sni-hostname server.test" +
                  " --x509certfile=" + vectors(kChain) + " --x509keyfile=" + vectors(kLeafKey));
    ASSERT_TRUE(set_version(run.ctx.get(), r.version));
    X509Ptr root(qtest::hs::read_cert("../" + std::string(kRoot)));
    // Only the root is added to the store, so verification can succeed only if the server sends
    // the intermediate. With SSL_VERIFY_PEER a chain that does not verify fails the handshake
    // itself.
    ASSERT_TRUE(root && X509_STORE_add_cert(SSL_CTX_get_cert_store(run.ctx.get()), root.get()) == 1);
    SSL_CTX_set_verify(run.ctx.get(), SSL_VERIFY_PEER, nullptr);
    ASSERT_EQ(SSL_CTX_set_alpn_protos(run.ctx.get(), kAlpnH2Http, sizeof kAlpnH2Http - 1), 0);
    ASSERT_TRUE(run.handshake([](SSL *s) {
      SSL_control(s, krvn::ssl::ctrl::SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                  const_cast<char *>("server.test"));
    }));
    // Our end can complete before the tool has printed its session, so the copy of the printout is
    // taken only after this text has appeared.
    ASSERT_TRUE(run.wait_for("'tls-exporter': ")) << run.out();
    const std::string out = run.out();
    EXPECT_STREQ(SSL_get_version(run.ssl.get()), r.ours_version);
    EXPECT_EQ(tool_value(out, "- Version: "), r.gnutls_version);
    EXPECT_STREQ(SSL_CIPHER_standard_name(SSL_get_current_cipher(run.ssl.get())), r.ours_cipher);
    EXPECT_EQ(tool_value(out, "- Cipher: "), r.gnutls_cipher);
    EXPECT_EQ(alpn_of(run.ssl.get()), "h2");
    EXPECT_EQ(tool_value(out, "- Application protocol: "), "h2");
    EXPECT_STREQ(SSL_get_servername(run.ssl.get(), TLSEXT_NAMETYPE_host_name), "server.test");
    EXPECT_EQ(tool_value(out, "- Given server name[1]: "), "server.test");
    // The chain as sent: leaf first, then the intermediate; verified to the root.
    EXPECT_EQ(SSL_get_verify_result(run.ssl.get()), X509_V_OK);
    EXPECT_EQ(der_of(SSL_get0_peer_certificate(run.ssl.get())), chain[0]);
    KORVANE_STACK_OF(X509) *sent = SSL_get_peer_cert_chain(run.ssl.get());
    // On the client side this stack includes the leaf, so leaf and intermediate make 2; the root
    // is not sent.
    ASSERT_EQ(sk_X509_num(sent), 2);
    for (int i = 0; i < 2; i++) EXPECT_EQ(der_of(sk_X509_value(sent, i)), chain[static_cast<size_t>(i)]) << i;
    // The tool's channel bindings: the first Finished (ours, the client's)
    // in TLS 1.2, and the exporter with an empty context in both versions.
    unsigned char finished[64];
    // In a full TLS 1.2 handshake the client sends its Finished first, so our own is the
    // tls-unique value: 12 bytes, 24 hex digits. The 64-byte buffer also holds the longer TLS 1.3
    // ones.
    const size_t finished_len = SSL_get_finished(run.ssl.get(), finished, sizeof finished);
    if (r.version == TLS1_2_VERSION) {
      EXPECT_EQ(tool_value(out, "'tls-unique': "), qtest::hex(finished, finished_len));
    }
    // The final 1 asks for an empty context rather than none. Without it the TLS 1.2 row would not
    // match.
    EXPECT_EQ(tool_value(out, "'tls-exporter': "), exported(run.ssl.get(), "EXPORTER-Channel-Binding", 32, 1));
    // The cipher name makes the text differ from row to row, and the newline ends the line for the
    // echo.
    const std::string msg = std::string("echo, ") + r.ours_cipher + "\n";
    EXPECT_TRUE(run.wire().write(msg));
    EXPECT_TRUE(run.wire().read_until(msg)) << run.out();
  }
}

TEST_F(GnutlsNegotiated, GnutlsCliReportsWhatOurServerChose) {
  const auto chain = pem_ders(vectors(kChain));
  ASSERT_EQ(chain.size(), 2u);
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const std::string saved = "/tmp/quorix_cmp_saved_" + std::to_string(getpid()) + ".pem";
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.ours_cipher);
    // There is no --insecure here, so the tool has to verify our chain against the root. The name
    // it checks in the certificate is given apart from the server name it sends, and is quoted
    // because it contains spaces.
    ServerRun run(std::string("--priority=") + r.priority + " --alpn h2 --alpn http/1.1 --sni-hostname server.test" +
                  " --x509cafile=" + vectors(kRoot) + " --verify-hostname='Verify rsa Leaf' --save-cert=" + saved +
                  " --keymatexport=" + kLabel + " --keymatexportsize=40");
    ASSERT_TRUE(set_version(run.ctx.get(), r.version));
    ASSERT_TRUE(serve_chain(run.ctx.get()));
    std::string offered;
    SSL_CTX_set_alpn_select_cb(run.ctx.get(), alpn_select_ours, &offered);
    ASSERT_TRUE(run.handshake());
    ASSERT_TRUE(run.wait_for("- Handshake was completed")) << run.out();
    const std::string out = run.out();
    const std::string description = tool_value(out, "- Description: ");
    EXPECT_STREQ(SSL_get_version(run.ssl.get()), r.ours_version);
    // rfind from position 0 is a prefix test. The closing bracket is left out, so more text may
    // follow the version inside the first group; the cipher below has to fill its group alone.
    EXPECT_EQ(description.rfind(std::string("(") + r.gnutls_version, 0), 0u) << description;
    EXPECT_STREQ(SSL_CIPHER_standard_name(SSL_get_current_cipher(run.ssl.get())), r.ours_cipher);
    EXPECT_NE(description.find(std::string("(") + r.gnutls_cipher + ")"), std::string::npos) << description;
    // The callback stored the client's list as it arrived, so this compares the wire form, length
    // bytes and order included, with the order of the --alpn options.
    EXPECT_EQ(offered, std::string(reinterpret_cast<const char *>(kAlpnH2Http), sizeof kAlpnH2Http - 1));
    EXPECT_EQ(alpn_of(run.ssl.get()), "http/1.1") << "our order decides, not the client's";
    EXPECT_EQ(tool_value(out, "- Application protocol: "), "http/1.1");
    EXPECT_STREQ(SSL_get_servername(run.ssl.get(), TLSEXT_NAMETYPE_host_name), "server.test");
    EXPECT_NE(out.find("The certificate is trusted"), std::string::npos) << out;
    // The size must equal --keymatexportsize: 40 bytes, printed as 80 hex digits. No context is
    // used on either side.
    EXPECT_EQ(tool_value(out, "- Key material: "), exported(run.ssl.get(), kLabel, 40));
    // gnutls-cli's copy of the chain we sent.
    EXPECT_EQ(pem_ders(saved), chain);
    // Removed after each row, so the next row cannot pass by reading this row's copy.
    unlink(saved.c_str());
  }
}

}  // namespace
