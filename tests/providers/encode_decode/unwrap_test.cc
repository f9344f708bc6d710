// The three decoders that unwrap an outer form, through their dispatch
// tables over the core's stream: what each hands on, in which words, and
// where it stops. Inputs are certtool's keys (tests/vectors/pem_keys).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/core_bio.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/decoder.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/pem.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "include/korvane/x509.h"
#include "providers/implementations/encode_decode/decoders.h"
#include "tests/pem/pem_support.h"
#include "tests/support/err_records.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/kat_file.h"
#include "tests/support/provider_stream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened and an empty one both read as no bytes. Throwing on either keeps a
// missing vector from passing as input that hands nothing on.
Bytes file_bytes(const std::string &name) {
  std::ifstream f(std::string(QUORIX_VECTORS_DIR) + "/pem_keys/" + name, std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.empty()) throw qtest::KatError(name + ": missing or empty");
  return b;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// The body of the file's first PEM block.
Bytes pem_body(const Bytes &pem) {
  // The memory BIO reads the caller's bytes in place, so pem has to outlive it; it is freed before
  // the return.
  BIO *in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  char *name = nullptr, *header = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  Bytes out;
  // PEM_read_bio undoes the base64 but does not decrypt, so an encrypted block gives its
  // ciphertext here. With no block found the result stays empty.
  if (PEM_read_bio(in, &name, &header, &data, &len) == 1) out.assign(data, data + len);
  BIO_free(in);
  KRVN_free(name);
  KRVN_free(header);
  KRVN_free(data);
  return out;
}

// What a decoder handed on: every parameter it gave, by name.
struct Seen {
  // Counts up over every run that shares the same Seen, while the other fields hold the values
  // last given. Tests that reuse one rely on this to show that a later run added nothing.
  int calls = 0;
  // Kept apart from the text so that a type that was not given differs from an empty one.
  bool has_data_type = false;
  std::string data_type, structure;
  Bytes data;
  // Stays -1 when no object was handed on or it carried no type.
  int type = -1;
};

// Stands in for the next decoder in the chain: it notes what it is given and returns 1 to say the
// object was taken.
int record_object(const KRVN_PARAM params[], void *arg) {
  auto *seen = static_cast<Seen *>(arg);
  ++seen->calls;
  const char *s = nullptr;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "data-type")) {
    seen->has_data_type = KRVN_PARAM_get_utf8_string_ptr(p, &s) == 1;
    seen->data_type = s != nullptr ? s : "";
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "data-structure")) {
    KRVN_PARAM_get_utf8_string_ptr(p, &s);
    seen->structure = s;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "data")) {
    // Copied, so the checks made after run() do not depend on the decoder's buffer.
    const auto *d = static_cast<const unsigned char *>(p->data);
    seen->data.assign(d, d + p->data_size);
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "type")) KRVN_PARAM_get_int(p, &seen->type);
  return 1;
}

// A passphrase callback answering a fixed text, or refusing (null), and
// counting its calls.
struct Answer {
  const char *pass;
  int calls = 0;
};

int answer(char *buf, size_t size, size_t *len, const KRVN_PARAM *, void *arg) {
  auto *a = static_cast<Answer *>(arg);
  ++a->calls;
  // The call is counted before the refusal, so a test can tell a passphrase that was asked for and
  // refused from one never asked for.
  if (a->pass == nullptr) return 0;
  *len = std::strlen(a->pass);
  // A text that does not fit is refused, not cut short. What is copied has no terminating null;
  // its length goes back through len.
  if (*len > size) return 0;
  std::memcpy(buf, a->pass, *len);
  return 1;
}

class Unwrap : public qtest::ProviderStream {
 protected:
  void SetUp() override {
    qtest::ProviderStream::SetUp();
    ERR_clear_error();
  }
  // Finds the three functions by their ids, so the order of a table does not matter, and runs one
  // decode with selection 0. The result says whether decoding may go on, not whether anything was
  // found: 1 with no call recorded means the input was not for this decoder, 0 means decoding
  // ends.
  int run(const KRVN_DISPATCH *row, const Bytes &in, Seen *seen, Answer *pw = nullptr) {
    auto *newctx = qtest::provider_fn<KRVN_FUNC_decoder_newctx_fn>(row, KRVN_FUNC_DECODER_NEWCTX);
    auto *decode = qtest::provider_fn<KRVN_FUNC_decoder_decode_fn>(row, KRVN_FUNC_DECODER_DECODE);
    auto *freectx = qtest::provider_fn<KRVN_FUNC_decoder_freectx_fn>(row, KRVN_FUNC_DECODER_FREECTX);
    void *ctx = newctx(pctx_);
    BIO *mem = BIO_new_mem_buf(in.data(), static_cast<int>(in.size()));
    KRVN_CORE_BIO *cin = krvn_core_bio_new_from_bio(mem);
    // Without an Answer the decoder gets no passphrase callback at all, which is different from a
    // callback that refuses.
    const int ret = decode(ctx, cin, 0, record_object, seen, pw != nullptr ? answer : nullptr, pw);
    krvn_core_bio_free(cin);
    BIO_free(mem);
    freectx(ctx);
    return ret;
  }
};

