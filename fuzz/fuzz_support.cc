/*
 * Gives the fuzz targets streams over their input, parsed fixtures from the vector folder, and a
 * gate on password-based key derivation. Most fixture loaders pass a parser to one template that
 * opens the file, calls the parser and aborts on failure. The cost checks form a chain: each outer
 * form (PEM block, bare DER, algorithm identifier) is unwrapped until the derivation's own numbers
 * can be compared with the limits. A structure that does not parse passes the gate, so false means
 * that readable parameters were out of range.
 */
#include "fuzz/fuzz_support.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509v3.h"

namespace qfuzz {

BIO *mem_in(const uint8_t *data, size_t size) {
  // The stream's constructor takes an int, so a larger size would change its value in the cast
  // below.
  if (size > static_cast<size_t>(INT_MAX)) return nullptr;
  return BIO_new_mem_buf(data, static_cast<int>(size));
}

BIO *sink() { return BIO_new(BIO_s_null()); }

namespace {

// Empty until as_file has made its file. The string is built before remove_file is registered with
// atexit, so at exit the handler runs first and still finds the name intact.
std::string &file_path() {
  static std::string path;
  return path;
}

void remove_file() { std::remove(file_path().c_str()); }

// The parser is called with the four arguments of a PEM reader, so PEM functions fit directly and
// DER ones are wrapped in a lambda. Every call opens and parses the file again and hands back a
// new object.
template <typename T, typename Read>
T *read_vector(const char *path, Read read) {
  // Sets the toolkit up (files are opened through the system library it
  // opens), as the first public call of a program does.
  KORVANE_init_crypto(0, nullptr);
  const std::string full = std::string(QUORIX_VECTORS_DIR) + "/" + path;
  BIO *in = BIO_new_file(full.c_str(), "r");
  T *out = in != nullptr ? read(in, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(in);
  if (out == nullptr) {
    std::fprintf(stderr, "fuzz fixture missing or unreadable: %s\n", full.c_str());
    std::abort();
  }
  return out;
}

// The integer in range [0, max], or -1 when it is absent or outside.
long bounded(const ASN1_INTEGER *v, long max) {
  // With max 64, a value of 64 comes back as 64, while 65, a negative number and a missing field
  // all come back as -1. Callers therefore only test for >= 0.
  if (v == nullptr) return -1;
  const long n = ASN1_INTEGER_get(v);
  return n >= 0 && n <= max ? n : -1;
}

// Declared ahead because kdf_ok, which chooses between the two derivations, stands before the
// definition.
bool pbkdf2_ok(const X509_ALGOR *kdf);

bool scrypt_ok(const X509_ALGOR *kdf) {
  SCRYPT_PARAMS *sp =
      static_cast<SCRYPT_PARAMS *>(ASN1_TYPE_unpack_sequence(SCRYPT_PARAMS_it(), kdf->parameter));
  if (sp == nullptr) return true;  // refused by the reader itself
  // scrypt needs about 128 * N * r bytes, so the largest values let through, N = 1024 and r = 8,
  // cost 1 MiB. The key length is optional, and only a present one is checked.
  const bool ok = bounded(sp->costParameter, 1024) >= 0 && bounded(sp->blockSize, 8) >= 0 &&
                  bounded(sp->parallelizationParameter, 1) >= 0 &&
                  (sp->keyLength == nullptr || bounded(sp->keyLength, kMaxKeyLength) >= 0);
  SCRYPT_PARAMS_free(sp);
  return ok;
}

bool kdf_ok(const X509_ALGOR *kdf) {
  if (kdf == nullptr) return true;
  const int nid = OBJ_obj2nid(kdf->algorithm);
  if (nid == OBJ_sn2nid("id-scrypt")) return scrypt_ok(kdf);
  // Anything that is not scrypt is tried as PBKDF2. Parameters of some other shape fail to unpack
  // there and count as affordable.
  return pbkdf2_ok(kdf);
}

bool pbkdf2_ok(const X509_ALGOR *kdf) {
  PBKDF2PARAM *kp =
      static_cast<PBKDF2PARAM *>(ASN1_TYPE_unpack_sequence(PBKDF2PARAM_it(), kdf->parameter));
  if (kp == nullptr) return true;
  const bool ok = bounded(kp->iter, kMaxIterations) >= 0 &&
                  (kp->keylength == nullptr || bounded(kp->keylength, kMaxKeyLength) >= 0);
  PBKDF2PARAM_free(kp);
  return ok;
}

}  // namespace

const char *as_file(const uint8_t *data, size_t size) {
  // Made once with a name no other process has, so parallel runs do not
  // share it, and removed when the program ends.
  std::string &path = file_path();
  // The name is stored only after the file exists, so a failed attempt is made again on the next
  // call.
  if (path.empty()) {
    const char *dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, otherwise the file would land in the root folder.
    std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/quorix_fuzz_XXXXXX";
    // mkstemp replaces the X's in place, so it needs the string's writable buffer, and the name is
    // final only after this call.
    const int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    std::fclose(fdopen(fd, "wb"));
    path = name;
    std::atexit(remove_file);
  }
  // Opening with "wb" cuts the file to nothing, so a short input is not followed by the tail of a
  // longer one before it.
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return nullptr;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // Buffered bytes may reach the disk only on closing, so the result of fclose counts too. It is
  // tested first so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok ? path.c_str() : nullptr;
}

X509 *vector_cert(const char *path) { return read_vector<X509>(path, PEM_read_bio_X509); }
EVP_PKEY *vector_der_key(const char *path) {
  return read_vector<EVP_PKEY>(path, [](BIO *in, EVP_PKEY **, pem_password_cb *, void *) -> EVP_PKEY * {
    unsigned char buf[8192];
    // A single read fills the buffer, so a key fixture has to fit in 8192 bytes.
    const int n = BIO_read(in, buf, sizeof buf);
    const unsigned char *p = buf;
    return n > 0 ? d2i_AutoPrivateKey(nullptr, &p, n) : nullptr;
  });
}

X509 *vector_der_cert(const char *path) {
  // Adapts the two-argument DER reader to the four arguments read_vector passes.
  return read_vector<X509>(path, [](BIO *in, X509 **, pem_password_cb *, void *) { return d2i_X509_bio(in, nullptr); });
}

X509 *vector_hex_cert(const char *path, const char *key) {
  KORVANE_init_crypto(0, nullptr);
  const std::string full = std::string(QUORIX_VECTORS_DIR) + "/" + path;
  const std::string prefix = std::string(key) + " = ";
  X509 *out = nullptr;
  if (FILE *f = std::fopen(full.c_str(), "r"); f != nullptr) {
    std::string line;
    // Goes on until a matching line yields a certificate, so a match that does not decode is
    // passed over. A line is examined when its newline arrives.
    for (int c; (c = std::fgetc(f)) != EOF && out == nullptr;) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      // The prefix includes " = ", so the key "root" does not match a line that starts with "root2
      // = ".
      if (line.compare(0, prefix.size(), prefix) == 0) {
        long len = 0;
        unsigned char *der = KORVANE_hexstr2buf(line.c_str() + prefix.size(), &len);
        // The parser moves the pointer it is given, so der keeps the start of the buffer for the
        // free below.
        const unsigned char *p = der;
        out = der != nullptr ? d2i_X509(nullptr, &p, len) : nullptr;
        KRVN_free(der);
      }
      line.clear();
    }
    std::fclose(f);
  }
  if (out == nullptr) {
    std::fprintf(stderr, "fuzz fixture missing or unreadable: %s (%s)\n", full.c_str(), key);
    std::abort();
  }
  return out;
}
X509_CRL *vector_crl(const char *path) { return read_vector<X509_CRL>(path, PEM_read_bio_X509_CRL); }
EVP_PKEY *vector_key(const char *path) { return read_vector<EVP_PKEY>(path, PEM_read_bio_PrivateKey); }

// For the bytes 00 03 61 62 63 ff the first call gives the three bytes 61 62 63. The second finds
// one byte, too few for a length, and gives an empty part. The third returns false.
bool Reader::next(const uint8_t **part, size_t *len) {
  if (left == 0) return false;
  size_t n = left;
  if (left >= 2) {
    n = static_cast<size_t>(p[0]) << 8 | p[1];
    p += 2;
    left -= 2;
    // Clamping keeps the part inside the input, whatever length the two bytes claim.
    if (n > left) n = left;
  } else {
    n = 0;
    left = 0;
  }
  *part = p;
  *len = n;
  p += n;
  left -= n;
  return true;
}

bool pbe_cost_ok(const X509_ALGOR *alg) {
  if (alg == nullptr || alg->parameter == nullptr) return true;
  const int nid = OBJ_obj2nid(alg->algorithm);
  if (nid == OBJ_sn2nid("PBES2") || nid == OBJ_sn2nid("PBMAC1")) {
    // Both start with the key derivation's identifier.
    PBE2PARAM *p2 =
        static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(PBE2PARAM_it(), alg->parameter));
    if (p2 == nullptr) return true;
    // The verdict is taken before the free, since keyfunc belongs to p2.
    const bool ok = kdf_ok(p2->keyfunc);
    PBE2PARAM_free(p2);
    return ok;
  }
  if (nid == OBJ_sn2nid("PBKDF2") || nid == OBJ_sn2nid("id-scrypt")) return kdf_ok(alg);
  // Every other algorithm is tried as the older form that holds a salt and an iteration count.
  // Parameters that do not fit it pass.
  PBEPARAM *pp = static_cast<PBEPARAM *>(ASN1_TYPE_unpack_sequence(PBEPARAM_it(), alg->parameter));
  if (pp == nullptr) return true;
  const bool ok = bounded(pp->iter, kMaxIterations) >= 0;
  PBEPARAM_free(pp);
  return ok;
}

