// The X25519 and X448 exchanges: the RFC 7748 examples through the key API,
// and the refusals of the exchange's own operations called by number.
#include "exch_support.h"
#include "include/internal/ecx.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/provider.h"
#include "providers/implementations/exchange/exchanges.h"

namespace {

using namespace exchtest;

// One row per curve. The last four strings are the names of fields in the record of `file`, not
// key values, and `file` is a path that vectors() appends to its directory.
struct Curve {
  const char *name;
  const KRVN_DISPATCH *table;
  ECX_KEY_TYPE type;
  size_t keylen;
  const char *file;
  const char *priv_a, *pub_a, *priv_b, *pub_b;
};

const Curve kCurves[] = {
    {"X25519", krvn_x25519_keyexch_functions, ECX_KEY_TYPE_X25519, 32, "/curve25519/x25519_dh.txt", "AlicePrivate",
     "AlicePublic", "BobPrivate", "BobPublic"},
    {"X448", krvn_x448_keyexch_functions, ECX_KEY_TYPE_X448, 56, "/curve448/x448_exchange.txt", "PrivA", "PubA",
     "PrivB", "PubB"},
};

class EcxExchange : public ::testing::TestWithParam<Curve> {};

// Each side joins its own private key with the other's public key, and both must arrive at the
// record's single "Shared" value.
TEST_P(EcxExchange, Rfc7748SharedSecretOnBothSides) {
  const Curve &m = GetParam();
  // The record is copied by value because the vector it comes from is a temporary. at(0) throws on
  // an empty vector, so a file without records cannot pass unnoticed.
  const qtest::KatCase c = qtest::read_kat(vectors(m.file)).at(0);
  const Bytes shared = qtest::unhex(c["Shared"]);
  for (auto [priv, pub] : {std::pair{m.priv_a, m.pub_b}, std::pair{m.priv_b, m.pub_a}}) {
    Pkey own = raw_key(m.name, qtest::unhex(c[priv]), true);
    Pkey peer = raw_key(m.name, qtest::unhex(c[pub]), false);
    ASSERT_TRUE(own && peer);
    Ctx ctx = derive_ctx(own.get(), peer.get());
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(derive(ctx.get()), shared) << c.where();
    // A copy of the context derives the same on its own.
    Ctx copy(EVP_PKEY_CTX_dup(ctx.get()));
    // The original goes first, so the copy has to derive from state that does not depend on it.
    ctx.reset();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(derive(copy.get()), shared) << c.where();
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, EcxExchange, ::testing::ValuesIn(kCurves),
                         [](const auto &info) { return std::string(info.param.name); });

// The operations of a table, called as the envelope calls them.
struct Ops {
  // Walks the table up to the entry whose id is 0. Ids without a member here are kept in table
  // order, so a test can compare them as a list. A member stays null when the table has no entry
  // for it.
  explicit Ops(const KRVN_DISPATCH *table) {
    for (const KRVN_DISPATCH *d = table; d->function_id != 0; ++d) {
      auto *f = d->function;
      switch (d->function_id) {
        case KRVN_FUNC_KEYEXCH_NEWCTX: newctx = reinterpret_cast<decltype(newctx)>(f); break;
        case KRVN_FUNC_KEYEXCH_INIT: init = reinterpret_cast<decltype(init)>(f); break;
        case KRVN_FUNC_KEYEXCH_DERIVE: derive = reinterpret_cast<decltype(derive)>(f); break;
        case KRVN_FUNC_KEYEXCH_SET_PEER: set_peer = reinterpret_cast<decltype(set_peer)>(f); break;
        case KRVN_FUNC_KEYEXCH_FREECTX: freectx = reinterpret_cast<decltype(freectx)>(f); break;
        default: ids.push_back(d->function_id);
      }
    }
  }
  // These signatures must match the provider's functions exactly: the table holds a generic
  // pointer, and calling it through another type is undefined.
  void *(*newctx)(void *) = nullptr;
  int (*init)(void *, void *, const KRVN_PARAM *) = nullptr;
  int (*derive)(void *, unsigned char *, size_t *, size_t) = nullptr;
  int (*set_peer)(void *, void *) = nullptr;
  void (*freectx)(void *) = nullptr;
  std::vector<int> ids;
};

struct KeyFree {
  void operator()(ECX_KEY *k) const { krvn_ecx_key_free(k); }
};
using Key = std::unique_ptr<ECX_KEY, KeyFree>;

// Builds the provider's own key record, which is what the table's operations take instead of an
// EVP_PKEY. The parameter points into the local copy `b`, which therefore has to live until the
// import returns.
Key ecx_key(ECX_KEY_TYPE type, const Bytes &bytes, bool priv) {
  Key key(krvn_ecx_key_new(nullptr, type, 0, nullptr));
  Bytes b = bytes;
  const KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(priv ? "priv" : "pub", b.data(), b.size()),
                          KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_ecx_key_fromdata(key.get(), p, priv ? 1 : 0), 1);
  return key;
}

// The provider is loaded on the first call and the same handle serves later ones.
void *provctx() {
  static KRVN_PROVIDER *prov = KRVN_PROVIDER_load(nullptr, "default");
  return KRVN_PROVIDER_get0_provider_ctx(prov);
}

// Compared as a whole with the file part of last_error(), hence no extension.
constexpr char kOwnFile[] = "providers/implementations/exchange/ecx_exch";
constexpr char kKeyFile[] = "crypto/ec/ecx_key";

// One context passes through all the stages in order, and each stage relies on the own key and
// peer left by those before it.
TEST(EcxExchangeOps, RefusalsAndWhereTheyAreRecorded) {
  const Ops ops(krvn_x25519_keyexch_functions);
  // No parameters either way: no set-ctx-params and no settable list.
  EXPECT_EQ(ops.ids, (std::vector<int>{KRVN_FUNC_KEYEXCH_DUPCTX, KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS,
                                       KRVN_FUNC_KEYEXCH_GETTABLE_CTX_PARAMS}));
  const qtest::KatCase c = qtest::read_kat(vectors("/curve25519/x25519_dh.txt")).at(0);
  const qtest::KatCase c448 = qtest::read_kat(vectors("/curve448/x448_exchange.txt")).at(0);
  Key own = ecx_key(ECX_KEY_TYPE_X25519, qtest::unhex(c["AlicePrivate"]), true);
  Key peer = ecx_key(ECX_KEY_TYPE_X25519, qtest::unhex(c["BobPublic"]), false);
  Key x448 = ecx_key(ECX_KEY_TYPE_X448, qtest::unhex(c448["PrivA"]), true);
  // Importing 32 zero bytes has to succeed here; the refusal is expected only from derive.
  Key zero = ecx_key(ECX_KEY_TYPE_X25519, Bytes(32, 0), false);
  void *ctx = ops.newctx(provctx());
  ASSERT_NE(ctx, nullptr);
  // Drops errors left by the setup. After this, last_error() empties the queue itself, so each
  // check sees only what its own call recorded.
  ERR_clear_error();

  EXPECT_EQ(ops.init(ctx, x448.get(), nullptr), 0);
  EXPECT_EQ(last_error(), std::string("internal error @ ecx_init @ ") + kOwnFile);
  EXPECT_EQ(ops.set_peer(ctx, x448.get()), 0);
  EXPECT_EQ(last_error(), std::string("internal error @ ecx_set_peer @ ") + kOwnFile);

  // Parameters given to init are not read, whatever they say.
  int bogus = 99;
  const KRVN_PARAM junk[] = {KRVN_PARAM_construct_int("ecdh-cofactor-mode", &bogus), KRVN_PARAM_construct_end()};
  ASSERT_EQ(ops.init(ctx, own.get(), junk), 1);
  // The fill pattern shows later that the refused calls wrote nothing to the buffer.
  Bytes out(32, 0xA5);
  size_t len = 0;
  // The own key is set and the buffer is large enough, so the absent peer is the one reason left
  // to refuse.
  EXPECT_EQ(ops.derive(ctx, out.data(), &len, out.size()), 0);
  EXPECT_EQ(last_error(), std::string("missing key @ krvn_ecx_compute_key @ ") + kKeyFile);

  ASSERT_EQ(ops.set_peer(ctx, peer.get()), 1);
  // A null output only asks for the size, and len goes from 0 to 32.
  EXPECT_EQ(ops.derive(ctx, nullptr, &len, 0), 1);
  EXPECT_EQ(len, 32u);
  // One byte short of the 32 needed.
  EXPECT_EQ(ops.derive(ctx, out.data(), &len, 31), 0);
  EXPECT_EQ(last_error(), std::string("output buffer too small @ krvn_ecx_compute_key @ ") + kKeyFile);
  EXPECT_EQ(out, Bytes(32, 0xA5));
  ASSERT_EQ(ops.derive(ctx, out.data(), &len, out.size()), 1);
  EXPECT_EQ(out, qtest::unhex(c["Shared"]));

  // The all-zero point gives the all-zero secret, which is refused.
  ASSERT_EQ(ops.set_peer(ctx, zero.get()), 1);
  // The peer was replaced without another init, so the own key is still the one set earlier.
  EXPECT_EQ(ops.derive(ctx, out.data(), &len, out.size()), 0);
  EXPECT_EQ(last_error(), std::string("failed during derivation @ krvn_ecx_compute_key @ ") + kKeyFile);
  // The context is a raw pointer and is freed by hand, while the Key owners still hold the keys it
  // was given.
  ops.freectx(ctx);
}

// Through the key API the all-zero peer is refused as well, checked or not.
TEST(EcxExchangeOps, AllZeroPeerFailsThroughTheKeyApi) {
  const qtest::KatCase c = qtest::read_kat(vectors("/curve25519/x25519_dh.txt")).at(0);
  Pkey own = raw_key("X25519", qtest::unhex(c["AlicePrivate"]), true);
  Pkey zero = raw_key("X25519", Bytes(32, 0), false);
  ASSERT_TRUE(own && zero);
  Ctx ctx = derive_ctx(own.get(), zero.get());
  ASSERT_NE(ctx, nullptr);
  ERR_clear_error();
  // derive_ctx() sets the peer unchecked, so the zero point gets as far as the derivation itself.
  EXPECT_EQ(derive(ctx.get()), std::nullopt);
  EXPECT_EQ(last_error(), std::string("failed during derivation @ krvn_ecx_compute_key @ ") + kKeyFile);
  Ctx checked(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(checked.get()), 1);
  // Either outcome is accepted: the checking call refuses the peer, or it takes it and the
  // derivation must then fail.
  if (EVP_PKEY_derive_set_peer(checked.get(), zero.get()) == 1) {
    EXPECT_EQ(derive(checked.get()), std::nullopt);
  }
  // Both paths may leave errors queued, which a later test in the same process could otherwise
  // read as its own.
  ERR_clear_error();
}

}  // namespace
