// Message-syntax values read from the vector files by descriptor name,
// owners for them and the DER they encode to.
#ifndef QUORIX_TESTS_CMS_CMS_FIXTURE_H
#define QUORIX_TESTS_CMS_CMS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "crypto/cms/cms_local.h"
#include "include/internal/ess.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/cms.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509_vfy.h"
#include "tests/support/asn1_item_support.h"
#include "tests/support/kat_file.h"
#include "tests/support/mem_bio.h"
#include "tests/support/pkey_owners.h"
#include "tests/support/temp_folder.h"
#include "tests/x509/cert/cert_fixture.h"
#include "include/internal/cms.h"

namespace qtest {

// The descriptors the vector files name.
inline const ASN1_ITEM *cms_item(const std::string &name) {
  static const struct {
    const char *name;
    ASN1_ITEM_EXP *getter;
  } kItems[] = {
      {"CMS_ContentInfo", CMS_ContentInfo_it},     {"CMS_SignerInfo", CMS_SignerInfo_it},
      {"CMS_RecipientInfo", CMS_RecipientInfo_it}, {"CMS_EnvelopedData", CMS_EnvelopedData_it},
      {"CMS_ReceiptRequest", CMS_ReceiptRequest_it}, {"CMS_Receipt", CMS_Receipt_it},
      {"CMS_SharedInfo", CMS_SharedInfo_it},       {"ESS_SIGNING_CERT", ESS_SIGNING_CERT_it},
      {"ESS_SIGNING_CERT_V2", ESS_SIGNING_CERT_V2_it},
  };
  for (const auto &row : kItems)
    if (name == row.name) return row.getter();
  ADD_FAILURE() << "no descriptor " << name;
  return nullptr;
}

using Value = ItemValue;

inline std::vector<KatCase> cms_structures() {
  return read_kat(std::string(QUORIX_VECTORS_DIR) + "/cms/structures.txt");
}

// The value of the named structures.txt case, decoded.
inline Value load_structure(const std::string &name) {
  for (const auto &c : cms_structures())
    if (c["Name"] == name) return decode_item(unhex(c["Der"]), cms_item(c["Item"]));
  ADD_FAILURE() << "no case " << name;
  return {};
}

inline Bytes structure_der(const std::string &name) {
  for (const auto &c : cms_structures())
    if (c["Name"] == name) return unhex(c["Der"]);
  ADD_FAILURE() << "no case " << name;
  return {};
}

// The bytes of a text, without its terminating zero.
inline Bytes text_bytes(const char *s) {
  return Bytes(reinterpret_cast<const unsigned char *>(s), reinterpret_cast<const unsigned char *>(s) + std::strlen(s));
}

inline Bytes octets(const ASN1_STRING *s) {
  if (s == nullptr) return {};
  const unsigned char *p = ASN1_STRING_get0_data(s);
  return Bytes(p, p + ASN1_STRING_length(s));
}

// The library and reason of the newest error, 0 when there is none.
inline int last_reason_of(int lib) {
  const unsigned long e = ERR_peek_last_error();
  return ERR_GET_LIB(e) == lib ? ERR_GET_REASON(e) : 0;
}

// A copy of b in the toolkit's allocator, for the calls that take over
// what they are given.
inline unsigned char *toolkit_bytes(const Bytes &b) {
  auto *p = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(b.empty() ? 1 : b.size())));
  if (p != nullptr && !b.empty()) std::memcpy(p, b.data(), b.size());
  return p;
}

inline Bytes message_der(const CMS_ContentInfo *ci) { return item_der(ci, CMS_ContentInfo_it()); }

// Writes b to the file name in dir; its path.
inline std::string write_file(const TempFolder &dir, const std::string &name, const Bytes &b) {
  const std::string path = (dir.path() / name).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<long>(b.size()));
  return path;
}

// A signer of tests/vectors/cms/signing: its certificate and private key.
struct Signer {
  CertPtr cert;
  Pkey key;
};

