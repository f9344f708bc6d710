// GOST key transport on the server, with a provider that records what its
// decryption is given (no built-in provider has GOST keys): the key blob
// out of its DER structure, the structure's refusals, and the key slots
// each form takes; and the structure's own encoding.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/provider.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/statem_srvr/kex_fixture.h"
#include "tests/support/pkey_mock.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr char kProps[] = "provider=gostrec";
constexpr size_t kPremaster = 32;

struct Record {
  Bytes input;
  size_t capacity = 0;
  int decrypts = 0;
} rec;

void *op_new(void *) { return new int(0); }
void op_free(void *s) { delete static_cast<int *>(s); }
int op_init(void *, void *, const KRVN_PARAM *) { return 1; }
// Records the blob and answers a fixed premaster; an empty blob fails.
int decrypt(void *, unsigned char *out, size_t *outlen, size_t outsize, const unsigned char *in, size_t inlen) {
  ++rec.decrypts;
  rec.input.assign(in, in + inlen);
  rec.capacity = outsize;
  if (inlen == 0 || out == nullptr || outsize < kPremaster) return 0;
  memset(out, 0x3C, kPremaster);
  *outlen = kPremaster;
  return 1;
}

const KRVN_DISPATCH kCipher[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_NEWCTX, op_new),
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_FREECTX, op_free),
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_DECRYPT_INIT, op_init),
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_DECRYPT, decrypt),
                                 KRVN_DISPATCH_END};
const KRVN_ALGORITHM kKeymgmtRows[] = {{"GOSTREC-KEY", kProps, pkeymock::kKeymgmt, nullptr},
                                       {nullptr, nullptr, nullptr, nullptr}};
const KRVN_ALGORITHM kCipherRows[] = {{"GOSTREC-KEY", kProps, kCipher, nullptr}, {nullptr, nullptr, nullptr, nullptr}};
const pkeymock::OperationRows kOperations[] = {
    {KRVN_OP_KEYMGMT, kKeymgmtRows}, {KRVN_OP_ASYM_CIPHER, kCipherRows}, {0, nullptr}};

int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kOperations, out, provctx);
}

struct Server : qtest::KexServer {
  explicit Server(uint32_t cipher) : KexServer(cipher) {}
  void key_in(int slot) {
    EVP_PKEY_free(sc->cert->pkeys[slot].privatekey);
    sc->cert->pkeys[slot].privatekey = pkeymock::make_key("GOSTREC-KEY", kProps, slot);
    ASSERT_NE(sc->cert->pkeys[slot].privatekey, nullptr);
  }
  int process(const Bytes &body) {
    rec = Record{};
    ERR_clear_error();
    return KexServer::process(body);
  }
  int reason() const { return ERR_GET_REASON(ERR_peek_last_error()); }
};

class GostKeyTransport : public ::testing::Test {
 protected:
  // Loading one provider turns off the default's automatic loading.
  void SetUp() override {
    static KRVN_PROVIDER *const builtin = KRVN_PROVIDER_load(nullptr, "default");
    ASSERT_NE(builtin, nullptr);
    ASSERT_TRUE(pkeymock::load("gostrec", provider_init));
  }
};

// GOST 2012 authentication on a 2001/2012 suite.
constexpr uint32_t kGost2012Suite = 0xFF85;
constexpr uint32_t kGost2001Suite = 0x0081;
constexpr uint32_t kGost2018Suite = 0xC100;

// SEQUENCE { kxBlob SEQUENCE { OCTET STRING 01 02 03 } }
const Bytes kBlob = {0x30, 0x05, 0x04, 0x03, 0x01, 0x02, 0x03};
Bytes message(const Bytes &inner, const Bytes &tail = {}) {
  Bytes m = {0x30, static_cast<unsigned char>(inner.size())};
  m.insert(m.end(), inner.begin(), inner.end());
  m.insert(m.end(), tail.begin(), tail.end());
  return m;
}

// The decryption gets the whole key blob and room for 32 bytes.
TEST_F(GostKeyTransport, BlobOutOfItsStructure) {
  Server s(kGost2012Suite);
  ASSERT_NE(s.sc->s3.tmp.new_cipher, nullptr);
  s.key_in(SSL_PKEY_GOST12_256);
  // (The master secret after it needs the suite's GOST digest, which no
  // provider here has; that step is the one every key exchange shares.)
  s.process(message(kBlob));
  EXPECT_EQ(rec.decrypts, 1);
  EXPECT_EQ(rec.input, kBlob);
  EXPECT_EQ(rec.capacity, kPremaster);
}

TEST_F(GostKeyTransport, Refusals) {
  const Bytes octets = {0x04, 0x02, 0xAA, 0xBB};
  const struct {
    const char *name;
    uint32_t cipher;
    int slot;  // -1: no key
    Bytes body;
    int alert;
    int reason;
  } rows[] = {
      {"no key for the suite", kGost2012Suite, -1, message(kBlob), SSL_AD_INTERNAL_ERROR, ERR_GET_REASON(ERR_R_EVP_LIB)},
      {"2001 suite with only a 2012 key", kGost2001Suite, SSL_PKEY_GOST12_256, message(kBlob), SSL_AD_INTERNAL_ERROR,
       ERR_GET_REASON(ERR_R_EVP_LIB)},
      {"not a structure", kGost2012Suite, SSL_PKEY_GOST12_512, octets, SSL_AD_DECODE_ERROR, SSL_R_DECRYPTION_FAILED},
      {"blob not a sequence", kGost2012Suite, SSL_PKEY_GOST12_512, message(octets), SSL_AD_DECODE_ERROR,
       SSL_R_DECRYPTION_FAILED},
      {"bytes after the structure", kGost2012Suite, SSL_PKEY_GOST01, message(kBlob, {0}), SSL_AD_INTERNAL_ERROR,
       SSL_R_DECRYPTION_FAILED},
      {"2018 form without a 2012 key", kGost2018Suite, SSL_PKEY_GOST01, kBlob, SSL_AD_INTERNAL_ERROR, -1},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Server s(r.cipher);
    ASSERT_NE(s.sc->s3.tmp.new_cipher, nullptr);
    if (r.slot >= 0) s.key_in(r.slot);
    EXPECT_EQ(s.process(r.body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(s.alert(), r.alert);
    if (r.reason >= 0) {
      EXPECT_EQ(s.reason(), r.reason);
    }
    EXPECT_EQ(rec.decrypts, 0);
  }
}

// The structure with and without its optional part, as DER both ways.
TEST(GostKxMessage, Codec) {
  const Bytes opaque = {0x04, 0x01, 0x09};
  for (const Bytes &der : {message(kBlob), message([&] {
                             Bytes b = kBlob;
                             b.insert(b.end(), opaque.begin(), opaque.end());
                             return b;
                           }())}) {
    const unsigned char *p = der.data();
    GOST_KX_MESSAGE *m = d2i_GOST_KX_MESSAGE(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(p, der.data() + der.size());
    ASSERT_NE(m->kxBlob, nullptr);
    EXPECT_EQ(ASN1_TYPE_get(m->kxBlob), V_ASN1_SEQUENCE);
    EXPECT_EQ(m->opaqueBlob != nullptr, der.size() > kBlob.size() + 2);
    unsigned char *out = nullptr;
    const int n = i2d_GOST_KX_MESSAGE(m, &out);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Bytes(out, out + n), der);
    KRVN_free(out);
    GOST_KX_MESSAGE_free(m);
  }
}

}  // namespace