bool pkcs8_cost_ok(const unsigned char *der, long len) {
  const unsigned char *p = der;
  X509_SIG *sig = d2i_X509_SIG(nullptr, &p, len);
  if (sig == nullptr) return true;
  const X509_ALGOR *alg = nullptr;
  // The algorithm is only lent by sig, so it has to be judged before sig is freed.
  X509_SIG_get0(sig, &alg, nullptr);
  const bool ok = pbe_cost_ok(alg);
  X509_SIG_free(sig);
  return ok;
}

bool encoded_kdfs_ok(const unsigned char *der, size_t len) {
  // The identifiers of PBKDF2 and scrypt as they stand in DER.
  static const unsigned char kPbkdf2[] = {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x05, 0x0c};
  static const unsigned char kScrypt[] = {0x06, 0x09, 0x2b, 0x06, 0x01, 0x04, 0x01, 0xda, 0x47, 0x04, 0x0b};
  static_assert(sizeof kPbkdf2 == sizeof kScrypt);
  std::vector<unsigned char> copy;
  // Both patterns are eleven bytes, so this one bound covers both comparisons. Written as a sum,
  // it also holds when len is below eleven.
  for (size_t at = 0; at + sizeof kPbkdf2 <= len; at++) {
    if (std::memcmp(der + at, kPbkdf2, sizeof kPbkdf2) != 0 && std::memcmp(der + at, kScrypt, sizeof kScrypt) != 0)
      continue;
    // The identifier's SEQUENCE header stands two to four bytes before it,
    // under whatever tag an implicit field gives it.
    for (size_t header = 2; header <= 4 && header <= at; header++) {
      copy.assign(der + at - header, der + len);
      // Puts the universal SEQUENCE tag over whatever tag stood there, so the ordinary reader
      // accepts it. This is why the bytes are copied first.
      copy[0] = 0x30;
      const unsigned char *p = copy.data();
      X509_ALGOR *alg = d2i_X509_ALGOR(nullptr, &p, static_cast<long>(copy.size()));
      const bool ok = alg == nullptr || kdf_ok(alg);
      X509_ALGOR_free(alg);
      if (!ok) return false;
    }
  }
  // Wrong guesses at the header leave parse errors behind, which would otherwise show up in the
  // caller's queue.
  settle();
  return true;
}

