// Order: the framework's walks over the built-in table with every
// operation replaced by one that records its row (the role operations are
// built elsewhere). Parsing follows the table whatever the wire order;
// finals run for absent extensions too; writing puts the application's
// extensions first and the table's rows after them, drops an empty TLS 1.2
// block and keeps an empty TLS 1.3 one.
#include <gtest/gtest.h>

#include <utility>

#include "ssl/statem/extensions_local.h"
#include "tests/ssl/extensions/ext_support.h"

using namespace qtest::ext;

namespace {

struct Call {
  char op;  // 'p' parse, 'c' construct, 'f' final
  size_t row;
  int sent;
  bool operator==(const Call &) const = default;
};
std::vector<Call> calls;
EXT_RETURN construct_result = EXTRET_SENT;

template <size_t I>
int rec_parse(SSL_CONNECTION *, PACKET *, unsigned int, X509 *, size_t) {
  calls.push_back({'p', I, 0});
  return 1;
}
template <size_t I>
EXT_RETURN rec_construct(SSL_CONNECTION *, WPACKET *pkt, unsigned int, X509 *, size_t) {
  calls.push_back({'c', I, 0});
  if (construct_result == EXTRET_SENT &&
      (!wpacket_put_bytes(pkt, krvn_get_extension_type(I), 2) || !wpacket_put_bytes(pkt, 0, 2)))
    return EXTRET_FAIL;
  return construct_result;
}
template <size_t I>
int rec_final(SSL_CONNECTION *, unsigned int, int sent) {
  calls.push_back({'f', I, sent});
  return 1;
}

// The built-in rows, types and contexts as they are, each operation the
// row has replaced by its recorder.
template <size_t... I>
void fill(krvn::ssl::ExtensionTable &t, std::index_sequence<I...>) {
  const auto &b = krvn::ssl::builtin_extensions();
  ((t[I] = b[I], t[I].init = nullptr, t[I].parse_ctos = b[I].parse_ctos ? rec_parse<I> : nullptr,
    t[I].parse_stoc = b[I].parse_stoc ? rec_parse<I> : nullptr,
    t[I].construct_stoc = b[I].construct_stoc ? rec_construct<I> : nullptr,
    t[I].construct_ctos = b[I].construct_ctos ? rec_construct<I> : nullptr,
    t[I].final = b[I].final ? rec_final<I> : nullptr),
   ...);
}
const krvn::ssl::ExtensionTable &recording_table() {
  static krvn::ssl::ExtensionTable t;
  static bool made = false;
  if (!made) fill(t, std::make_index_sequence<TLSEXT_IDX_num_builtins>{});
  made = true;
  return t;
}

class Order : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    construct_result = EXTRET_SENT;
  }
};

TEST_F(Order, ParsedInTableOrderAndFinalsRunForAbsentOnes) {
  Conn conn(true, "tls13");
  const Bytes block = qtest::unhex("0033000000000000");  // key_share, then server_name
  PACKET pkt{};
  ASSERT_TRUE(packet_buf_init(&pkt, block.data(), block.size()));
  RAW_EXTENSION *raw = nullptr;
  ASSERT_EQ(krvn::ssl::collect_extensions_in(recording_table(), conn.s(), &pkt, EXT_CTX_CLIENT_HELLO, &raw, nullptr, 0),
            1);
  ASSERT_EQ(krvn::ssl::parse_all_extensions_in(recording_table(), conn.s(), EXT_CTX_CLIENT_HELLO, raw, nullptr, 0, 1),
            1);
  KRVN_free(raw);
  std::vector<Call> parses, finals;
  for (const Call &c : calls) (c.op == 'p' ? parses : finals).push_back(c);
  EXPECT_EQ(parses, (std::vector<Call>{{'p', TLSEXT_IDX_server_name, 0}, {'p', TLSEXT_IDX_key_share, 0}}));
  // Every row of a ClientHello with a final, in row order; each told
  // whether its extension came.
  std::vector<Call> want;
  for (size_t i = 0; i < TLSEXT_IDX_num_builtins; ++i) {
    const auto &row = krvn::ssl::builtin_extensions()[i];
    if (row.final != nullptr && (row.context & EXT_CTX_CLIENT_HELLO) != 0)
      want.push_back({'f', i, i == TLSEXT_IDX_server_name || i == TLSEXT_IDX_key_share});
  }
  EXPECT_EQ(finals, want);
}

