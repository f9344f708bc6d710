// The DH, X9.42 DH and DSA key-method records on legacy keys: their rows
// in the registry, sizes, text forms, PKCS#8 and DER forms, parameter
// copy and comparison, controls, checks and the signature printer.
#include <gtest/gtest.h>

#include <string>

#include "crypto/dh/dh_local.h"
#include "crypto/dsa/dsa_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/dherr.h"
#include "include/korvane/dsaerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "ffc_keys.h"

namespace {

using ffckeys::Bytes;
using ffckeys::Pkey;

// Looks a key-method record up by type, so the tests can call its function slots directly. The
// result is null when no record answers.
const EVP_PKEY_ASN1_METHOD *record(int type) { return EVP_PKEY_asn1_find(nullptr, type); }

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};

// Runs one of the print calls at indent 0 into a memory BIO and returns the text; the call's own
// result goes to ok, since a failed print still yields a string.
std::string text_of(int (*print)(BIO *, const EVP_PKEY *, int, ASN1_PCTX *), const EVP_PKEY *pk, int *ok) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  *ok = print(bio.get(), pk, 0, nullptr);
  // data points into the BIO's buffer, so the string has to be copied out before the BIO is freed
  // on return.
  char *data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

// Keeps the newline. Without one in the text, npos + 1 wraps to 0 and the result is empty.
std::string first_line(const std::string &s) { return s.substr(0, s.find('\n') + 1); }

// Expects text ending in a newline. The search starts at the character before it, so "a\nb\n"
// gives "b\n"; text of a single line comes back whole.
std::string last_line(const std::string &s) {
  const size_t end = s.rfind('\n', s.size() - 2);
  return s.substr(end + 1);
}

// Passing a null pointer makes the encoder allocate the buffer, which is freed here after copying.
// A failed encode gives an empty result.
Bytes der_of(int (*encode)(const EVP_PKEY *, unsigned char **), const EVP_PKEY *pk) {
  unsigned char *der = nullptr;
  const int n = encode(pk, &der);
  Bytes out;
  if (n > 0) out.assign(der, der + n);
  KRVN_free(der);
  return out;
}

struct P8Free {
  void operator()(PKCS8_PRIV_KEY_INFO *p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
using P8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, P8Free>;

// Encodes the private key through the record of its own type. A null result stands for a failed
// encode, with the reason left in the error queue for the test to read.
P8 private_info(const EVP_PKEY *pk) {
  P8 p8(PKCS8_PRIV_KEY_INFO_new());
  if (record(EVP_PKEY_get_id(pk))->priv_encode(p8.get(), pk) != 1) p8.reset();
  return p8;
}

using qtest::take_last_reason;

// Starts and ends with an empty error queue, so the reasons a test reads are from its own calls
// and do not leak into the next test.
class KeyMethod : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

TEST_F(KeyMethod, RegistryRowsAreTheFamiliesRecords) {
  struct Row {
    int type;
    const char *pem, *info;
  };
  for (const Row &r : {Row{EVP_PKEY_DH, "DH", "Korvane PKCS#3 DH method"},
                       Row{EVP_PKEY_DHX, "X9.42 DH", "Korvane X9.42 DH method"},
                       Row{EVP_PKEY_DSA, "DSA", "Korvane DSA method"}}) {
    const EVP_PKEY_ASN1_METHOD *m = record(r.type);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->pkey_id, r.type);
    // A base id equal to the record's own id marks a record in its own right and not an alias.
    EXPECT_EQ(m->pkey_base_id, r.type);
    EXPECT_EQ(m->pkey_flags, 0u);
    EXPECT_STREQ(m->pem_str, r.pem);
    EXPECT_STREQ(m->info, r.info);
    // The length -1 has the name measured as a NUL-terminated string; the search must lead back to
    // the same record as the type.
    EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, r.pem, -1), m);
    EXPECT_NE(m->pub_decode, nullptr);
    EXPECT_NE(m->pub_encode, nullptr);
  }
  // DSA-old leads to DSA; the two DSA-with-SHA-1 identifiers are aliases of
  // the signature DSA-SHA, which names no key, so no key method answers them.
  EXPECT_EQ(record(67), record(EVP_PKEY_DSA));
  for (int alias : {70, 113}) EXPECT_EQ(record(alias), nullptr) << alias;
}

