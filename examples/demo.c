/* Opens quorix_v341.library like an application: registers its task, shows
 * what the library and the toolkit are, lists the providers its
 * configuration ("korvane.cnf" on "Quorix:") activated, records a sample
 * error and prints it as the toolkit renders it (nothing has failed). Then
 * it does a job on a file: its SHA-256 and SHA3-256, an HMAC-SHA256 under a
 * key from the command line, the file sealed with AES-256-GCM into a second
 * file (IV, ciphertext, tag), read back and opened again, and the same with
 * one byte flipped, which must fail. Then it cleans up and closes. Every
 * call goes through the interface by the toolkit's own names
 * (proto/quorix.h).
 *
 * usage: quorix_demo [FILE [HMAC-KEY]] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "proto/exec.h"
#include "proto/quorix.h"

struct QuorixIFace *IQuorix;

/* The settings of the file job. The HMAC key is an argument like any
 * other: it shows whose key made the value, it protects nothing here. */
#define DEMO_SAMPLE_FILE "Quorix:sample.txt"
#define DEMO_SEALED_FILE "T:quorix_demo.gcm"
#define DEMO_HMAC_KEY "korvane-demo"
#define DEMO_MAX_FILE (16L * 1024 * 1024)
#define GCM_IV_LEN 12
#define GCM_TAG_LEN 16
#define AES256_KEY_LEN 32

struct job {
  BIO *out;
  const char *file;
  const char *hmac_key;
};

static int fail(const char *what) {
  fprintf(stderr, "%s\n", what);
  return 20;
}

static int print_provider(KRVN_PROVIDER *prov, void *out) {
  BIO_printf((BIO *)out, " %s", KRVN_PROVIDER_get0_name(prov));
  return 1;
}

static void print_hex(BIO *out, const char *label, const unsigned char *p, size_t n) {
  size_t i;
  BIO_printf(out, "%s", label);
  for (i = 0; i < n; i++) BIO_printf(out, "%02x", p[i]);
  BIO_printf(out, "\n");
}

/* A whole file through the toolkit's file stream; NULL when it cannot be
 * read or exceeds DEMO_MAX_FILE. */
static unsigned char *read_file(const char *path, long *len) {
  BIO *in = BIO_new_file(path, "rb");
  unsigned char *data = NULL;
  long have = 0, room = 0;
  int n;
  if (in == NULL) return NULL;
  for (;;) {
    if (have == room) {
      unsigned char *more;
      if (room >= DEMO_MAX_FILE) break;
      room = room == 0 ? 4096 : room * 2;
      more = realloc(data, (size_t)room);
      if (more == NULL) break;
      data = more;
    }
    n = BIO_read(in, data + have, (int)(room - have));
    if (n <= 0) {
      BIO_free(in);
      *len = have;
      /* An empty file still gives a buffer. */
      return data != NULL ? data : malloc(1);
    }
    have += n;
  }
  BIO_free(in);
  free(data);
  return NULL;
}

static int write_file(const char *path, const unsigned char *data, long len) {
  BIO *f = BIO_new_file(path, "wb");
  int ok;
  if (f == NULL) return 0;
  ok = BIO_write(f, data, (int)len) == (int)len && BIO_flush(f) == 1;
  BIO_free(f);
  return ok;
}

/* Seals len bytes into IV || ciphertext || tag at sealed (len + 28
 * bytes). The cipher draws a fresh IV itself when given none. */
static int seal(const unsigned char key[AES256_KEY_LEN], const unsigned char *data, long len,
                unsigned char *sealed) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  unsigned char *ct = sealed + GCM_IV_LEN;
  int n = 0, m = 0, ok;
  ok = ctx != NULL && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), NULL, key, NULL) == 1 &&
       EVP_EncryptUpdate(ctx, ct, &n, data, (int)len) == 1 && EVP_EncryptFinal_ex(ctx, ct + n, &m) == 1 &&
       n + m == len && EVP_CIPHER_CTX_get_updated_iv(ctx, sealed, GCM_IV_LEN) == 1 &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, GCM_TAG_LEN, ct + len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