// The certificate and key stored as <prefix>_cert.der and <prefix>_key.der.
inline Signer holder_at(const std::string &prefix) {
  Signer s;
  s.cert = load_cert(prefix + "_cert.der");
  const Bytes der = read_vector(prefix + "_key.der");
  const unsigned char *p = der.data();
  s.key.reset(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
  return s;
}

inline Signer signer(const std::string &name) { return holder_at("cms/signing/" + name); }

// Owners and helpers of the verifying tests: a store and a list of
// borrowed certificates.
struct StoreFree {
  void operator()(X509_STORE *s) const { X509_STORE_free(s); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;
struct CertListFree {
  void operator()(KORVANE_STACK_OF(X509) * sk) const { sk_X509_free(sk); }
};
using CertList = std::unique_ptr<KORVANE_STACK_OF(X509), CertListFree>;

// A store trusting anchor (none when null).
inline StorePtr store_of(X509 *anchor) {
  StorePtr s(X509_STORE_new());
  if (anchor != nullptr) X509_STORE_add_cert(s.get(), anchor);
  return s;
}

struct CiFree {
  void operator()(CMS_ContentInfo *ci) const { CMS_ContentInfo_free(ci); }
};
using CiPtr = std::unique_ptr<CMS_ContentInfo, CiFree>;

struct ChainFree {
  void operator()(BIO *b) const { BIO_free_all(b); }
};
using ChainPtr = std::unique_ptr<BIO, ChainFree>;

// Content written through a message's chain and the message finished.
inline bool write_through(CMS_ContentInfo *ci, const Bytes &content) {
  ChainPtr chain(CMS_dataInit(ci, nullptr));
  if (chain == nullptr) return false;
  if (!content.empty() && BIO_write(chain.get(), content.data(), static_cast<int>(content.size())) !=
                              static_cast<int>(content.size()))
    return false;
  // A cipher filter writes its last block when flushed.
  if (BIO_flush(chain.get()) <= 0) return false;
  return CMS_dataFinal(ci, chain.get()) == 1;
}

// The message der decodes to, with its context lent to its parts as the
// readers lend it.
inline CiPtr decode_ci(const Bytes &der) {
  const unsigned char *p = der.data();
  auto *ci = reinterpret_cast<CMS_ContentInfo *>(
      ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), CMS_ContentInfo_it()));
  if (ci != nullptr) krvn_cms_resolve_libctx(ci);
  return CiPtr(ci);
}

// What a message's chain gives when its content is read through it, and
// the cipher filter's status at the end (1: the content decrypted and, for
// an AEAD cipher, its tag held); *status -1 when no chain was made.
inline Bytes read_through(CMS_ContentInfo *ci, int *status) {
  *status = -1;
  ChainPtr chain(CMS_dataInit(ci, nullptr));
  if (chain == nullptr) return {};
  Bytes out;
  unsigned char buf[256];
  for (int n; (n = BIO_read(chain.get(), buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + n);
  BIO *cipher = BIO_find_type(chain.get(), BIO_TYPE_CIPHER);
  *status = cipher != nullptr ? static_cast<int>(BIO_get_cipher_status(cipher)) : 1;
  return out;
}

// A program's output and exit status, run with the system interpreter's
// independent decoder.
struct Run {
  std::string out;
  int rc = -1;
};
inline Run run(const std::string &cmd) {
  Run r;
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  for (int ch; (ch = std::fgetc(p)) != EOF;) r.out += static_cast<char>(ch);
  r.rc = pclose(p);
  return r;
}

// certtool's count of good signatures of a signed message for the
// certificate (a PEM file under the vectors folder), with the detached
// content when given and further options.
inline int certtool_good_signatures(const std::string &certtool, const Bytes &msg, const std::string &cert_pem,
                                    const Bytes *detached, const std::string &options = "") {
  TempFolder dir("cms_certtool");
  std::string cmd = certtool + " --p7-verify --inder --infile " + write_file(dir, "msg.der", msg) +
                    " --load-certificate " + QUORIX_VECTORS_DIR + "/" + cert_pem + options;
  if (detached != nullptr) cmd += " --load-data " + write_file(dir, "data", *detached);
  const Run r = run(cmd);
  int good = 0;
  for (size_t at = r.out.find("Signature status: ok"); at != std::string::npos;
       at = r.out.find("Signature status: ok", at + 1))
    ++good;
  return good;
}

}  // namespace qtest

#endif
