// The other forms the "file" loader reads, each from a file of its own on
// the volume: key BLOBs (private and public), a PVK file and a revocation
// list.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/store.h"
#include "tests/store/file/store_files.h"
#include "tests/support/kat_file.h"

namespace {

std::string vectors(const char *name) { return std::string(QUORIX_VECTORS_DIR) + "/" + name; }

// The field of the named case of a known-answer file, as bytes.
qtest::Bytes field(const char *file, const char *name, const char *key, const char *weak = nullptr) {
  for (const qtest::KatCase &c : qtest::read_kat(vectors(file)))
    if (c["Name"] == name && (weak == nullptr || c["Weak"] == weak)) return qtest::unhex(c[key]);
  ADD_FAILURE() << file << " has no " << name;
  return {};
}

class FileForms : public qtest::StoreVolume {
 protected:
  // The one result of a file holding bytes, opened as RAM:name.
  KRVN_STORE_INFO *load_one(const char *name, const qtest::Bytes &bytes) {
    std::ofstream(folder_.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    KRVN_STORE_CTX *ctx = KRVN_STORE_open_ex((std::string("RAM:") + name).c_str(), nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr);
    EXPECT_NE(ctx, nullptr) << name;
    if (ctx == nullptr) return nullptr;
    KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
    EXPECT_NE(info, nullptr) << name << ": reason " << ERR_GET_REASON(ERR_peek_last_error());
    if (KRVN_STORE_eof(ctx) == 0) {
      EXPECT_EQ(KRVN_STORE_load(ctx), nullptr) << name << ": one object only";
    }
    EXPECT_EQ(KRVN_STORE_eof(ctx), 1) << name;
    EXPECT_EQ(ERR_peek_error(), 0u) << name;
    KRVN_STORE_close(ctx);
    return info;
  }
};

TEST_F(FileForms, KeyBlobs) {
  struct Case {
    const char *key;
    int type;
  };
  for (const Case c : {Case{"Private", KRVN_STORE_INFO_PKEY}, Case{"Public", KRVN_STORE_INFO_PUBKEY}}) {
    KRVN_STORE_INFO *info = load_one("rsa.blob", field("key_blob/certtool_blobs.txt", "rsa2048", c.key));
    ASSERT_NE(info, nullptr) << c.key;
    EXPECT_EQ(KRVN_STORE_INFO_get_type(info), c.type) << c.key;
    EVP_PKEY *pkey = static_cast<EVP_PKEY *>(KRVN_STORE_INFO_get0_data(c.type, info));
    EXPECT_EQ(EVP_PKEY_is_a(pkey, "RSA"), 1);
    EXPECT_EQ(EVP_PKEY_get_bits(pkey), 2048);
    KRVN_STORE_INFO_free(info);
  }
}

// A clear PVK file: its header (magic, reserved, key type 1, not
// encrypted, no salt, the BLOB's length) before the private BLOB. An
// encrypted one needs the legacy provider's RC4 and key derivation.
TEST_F(FileForms, ClearPvkFile) {
  qtest::Bytes pvk = qtest::unhex("1ef1b5b00000000001000000000000000000000094040000");
  const qtest::Bytes blob = field("key_blob/certtool_blobs.txt", "rsa2048", "Private");
  ASSERT_EQ(blob.size(), 0x494u);
  pvk.insert(pvk.end(), blob.begin(), blob.end());
  KRVN_STORE_INFO *info = load_one("rsa.pvk", pvk);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_get_type(info), KRVN_STORE_INFO_PKEY);
  EXPECT_EQ(EVP_PKEY_is_a(KRVN_STORE_INFO_get0_PKEY(info), "RSA"), 1);
  KRVN_STORE_INFO_free(info);
}

TEST_F(FileForms, RevocationList) {
  std::ifstream in(vectors("x509_crl/crl.der"), std::ios::binary);
  const qtest::Bytes crl((std::istreambuf_iterator<char>(in)), {});
  KRVN_STORE_INFO *info = load_one("list.crl", crl);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_get_type(info), KRVN_STORE_INFO_CRL);
  X509_CRL *ref = KRVN_STORE_INFO_get1_CRL(info);
  EXPECT_EQ(ref, KRVN_STORE_INFO_get0_CRL(info));
  X509_CRL_free(ref);
  EXPECT_EQ(KRVN_STORE_INFO_get1_CERT(info), nullptr);
  ERR_clear_error();
  KRVN_STORE_INFO_free(info);
}

}  // namespace