// The DSA size of 48 follows from the encoding: an INTEGER of 21 content bytes takes 23 with its
// header, two take 46, and the SEQUENCE header adds 2. For DH the size is that of p, 2048 / 8 =
// 256.
TEST_F(KeyMethod, SizesComeFromTheKey) {
  struct Sizes {
    Pkey (*make)();
    int bits, size, security_bits;
  };
  // A DSA signature on a 160-bit q is at most a SEQUENCE of two 21-byte
  // INTEGERs.
  for (const Sizes &s : {Sizes{ffckeys::dh_key, 2048, 256, 112}, Sizes{ffckeys::dhx_key, 2048, 256, 112},
                         Sizes{ffckeys::dsa_key, 1024, 48, 80}}) {
    Pkey pk = s.make();
    SCOPED_TRACE(EVP_PKEY_get_id(pk.get()));
    EXPECT_EQ(EVP_PKEY_get_bits(pk.get()), s.bits);
    EXPECT_EQ(EVP_PKEY_get_size(pk.get()), s.size);
    EXPECT_EQ(EVP_PKEY_get_security_bits(pk.get()), s.security_bits);
  }
  // Without a key the size in bits is 0 and an error is queued, so callers can tell this from a
  // real answer.
  Pkey empty = ffckeys::typed_empty(EVP_PKEY_DH);
  EXPECT_EQ(EVP_PKEY_get_bits(empty.get()), 0);
  EXPECT_EQ(take_last_reason(), EVP_R_UNKNOWN_BITS);
}

TEST_F(KeyMethod, TextForms) {
  int ok = 0;
  Pkey dh = ffckeys::dh_key();
  const std::string priv = text_of(EVP_PKEY_print_private, dh.get(), &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(first_line(priv), "DH Private-Key: (2048 bit)\n");
  EXPECT_NE(priv.find("\n    private-key:\n"), std::string::npos);
  // The line comes from the length of 225 that the key helper sets before it generates the key.
  EXPECT_EQ(last_line(priv), "    recommended-private-length: 225 bits\n");
  EXPECT_EQ(first_line(text_of(EVP_PKEY_print_public, dh.get(), &ok)), "DH Public-Key: (2048 bit)\n");
  // The public form must not show the private value, even though this key holds one.
  EXPECT_EQ(text_of(EVP_PKEY_print_public, dh.get(), &ok).find("private-key:"), std::string::npos);
  EXPECT_EQ(first_line(text_of(EVP_PKEY_print_params, dh.get(), &ok)), "DH Parameters: (2048 bit)\n");

  // DSA parameters and public keys are both headed as public keys.
  Pkey dsa = ffckeys::dsa_key();
  EXPECT_EQ(first_line(text_of(EVP_PKEY_print_params, dsa.get(), &ok)), "Public-Key: (1024 bit)\n");
  EXPECT_EQ(first_line(text_of(EVP_PKEY_print_public, dsa.get(), &ok)), "Public-Key: (1024 bit)\n");
  const std::string dsa_priv = text_of(EVP_PKEY_print_private, dsa.get(), &ok);
  EXPECT_EQ(first_line(dsa_priv), "Private-Key: (1024 bit)\n");
  EXPECT_NE(dsa_priv.find("\npriv:\n"), std::string::npos);

  // A key object without a key prints nothing.
  Pkey empty = ffckeys::typed_empty(EVP_PKEY_DH);
  EXPECT_EQ(text_of(EVP_PKEY_print_private, empty.get(), &ok), "");
  EXPECT_EQ(ok, 0);
  // Peeking leaves the entry in the queue, so the library is checked before the reason is taken.
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_DH);
  EXPECT_EQ(take_last_reason(), ERR_R_PASSED_NULL_PARAMETER);
}

TEST_F(KeyMethod, DsaPrivateKeyInfoMatchesCerttool) {
  // The traditional form certtool wrote, read and written back by the
  // record, and the PKCS #8 form certtool made of the same key.
  const Bytes der = ffckeys::read_vector("dsa/certtool_dsa1024_priv.der");
  Pkey pk(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(pk.get(), EVP_PKEY_DSA), 1);
  const unsigned char *in = der.data();
  // The decoder moves the pointer it is given, hence the separate variable in, which leaves der
  // usable for the comparison that follows.
  ASSERT_EQ(record(EVP_PKEY_DSA)->old_priv_decode(pk.get(), &in, static_cast<int>(der.size())), 1);
  // DER has one encoding for a value, so writing the key back must give the very bytes that were
  // read.
  EXPECT_EQ(der_of(record(EVP_PKEY_DSA)->old_priv_encode, pk.get()), der);

  P8 p8 = private_info(pk.get());
  ASSERT_NE(p8, nullptr);
  unsigned char *out = nullptr;
  const int n = i2d_PKCS8_PRIV_KEY_INFO(p8.get(), &out);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Bytes(out, out + n), ffckeys::read_vector("dsa/certtool_dsa1024_p8.der"));
  KRVN_free(out);

  Pkey back = ffckeys::typed_empty(EVP_PKEY_DSA);
  // The decoded key goes into an object that has its type but no key yet.
  ASSERT_EQ(record(EVP_PKEY_DSA)->priv_decode(back.get(), p8.get()), 1);
  EXPECT_EQ(EVP_PKEY_eq(back.get(), pk.get()), 1);

  // Starting one byte in skips the tag of the outer SEQUENCE, so the bytes no longer parse as a
  // key.
  const unsigned char *bad = der.data() + 1;
  EXPECT_EQ(record(EVP_PKEY_DSA)->old_priv_decode(back.get(), &bad, 10), 0);
  EXPECT_EQ(take_last_reason(), ERR_R_DSA_LIB);
}

