/* A first program of one's own against quorix_v341.library: it opens the
 * library and registers its task (program_task.h), and calls the toolkit
 * by name through proto/quorix.h for a SHA-256 digest of a fetched
 * algorithm, an HMAC-SHA256, an AES-256-GCM seal and open, an RSA-2048
 * PSS signature, an ECDSA P-256 signature, an HKDF-SHA256 derivation, an
 * X25519 agreement through key objects, and the verification of a
 * certificate chain whose intermediate comes in a typed stack of
 * untrusted certificates. The inputs are published test vectors and fixed
 * certificates, so the values printed are the same on every run and every
 * machine; the signatures, which draw fresh randomness (the RSA key is
 * generated afresh, too), are shown by verifying them, and by refusing
 * them over another digest.
 *
 * usage: quorix_first_program */
#include "program_task.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#define RSA_BITS 2048
#define RSA_BYTES (RSA_BITS / 8)
#define GCM_TAG_LEN 16

static void show(const char *label, const unsigned char *p, size_t n) {
  size_t i;
  printf("%-22s", label);
  for (i = 0; i < n; i++) printf("%02x", p[i]);
  putchar('\n');
}

/* Hex text of a test vector into bytes; the length in bytes, 0 when it is
 * not hex or does not fit. */
static size_t unhex(const char *hex, unsigned char *out, size_t room) {
  size_t n = 0;
  while (hex[0] != '\0' && hex[1] != '\0' && n < room) {
    unsigned int byte;
    if (sscanf(hex, "%2x", &byte) != 1) return 0;
    out[n++] = (unsigned char)byte;
    hex += 2;
  }
  return hex[0] == '\0' ? n : 0;
}

/* FIPS 180-2, appendix B.1: SHA-256 of "abc", by an algorithm fetched by
 * name from the providers rather than by a built-in record. */
static int sha256_by_fetch(void) {
  unsigned char md[32];
  unsigned int len = 0;
  EVP_MD *sha256 = EVP_MD_fetch(NULL, "SHA2-256", NULL);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  int ok = sha256 != NULL && ctx != NULL && EVP_DigestInit_ex2(ctx, sha256, NULL) == 1 &&
           EVP_DigestUpdate(ctx, "abc", 3) == 1 && EVP_DigestFinal_ex(ctx, md, &len) == 1;
  if (ok) show("SHA-256:", md, len);
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(sha256);
  return ok;
}

/* RFC 4231, test case 2. */
static int hmac_sha256(void) {
  static const char data[] = "what do ya want for nothing?";
  unsigned char mac[32];
  unsigned int len = 0;
  if (HMAC(EVP_sha256(), "Jefe", 4, (const unsigned char *)data, strlen(data), mac, &len) == NULL) return 0;
  show("HMAC-SHA256:", mac, len);
  return 1;
}

/* Opens len bytes sealed under key and iv with aad; 1 only when the tag
 * matches. */
static int gcm_open(const EVP_CIPHER *aes, const unsigned char *key, const unsigned char *iv, const unsigned char *aad,
                    size_t aad_len, const unsigned char *ct, size_t len, unsigned char *tag, unsigned char *pt) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  int ok = ctx != NULL && EVP_DecryptInit_ex2(ctx, aes, key, iv, NULL) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, GCM_TAG_LEN, tag) == 1 &&
           EVP_DecryptUpdate(ctx, NULL, &n, aad, (int)aad_len) == 1 &&
           EVP_DecryptUpdate(ctx, pt, &n, ct, (int)len) == 1 && EVP_DecryptFinal_ex(ctx, pt + n, &m) == 1 &&
           (size_t)(n + m) == len;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

/* Test case 16 of McGrew and Viega's GCM submission to NIST: a 256-bit
 * key, a 96-bit IV, 20 bytes of associated data and 60 of plaintext. It is
 * sealed, opened again, and opened once more with one bit of the tag
 * flipped, which must fail. */