// The label decides the words; the body goes on as it was.
TEST_F(Unwrap, PemLabelsNameWhatTheBodyIs) {
  // The PKCS#8 and SubjectPublicKeyInfo labels do not tell the algorithm, so no data type goes
  // with them; the older labels name it themselves.
  struct Case {
    const char *file;
    const char *data_type;  // null: none handed on
    const char *structure;
  } cases[] = {
      {"ed25519.pem", nullptr, "PrivateKeyInfo"},
      {"rsa.pem", "RSA", "type-specific"},
      {"p256.pem", "EC", "type-specific"},
      {"dsa.pem", "DSA", "type-specific"},
      {"rsa_pub.pem", nullptr, "SubjectPublicKeyInfo"},
      {"rsa_pkcs8_enc.pem", nullptr, "EncryptedPrivateKeyInfo"},
      {"p256_pkcs8.pem", nullptr, "PrivateKeyInfo"},
  };
  for (const Case &c : cases) {
    const Bytes pem = file_bytes(c.file);
    Seen seen;
    EXPECT_EQ(run(krvn_pem_to_der_decoder_functions, pem, &seen), 1) << c.file;
    ASSERT_EQ(seen.calls, 1) << c.file;
    EXPECT_EQ(seen.has_data_type, c.data_type != nullptr) << c.file;
    if (c.data_type != nullptr) {
      EXPECT_EQ(seen.data_type, c.data_type) << c.file;
    }
    EXPECT_EQ(seen.structure, c.structure) << c.file;
    EXPECT_EQ(seen.type, 2) << c.file;
    // This holds for rsa_pkcs8_enc.pem too: its body goes on still encrypted and no passphrase is
    // needed at this step.
    EXPECT_EQ(seen.data, pem_body(pem)) << c.file;
  }
}

TEST_F(Unwrap, LabelsOutsideTheTableHandNothingOn) {
  // The same body goes under every label, so any difference in the outcome comes from the label
  // alone. Labels are matched with their case: "rsa private key" finds nothing.
  const std::string body = "MAMCAQA=\n";
  struct Case {
    const char *label;
    int calls, type;
  } cases[] = {
      {"rsa private key", 0, -1},   {"Private Key", 0, -1}, {"SOMETHING ELSE", 0, -1},
      {"SM2 PRIVATE KEY", 1, 2},    {"X509 CRL", 1, 4},     {"TRUSTED CERTIFICATE", 1, 3},
  };
  for (const Case &c : cases) {
    const std::string pem = std::string("-----BEGIN ") + c.label + "-----\n" + body + "-----END " + c.label + "-----\n";
    Seen seen;
    EXPECT_EQ(run(krvn_pem_to_der_decoder_functions, text(pem), &seen), 1) << c.label;
    EXPECT_EQ(seen.calls, c.calls) << c.label;
    EXPECT_EQ(seen.type, c.type) << c.label;
  }
  Seen seen;
  // Input without a PEM block is no failure either: the decoder returns 1 and hands nothing on.
  EXPECT_EQ(run(krvn_pem_to_der_decoder_functions, text("not PEM at all\n"), &seen), 1);
  EXPECT_EQ(seen.calls, 0);
  ERR_clear_error();
}

// A legacy-encrypted block asks once; no passphrase ends the decoding.
TEST_F(Unwrap, EncryptionHeadersAskForThePassphrase) {
  const qtest::KatCase c = qtest::pem::vector_cases("independent.txt").at(0);
  const Bytes pem = text(qtest::pem::unescape(c["Pem"]));
  Answer refuse{nullptr};
  // Shared by both runs: the refused one leaves calls at 0, so the 1 checked later belongs to the
  // run with the right passphrase.
  Seen seen;
  EXPECT_EQ(run(krvn_pem_to_der_decoder_functions, pem, &seen, &refuse), 0);
  EXPECT_EQ(refuse.calls, 1);
  EXPECT_EQ(seen.calls, 0);
  ERR_clear_error();
  Answer right{c["Passphrase"].c_str()};
  EXPECT_EQ(run(krvn_pem_to_der_decoder_functions, pem, &seen, &right), 1);
  EXPECT_EQ(right.calls, 1);
  ASSERT_EQ(seen.calls, 1);
  // Compared with the vector's DER and not with pem_body, which would give the ciphertext of this
  // block.
  EXPECT_EQ(seen.data, qtest::unhex(c["Der"]));
  EXPECT_EQ(seen.data_type, "RSA");
}

