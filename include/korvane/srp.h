/* SRP-6a as TLS uses it (RFC 5054): the protocol's values, the table of
 * known groups, verifiers and their text form, and a base of verifiers
 * loaded from a verifier file. Every hash is SHA-1. */
#ifndef KORVANE_SRP_H
#define KORVANE_SRP_H

#include "korvane/bn.h"
#include "korvane/stack.h"
#include "korvane/types.h"

/* A group number a verifier file names, with the text it was read from. */
typedef struct SRP_gN_cache_st {
  char *b64_bn;
  BIGNUM *bn;
} SRP_gN_cache;
KRVN_DEFINE_STACK_OF(SRP_gN_cache)

/* One user: name, salt s, verifier v = g^x mod N, the group (borrowed) and
 * free text. */
typedef struct SRP_user_pwd_st {
  char *id;
  BIGNUM *s;
  BIGNUM *v;
  const BIGNUM *g;
  const BIGNUM *N;
  char *info;
} SRP_user_pwd;
KRVN_DEFINE_STACK_OF(SRP_user_pwd)

/* The users and groups of a verifier file. With a seed key, unknown names
 * get a fake user in the default group, so that a client cannot tell which
 * names exist. */
typedef struct SRP_VBASE_st {
  KORVANE_STACK_OF(SRP_user_pwd) *users_pwd;
  KORVANE_STACK_OF(SRP_gN_cache) *gN_cache;
  char *seed_key;
  const BIGNUM *default_g;
  const BIGNUM *default_N;
} SRP_VBASE;

/* A group: its id text and numbers (borrowed). */
typedef struct SRP_gN_st {
  char *id;
  const BIGNUM *g;
  const BIGNUM *N;
} SRP_gN;
KRVN_DEFINE_STACK_OF(SRP_gN)

/* Fields of a verifier file's line. */
#define DB_srptype 0
#define DB_srpverifier 1
#define DB_srpsalt 2
#define DB_srpid 3
#define DB_srpgN 4
#define DB_srpinfo 5
#define DB_NUMBER 6
/* First characters of the type field: a group line and a user line. */
#define DB_SRP_INDEX 'I'
#define DB_SRP_VALID 'V'

/* Results of SRP_VBASE_init. */
#define SRP_NO_ERROR 0
#define SRP_ERR_VBASE_INCOMPLETE_FILE 1
#define SRP_ERR_VBASE_BN_LIB 2
#define SRP_ERR_OPEN_FILE 3
#define SRP_ERR_MEMORY 4

/* The smallest group size TLS accepts. */
#define SRP_MINIMAL_N 1024

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the protocol's values; each result is a new number, or null ---- */
BIGNUM *SRP_Calc_x_ex(const BIGNUM *s, const char *user, const char *pass, KRVN_LIB_CTX *libctx,
                      const char *propq);
BIGNUM *SRP_Calc_x(const BIGNUM *s, const char *user, const char *pass);
BIGNUM *SRP_Calc_A(const BIGNUM *a, const BIGNUM *N, const BIGNUM *g);
BIGNUM *SRP_Calc_B_ex(const BIGNUM *b, const BIGNUM *N, const BIGNUM *g, const BIGNUM *v,
                      KRVN_LIB_CTX *libctx, const char *propq);
BIGNUM *SRP_Calc_B(const BIGNUM *b, const BIGNUM *N, const BIGNUM *g, const BIGNUM *v);
BIGNUM *SRP_Calc_u_ex(const BIGNUM *A, const BIGNUM *B, const BIGNUM *N, KRVN_LIB_CTX *libctx,
                      const char *propq);
BIGNUM *SRP_Calc_u(const BIGNUM *A, const BIGNUM *B, const BIGNUM *N);
BIGNUM *SRP_Calc_server_key(const BIGNUM *A, const BIGNUM *v, const BIGNUM *u, const BIGNUM *b,
                            const BIGNUM *N);
BIGNUM *SRP_Calc_client_key_ex(const BIGNUM *N, const BIGNUM *B, const BIGNUM *g, const BIGNUM *x,
                               const BIGNUM *a, const BIGNUM *u, KRVN_LIB_CTX *libctx,
                               const char *propq);
BIGNUM *SRP_Calc_client_key(const BIGNUM *N, const BIGNUM *B, const BIGNUM *g, const BIGNUM *x,
                            const BIGNUM *a, const BIGNUM *u);
/* 1 when the received value is not 0 mod N. */
int SRP_Verify_B_mod_N(const BIGNUM *B, const BIGNUM *N);
int SRP_Verify_A_mod_N(const BIGNUM *A, const BIGNUM *N);

/* ---- known groups ---- */
/* The id of the known group with this g and N, or null. */
char *SRP_check_known_gN_param(const BIGNUM *g, const BIGNUM *N);
/* The known group with this id ("8192" for null), or null. */
SRP_gN *SRP_get_default_gN(const char *id);

/* ---- users and verifier bases ---- */
SRP_user_pwd *SRP_user_pwd_new(void);
void SRP_user_pwd_free(SRP_user_pwd *user_pwd);
void SRP_user_pwd_set_gN(SRP_user_pwd *user_pwd, const BIGNUM *g, const BIGNUM *N);
int SRP_user_pwd_set1_ids(SRP_user_pwd *user_pwd, const char *id, const char *info);
int SRP_user_pwd_set0_sv(SRP_user_pwd *user_pwd, BIGNUM *s, BIGNUM *v);

SRP_VBASE *SRP_VBASE_new(char *seed_key);
void SRP_VBASE_free(SRP_VBASE *vb);
/* SRP_NO_ERROR or one of the SRP_ERR_ codes. */
int SRP_VBASE_init(SRP_VBASE *vb, char *verifier_file);
int SRP_VBASE_add0_user(SRP_VBASE *vb, SRP_user_pwd *user_pwd);
/* The base's own record (no fake users). */
SRP_user_pwd *SRP_VBASE_get_by_user(SRP_VBASE *vb, char *username);
/* A copy for the caller to free; a fake user for an unknown name when the
 * base has a seed key. */
SRP_user_pwd *SRP_VBASE_get1_by_user(SRP_VBASE *vb, char *username);

/* ---- verifiers ---- */
/* v for the user and password in group (N, g); a null *salt gets a fresh
 * 20-byte salt. 1 or 0. */
int SRP_create_verifier_BN_ex(const char *user, const char *pass, BIGNUM **salt,
                              BIGNUM **verifier, const BIGNUM *N, const BIGNUM *g,
                              KRVN_LIB_CTX *libctx, const char *propq);
int SRP_create_verifier_BN(const char *user, const char *pass, BIGNUM **salt, BIGNUM **verifier,
                           const BIGNUM *N, const BIGNUM *g);
/* The text forms of a verifier file. N and g are texts, or N is null and g
 * names a known group; the result is the group's id ("*" for a given N),
 * not to be freed, or null. */
char *SRP_create_verifier_ex(const char *user, const char *pass, char **salt, char **verifier,
                             const char *N, const char *g, KRVN_LIB_CTX *libctx,
                             const char *propq);
char *SRP_create_verifier(const char *user, const char *pass, char **salt, char **verifier,
                          const char *N, const char *g);

#ifdef __cplusplus
}
#endif

#endif