// DH keys are freshly generated, so there are no fixed bytes to compare with; the key is encoded,
// decoded and compared with itself instead.
TEST_F(KeyMethod, DhPrivateKeyInfoRoundTrip) {
  for (Pkey (*make)() : {ffckeys::dh_key, ffckeys::dhx_key}) {
    Pkey pk = make();
    const int type = EVP_PKEY_get_id(pk.get());
    SCOPED_TRACE(type);
    P8 p8 = private_info(pk.get());
    ASSERT_NE(p8, nullptr);
    const ASN1_OBJECT *alg = nullptr;
    // alg is borrowed from p8. It has to name the key's own type, as the plain and the X9.42 form
    // are told apart by this identifier.
    PKCS8_pkey_get0(&alg, nullptr, nullptr, nullptr, p8.get());
    EXPECT_EQ(OBJ_obj2nid(alg), type);
    Pkey back = ffckeys::typed_empty(type);
    ASSERT_EQ(record(type)->priv_decode(back.get(), p8.get()), 1);
    EXPECT_EQ(EVP_PKEY_get_id(back.get()), type);
    EXPECT_EQ(EVP_PKEY_eq(back.get(), pk.get()), 1);
  }
}

TEST_F(KeyMethod, PrivateKeyInfoNeedsAPrivateValue) {
  Pkey full = ffckeys::dsa_key();
  // The copy takes p, q and g and neither key value. wrap then gives the new object to the key,
  // which frees it.
  DSA *params_only = DSAparams_dup(static_cast<const DSA *>(EVP_PKEY_get0(full.get())));
  ASSERT_NE(params_only, nullptr);
  Pkey dsa = ffckeys::wrap(EVP_PKEY_DSA, params_only);
  EXPECT_EQ(private_info(dsa.get()), nullptr);
  EXPECT_EQ(take_last_reason(), DSA_R_MISSING_PARAMETERS);
  // The same lack of a private value is reported under a different reason by the DH record.
  Pkey dh = ffckeys::wrap(EVP_PKEY_DH, ffckeys::dh_on_ffdhe2048(false));
  EXPECT_EQ(private_info(dh.get()), nullptr);
  EXPECT_EQ(take_last_reason(), DH_R_BN_ERROR);
}

// Decodes parameters made elsewhere through the matching record and encodes them again; the bytes
// must come back unchanged. The DSA part also compares the parameters of a private key with a
// separate parameter file.
TEST_F(KeyMethod, ParameterForms) {
  // Each DH record reads and writes its own form.
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/dh/dhparams.txt")) {
    SCOPED_TRACE(c["name"]);
    // The form named in the file picks the record, since the two DH types do not share an
    // encoding.
    const bool x942 = c["form"] == "X9.42";
    const Bytes der = qtest::unhex(c["der"]);
    const int type = x942 ? EVP_PKEY_DHX : EVP_PKEY_DH;
    Pkey pk = ffckeys::typed_empty(type);
    const unsigned char *in = der.data();
    ASSERT_EQ(record(type)->param_decode(pk.get(), &in, static_cast<int>(der.size())), 1);
    EXPECT_EQ(EVP_PKEY_get_id(pk.get()), type);
    EXPECT_EQ(der_of(record(type)->param_encode, pk.get()), der);
    // Where the file gives a nid, the decoded numbers must have been recognised as that named
    // group.
    if (c.has("nid")) {
      EXPECT_EQ(DH_get_nid(static_cast<const DH *>(EVP_PKEY_get0(pk.get()))), std::stoi(c["nid"]));
    }
  }
  ERR_clear_error();
  const Bytes params = ffckeys::read_vector("dsa/certtool_dsa2048_params.der");
  Pkey dsa = ffckeys::wrap(EVP_PKEY_DSA, ffckeys::certtool_dsa("dsa/certtool_dsa2048_priv.der"));
  // Encoding the parameters of a full private key must leave both key values out to match this
  // file.
  EXPECT_EQ(der_of(record(EVP_PKEY_DSA)->param_encode, dsa.get()), params);
  Pkey decoded = ffckeys::typed_empty(EVP_PKEY_DSA);
  const unsigned char *in = params.data();
  ASSERT_EQ(record(EVP_PKEY_DSA)->param_decode(decoded.get(), &in, static_cast<int>(params.size())), 1);
  EXPECT_EQ(EVP_PKEY_parameters_eq(decoded.get(), dsa.get()), 1);
}