/* Opens what seal made; 1 only when the tag matches. */
static int open_sealed(const unsigned char key[AES256_KEY_LEN], const unsigned char *sealed, long sealed_len,
                       unsigned char *data) {
  EVP_CIPHER_CTX *ctx;
  const long len = sealed_len - GCM_IV_LEN - GCM_TAG_LEN;
  int n = 0, m = 0, ok;
  if (len < 0) return 0;
  ctx = EVP_CIPHER_CTX_new();
  ok = ctx != NULL && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), NULL, key, sealed) == 1 &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, GCM_TAG_LEN, (void *)(sealed + sealed_len - GCM_TAG_LEN)) == 1 &&
       EVP_DecryptUpdate(ctx, data, &n, sealed + GCM_IV_LEN, (int)len) == 1 &&
       EVP_DecryptFinal_ex(ctx, data + n, &m) == 1 && n + m == len;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

/* The digests, the HMAC and the sealed round trip of one file. */
static int file_job(const struct job *job) {
  BIO *out = job->out;
  unsigned char md[64], key[AES256_KEY_LEN];
  unsigned int maclen = 0;
  size_t mdlen = 0;
  long len = 0, sealed_len = 0, back_len;
  unsigned char *data, *sealed = NULL, *back = NULL, *reread = NULL;
  EVP_CIPHER_CTX *keyctx;
  int rc = 20;

  data = read_file(job->file, &len);
  if (data == NULL) {
    BIO_printf(out, "cannot read %s\n", job->file);
    return 20;
  }
  BIO_printf(out, "file:     %s (%ld bytes)\n", job->file, len);
  if (EVP_Q_digest(NULL, "SHA256", NULL, data, (size_t)len, md, &mdlen) != 1) goto done;
  print_hex(out, "SHA-256:  ", md, mdlen);
  if (EVP_Q_digest(NULL, "SHA3-256", NULL, data, (size_t)len, md, &mdlen) != 1) goto done;
  print_hex(out, "SHA3-256: ", md, mdlen);
  if (HMAC(EVP_sha256(), job->hmac_key, (int)strlen(job->hmac_key), data, (size_t)len, md, &maclen) == NULL)
    goto done;
  BIO_printf(out, "HMAC-SHA256 under the key \"%s\": ", job->hmac_key);
  print_hex(out, "", md, maclen);

  /* A fresh key for this run, from the cipher's own key generator. */
  keyctx = EVP_CIPHER_CTX_new();
  if (keyctx == NULL || EVP_EncryptInit_ex(keyctx, EVP_aes_256_gcm(), NULL, NULL, NULL) != 1 ||
      EVP_CIPHER_CTX_rand_key(keyctx, key) != 1) {
    EVP_CIPHER_CTX_free(keyctx);
    goto done;
  }
  EVP_CIPHER_CTX_free(keyctx);
  sealed_len = len + GCM_IV_LEN + GCM_TAG_LEN;
  sealed = malloc((size_t)sealed_len);
  back = malloc((size_t)len + 1);
  if (sealed == NULL || back == NULL || !seal(key, data, len, sealed)) goto done;
  if (!write_file(DEMO_SEALED_FILE, sealed, sealed_len)) {
    BIO_printf(out, "cannot write %s\n", DEMO_SEALED_FILE);
    goto done;
  }
  print_hex(out, "AES-256-GCM IV:  ", sealed, GCM_IV_LEN);
  print_hex(out, "AES-256-GCM tag: ", sealed + sealed_len - GCM_TAG_LEN, GCM_TAG_LEN);
  BIO_printf(out, "sealed into %s (%ld bytes: IV, ciphertext, tag)\n", DEMO_SEALED_FILE, sealed_len);

  reread = read_file(DEMO_SEALED_FILE, &back_len);
  if (reread == NULL || back_len != sealed_len) goto done;
  if (!open_sealed(key, reread, back_len, back) || memcmp(back, data, (size_t)len) != 0) {
    BIO_printf(out, "round trip: FAILED\n");
    goto done;
  }
  BIO_printf(out, "round trip: opened and equal to the file\n");
  /* One flipped bit in the middle of the ciphertext, or in the tag of an
   * empty file. */
  reread[GCM_IV_LEN + (len > 0 ? len / 2 : 0)] ^= 0x01;
  if (open_sealed(key, reread, back_len, back)) {
    BIO_printf(out, "tampered copy: opened, which it must not\n");
    goto done;
  }
  BIO_printf(out, "tampered copy (one byte flipped): refused\n");
  rc = 0;
done:
  if (rc != 0) BIO_printf(out, "the file job failed\n");
  memset(key, 0, sizeof key);
  free(data);
  free(sealed);
  free(back);
  free(reread);
  return rc;
}