static int aes256_gcm(void) {
  unsigned char key[32], iv[12], aad[20], pt[60], ct[60], back[60], tag[GCM_TAG_LEN];
  int n = 0, m = 0, ok;
  EVP_CIPHER *aes = EVP_CIPHER_fetch(NULL, "AES-256-GCM", NULL);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  unhex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", key, sizeof key);
  unhex("cafebabefacedbaddecaf888", iv, sizeof iv);
  unhex("feedfacedeadbeeffeedfacedeadbeefabaddad2", aad, sizeof aad);
  unhex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
        "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
        pt, sizeof pt);
  ok = aes != NULL && ctx != NULL && EVP_EncryptInit_ex2(ctx, aes, key, iv, NULL) == 1 &&
       EVP_EncryptUpdate(ctx, NULL, &n, aad, sizeof aad) == 1 && EVP_EncryptUpdate(ctx, ct, &n, pt, sizeof pt) == 1 &&
       EVP_EncryptFinal_ex(ctx, ct + n, &m) == 1 && n + m == (int)sizeof pt &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, GCM_TAG_LEN, tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (ok) {
    show("AES-256-GCM sealed:", ct, sizeof ct);
    show("AES-256-GCM tag:", tag, sizeof tag);
    ok = gcm_open(aes, key, iv, aad, sizeof aad, ct, sizeof ct, tag, back) && memcmp(back, pt, sizeof pt) == 0;
    printf("AES-256-GCM open:     %s\n", ok ? "equal to the plaintext" : "FAILED");
  }
  if (ok) {
    tag[0] ^= 0x01;
    ok = !gcm_open(aes, key, iv, aad, sizeof aad, ct, sizeof ct, tag, back);
    printf("AES-256-GCM tampered: %s\n", ok ? "refused" : "opened, which it must not");
  }
  EVP_CIPHER_free(aes);
  return ok;
}

/* PSS over SHA-256 with a salt as long as the digest: the padding made
 * here, the private-key operation on it, and the reverse to verify. */
static int pss_verify(RSA *rsa, const unsigned char *digest, const unsigned char *sig) {
  unsigned char em[RSA_BYTES];
  return RSA_decrypt_with_public_key(RSA_BYTES, sig, em, rsa, RSA_NO_PADDING) == RSA_BYTES &&
         RSA_verify_PKCS1_PSS(rsa, digest, EVP_sha256(), em, RSA_PSS_SALTLEN_DIGEST) == 1;
}

static int rsa2048_pss(void) {
  unsigned char digest[32], em[RSA_BYTES], sig[RSA_BYTES];
  RSA *rsa = RSA_new();
  BIGNUM *e = BN_new();
  int ok = rsa != NULL && e != NULL && BN_set_word(e, 65537) == 1 && RSA_generate_key_ex(rsa, RSA_BITS, e, NULL) == 1 &&
           EVP_Digest("sample", 6, digest, NULL, EVP_sha256(), NULL) == 1 &&
           RSA_padding_add_PKCS1_PSS(rsa, em, digest, EVP_sha256(), RSA_PSS_SALTLEN_DIGEST) == 1 &&
           RSA_encrypt_with_private_key(RSA_BYTES, em, sig, rsa, RSA_NO_PADDING) == RSA_BYTES;
  if (ok) {
    ok = pss_verify(rsa, digest, sig);
    printf("RSA-2048 PSS:         %s\n", ok ? "signed and verified" : "FAILED");
  }
  if (ok) {
    digest[0] ^= 0x01;
    ok = !pss_verify(rsa, digest, sig);
    printf("RSA-2048 PSS, other:  %s\n", ok ? "refused" : "verified, which it must not");
  }
  BN_free(e);
  RSA_free(rsa);
  return ok;
}

/* RFC 6979, appendix A.2.5: the P-256 key, and its signature of "sample"
 * with SHA-256, which must verify. Then a fresh signature under the same
 * key, which must verify over its digest and nothing else. */