TEST_F(KeyMethod, ParameterCopyAndComparison) {
  for (Pkey (*make)() : {ffckeys::dh_key, ffckeys::dhx_key, ffckeys::dsa_key}) {
    Pkey from = make();
    const int type = EVP_PKEY_get_id(from.get());
    SCOPED_TRACE(type);
    // Gives the X9.42 key a length, so that the 0 expected of the copy shows the length was
    // dropped and not that there was none to copy.
    if (type == EVP_PKEY_DHX) DH_set_length(static_cast<DH *>(EVP_PKEY_get0(from.get())), 200);
    // The target has no type yet; copying the parameters gives it the type of the source.
    Pkey to(EVP_PKEY_new());
    EXPECT_EQ(EVP_PKEY_missing_parameters(ffckeys::typed_empty(type).get()), 1);
    ASSERT_EQ(EVP_PKEY_copy_parameters(to.get(), from.get()), 1);
    EXPECT_EQ(EVP_PKEY_get_id(to.get()), type);
    EXPECT_EQ(EVP_PKEY_missing_parameters(to.get()), 0);
    EXPECT_EQ(EVP_PKEY_parameters_eq(to.get(), from.get()), 1);
    // Parameters alone are not the key.
    EXPECT_EQ(EVP_PKEY_eq(to.get(), from.get()), 0);
    if (type != EVP_PKEY_DSA) {
      // The private length goes with PKCS #3 parameters only.
      EXPECT_EQ(DH_get_length(static_cast<const DH *>(EVP_PKEY_get0(to.get()))), type == EVP_PKEY_DH ? 225 : 0);
    }
  }
}

TEST_F(KeyMethod, OnlyX942ComparisonLooksAtQ) {
  const BIGNUM *p = nullptr, *q = nullptr, *g = nullptr;
  DH *a = ffckeys::dhx_on_rfc5114();
  DH_get0_pqg(a, &p, &q, &g);
  BIGNUM *other_q = BN_dup(q);
  // q + 2 makes a second group that differs from the first in q alone.
  ASSERT_EQ(BN_add_word(other_q, 2), 1);
  DH *b = DH_new();
  ASSERT_EQ(DH_set0_pqg(b, BN_dup(p), other_q, BN_dup(g)), 1);
  // wrap passes one reference to each key object, and both DH objects are wrapped twice below.
  // Without the extra reference the first comparison would free them before the second uses them.
  ASSERT_EQ(DH_add_ref(a), 1);
  ASSERT_EQ(DH_add_ref(b), 1);
  EXPECT_EQ(EVP_PKEY_parameters_eq(ffckeys::wrap(EVP_PKEY_DHX, a).get(), ffckeys::wrap(EVP_PKEY_DHX, b).get()), 0);
  // The same two objects typed as plain DH compare equal, because that record looks at p and g and
  // passes over q.
  EXPECT_EQ(EVP_PKEY_parameters_eq(ffckeys::wrap(EVP_PKEY_DH, a).get(), ffckeys::wrap(EVP_PKEY_DH, b).get()), 1);
}