/* Everything the program does once the task is registered. */
static int run(struct Library *base, const struct job *settings) {
  struct job job = *settings;
  int rc;
  /* The output goes through one of the toolkit's file streams: the console. */
  BIO *out = BIO_new_file("CONSOLE:", "w");
  if (out == NULL) return fail("cannot open the console as a stream");
  BIO_printf(out, "library:  %s %u.%u\n", base->lib_Node.ln_Name, (unsigned)base->lib_Version,
             (unsigned)base->lib_Revision);
  BIO_printf(out, "id:       %s", base->lib_IdString);
  BIO_printf(out, "slots:    %u\n", (unsigned)IQuorix->Data.NumVectors);
  BIO_printf(out, "toolkit:  %s\n", Korvane_version(KORVANE_VERSION));
  BIO_printf(out, "%s\n", Korvane_version(KORVANE_PLATFORM));

  /* The first look at the default context's providers loads the
   * configuration, which names the ones to activate. */
  BIO_printf(out, "providers:");
  if (!KRVN_PROVIDER_do_all(NULL, print_provider, out)) BIO_printf(out, " (none: the configuration failed)");
  BIO_printf(out, "\n");

  /* An error as the toolkit records one, and its rendering: made up here,
   * so the line says it is a sample. */
  ERR_new();
  ERR_set_debug("examples/demo", __LINE__, "main");
  ERR_set_error(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, NULL);
  char line[256];
  ERR_error_string_n(ERR_get_error(), line, sizeof line);
  BIO_printf(out, "sample error, made up to show how one prints (nothing failed):\n          %s\n", line);

  job.out = out;
  rc = file_job(&job);
  BIO_free(out);
  return rc;
}

int main(int argc, char **argv) {
  struct job settings;
  struct ExecIFace *IExec = qx_exec_iface();
  struct Library *base = IExec->OpenLibrary(IExec, QUORIX_NAME, QUORIX_VERSION);
  if (base == NULL) {
    fprintf(stderr, "cannot open %s (set QUORIX_LIBS to its folder)\n", QUORIX_NAME);
    return 20;
  }
  IQuorix = (struct QuorixIFace *)IExec->GetInterface(IExec, base, "main", 1, NULL);
  int rc = 20;
  settings.out = NULL;
  settings.file = argc > 1 ? argv[1] : DEMO_SAMPLE_FILE;
  settings.hmac_key = argc > 2 ? argv[2] : DEMO_HMAC_KEY;
  if (IQuorix == NULL) {
    rc = fail("no interface \"main\"");
  } else {
    int32_t task_errno = 0;
    struct TagItem tags[] = {{QUORIX_ErrnoAddr, (QX_WORD)&task_errno}, {TAG_END, 0}};
    if (frame_task_init(tags) != 0) {
      rc = fail("per-task initialisation failed");
    } else {
      rc = run(base, &settings);
      frame_task_cleanup();
    }
    IExec->DropInterface(IExec, (struct Interface *)IQuorix);
  }
  IExec->CloseLibrary(IExec, base);
  return rc;
}