static EC_KEY *rfc6979_p256_key(void) {
  BIGNUM *x = NULL, *ux = NULL, *uy = NULL;
  EC_KEY *key = EC_KEY_new_by_curve_name(OBJ_sn2nid("prime256v1"));
  int ok = key != NULL && BN_hex2bn(&x, "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721") != 0 &&
           BN_hex2bn(&ux, "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6") != 0 &&
           BN_hex2bn(&uy, "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299") != 0 &&
           EC_KEY_set_private_scalar(key, x) == 1 && EC_KEY_set_public_key_affine_coordinates(key, ux, uy) == 1;
  BN_free(x);
  BN_free(ux);
  BN_free(uy);
  if (!ok) {
    EC_KEY_free(key);
    return NULL;
  }
  return key;
}

static int ecdsa_rfc6979_verifies(EC_KEY *key, const unsigned char *digest) {
  BIGNUM *r = NULL, *s = NULL;
  ECDSA_SIG *sig = ECDSA_SIG_new();
  int ok = sig != NULL && BN_hex2bn(&r, "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716") != 0 &&
           BN_hex2bn(&s, "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8") != 0 &&
           ECDSA_SIG_set0(sig, r, s) == 1;
  if (!ok) {
    BN_free(r);
    BN_free(s);
  }
  ok = ok && ECDSA_do_verify(digest, 32, sig, key) == 1;
  ECDSA_SIG_free(sig);
  return ok;
}

static int ecdsa_p256(void) {
  unsigned char digest[32], sig[80];
  unsigned int sig_len = 0;
  EC_KEY *key = rfc6979_p256_key();
  int ok = key != NULL && EVP_Digest("sample", 6, digest, NULL, EVP_sha256(), NULL) == 1;
  if (ok) {
    ok = ecdsa_rfc6979_verifies(key, digest);
    printf("ECDSA P-256 RFC 6979: %s\n", ok ? "verified" : "FAILED");
  }
  if (ok) {
    ok = ECDSA_size(key) <= (int)sizeof sig && ECDSA_sign(0, digest, 32, sig, &sig_len, key) == 1 &&
         ECDSA_verify(0, digest, 32, sig, (int)sig_len, key) == 1;
    printf("ECDSA P-256:          %s\n", ok ? "signed and verified" : "FAILED");
  }
  if (ok) {
    digest[0] ^= 0x01;
    ok = ECDSA_verify(0, digest, 32, sig, (int)sig_len, key) != 1;
    printf("ECDSA P-256, other:   %s\n", ok ? "refused" : "verified, which it must not");
  }
  EC_KEY_free(key);
  return ok;
}

/* RFC 5869, appendix A.1, by a derivation fetched by name and set up
 * through parameters. */
static int hkdf_sha256(void) {
  unsigned char ikm[22], salt[13], info[10], okm[42];
  char digest[] = "SHA256";
  KRVN_PARAM params[5];
  EVP_KDF *hkdf = EVP_KDF_fetch(NULL, "HKDF", NULL);
  EVP_KDF_CTX *ctx = hkdf != NULL ? EVP_KDF_CTX_new(hkdf) : NULL;
  int ok;
  unhex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", ikm, sizeof ikm);
  unhex("000102030405060708090a0b0c", salt, sizeof salt);
  unhex("f0f1f2f3f4f5f6f7f8f9", info, sizeof info);
  params[0] = KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, digest, 0);
  params[1] = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_KEY, ikm, sizeof ikm);
  params[2] = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, salt, sizeof salt);
  params[3] = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_INFO, info, sizeof info);
  params[4] = KRVN_PARAM_construct_end();
  ok = ctx != NULL && EVP_KDF_derive(ctx, okm, sizeof okm, params) == 1;
  if (ok) show("HKDF-SHA256:", okm, sizeof okm);
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(hkdf);
  return ok;
}

/* RFC 7748, section 6.1: Alice's key pair from her private key, and the
 * secret she shares with Bob from his public key. */
