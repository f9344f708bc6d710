// TLS 1.0 to 1.2 and DTLS record protection: Nettle's records written and
// read back byte for byte (with the provider's ciphers and the built-in
// ones, whose padding and MAC the layer removes itself), the refusals, the
// DTLS pseudo-header, the key set-up and the pipelines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "include/korvane/comp.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "tests/ssl/record/tls1_harness.h"
#include "tests/support/lent_algorithms.h"

namespace {

using namespace qtest::rl1;
using qtest::KatCase;
using qtest::unhex;
using qtest::rl::last_reason;
using qtest::rl::reason_text;
using qtest::rl::tls;

int version_of(const KatCase &c) { return std::stoi(c["Version"], nullptr, 16); }

// The layer a case describes, in that direction.
struct CaseLayer {
  CaseLayer(const KatCase &c, Form form, int direction)
      : cipher(c["Cipher"], form),
        md(c.get("Digest").value_or("")),
        layer(older(version_of(c), cipher.c, md.md, unhex(c["Key"]), unhex(c["IV"]),
                    c.has("MacKey") ? unhex(c["MacKey"]) : Bytes{}, direction, c["Suite"] == "CBC-ETM" ? 1 : 0)) {
    if (layer.rl != nullptr) set_sequence(layer.rl, unhex(c["Sequence"]));
  }
  CipherOf cipher;
  DigestOf md;
  Layer layer;
};

Bytes random_of(const KatCase &c) { return c.has("Random") ? unhex(c["Random"]) : Bytes{}; }

class Tls12Kat : public qtest::rl::RecordTest, public ::testing::WithParamInterface<Form> {};

TEST_P(Tls12Kat, WriterMakesNettlesRecordsAndTakesOneSequenceNumber) {
  for (const KatCase &c : records_kat()) {
    if (c.has("Epoch")) continue;
    SCOPED_TRACE(c["Name"]);
    // The GCM nonce is drawn at set-up, the CBC IV with the record.
    GivenRandom drawn(random_of(c));
    CaseLayer w(c, GetParam(), KRVN_RECORD_DIRECTION_WRITE);
    if (w.cipher.c == nullptr) continue;
    ASSERT_EQ(w.layer.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    const uint64_t seq = sequence_of(w.layer.rl);
    EXPECT_EQ(hex(write_one(w.layer, static_cast<uint8_t>(std::stoi(c["Type"])), unhex(c["Content"]))),
              c["Record"]);
    EXPECT_EQ(sequence_of(w.layer.rl), seq + 1);
    EXPECT_EQ(drawn.unused(), 0u);
  }
}

TEST_P(Tls12Kat, ReaderOpensNettlesRecordsAndTakesOneSequenceNumber) {
  for (const KatCase &c : records_kat()) {
    if (c.has("Epoch")) continue;
    SCOPED_TRACE(c["Name"]);
    CaseLayer r(c, GetParam(), KRVN_RECORD_DIRECTION_READ);
    if (r.cipher.c == nullptr) continue;
    ASSERT_EQ(r.layer.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    const uint64_t seq = sequence_of(r.layer.rl);
    r.layer.feed(unhex(c["Record"]));
    Layer::Read got = r.layer.take();
    ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    EXPECT_EQ(got.type, std::stoi(c["Type"]));
    EXPECT_EQ(hex(got.data), c["Content"]);
    EXPECT_EQ(sequence_of(r.layer.rl), seq + 1);
  }
}

// Whatever failed, the reader says the same: only a record too short to
// hold its encrypt-then-MAC MAC is a decode error.
TEST_P(Tls12Kat, RefusedRecordsAllReadAlike) {
  for (const KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/tls12_refused.txt")) {
    SCOPED_TRACE(c["Name"]);
    CaseLayer r(c, GetParam(), KRVN_RECORD_DIRECTION_READ);
    if (r.cipher.c == nullptr) continue;
    ASSERT_EQ(r.layer.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    r.layer.feed(unhex(c["Record"]));
    EXPECT_EQ(r.layer.read().ret, KRVN_RECORD_RETURN_FATAL);
    const std::string &want = c["Alert"];
    EXPECT_EQ(r.layer.alert(), std::stoi(want));
    EXPECT_EQ(reason_text(), want.substr(want.find(' ') + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, Tls12Kat, ::testing::Values(Form::kFetched, Form::kLegacy, Form::kWrapped));

// A DTLS layer as the DTLS method will make it: the shared constructor, the
// DTLS table, and the epoch.
struct DtlsLayer {
  DtlsLayer(const KatCase &c, Form form, int direction) : cipher(c["Cipher"], form), md(c.get("Digest").value_or("")) {
    LayerSetup s;
    s.version = version_of(c);
    s.level = KRVN_RECORD_PROTECTION_LEVEL_APPLICATION;
    s.direction = direction;
    s.funcs = &dtls_1_funcs;
    layer = std::make_unique<Layer>(s);
    TLS_RECORD_LAYER *rl = layer->rl;
    rl->isdtls = 1;
    rl->epoch = static_cast<uint16_t>(std::stoi(c["Epoch"]));
    Bytes key = unhex(c["Key"]), iv = unhex(c["IV"]);
    Bytes mackey = c.has("MacKey") ? unhex(c["MacKey"]) : Bytes{};
    status = rl->funcs->set_crypto_state(rl, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, key.data(), key.size(),
                                         iv.data(), iv.size(), mackey.data(), mackey.size(), cipher.c, 16,
                                         EVP_PKEY_HMAC, md.md, nullptr);
    set_sequence(rl, unhex(c["Sequence"]));
  }
  CipherOf cipher;
  DigestOf md;
  std::unique_ptr<Layer> layer;
  int status = 0;
};

// The DTLS writer's steps by hand (its header step comes with the DTLS
// layer): MAC, explicit IV room and the cipher; the sequence stays.
TEST(DtlsProtection, PseudoHeaderCarriesTheEpochAndTheSequenceIsNotAdvanced) {
  for (Form form : {Form::kFetched, Form::kLegacy, Form::kWrapped}) {
    for (const KatCase &c : records_kat()) {
      if (!c.has("Epoch")) continue;
      SCOPED_TRACE(c["Name"] + (form == Form::kFetched ? " (fetched)" : " (legacy)"));
      const Bytes content = unhex(c["Content"]), record = unhex(c["Record"]);
      const Bytes body(record.begin() + KRVN_DTLS_RT_HEADER_LENGTH, record.end());
      if (CipherOf(c["Cipher"], form).c == nullptr) continue;
      {
        GivenRandom drawn(random_of(c));
        DtlsLayer w(c, form, KRVN_RECORD_DIRECTION_WRITE);
        ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
        TLS_RECORD_LAYER *rl = w.layer->rl;
        Bytes buf(rl->eivlen + content.size() + 80);
        std::copy(content.begin(), content.end(), buf.begin() + static_cast<long>(rl->eivlen));
        TLS_RL_RECORD rec{};
        rec.type = std::stoi(c["Type"]);
        rec.length = content.size();
        rec.data = rec.input = buf.data() + rl->eivlen;
        if (c.has("MacKey")) {
          ASSERT_EQ(rl->funcs->mac(rl, &rec, buf.data() + rl->eivlen + rec.length, 1), 1);
          rec.length += static_cast<size_t>(EVP_MD_get_size(w.md.md));
        }
        rec.length += rl->eivlen;
        rec.data = rec.input = buf.data();
        ASSERT_EQ(rl->funcs->cipher(rl, &rec, 1, 1, nullptr, 0), 1) << reason_text();
        buf.resize(rec.length);
        EXPECT_EQ(hex(buf), hex(body));
        EXPECT_EQ(hex(Bytes(rl->sequence, rl->sequence + 8)), c["Sequence"]);
      }
      DtlsLayer r(c, form, KRVN_RECORD_DIRECTION_READ);
      ASSERT_EQ(r.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
      TLS_RECORD_LAYER *rl = r.layer->rl;
      Bytes buf(body);
      TLS_RL_RECORD rec{};
      rec.type = std::stoi(c["Type"]);
      rec.length = rec.orig_len = buf.size();
      rec.data = rec.input = buf.data();
      const size_t macsize = c.has("MacKey") ? static_cast<size_t>(EVP_MD_get_size(r.md.md)) : 0;
      RECORD_MAC_BUF mac{};
      ASSERT_EQ(rl->funcs->cipher(rl, &rec, 1, 0, macsize != 0 ? &mac : nullptr, macsize), 1);
      EXPECT_EQ(hex(Bytes(rec.data, rec.data + rec.length)), c["Content"]);
      if (macsize != 0) {
        unsigned char md[KRVN_MAX_MAC_SIZE];
        ASSERT_EQ(rl->funcs->mac(rl, &rec, md, 0), 1);
        EXPECT_EQ(hex(Bytes(md, md + macsize)), hex(Bytes(mac.mac, mac.mac + macsize)));
        if (mac.alloced) CRYPTO_free(mac.mac, __FILE__, __LINE__);
      }
      EXPECT_EQ(hex(Bytes(rl->sequence, rl->sequence + 8)), c["Sequence"]);
    }
  }
}

// Several records in a row: each takes one sequence number on both sides,
// and a CBC layer without explicit IVs chains across them, the empty
// record SSL 3.0 and TLS 1.0 put before application data included.
TEST(Tls1RoundTrip, RecordsInARowReadBackInOrder) {
  struct Row {
    int version;
    const char *cipher;
    const char *digest;
    int use_etm;
    size_t ivlen;
  };
  const Row rows[] = {{TLS1_VERSION, "AES-128-CBC", "SHA1", 0, 16},     {SSL3_VERSION, "AES-128-CBC", "MD5", 0, 16},
                      {TLS1_2_VERSION, "AES-256-CBC", "SHA384", 1, 16}, {TLS1_2_VERSION, "AES-128-GCM", "", 0, 4},
                      {TLS1_1_VERSION, "AES-128-CBC", "SHA256", 0, 16}};
  for (Form form : {Form::kFetched, Form::kWrapped}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.cipher) + " " + std::to_string(row.version));
      CipherOf c(row.cipher, form);
      if (c.c == nullptr) continue;
      DigestOf md(row.digest);
      const Bytes key(static_cast<size_t>(EVP_CIPHER_get_key_length(c.c)), 9), iv(row.ivlen, 4);
      const Bytes mackey(md.md != nullptr ? static_cast<size_t>(EVP_MD_get_size(md.md)) : 0, 5);
      Layer w(older(row.version, c.c, md.md, key, iv, mackey, KRVN_RECORD_DIRECTION_WRITE, row.use_etm));
      Layer r(older(row.version, c.c, md.md, key, iv, mackey, KRVN_RECORD_DIRECTION_READ, row.use_etm));
      ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
      ASSERT_EQ(r.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
      const Bytes contents[] = {Bytes(1, 'a'), Bytes(16, 'b'), Bytes(1000, 'c')};
      for (const Bytes &content : contents) r.feed(write_one(w, KRVN_RT_APPLICATION_DATA, content));
      for (const Bytes &content : contents) {
        Layer::Read got = r.take();
        if (got.ret == KRVN_RECORD_RETURN_SUCCESS && got.data.empty()) got = r.take();
        ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
        EXPECT_EQ(got.data, content);
      }
      EXPECT_EQ(sequence_of(r.rl), sequence_of(w.rl));
      EXPECT_EQ(sequence_of(w.rl), w.rl->need_empty_fragments ? 6u : 3u);
    }
  }
}

class Tls1Setup : public qtest::rl::RecordTest {};

// The explicit IV's length follows the version and the mode; only a layer
// whose records carry a MAC of their own keeps a MAC context.
TEST_F(Tls1Setup, ExplicitIvLengthFollowsVersionAndMode) {
  struct Row {
    int version;
    const char *cipher;
    size_t ivlen;
    size_t eivlen;
    bool mac;
  };
  const Row rows[] = {
      {TLS1_2_VERSION, "AES-128-CBC", 16, 16, true}, {TLS1_1_VERSION, "AES-256-CBC", 16, 16, true},
      {TLS1_VERSION, "AES-128-CBC", 16, 0, true},    {TLS1_2_VERSION, "AES-128-GCM", 4, 8, false},
      {TLS1_2_VERSION, "AES-128-CCM", 4, 8, false},  {TLS1_VERSION, "AES-128-GCM", 4, 0, false},
      {TLS1_2_VERSION, "ChaCha20-Poly1305", 12, 0, false},
  };
  DigestOf sha256("SHA256");
  for (Form form : {Form::kFetched, Form::kLegacy}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.cipher) + " " + std::to_string(row.version));
      CipherOf c(row.cipher, form);
      ASSERT_NE(c.c, nullptr);
      const Bytes key(static_cast<size_t>(EVP_CIPHER_get_key_length(c.c)), 7);
      Layer w(older(row.version, c.c, sha256.md, key, Bytes(row.ivlen, 1), Bytes(32, 2),
                    KRVN_RECORD_DIRECTION_READ));
      ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
      EXPECT_EQ(w.rl->eivlen, row.eivlen);
      EXPECT_EQ(w.rl->md_ctx != nullptr, row.mac);
    }
  }
}

TEST_F(Tls1Setup, OnlyTheApplicationLevelTakesKeysAndOtherLevelsQueueNothing) {
  CipherOf c("AES-128-CBC", Form::kFetched);
  DigestOf sha1("SHA1");
  for (int level : {KRVN_RECORD_PROTECTION_LEVEL_NONE, KRVN_RECORD_PROTECTION_LEVEL_EARLY,
                    KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE}) {
    LayerSetup s = older(TLS1_2_VERSION, c.c, sha1.md, Bytes(16, 1), Bytes(16, 2), Bytes(20, 3),
                         KRVN_RECORD_DIRECTION_WRITE);
    s.level = level;
    Layer l(s);
    EXPECT_EQ(l.status, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(l.rl, nullptr);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

// No negotiated method speaks SSL 3.0; its layer is made by version alone.
TEST_F(Tls1Setup, Ssl3KeepsAMacSecretOfAtMost64BytesAndNeedsADigest) {
  CipherOf c("AES-128-CBC", Form::kFetched);
  DigestOf sha1("SHA1");
  struct Row {
    size_t secret;
    const EVP_MD *md;
    int status;
  };
  for (const Row &row : {Row{64, sha1.md, KRVN_RECORD_RETURN_SUCCESS}, Row{65, sha1.md, KRVN_RECORD_RETURN_FATAL},
                         Row{20, nullptr, KRVN_RECORD_RETURN_FATAL}}) {
    SCOPED_TRACE(row.secret);
    Layer l(older(SSL3_VERSION, c.c, row.md, Bytes(16, 1), Bytes(16, 2), Bytes(row.secret, 3),
                  KRVN_RECORD_DIRECTION_READ));
    EXPECT_EQ(l.status, row.status);
    if (row.status != KRVN_RECORD_RETURN_SUCCESS) {
      EXPECT_EQ(reason_text(), "internal error");
    } else {
      EXPECT_EQ(l.rl->funcs, &ssl_3_0_funcs);
    }
  }
}

// What a layer's making fails on after its contexts exist: a compression
// method whose set-up fails, and a provider cipher that refuses the TLS
// parameters (a test provider lending the default provider's AES-128-CBC
// with a parameter setter that refuses the TLS version).
int refusing_init(COMP_CTX *) { return 0; }
COMP_METHOD refusing_compression = {1, "refusing", refusing_init, nullptr, nullptr, nullptr};

namespace refusing {
KRVN_PROVIDER *lender = nullptr;
KRVN_FUNC_cipher_set_ctx_params_fn *lent_set_params = nullptr;
int set_params(void *ctx, const KRVN_PARAM *params) {
  if (KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_TLS_VERSION) != nullptr) return 0;
  return lent_set_params(ctx, params);
}
std::vector<KRVN_DISPATCH> rows;
KRVN_ALGORITHM algs[2];
const KRVN_ALGORITHM *query(void *, int operation, int *no_cache) {
  *no_cache = 0;
  return operation == KRVN_OP_CIPHER ? algs : nullptr;
}
const KRVN_DISPATCH kDispatch[] = {{KRVN_FUNC_PROVIDER_QUERY_OPERATION, reinterpret_cast<void (*)(void)>(query)},
                                   {0, nullptr}};
int init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  const KRVN_DISPATCH *cbc = qtest::lent::table(lender, KRVN_OP_CIPHER, "AES-128-CBC");
  if (cbc == nullptr) return 0;
  lent_set_params = qtest::lent::function<KRVN_FUNC_cipher_set_ctx_params_fn>(cbc, KRVN_FUNC_CIPHER_SET_CTX_PARAMS);
  rows = qtest::lent::copy(cbc, {{KRVN_FUNC_CIPHER_SET_CTX_PARAMS, reinterpret_cast<void (*)(void)>(set_params)}});
  algs[0] = {"AES-128-CBC", "provider=refusing", rows.data(), nullptr};
  algs[1] = {nullptr, nullptr, nullptr, nullptr};
  *out = kDispatch;
  *provctx = KRVN_PROVIDER_get0_provider_ctx(lender);
  return 1;
}
}  // namespace refusing

TEST_F(Tls1Setup, CompressionAndProviderParameterFailuresRefuseTheLayer) {
  DigestOf sha1("SHA1");
  {
    CipherOf c("AES-128-CBC", Form::kFetched);
    LayerSetup s = older(TLS1_2_VERSION, c.c, sha1.md, Bytes(16, 1), Bytes(16, 2), Bytes(20, 3),
                         KRVN_RECORD_DIRECTION_READ);
    s.options = 0;
    s.comp = &refusing_compression;
    Layer l(s);
    EXPECT_EQ(l.status, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(l.rl, nullptr);
    EXPECT_EQ(reason_text(), "compression library error");
  }
  KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
  ASSERT_NE(libctx, nullptr);
  refusing::lender = KRVN_PROVIDER_load(libctx, "default");
  ASSERT_NE(refusing::lender, nullptr);
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(libctx, "refusing", refusing::init), 1);
  KRVN_PROVIDER *prov = KRVN_PROVIDER_load(libctx, "refusing");
  ASSERT_NE(prov, nullptr);
  EVP_CIPHER *cbc = EVP_CIPHER_fetch(libctx, "AES-128-CBC", "provider=refusing");
  ASSERT_NE(cbc, nullptr);
  for (int direction : {KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_DIRECTION_WRITE}) {
    SCOPED_TRACE(direction);
    Layer l(older(TLS1_2_VERSION, cbc, sha1.md, Bytes(16, 1), Bytes(16, 2), Bytes(20, 3), direction));
    EXPECT_EQ(l.status, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(l.rl, nullptr);
    EXPECT_EQ(reason_text(), "internal error");
  }
  EVP_CIPHER_free(cbc);
  KRVN_PROVIDER_unload(prov);
  KRVN_PROVIDER_unload(refusing::lender);
  KRVN_LIB_CTX_free(libctx);
}

// A test cipher that XORs each byte with 0x5A, can pipeline, counts its
// calls and the records each call was given, and keeps what the TLSTREE
// key rotation was told.
struct PipeCipher {
  static inline int calls = 0;
  static inline int pipes = 0;
  static inline std::vector<std::pair<int, Bytes>> tree;
  static inline unsigned char **outs = nullptr;
  static inline unsigned char **ins = nullptr;
  static inline size_t *lens = nullptr;

  static int init(EVP_CIPHER_CTX *, const unsigned char *, const unsigned char *, int) { return 1; }
  static int ctrl(EVP_CIPHER_CTX *, int type, int arg, void *ptr) {
    switch (type) {
      case EVP_CTRL_SET_PIPELINE_OUTPUT_BUFS:
        pipes = arg;
        outs = static_cast<unsigned char **>(ptr);
        return 1;
      case EVP_CTRL_SET_PIPELINE_INPUT_BUFS:
        ins = static_cast<unsigned char **>(ptr);
        return 1;
      case EVP_CTRL_SET_PIPELINE_INPUT_LENS:
        lens = static_cast<size_t *>(ptr);
        return 1;
      case EVP_CTRL_TLSTREE: {
        const unsigned char *seq = static_cast<const unsigned char *>(ptr);
        tree.emplace_back(arg, Bytes(seq, seq + 8));
        return 1;
      }
      default:
        return -1;
    }
  }
  static int run(EVP_CIPHER_CTX *, unsigned char *out, const unsigned char *in, size_t len) {
    ++calls;
    if (pipes == 0) {
      for (size_t i = 0; i < len; ++i) out[i] = in[i] ^ 0x5A;
      return 1;
    }
    for (int p = 0; p < pipes; ++p)
      for (size_t i = 0; i < lens[p]; ++i) outs[p][i] = ins[p][i] ^ 0x5A;
    return 1;
  }
  static EVP_CIPHER *make(unsigned long flags) {
    calls = pipes = 0;
    tree.clear();
    EVP_CIPHER *c = EVP_CIPHER_meth_new(0, 1, 16);
    EVP_CIPHER_meth_set_flags(c, flags | EVP_CIPH_STREAM_CIPHER);
    EVP_CIPHER_meth_set_init(c, init);
    EVP_CIPHER_meth_set_do_cipher(c, run);
    EVP_CIPHER_meth_set_ctrl(c, ctrl);
    return c;
  }
};

struct Pipeline : qtest::rl::RecordTest {
  void run_two(unsigned long flags, int want) {
    EVP_CIPHER *c = PipeCipher::make(flags);
    run_two_with(c, want);
    EVP_CIPHER_meth_free(c);
  }
  void run_two_with(const EVP_CIPHER *c, int want) {
    DigestOf sha256("SHA256");
    Layer w(older(TLS1_2_VERSION, c, sha256.md, Bytes(16, 1), Bytes{}, Bytes(32, 2), KRVN_RECORD_DIRECTION_WRITE));
    ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    Bytes a(10, 'a'), b(20, 'b');
    TLS_RL_RECORD recs[2] = {};
    recs[0].data = recs[0].input = a.data();
    recs[0].length = a.size();
    recs[1].data = recs[1].input = b.data();
    recs[1].length = b.size();
    EXPECT_EQ(w.rl->funcs->cipher(w.rl, recs, 2, 1, nullptr, 0), want);
    if (want == 1) {
      EXPECT_EQ(PipeCipher::calls, 1);
      EXPECT_EQ(PipeCipher::pipes, 2);
      EXPECT_EQ(a, Bytes(10, 'a' ^ 0x5A));
      EXPECT_EQ(b, Bytes(20, 'b' ^ 0x5A));
    } else {
      EXPECT_EQ(PipeCipher::calls, 0);
      EXPECT_EQ(w.alert(), SSL_AD_INTERNAL_ERROR);
      EXPECT_EQ(reason_text(), "pipeline failure");
    }
  }
};

TEST_F(Pipeline, TwoRecordsNeedACipherThatSaysItCan) { run_two(0, 0); }

TEST_F(Pipeline, TwoRecordsGoThroughOneCallOfAPipelineCipher) { run_two(EVP_CIPH_FLAG_PIPELINE, 1); }

// No built-in cipher answers the TLSTREE rotation; the test cipher shows
// what a TLS layer tells it: the sequence, and 1 only when a
// MAC-then-encrypt writer's MAC has already advanced it. DTLS tells nothing.
TEST_F(Pipeline, TlsTreeRotationIsToldTheSequenceAndWhetherTheMacMovedIt) {
  EVP_CIPHER *c = PipeCipher::make(0);
  DigestOf sha256("SHA256");
  struct Row {
    int direction;
    int use_etm;
    int isdtls;
    std::vector<int> args;
  };
  const Row rows[] = {{KRVN_RECORD_DIRECTION_WRITE, 0, 0, {1}},
                      {KRVN_RECORD_DIRECTION_WRITE, 1, 0, {0}},
                      {KRVN_RECORD_DIRECTION_READ, 0, 0, {0}},
                      {KRVN_RECORD_DIRECTION_WRITE, 0, 1, {}}};
  for (const Row &row : rows) {
    PipeCipher::tree.clear();
    Layer l(older(TLS1_2_VERSION, c, sha256.md, Bytes(16, 1), Bytes{}, Bytes(32, 2), row.direction, row.use_etm));
    ASSERT_EQ(l.status, KRVN_RECORD_RETURN_SUCCESS);
    l.rl->tlstree = 1;
    l.rl->isdtls = row.isdtls;
    set_sequence(l.rl, be64(0x0102));
    Bytes buf(16, 'x');
    TLS_RL_RECORD rec{};
    rec.data = rec.input = buf.data();
    rec.length = rec.orig_len = buf.size();
    EXPECT_EQ(l.rl->funcs->cipher(l.rl, &rec, 1, row.direction == KRVN_RECORD_DIRECTION_WRITE, nullptr, 0), 1);
    ASSERT_EQ(PipeCipher::tree.size(), row.args.size());
    for (size_t i = 0; i < row.args.size(); ++i) {
      EXPECT_EQ(PipeCipher::tree[i].first, row.args[i]);
      EXPECT_EQ(PipeCipher::tree[i].second, be64(0x0102));
    }
  }
  EVP_CIPHER_meth_free(c);
}

}  // namespace