// The PrivateKeyInfo as an EncryptedPrivateKeyInfo under PBES2 with
// AES-256-CBC and the passphrase.
Bytes encrypted(const Bytes &pki) {
  // The -1 passes no PBE algorithm, so the cipher selects PBES2. The null salt and zero count
  // leave a random salt and the default iterations to the library. 17 is the length of the
  // passphrase.
  const unsigned char *p = pki.data();
  PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(pki.size()));
  X509_SIG *sig = p8 != nullptr ? PKCS8_encrypt(-1, EVP_aes_256_cbc(), "Sesame-Passphrase", 17, nullptr, 0, 0, p8)
                                : nullptr;
  unsigned char *der = nullptr;
  const int n = sig != nullptr ? i2d_X509_SIG(sig, &der) : 0;
  // A failed encoding may return a negative length; it is clamped to 0 so that the range is empty
  // and never runs backwards.
  Bytes out(der, der + (n > 0 ? n : 0));
  KRVN_free(der);
  X509_SIG_free(sig);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return out;
}

TEST_F(Unwrap, EncryptedPrivateKeyInfoComesOutNamedByItsAlgorithm) {
  struct Case {
    const char *file, *data_type;
  } cases[] = {
      {"rsa_pkcs8.pem", "rsaEncryption"},
      {"p256_pkcs8.pem", "id-ecPublicKey"},
      {"ed25519.pem", "ED25519"},
  };
  for (const Case &c : cases) {
    const Bytes pki = pem_body(file_bytes(c.file));
    Answer pw{"Sesame-Passphrase"};
    Seen seen;
    EXPECT_EQ(run(krvn_epki_to_pki_decoder_functions, encrypted(pki), &seen, &pw), 1) << c.file;
    EXPECT_EQ(pw.calls, 1);
    ASSERT_EQ(seen.calls, 1) << c.file;
    EXPECT_EQ(seen.data_type, c.data_type);
    EXPECT_EQ(seen.structure, "PrivateKeyInfo");
    EXPECT_EQ(seen.data, pki);
  }
}