static int x25519(void) {
  unsigned char priv[32], peer_pub[32], pub[32], shared[32];
  size_t pub_len = sizeof pub, shared_len = sizeof shared;
  EVP_PKEY *alice, *bob;
  EVP_PKEY_CTX *ctx = NULL;
  int ok;
  unhex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a", priv, sizeof priv);
  unhex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f", peer_pub, sizeof peer_pub);
  alice = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, NULL, priv, sizeof priv);
  bob = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, NULL, peer_pub, sizeof peer_pub);
  ok = alice != NULL && bob != NULL && EVP_PKEY_get_raw_public_key(alice, pub, &pub_len) == 1 &&
       (ctx = EVP_PKEY_CTX_new(alice, NULL)) != NULL && EVP_PKEY_derive_init(ctx) == 1 &&
       EVP_PKEY_derive_set_peer(ctx, bob) == 1 && EVP_PKEY_derive(ctx, shared, &shared_len) == 1;
  if (ok) {
    show("X25519 public:", pub, pub_len);
    show("X25519 shared:", shared, shared_len);
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(bob);
  EVP_PKEY_free(alice);
  return ok;
}

/* An Ed25519 root, intermediate and leaf, valid from 2020 to 2039 and
 * later. */
static const char root_pem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBJDCB16ADAgECAgEBMAUGAytlcDAZMRcwFQYDVQQDEw5WZXJpZnkgZWQgUm9v\n"
    "dDAgFw0yMDAxMDEwMDAwMDBaGA8yMDYwMTIzMTIzNTk1OVowGTEXMBUGA1UEAxMO\n"
    "VmVyaWZ5IGVkIFJvb3QwKjAFBgMrZXADIQDzsCVn2Z5/uiEFst7nwXJhnapvUaau\n"
    "+CZ/mDQAD3XssqNCMEAwDwYDVR0TAQH/BAUwAwEB/zAOBgNVHQ8BAf8EBAMCAQYw\n"
    "HQYDVR0OBBYEFAKv8FPF7Ln65ifIacfaMDBauAiKMAUGAytlcANBAGMB00N5sqnw\n"
    "U1acesOIoKvfmrJN8+E4bqmFXAdqSMe0OTUFPB8SI1alLfLnux63R2XhutuM3mEy\n"
    "Y+rHSvjvqQc=\n"
    "-----END CERTIFICATE-----\n";
static const char intermediate_pem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBTjCCAQCgAwIBAgIBAjAFBgMrZXAwGTEXMBUGA1UEAxMOVmVyaWZ5IGVkIFJv\n"
    "b3QwIBcNMjAwMTAxMDAwMDAwWhgPMjA1OTEyMzEyMzU5NTlaMCExHzAdBgNVBAMT\n"
    "FlZlcmlmeSBlZCBJbnRlcm1lZGlhdGUwKjAFBgMrZXADIQDwHN14Vyf8XUkCsMdx\n"
    "bDN842jrniEpelLz16MyFFr47KNjMGEwDwYDVR0TAQH/BAUwAwEB/zAOBgNVHQ8B\n"
    "Af8EBAMCAQYwHQYDVR0OBBYEFM35zUW6KvQYSulmeZKrZpQAsjNOMB8GA1UdIwQY\n"
    "MBaAFAKv8FPF7Ln65ifIacfaMDBauAiKMAUGAytlcANBAPBMjGMc8GJsomPU896l\n"
    "JzCjhXjtl9MXHHmW7RP0dLlULWk+0JAiNfTMZlUkepZWKNMH6l/2xA6KWOVtwhFt\n"
    "cgY=\n"
    "-----END CERTIFICATE-----\n";
static const char leaf_pem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBXjCCARCgAwIBAgIBAzAFBgMrZXAwITEfMB0GA1UEAxMWVmVyaWZ5IGVkIElu\n"
    "dGVybWVkaWF0ZTAeFw0yMDAxMDEwMDAwMDBaFw0zOTEyMzEyMzU5NTlaMBkxFzAV\n"
    "BgNVBAMTDlZlcmlmeSBlZCBMZWFmMCowBQYDK2VwAyEAbQrhXAvVcDw3UArQlnuD\n"
    "DCYRaXUglaLOgB+tkXvIBTGjdTBzMAwGA1UdEwEB/wQCMAAwEwYDVR0lBAwwCgYI\n"
    "KwYBBQUHAwEwDgYDVR0PAQH/BAQDAgeAMB0GA1UdDgQWBBQdgCSbrj5ZyrXiqN1X\n"
    "fU6Z9+0eYjAfBgNVHSMEGDAWgBTN+c1Fuir0GErpZnmSq2aUALIzTjAFBgMrZXAD\n"
    "QQAo+2w3yLFZcIrIEm+AjPMjK474OuD/xnDmjWDXEi56jjE4VA4hVXx3ocj3LGNx\n"
    "h/6gEne0MlzZmbpAAgT0bl8E\n"
    "-----END CERTIFICATE-----\n";

