// PrivateKeyInfo: published and peer-made encodings decode to their parts and
// re-encode byte for byte, the setters build the same bytes, and no released
// or replaced key bytes are left in freed memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/der_hex.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs private key records from a vector file through the decoder, the getters, the encoder and
// PKCS8_pkey_set0, and watches what happens to the key bytes when they are freed. decode() and
// copy_of() supply the records and the heap buffers the tests hand on. The file is read anew on
// each call, and the tests count on its order: the first record is a plain Ed25519 key, and the
// second has the same layout up to the end of the key, with attributes after it.
std::vector<qtest::KatCase> cases() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/asn1_pkcs8/private_key_info.txt");
}

// The cursor must stop exactly at the end of the input, so a decoder that leaves bytes unread
// fails here. Null is passed back for the caller to judge.
PKCS8_PRIV_KEY_INFO *decode(const Bytes &der) {
  const unsigned char *p = der.data();
  PKCS8_PRIV_KEY_INFO *info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
  if (info != nullptr) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return info;
}

std::string oid_text(const ASN1_OBJECT *obj) {
  char buf[80];
  // The last argument 1 asks for dotted numbers even where the OID has a name, which is how the
  // expected values are spelled.
  return OBJ_obj2txt(buf, sizeof buf, obj, 1) > 0 ? buf : "";
}

TEST(PrivateKeyInfo, KnownEncodingsDecodeToTheirPartsAndBack) {
  for (const qtest::KatCase &c : cases()) {
    SCOPED_TRACE(c.where());
    const Bytes der = qtest::unhex(c["Der"]);
    PKCS8_PRIV_KEY_INFO *info = decode(der);
    ASSERT_NE(info, nullptr);
    const ASN1_OBJECT *alg = nullptr;
    const unsigned char *key = nullptr;
    int keylen = 0;
    const X509_ALGOR *algor = nullptr;
    EXPECT_EQ(PKCS8_pkey_get0(&alg, &key, &keylen, &algor, info), 1);
    EXPECT_EQ(oid_text(alg), c["Algorithm"]);
    // Both outputs must point at the same object inside info, not at copies.
    EXPECT_EQ(algor->algorithm, alg);
    EXPECT_EQ(qtest::hex(key, static_cast<size_t>(keylen)), c["Key"]);
    const auto *attrs = PKCS8_pkey_get0_attrs(info);
    const int count = std::stoi(c["Attributes"]);
    if (count == 0) {
      EXPECT_EQ(attrs, nullptr);
    } else {
      ASSERT_EQ(sk_X509_ATTRIBUTE_num(attrs), count);
      const X509_ATTRIBUTE *a = sk_X509_ATTRIBUTE_value(attrs, 0);
      EXPECT_EQ(qtest::encoded_hex(a, i2d_X509_ATTRIBUTE), c["Attribute"]);
      X509_ATTRIBUTE *copy = X509_ATTRIBUTE_dup(a);
      EXPECT_EQ(qtest::encoded_hex(copy, i2d_X509_ATTRIBUTE), c["Attribute"]);
      X509_ATTRIBUTE_free(copy);
    }
    EXPECT_EQ(qtest::encoded_hex(info, i2d_PKCS8_PRIV_KEY_INFO), c["Der"]);
    // Outputs not asked for are left alone.
    EXPECT_EQ(PKCS8_pkey_get0(nullptr, nullptr, nullptr, nullptr, info), 1);
    PKCS8_PRIV_KEY_INFO_free(info);
  }
}

TEST(PrivateKeyInfo, RefusedEncodings) {
  const Bytes good = qtest::unhex(cases().front()["Der"]);
  Bytes trailing = good;
  // The outer length grows with the extra byte, so the 0x05 lies inside the SEQUENCE and is not
  // merely data after it.
  trailing[1] += 1;
  trailing.push_back(0x05);  // a field the structure does not have
  Bytes wrong_tag = good;
  wrong_tag[0] = 0x31;
  Bytes explicit_attrs = qtest::unhex(cases()[1]["Der"]);
  explicit_attrs[good.size()] = 0xa1;  // [1] where only [0] may follow the key
  for (const Bytes &der : {trailing, wrong_tag, explicit_attrs, Bytes(good.begin(), good.end() - 1)}) {
    const unsigned char *p = der.data();
    EXPECT_EQ(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())), nullptr);
  }
}

unsigned char *copy_of(const Bytes &b) {
  // PKCS8_pkey_set0 takes over the buffer and later frees it, so it has to come from the library's
  // own allocator.
  auto *p = static_cast<unsigned char *>(KRVN_malloc(b.size()));
  std::memcpy(p, b.data(), b.size());
  return p;
}

TEST(PrivateKeyInfo, SettersBuildThePublishedEncoding) {
  const qtest::KatCase c = cases().front();
  const Bytes key = qtest::unhex(c["Key"]);
  PKCS8_PRIV_KEY_INFO *info = PKCS8_PRIV_KEY_INFO_new();
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(PKCS8_pkey_set0(info, OBJ_txt2obj("1.3.101.112", 1), 0, V_ASN1_UNDEF, nullptr, copy_of(key),
                            static_cast<int>(key.size())),
            1);
  EXPECT_EQ(qtest::encoded_hex(info, i2d_PKCS8_PRIV_KEY_INFO), c["Der"]);
  // A negative version and no key bytes leave both as they are.
  ASSERT_EQ(PKCS8_pkey_set0(info, OBJ_txt2obj("1.3.101.112", 1), -1, V_ASN1_UNDEF, nullptr, nullptr, 0), 1);
  EXPECT_EQ(qtest::encoded_hex(info, i2d_PKCS8_PRIV_KEY_INFO), c["Der"]);
  // Version 1 and a NULL parameter.
  ASSERT_EQ(PKCS8_pkey_set0(info, OBJ_txt2obj("1.3.101.112", 1), 1, V_ASN1_NULL, nullptr, nullptr, 0), 1);
  // The outer length 0x30 is 48: 3 bytes of version, 9 of algorithm now that 05 00 is added, and
  // 36 for the 34 key bytes with their header.
  EXPECT_EQ(qtest::encoded_hex(info, i2d_PKCS8_PRIV_KEY_INFO), "3030020101300706032b657005000422" + c["Key"]);
  PKCS8_PRIV_KEY_INFO_free(info);
}

TEST(PrivateKeyInfo, ReleasedAndReplacedKeyBytesAreWiped) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  const Bytes der = qtest::unhex(cases()[1]["Der"]);
  // Offset 16 is 2 bytes of outer header, 3 of version, 7 of algorithm and 2 for each of the two
  // nested OCTET STRING headers.
  qtest::freed::secret = Bytes(der.begin() + 16, der.begin() + 48);  // the 32 private bytes
  PKCS8_PRIV_KEY_INFO *info = decode(der);
  ASSERT_NE(info, nullptr);
  const Bytes other(34, 0x5a);
  ASSERT_EQ(PKCS8_pkey_set0(info, OBJ_txt2obj("1.3.101.112", 1), -1, V_ASN1_UNDEF, nullptr, copy_of(other),
                            static_cast<int>(other.size())),
            1);
  EXPECT_EQ(qtest::freed::leaks, 0) << "replaced key bytes left in freed memory";
  // The search pattern now has to match the replacement; 32 bytes of 0x5a occur in its 34-byte
  // run.
  qtest::freed::secret = Bytes(32, 0x5a);
  PKCS8_PRIV_KEY_INFO_free(info);
  EXPECT_EQ(qtest::freed::leaks, 0) << "released key bytes left in freed memory";
  qtest::freed::secret.clear();
}

}  // namespace
