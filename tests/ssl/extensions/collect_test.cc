// Collecting a received extension block: refusals and acceptances from a
// table of blocks, the slots and their received order, the init callbacks
// of relevant rows, the relevance rules, and the table's types against the
// list of types the library handles itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ssl/extensions/ext_support.h"

using namespace qtest::ext;

namespace {

Bytes block_of(const std::string &text) {
  std::string h = text;
  h.erase(std::remove(h.begin(), h.end(), ' '), h.end());
  return qtest::unhex(h);
}

struct Collected {
  RAW_EXTENSION *raw = nullptr;
  size_t len = 0;
  int ok = 0;
  ~Collected() { KRVN_free(raw); }
};

void collect(SSL_CONNECTION *s, const Bytes &block, unsigned int context, Collected &out, int init = 0) {
  PACKET pkt{};
  ASSERT_TRUE(packet_buf_init(&pkt, block.data(), block.size()));
  out.ok = tls_collect_extensions(s, &pkt, context, &out.raw, &out.len, init);
}

TEST(Collect, BlocksOfTheTable) {
  for (const auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/extensions/collect.txt")) {
    SCOPED_TRACE(c["Name"]);
    Conn conn(c["Role"] == "server", c["Version"]);
    if (auto sent = c.get("Sent")) conn->ext.extflags[std::stoul(*sent)] |= EXT_FLAG_SENT;
    Collected got;
    collect(conn.s(), block_of(c["Block"]), static_cast<unsigned int>(std::stoul(c["Context"], nullptr, 16)), got);
    if (c["Alert"] == "none") {
      EXPECT_EQ(got.ok, 1);
      EXPECT_NE(got.raw, nullptr);
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      EXPECT_EQ(got.ok, 0);
      EXPECT_EQ(got.raw, nullptr) << "the table is freed on failure";
      EXPECT_EQ(refusal(conn.s()), (Refusal{std::stoi(c["Alert"]), c["Reason"]}));
    }
  }
}

struct DebugSeen {
  std::vector<int> types;
  std::vector<int> client_server;
};
void record_debug(SSL *, int client_server, int type, const unsigned char *, int, void *arg) {
  auto *seen = static_cast<DebugSeen *>(arg);
  seen->types.push_back(type);
  seen->client_server.push_back(client_server);
}

// The wire order is kept in the slots; an unknown type takes none and
// does not count.
TEST(Collect, SlotsKeepTheReceivedOrderOfKnownTypes) {
  Conn conn(true, "tls13");
  DebugSeen seen;
  conn->ext.debug_cb = record_debug;
  conn->ext.debug_arg = &seen;
  Collected got;
  collect(conn.s(), block_of("fe000000 00330002 0017 00000000"), EXT_CTX_CLIENT_HELLO, got);
  ASSERT_EQ(got.ok, 1);
  EXPECT_EQ(got.len, size_t{TLSEXT_IDX_num_builtins});
  const RAW_EXTENSION &ks = got.raw[TLSEXT_IDX_key_share];
  const RAW_EXTENSION &sni = got.raw[TLSEXT_IDX_server_name];
  EXPECT_TRUE(ks.present && sni.present);
  EXPECT_EQ(ks.received_order, 0u);
  EXPECT_EQ(sni.received_order, 1u);
  EXPECT_EQ(ks.type, 51u);
  EXPECT_EQ(packet_remaining(&ks.data), 2u);
  EXPECT_FALSE(ks.parsed || sni.parsed);
  int present = 0;
  for (size_t i = 0; i < got.len; ++i) present += got.raw[i].present;
  EXPECT_EQ(present, 2);
  EXPECT_EQ(seen.types, (std::vector<int>{51, 0}));
  EXPECT_EQ(seen.client_server, (std::vector<int>{0, 0}));
}

// Init callbacks run for the rows of the message that are relevant on
// this connection: a TLS 1.2 server keeps its TLS 1.3-only state.
TEST(Collect, InitCallbacksOfRelevantRows) {
  for (const char *version : {"tls13", "tls12"}) {
    SCOPED_TRACE(version);
    Conn conn(true, version);
    conn->ext.hostname = static_cast<char *>(KRVN_malloc(4));
    conn->ext.servername_done = 1;
    conn->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_KE_DHE;
    conn->ext.status_type = 1;
    Collected got;
    collect(conn.s(), {}, EXT_CTX_CLIENT_HELLO, got, 1);
    ASSERT_EQ(got.ok, 1);
    EXPECT_EQ(conn->ext.hostname, nullptr);
    EXPECT_EQ(conn->ext.servername_done, 0);
    EXPECT_EQ(conn->ext.status_type, TLSEXT_STATUSTYPE_NONE);
    EXPECT_EQ(conn->ext.psk_kex_mode, std::string(version) == "tls13" ? 0 : TLSEXT_KEX_MODE_FLAG_KE_DHE);
  }
}

TEST(Relevance, ByVersionRoleAndResumption) {
  struct Row {
    const char *name;
    bool server;
    const char *version;
    unsigned int extctx, thisctx;
    int hit, max_version, relevant, add;
  };
  const Row rows[] = {
      {"DTLS skips TLS-only implementations", false, "dtls12", EXT_CTX_TLS_IMPLEMENTATION_ONLY | EXT_CTX_CLIENT_HELLO,
       EXT_CTX_CLIENT_HELLO, 0, DTLS1_2_VERSION, 0, 0},
      {"TLS 1.3-only rows stay in a ClientHello below 1.3", false, "tls12",
       EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO, EXT_CTX_CLIENT_HELLO, 0, TLS1_3_VERSION, 1, 1},
      {"but are not written when 1.3 is disabled", false, "tls12", EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO,
       EXT_CTX_CLIENT_HELLO, 0, TLS1_2_VERSION, 1, 0},
      {"a TLS 1.2 server ignores them", true, "tls12", EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO,
       EXT_CTX_CLIENT_HELLO, 0, TLS1_2_VERSION, 0, 0},
      {"a HelloRetryRequest is TLS 1.3 whatever the method", false, "tls12",
       EXT_CTX_TLS1_2_AND_BELOW_ONLY | EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST, 0,
       TLS1_2_VERSION, 0, 0},
      {"resumption ignores some", true, "tls12", 0x1d0, EXT_CTX_CLIENT_HELLO, 1, TLS1_2_VERSION, 0, 0},
      {"contexts must meet to be written", true, "tls12", 0x1d0, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS, 0,
       TLS1_2_VERSION, 1, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Conn conn(r.server, r.version);
    conn->hit = r.hit;
    EXPECT_EQ(extension_is_relevant(conn.s(), r.extctx, r.thisctx), r.relevant);
    EXPECT_EQ(should_add_extension(conn.s(), r.extctx, r.thisctx, r.max_version), r.add);
  }
}

// A client that does not know the ServerHello's version yet asks whether
// every extension could be in either kind; nothing is raised.
TEST(Relevance, ValidateAllContextsOnlyReports) {
  Conn conn(false, "tls13");
  RAW_EXTENSION raw[TLSEXT_IDX_num_builtins] = {};
  raw[TLSEXT_IDX_key_share].present = 1;
  EXPECT_EQ(tls_validate_all_contexts(conn.s(), EXT_CTX_TLS1_3_SERVER_HELLO, raw), 1);
  EXPECT_EQ(tls_validate_all_contexts(conn.s(), EXT_CTX_TLS1_2_SERVER_HELLO, raw), 0);
  raw[TLSEXT_IDX_key_share].present = 0;
  raw[TLSEXT_IDX_ec_point_formats].present = 1;
  EXPECT_EQ(tls_validate_all_contexts(conn.s(), EXT_CTX_TLS1_3_SERVER_HELLO, raw), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// The table's types are the handled types, except the two a peer's
// extension of that type never reaches an application through: the
// certificate signature list and the GOST answer.
TEST(Table, TypesAreTheHandledOnes) {
  std::vector<unsigned int> handled;
  for (unsigned int t = 0; t <= 0xFFFF; ++t)
    if (SSL_extension_supported(t)) handled.push_back(t);
  std::vector<unsigned int> rows;
  for (size_t i = 0; i < TLSEXT_IDX_num_builtins; ++i) {
    const unsigned int t = krvn_get_extension_type(i);
    if (t != 50 && t != 65000) rows.push_back(t);
  }
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, handled);
  EXPECT_EQ(krvn_get_extension_type(TLSEXT_IDX_psk), 41u);
  EXPECT_EQ(krvn_get_extension_type(TLSEXT_IDX_padding), 21u);
  EXPECT_EQ(krvn_get_extension_type(TLSEXT_IDX_num_builtins), 65537u);
}

}  // namespace