/* 1 January 2025, inside every validity period above. */
#define VERIFY_TIME 1735689600L

/* A toolkit call is a macro through the interface, not a function whose
 * address a program can take: a stack's free function is the program's
 * own. */
static void free_cert(X509 *x) { X509_free(x); }

static X509 *read_cert(const char *pem) {
  BIO *in = BIO_new_mem_buf(pem, -1);
  X509 *x = in != NULL ? PEM_read_bio_X509(in, NULL, NULL, NULL) : NULL;
  BIO_free(in);
  return x;
}

/* Verifies the leaf against a store that trusts the root, with the given
 * untrusted certificates; the verdict is the context's, not the error
 * queue's. Prints the chain built, or why there is none. */
static int verify_leaf(X509_STORE *store, X509 *leaf, KORVANE_STACK_OF(X509) *untrusted, const char *label) {
  char name[128];
  int i, ok;
  X509_STORE_CTX *ctx = X509_STORE_CTX_new();
  if (ctx == NULL || X509_STORE_CTX_init(ctx, store, leaf, untrusted) != 1) {
    X509_STORE_CTX_free(ctx);
    return -1;
  }
  X509_STORE_CTX_set_time(ctx, 0, (time_t)VERIFY_TIME);
  ok = X509_verify_cert(ctx) == 1;
  if (ok) {
    KORVANE_STACK_OF(X509) *chain = X509_STORE_CTX_get0_built_chain(ctx);
    printf("%-22s", label);
    for (i = 0; i < sk_X509_num(chain); i++)
      printf("%s%s", i > 0 ? " <- " : "", X509_NAME_oneline(X509_get0_subject_name(sk_X509_value(chain, i)), name,
                                                            sizeof name));
    putchar('\n');
  } else {
    printf("%-22s%s\n", label, X509_verify_error_text(X509_STORE_CTX_error_code(ctx)));
  }
  X509_STORE_CTX_free(ctx);
  return ok;
}

/* The chain verifies with its intermediate among the untrusted
 * certificates, and not without it. */
static int chain(void) {
  X509_STORE *store = X509_STORE_new();
  X509 *root = read_cert(root_pem), *leaf = read_cert(leaf_pem);
  KORVANE_STACK_OF(X509) *untrusted = sk_X509_new_null();
  X509 *intermediate = read_cert(intermediate_pem);
  int ok = store != NULL && root != NULL && leaf != NULL && untrusted != NULL && intermediate != NULL &&
           X509_STORE_add_cert(store, root) == 1 && sk_X509_push(untrusted, intermediate) == 1;
  if (ok) intermediate = NULL; /* the stack holds it now */
  ok = ok && verify_leaf(store, leaf, untrusted, "Chain:") == 1;
  ok = ok && verify_leaf(store, leaf, NULL, "Chain, no untrusted:") == 0;
  X509_free(intermediate);
  sk_X509_pop_free(untrusted, free_cert);
  X509_free(leaf);
  X509_free(root);
  X509_STORE_free(store);
  return ok;
}

/* Everything the program does once its task is registered; a call that
 * fails leaves its reasons in the task's error queue, which run_task
 * prints. */
static int run(int argc, char **argv) {
  (void)argc;
  (void)argv;
  if (sha256_by_fetch() && hmac_sha256() && aes256_gcm() && rsa2048_pss() && ecdsa_p256() && hkdf_sha256() &&
      x25519() && chain())
    return 0;
  fprintf(stderr, "a step failed\n");
  return 20;
}

int main(int argc, char **argv) { return run_task(run, argc, argv, 0); }