TEST_F(KeyMethod, Controls) {
  int nid = 0;
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(ffckeys::dsa_key().get(), &nid), 1);
  EXPECT_EQ(nid, 672);

  // The PKCS #3 record carries the public value as a TLS key share.
  Pkey dh = ffckeys::dh_key();
  unsigned char *share = nullptr;
  // The share has the full length of p, 2048 / 8 = 256 bytes, whatever the size of the public
  // value.
  ASSERT_EQ(EVP_PKEY_get1_encoded_public_key(dh.get(), &share), 256u);
  const DH *key = static_cast<const DH *>(EVP_PKEY_get0(dh.get()));
  Bytes want(256);
  // Pads with leading zeros to 256 bytes, so the comparison also holds when the top byte of the
  // public value happens to be zero.
  ASSERT_EQ(BN_bn2binpad(key->pub_key, want.data(), 256), 256);
  EXPECT_EQ(Bytes(share, share + 256), want);
  // The peer starts with parameters alone, so the public value compared afterwards can only have
  // come from the share.
  Pkey peer = ffckeys::wrap(EVP_PKEY_DH, ffckeys::dh_on_ffdhe2048(false));
  ASSERT_EQ(EVP_PKEY_set1_encoded_public_key(peer.get(), share, 256), 1);
  EXPECT_EQ(BN_cmp(static_cast<const DH *>(EVP_PKEY_get0(peer.get()))->pub_key, key->pub_key), 0);
  KRVN_free(share);

  // The X9.42 record has no controls.
  EXPECT_EQ(EVP_PKEY_get1_encoded_public_key(ffckeys::dhx_key().get(), &share), 0u);
  EXPECT_EQ(record(EVP_PKEY_DHX)->pkey_ctrl(dh.get(), 10, 0, &share), -2);
  // A control that a record does not support gives -2, kept apart from 0 for failure; the DH
  // record has no default digest to report.
  EXPECT_EQ(record(EVP_PKEY_DH)->pkey_ctrl(dh.get(), ASN1_PKEY_CTRL_DEFAULT_MD_NID, 0, &nid), -2);
}

TEST_F(KeyMethod, DhChecks) {
  const EVP_PKEY_ASN1_METHOD *m = record(EVP_PKEY_DH);
  Pkey dh = ffckeys::dh_key();
  EXPECT_EQ(m->pkey_public_check(dh.get()), 1);
  EXPECT_EQ(m->pkey_param_check(dh.get()), 1);
  // Parameters without a public value fail the public check with a reason of their own.
  Pkey params = ffckeys::wrap(EVP_PKEY_DH, ffckeys::dh_on_ffdhe2048(false));
  EXPECT_EQ(m->pkey_public_check(params.get()), 0);
  EXPECT_EQ(take_last_reason(), DH_R_MISSING_PUBKEY);
  // The DSA record leaves this slot empty, so a caller has to test it before calling.
  EXPECT_EQ(record(EVP_PKEY_DSA)->pkey_public_check, nullptr);
}

// Prints an absent signature, a well-formed one and bytes that do not parse. The printer returns 1
// for all three and falls back to a hex dump for the last.
TEST_F(KeyMethod, DsaSignaturePrint) {
  BIGNUM *r = BN_new(), *s = BN_new();
  ASSERT_TRUE(BN_set_word(r, 1) && BN_set_word(s, 258));
  DSA_SIG *sig = DSA_SIG_new();
  // On success sig owns r and s, so the one DSA_SIG_free below releases all three; the encoded
  // copy in der is separate and is freed at the end.
  ASSERT_EQ(DSA_SIG_set0(sig, r, s), 1);
  unsigned char *der = nullptr;
  const int n = i2d_DSA_SIG(sig, &der);
  DSA_SIG_free(sig);
  ASSERT_GT(n, 0);
  Bytes garbage(20);
  // The cast wraps past 0xff: byte 15 is ff and byte 16 is 00, the values seen in the expected
  // dump.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i + 0xf0);
  struct Print {
    const unsigned char *bytes;
    int len;
    const char *want;
  };
  const Print cases[] = {
      {nullptr, 0, "\n"},
      {der, n, "\n    r:    1 (0x1)\n    s:    258 (0x102)\n"},
      // Not a signature value: its bytes, 18 a line.
      {garbage.data(), 20,
       "\n    f0:f1:f2:f3:f4:f5:f6:f7:f8:f9:fa:fb:fc:fd:fe:ff:00:01:\n    02:03\n"},
  };
  for (const Print &c : cases) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    ASN1_STRING *str = nullptr;
    // The first case leaves str null, so the printer is called with no signature at all.
    if (c.bytes != nullptr) {
      str = ASN1_STRING_new();
      ASSERT_EQ(ASN1_STRING_set(str, c.bytes, c.len), 1);
    }
    EXPECT_EQ(record(EVP_PKEY_DSA)->sig_print(bio.get(), nullptr, str, 4, nullptr), 1);
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    EXPECT_EQ(std::string(data, static_cast<size_t>(len)), c.want);
    ASN1_STRING_free(str);
  }
  KRVN_free(der);
  // The failed parse of the garbage must not leave an error behind, because the printer reported
  // success.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
