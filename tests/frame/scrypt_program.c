/* scrypt called by name from a program that knows only include/ and the
 * SDK: the short form over its slot of 32-bit costs and the extended form
 * over its argument-block pair, both against the RFC 7914 examples of the
 * vector file named on the command line, then costs wider than 32 bits,
 * which the short form hands to the extended one so that the library's own
 * checks refuse them. Exits with 0 when all hold, naming the first that
 * did not. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "proto/exec.h"
#include "proto/quorix.h"

struct QuorixIFace *IQuorix;

struct scrypt_case {
  char password[64], salt[64];
  uint64_t N, r, p;
  unsigned char key[64];
  size_t keylen;
};

static int check(int ok, const char *what, int line) {
  if (!ok) fprintf(stderr, "failed: %s (%d)\n", what, line);
  return ok;
}

static size_t unhex(const char *text, unsigned char *out, size_t cap) {
  size_t n = 0;
  unsigned int byte;
  while (n < cap && sscanf(text + 2 * n, "%2x", &byte) == 1) out[n++] = (unsigned char)byte;
  return n;
}

/* Takes "Name = value" into the case; a value may be empty. */
static void take(struct scrypt_case *c, char *line) {
  char *eq = strchr(line, '=');
  if (eq == NULL) return;
  char *value = eq + 1;
  while (*value == ' ') value++;
  value[strcspn(value, "\r\n")] = '\0';
  if (strncmp(line, "Password", 8) == 0) snprintf(c->password, sizeof c->password, "%s", value);
  else if (strncmp(line, "Salt", 4) == 0) snprintf(c->salt, sizeof c->salt, "%s", value);
  else if (line[0] == 'N') c->N = strtoull(value, NULL, 10);
  else if (line[0] == 'r') c->r = strtoull(value, NULL, 10);
  else if (line[0] == 'p') c->p = strtoull(value, NULL, 10);
  else if (strncmp(line, "Key", 3) == 0) c->keylen = unhex(value, c->key, sizeof c->key);
}

static int derive_both(const struct scrypt_case *c, int line) {
  unsigned char got[64];
  const size_t plen = strlen(c->password), slen = strlen(c->salt);
  const unsigned char *salt = (const unsigned char *)c->salt;
  memset(got, 0, sizeof got);
  if (!check(EVP_PBE_scrypt(c->password, plen, salt, slen, c->N, c->r, c->p, 0, got, c->keylen) == 1 &&
                 memcmp(got, c->key, c->keylen) == 0,
             "EVP_PBE_scrypt", line))
    return 0;
  memset(got, 0, sizeof got);
  return check(EVP_PBE_scrypt_ex(c->password, plen, salt, slen, c->N, c->r, c->p, 0, got, c->keylen, NULL, NULL) == 1 &&
                   memcmp(got, c->key, c->keylen) == 0,
               "EVP_PBE_scrypt_ex", line);
}

static int vectors(const char *path) {
  FILE *f = fopen(path, "r");
  if (!check(f != NULL, path, 0)) return 0;
  struct scrypt_case c;
  memset(&c, 0, sizeof c);
  char line[256];
  int ok = 1, cases = 0, at = 0;
  for (;;) {
    const int more = fgets(line, sizeof line, f) != NULL;
    at++;
    if (more && line[0] != '#' && line[0] != '\n' && line[0] != '\r') {
      take(&c, line);
      continue;
    }
    if (c.keylen > 0) {
      ok = ok && derive_both(&c, at);
      cases++;
      memset(&c, 0, sizeof c);
    }
    if (!more) break;
  }
  fclose(f);
  /* A file that holds no case proves nothing. */
  return check(cases > 0, "the vector file holds cases", at) && ok;
}

/* Costs beyond 32 bits reach the library whole and are refused by its own
 * checks, each with its reason on the queue. */
static int wide_costs(void) {
  static const struct {
    uint64_t N, r, p;
    int reason;
  } refused[] = {
      {(uint64_t)1 << 33, 1, 1, EVP_R_MEMORY_LIMIT_EXCEEDED},
      {16, (uint64_t)1 << 32, 1, EVP_R_PARAMETER_TOO_LARGE},
      {16, 1, (uint64_t)1 << 32, EVP_R_PARAMETER_TOO_LARGE},
  };
  unsigned char key[64];
  size_t i;
  for (i = 0; i < sizeof refused / sizeof refused[0]; i++) {
    ERR_clear_error();
    const int ret = EVP_PBE_scrypt("password", 8, (const unsigned char *)"NaCl", 4, refused[i].N, refused[i].r,
                                   refused[i].p, 0, key, sizeof key);
    const uint32_t code = ERR_get_error();
    if (!check(ret == 0 && ERR_GET_LIB(code) == ERR_LIB_EVP && ERR_GET_REASON(code) == refused[i].reason &&
                   ERR_get_error() == 0,
               "a cost wider than 32 bits is refused once, with the library's reason", (int)i))
      return 0;
  }
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s scrypt_rfc7914.txt\n", argv[0]);
    return 2;
  }
  struct ExecIFace *IExec = qx_exec_iface();
  struct Library *base = IExec->OpenLibrary(IExec, QUORIX_NAME, QUORIX_VERSION);
  if (!check(base != NULL, "OpenLibrary", 0)) return 1;
  IQuorix = (struct QuorixIFace *)IExec->GetInterface(IExec, base, "main", 1, NULL);
  int ok = check(IQuorix != NULL, "GetInterface", 0);
  if (ok) {
    struct TagItem none[] = {{TAG_END, 0}};
    ok = check(frame_task_init(none) == 0, "frame_task_init", 0);
    if (ok) {
      ok = vectors(argv[1]) && wide_costs();
      frame_task_cleanup();
    }
    IExec->DropInterface(IExec, (struct Interface *)IQuorix);
  }
  IExec->CloseLibrary(IExec, base);
  return ok ? 0 : 1;
}
