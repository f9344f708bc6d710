/* scrypt called by name from a program that knows only include/ and the
 * SDK: the short form over its slot of 32-bit costs and the extended form
 * over its argument-block pair, both against the RFC 7914 examples of the
 * vector file named on the command line, then costs wider than 32 bits,
 * which the short form hands to the extended one so that the library's own
 * checks refuse them. Exits with 0 when all hold, naming the first that
 * did not. */
#include <stdlib.h>
#include <string.h>

#include "program_session.h"

struct scrypt_case {
  char password[64], salt[64];
  uint64_t N, r, p;
  unsigned char key[64];
  size_t keylen;
};

/* A failure names the place: the vector file's line, or the table's row. */
static int check_at(int ok, const char *what, int at) {
  if (!ok) fprintf(stderr, "at %d: ", at);
  return check(ok, what);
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
  if (!check_at(EVP_PBE_scrypt(c->password, plen, salt, slen, c->N, c->r, c->p, 0, got, c->keylen) == 1 &&
                    memcmp(got, c->key, c->keylen) == 0,
                "EVP_PBE_scrypt", line))
    return 0;
  memset(got, 0, sizeof got);
  return check_at(
      EVP_PBE_scrypt_ex(c->password, plen, salt, slen, c->N, c->r, c->p, 0, got, c->keylen, NULL, NULL) == 1 &&
          memcmp(got, c->key, c->keylen) == 0,
      "EVP_PBE_scrypt_ex", line);
}

static int vectors(const char *path) {
  FILE *f = fopen(path, "r");
  if (!check_at(f != NULL, path, 0)) return 0;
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
  return check_at(cases > 0, "the vector file holds cases", at) && ok;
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
    if (!check_at(ret == 0 && ERR_GET_LIB(code) == ERR_LIB_EVP && ERR_GET_REASON(code) == refused[i].reason &&
                   ERR_get_error() == 0,
               "a cost wider than 32 bits is refused once, with the library's reason", (int)i))
      return 0;
  }
  return 1;
}

static int derive_all(void *path) { return vectors((const char *)path) && wide_costs(); }

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s scrypt_rfc7914.txt\n", argv[0]);
    return 2;
  }
  return with_library(derive_all, argv[1]) ? 0 : 1;
}
