/* Signing and verifying CMS signed data against quorix_v341.library, in
 * the DER form that other tools read (GnuTLS's certtool among them):
 *
 *   sign CERTFILE KEYFILE DATAFILE OUTFILE [detached]
 *     signs the bytes of DATAFILE as they are with the certificate and key
 *     and writes the message to OUTFILE, with the content inside or, with
 *     "detached", without it;
 *   verify CAFILE MSGFILE [DATAFILE]
 *     verifies the message and its signer's chain against the CA
 *     certificates of CAFILE (a detached message against DATAFILE) and
 *     prints the signer and the content; a message that does not verify
 *     prints why, and the program exits with 1.
 *
 * usage: quorix_cms_sign sign|verify ... */
#include "program_task.h"

#include <stdio.h>
#include <string.h>

static X509 *read_cert(const char *file) {
  BIO *in = BIO_new_file(file, "r");
  X509 *x = in != NULL ? PEM_read_bio_X509(in, NULL, NULL, NULL) : NULL;
  BIO_free(in);
  return x;
}

static EVP_PKEY *read_key(const char *file) {
  BIO *in = BIO_new_file(file, "r");
  EVP_PKEY *key = in != NULL ? PEM_read_bio_PrivateKey(in, NULL, NULL, NULL) : NULL;
  BIO_free(in);
  return key;
}

static int sign(int argc, char **argv) {
  X509 *cert = read_cert(argv[2]);
  EVP_PKEY *key = read_key(argv[3]);
  BIO *data = BIO_new_file(argv[4], "rb");
  BIO *out = NULL;
  CMS_ContentInfo *cms = NULL;
  /* The content is signed byte for byte: no line ends are rewritten. */
  unsigned int flags = CMS_BINARY | (argc == 7 && strcmp(argv[6], "detached") == 0 ? CMS_DETACHED : 0);
  int ok = cert != NULL && key != NULL && data != NULL && (cms = CMS_sign(cert, key, NULL, data, flags)) != NULL &&
           (out = BIO_new_file(argv[5], "wb")) != NULL && i2d_CMS_bio(out, cms) == 1;
  if (ok) printf("signed:   content %s\n", (flags & CMS_DETACHED) != 0 ? "detached" : "inside");
  BIO_free(out);
  CMS_ContentInfo_free(cms);
  BIO_free(data);
  EVP_PKEY_free(key);
  X509_free(cert);
  return ok ? 0 : 20;
}

static int verify(int argc, char **argv) {
  char subject[256];
  X509_STORE *store = X509_STORE_new();
  BIO *in = BIO_new_file(argv[3], "rb");
  BIO *data = argc == 5 ? BIO_new_file(argv[4], "rb") : NULL;
  /* The content lands here while it is digested, before the digests are
   * compared: only a verified message's content is printed. */
  BIO *content = BIO_new(BIO_s_mem());
  CMS_ContentInfo *cms = in != NULL ? d2i_CMS_bio(in, NULL) : NULL;
  KORVANE_STACK_OF(X509) *signers = NULL;
  char *bytes = NULL;
  long len;
  int rc = 20;
  if (store != NULL && content != NULL && cms != NULL && X509_STORE_load_file(store, argv[2]) == 1 &&
      (argc != 5 || data != NULL)) {
    if (CMS_verify(cms, NULL, store, data, content, CMS_BINARY) == 1) {
      signers = CMS_get0_signers(cms);
      len = BIO_get_mem_data(content, &bytes);
      printf("verified: signed by %s\n",
             X509_NAME_oneline(X509_get0_subject_name(sk_X509_value(signers, 0)), subject, sizeof subject));
      printf("content:  %.*s", (int)len, bytes);
      rc = 0;
    } else {
      /* The last reason is CMS_verify's own, with the chain's verdict
       * when it was the chain that failed. */
      const char *why = NULL;
      int why_flags = 0;
      uint32_t err = ERR_peek_last_error_data(&why, &why_flags);
      printf("refused:  %s%s%s\n", ERR_reason_error_string(err), (why_flags & ERR_TXT_STRING) != 0 ? ", " : "",
             (why_flags & ERR_TXT_STRING) != 0 ? why : "");
      ERR_clear_error();
      rc = 1;
    }
  }
  sk_X509_free(signers);
  CMS_ContentInfo_free(cms);
  BIO_free(content);
  BIO_free(data);
  BIO_free(in);
  X509_STORE_free(store);
  return rc;
}

static int cms_main(int argc, char **argv) {
  if (argc >= 6 && argc <= 7 && strcmp(argv[1], "sign") == 0) return sign(argc, argv);
  if (argc >= 4 && argc <= 5 && strcmp(argv[1], "verify") == 0) return verify(argc, argv);
  fprintf(stderr, "usage: %s sign CERTFILE KEYFILE DATAFILE OUTFILE [detached]\n", argv[0]);
  fprintf(stderr, "       %s verify CAFILE MSGFILE [DATAFILE]\n", argv[0]);
  return 20;
}

int main(int argc, char **argv) { return run_task(cms_main, argc, argv, 0); }