bool affordable(const uint8_t *data, size_t size) {
  if (!pkcs8_cost_ok(data, static_cast<long>(size))) return false;
  // The key readers step over a block they cannot read and go on to the
  // next, so every block is looked at from its own begin line, whatever
  // lies before it.
  static constexpr char kBegin[] = "-----BEGIN ";
  const size_t begin_len = sizeof kBegin - 1;
  bool found = false;
  // Stops at the first block that is too costly, since one is enough to refuse the input.
  for (size_t at = 0; !found && at + begin_len <= size; at++) {
    if (std::memcmp(data + at, kBegin, begin_len) != 0) continue;
    BIO *in = mem_in(data + at, size - at);
    char *name = nullptr, *header = nullptr;
    unsigned char *body = nullptr;
    long len = 0;
    if (PEM_read_bio(in, &name, &header, &body, &len) == 1) found = !pkcs8_cost_ok(body, len);
    KRVN_free(name);
    KRVN_free(header);
    KRVN_free(body);
    BIO_free(in);
  }
  settle();
  return !found;
}

void walk_extensions(const X509_EXTENSIONS *exts) {
  BIO *out = sink();
  for (int i = 0; i < X509v3_count_exts(exts); i++) {
    const X509_EXTENSION *ext = X509v3_ext_at(exts, i);
    X509V3_EXT_print_one(out, ext, 0, 2);
    const X509V3_EXT_METHOD *method = X509V3_EXT_get(ext);
    void *value = X509V3_EXT_d2i(ext);
    if (value == nullptr || method == nullptr) continue;
    // Extension values come in two kinds: those described by a template are freed through their
    // item, the others by the method's own function.
    if (method->item != nullptr)
      ASN1_item_free(static_cast<ASN1_VALUE *>(value), method->item());
    else if (method->free_value != nullptr)
      method->free_value(value);
  }
  BIO_free(out);
}

void settle() { ERR_clear_error(); }

}  // namespace qfuzz