TEST_F(Unwrap, EncryptedPrivateKeyInfoWithoutTheRightPassphraseEndsTheDecoding) {
  // A fixed salt and IV: the wrong passphrase's last block fails its padding.
  Bytes epki;
  {
    // The fixed random source lasts only for the encryption. With a random salt and IV, about one
    // wrong decryption in 256 would end in a byte that passes as padding, and the error checked
    // below would not be raised.
    qtest::FixedRand fixed;
    epki = encrypted(pem_body(file_bytes("rsa_pkcs8.pem")));
  }
  Answer refuse{nullptr};
  // One Seen for all four runs: the two failures leave calls at 0, the plain PrivateKeyInfo makes
  // it 1, and the public key must leave it there.
  Seen seen;
  EXPECT_EQ(run(krvn_epki_to_pki_decoder_functions, epki, &seen, &refuse), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_PROV, PROV_R_UNABLE_TO_GET_PASSPHRASE, ""}));
  Answer wrong{"not-the-passphrase"};
  EXPECT_EQ(run(krvn_epki_to_pki_decoder_functions, epki, &seen, &wrong), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  // Only the last error is fixed here; others may stand before it in the queue.
  EXPECT_EQ(errs.back().code, ERR_PACK(ERR_LIB_PKCS12, 0, PKCS12_R_PKCS12_CIPHERFINAL_ERROR));
  EXPECT_EQ(errs.back().data, "maybe wrong password");
  EXPECT_EQ(seen.calls, 0);
  // Plain PrivateKeyInfo passes through without a question; other DER
  // goes nowhere.
  Answer unused{nullptr};
  EXPECT_EQ(run(krvn_epki_to_pki_decoder_functions, pem_body(file_bytes("ed25519.pem")), &seen, &unused), 1);
  EXPECT_EQ(unused.calls, 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.data_type, "ED25519");
  EXPECT_EQ(run(krvn_epki_to_pki_decoder_functions, pem_body(file_bytes("rsa_pub.pem")), &seen, &unused), 1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Makes a fresh key on the named curve. An unknown curve, a failed generation or a failed encoding
// all give an empty result, which the test rules out before it decodes.
Bytes ec_spki(const char *curve) {
  EC_KEY *key = EC_KEY_new_by_curve_name(OBJ_sn2nid(curve));
  Bytes out;
  unsigned char *der = nullptr;
  int n = 0;
  if (key != nullptr && EC_KEY_generate_key(key) == 1 && (n = i2d_EC_PUBKEY(key, &der)) > 0) out.assign(der, der + n);
  KRVN_free(der);
  EC_KEY_free(key);
  return out;
}

// The whole structure goes on, named by its key type.
TEST_F(Unwrap, SubjectPublicKeyInfoIsNamedByItsKeyType) {
  // Both of the first two are EC keys, yet SM2 goes on under its own name while P-256 goes under
  // the general id-ecPublicKey.
  struct Case {
    Bytes der;
    const char *data_type;
  } cases[] = {
      {ec_spki("SM2"), "SM2"},
      {pem_body(file_bytes("p256_pub.pem")), "id-ecPublicKey"},
      {pem_body(file_bytes("rsa_pub.pem")), "rsaEncryption"},
      {pem_body(file_bytes("ed25519_pub.pem")), "ED25519"},
  };
  for (const Case &c : cases) {
    ASSERT_FALSE(c.der.empty());
    Seen seen;
    EXPECT_EQ(run(krvn_spki_to_typed_spki_decoder_functions, c.der, &seen), 1);
    ASSERT_EQ(seen.calls, 1) << c.data_type;
    EXPECT_EQ(seen.data_type, c.data_type);
    EXPECT_EQ(seen.structure, "SubjectPublicKeyInfo");
    EXPECT_EQ(seen.data, c.der);
  }
  Seen seen;
  // An RSA private key is not a SubjectPublicKeyInfo: the decoder returns 1 and hands nothing on,
  // so another could still try it.
  EXPECT_EQ(run(krvn_spki_to_typed_spki_decoder_functions, pem_body(file_bytes("rsa.pem")), &seen), 1);
  EXPECT_EQ(seen.calls, 0);
  ERR_clear_error();
}

// The three rows joined with the key decoders: PEM in, a key out.
TEST(UnwrapChain, PemReachesTheKeyManagers) {
  const Bytes enc = encrypted(pem_body(file_bytes("p256_pkcs8.pem")));
  Bio b64(BIO_new(BIO_s_mem()));
  ASSERT_GT(PEM_write_bio(b64.get(), "ENCRYPTED PRIVATE KEY", "", enc.data(), static_cast<long>(enc.size())), 0);
  char *p = nullptr;
  const long n = BIO_get_mem_data(b64.get(), &p);
  // p points into the memory BIO's own buffer, so the bytes are copied out with their length.
  const Bytes enc_pem(p, p + n);
  struct Case {
    Bytes pem;
    const char *type;
  } cases[] = {
      {file_bytes("rsa.pem"), "RSA"},         {file_bytes("p256_pkcs8.pem"), "EC"},
      {file_bytes("ed25519.pem"), "ED25519"}, {file_bytes("rsa_pub.pem"), "RSA"},
      {file_bytes("dsa.pem"), "DSA"},         {enc_pem, "EC"},
  };
  // The encrypted case takes the longest way: the PEM label gives EncryptedPrivateKeyInfo,
  // decryption gives a PrivateKeyInfo named id-ecPublicKey, and the key decoder makes an EC key of
  // it. rsa.pem is named RSA by its label and needs no unwrapping after the PEM step.
  for (const Case &c : cases) {
    EVP_PKEY *key = nullptr;
    // Neither a structure, a key type nor a selection is given, so the chain has to find all of
    // them from the input. The passphrase set below goes to every case, though only the last is
    // encrypted.
    KRVN_DECODER_CTX *dctx = KRVN_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(dctx, nullptr);
    ASSERT_EQ(KRVN_DECODER_CTX_set_passphrase(dctx, reinterpret_cast<const unsigned char *>("Sesame-Passphrase"), 17),
              1);
    const unsigned char *in = c.pem.data();
    size_t len = c.pem.size();
    EXPECT_EQ(KRVN_DECODER_from_data(dctx, &in, &len), 1) << c.type;
    // The context only fills in key; the key belongs to the test, outlives the context and is
    // freed at the end of each round.
    KRVN_DECODER_CTX_free(dctx);
    ASSERT_NE(key, nullptr) << c.type;
    EXPECT_TRUE(EVP_PKEY_is_a(key, c.type));
    EVP_PKEY_free(key);
  }
  // Decoders that tried an input and passed on it must leave no error behind once a key was found.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