int add_empty(SSL *, unsigned int, unsigned int, const unsigned char **, size_t *, X509 *, size_t, int *, void *) {
  return 1;
}

// A TLS 1.3 ServerHello: the application's answer first, then
// supported_versions, key_share and pre_shared_key, the last row.
TEST_F(Order, WrittenCustomFirstThenTableOrder) {
  Conn conn(true, "tls13");
  ASSERT_EQ(SSL_CTX_add_custom_ext(conn.ctx(), 0xABCD, EXT_CTX_TLS1_3_SERVER_HELLO | EXT_CTX_CLIENT_HELLO, add_empty,
                                   nullptr, nullptr, nullptr, nullptr),
            1);
  conn.reopen();
  conn->cert->custext.meths[0].ext_flags = EXT_FLAG_RECEIVED;
  Writer w;
  ASSERT_EQ(krvn::ssl::construct_extensions_in(recording_table(), conn.s(), w.pkt(), EXT_CTX_TLS1_3_SERVER_HELLO,
                                               nullptr, 0),
            1);
  EXPECT_EQ(qtest::hex(w.bytes().data(), w.bytes().size()), "0010" "abcd0000" "002b0000" "00330000" "00290000");
  for (uint8_t f : conn->ext.extflags) EXPECT_EQ(f, 0) << "an answer solicits nothing";
}

TEST_F(Order, EmptyBlocksAndTheSentFlags) {
  construct_result = EXTRET_NOT_SENT;
  {
    Conn conn(true, "tls12");
    Writer w;
    ASSERT_EQ(krvn::ssl::construct_extensions_in(recording_table(), conn.s(), w.pkt(), EXT_CTX_TLS1_2_SERVER_HELLO,
                                                 nullptr, 0),
              1);
    EXPECT_TRUE(w.bytes().empty()) << "a TLS 1.2 ServerHello without extensions has no block";
  }
  Conn conn(true, "tls13");
  {
    Writer w;
    ASSERT_EQ(krvn::ssl::construct_extensions_in(recording_table(), conn.s(), w.pkt(),
                                                 EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS, nullptr, 0),
              1);
    EXPECT_EQ(w.bytes(), (Bytes{0, 0}));
  }
  // What a CertificateRequest carries asks for an answer.
  construct_result = EXTRET_SENT;
  Writer w;
  ASSERT_EQ(krvn::ssl::construct_extensions_in(recording_table(), conn.s(), w.pkt(),
                                               EXT_CTX_TLS1_3_CERTIFICATE_REQUEST, nullptr, 0),
            1);
  EXPECT_EQ(conn->ext.extflags[TLSEXT_IDX_signature_algorithms], EXT_FLAG_SENT);
  EXPECT_EQ(conn->ext.extflags[TLSEXT_IDX_certificate_authorities], EXT_FLAG_SENT);
  EXPECT_EQ(conn->ext.extflags[TLSEXT_IDX_key_share], 0);
}

// A constructor's failure ends the block at once.
TEST_F(Order, AFailingConstructorStopsTheWrite) {
  construct_result = EXTRET_FAIL;
  Conn conn(true, "tls13");
  Writer w;
  EXPECT_EQ(krvn::ssl::construct_extensions_in(recording_table(), conn.s(), w.pkt(), EXT_CTX_TLS1_3_SERVER_HELLO,
                                               nullptr, 0),
            0);
  EXPECT_EQ(calls, (std::vector<Call>{{'c', TLSEXT_IDX_supported_versions, 0}}));
}

}  // namespace
