// What the fuzz targets share: memory streams over the input, the fixed
// certificates, keys and CRLs they read once from the vector files, a split of
// the input into parts, and the bound on password-based key derivation
// that keeps one input fast.
#ifndef QUORIX_FUZZ_FUZZ_SUPPORT_H
#define QUORIX_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace qfuzz {

// A read-only stream over the bytes; null when they are too long for one.
BIO *mem_in(const uint8_t *data, size_t size);
// A stream that swallows what the printers write.
BIO *sink();

// The bytes as the contents of a file of this process's own (under the
// temporary folder), for readers that take only a file name; the same
// name each call. Null when the file cannot be written.
const char *as_file(const uint8_t *data, size_t size);

// A PEM file under tests/vectors (e.g. "x509_vfy_crl/root.pem"); a missing
// or unreadable file stops the program, since every input would then test
// less than it claims to.
X509 *vector_cert(const char *path);
// A certificate in DER under tests/vectors, and one given in hex as the
// value of the first line "key = ..." of a vector file.
X509 *vector_der_cert(const char *path);
X509 *vector_hex_cert(const char *path, const char *key);
// A private key in DER (PKCS#8 or the key type's own form).
EVP_PKEY *vector_der_key(const char *path);
X509_CRL *vector_crl(const char *path);
EVP_PKEY *vector_key(const char *path);

// The input as parts: each part is a 16-bit big-endian length and that
// many bytes; the last part takes what is left when its length runs past
// the end.
struct Reader {
  const uint8_t *p;
  size_t left;
  // The next part, or false when the input is used up.
  bool next(const uint8_t **part, size_t *len);
};

// Iteration counts, key lengths and scrypt costs above these are refused
// before a password-based key is derived: a hostile file may ask for
// billions of rounds, and each input must take milliseconds.
constexpr long kMaxIterations = 64;
constexpr long kMaxKeyLength = 64;

// Whether deriving a key by this algorithm stays inside the bounds (an
// algorithm that derives none does).
bool pbe_cost_ok(const X509_ALGOR *alg);
// The same for an EncryptedPrivateKeyInfo in DER.
bool pkcs8_cost_ok(const unsigned char *der, long len);

// The same for every PBKDF2 or scrypt algorithm identifier in the DER,
// whatever tag an implicit field gives it (a message's password
// recipients name their derivation so).
bool encoded_kdfs_ok(const unsigned char *der, size_t len);

// The same for the input as an EncryptedPrivateKeyInfo, bare or in any of
// its PEM blocks.
bool affordable(const uint8_t *data, size_t size);

// Prints and decodes every extension of the list, and frees each value.
void walk_extensions(const X509_EXTENSIONS *exts);

// Forgets the errors an input left behind.
void settle();

}  // namespace qfuzz

#endif
