/* Engines: plug-in records of method tables, algorithm selectors, key
 * loaders and named control commands, kept in a list per opener. */
#ifndef KORVANE_ENGINE_H
#define KORVANE_ENGINE_H

#include <stdint.h>

#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Types whose own modules define them. */
typedef struct dh_method DH_METHOD;
/* evp.h includes this header, so these names are forward-declared here; taking them from evp.h
   would make the two headers include each other. Code that sees no more than this can hold and
   pass pointers to them but cannot look inside or take their size. */
typedef struct evp_pkey_method_st EVP_PKEY_METHOD;
typedef struct evp_pkey_asn1_method_st EVP_PKEY_ASN1_METHOD;

/* Method flags: which tables an engine is made the default of. */
#define ENGINE_METHOD_RSA 0x0001u
/* The named method flags are single bits, so a set is built with OR and tested with AND: RSA with
   DSA is 0x0001 | 0x0002 = 0x0003. */
#define ENGINE_METHOD_DSA 0x0002u
#define ENGINE_METHOD_DH 0x0004u
#define ENGINE_METHOD_RAND 0x0008u
#define ENGINE_METHOD_CIPHERS 0x0040u
#define ENGINE_METHOD_DIGESTS 0x0080u
#define ENGINE_METHOD_PKEY_METHS 0x0200u
#define ENGINE_METHOD_PKEY_ASN1_METHS 0x0400u
#define ENGINE_METHOD_EC 0x0800u
/* All sixteen low bits, not just the named ones, which together make 0x0ECF. A value equal to this
   therefore also has bits set that no table here uses, so test the single flags with AND instead
   of comparing for equality. */
#define ENGINE_METHOD_ALL 0xFFFFu
#define ENGINE_METHOD_NONE 0x0000u

/* Engine flags. */
#define ENGINE_FLAGS_MANUAL_CMD_CTRL 0x0002
/* Single bits of the word that ENGINE_set_flags stores. That word is a signed int and separate
   from the unsigned method flags above, although the values overlap: 0x0004 is this flag here and
   ENGINE_METHOD_DH there. */
#define ENGINE_FLAGS_BY_ID_COPY 0x0004
#define ENGINE_FLAGS_NO_REGISTER_ALL 0x0008

/* Control command flags. */
#define ENGINE_CMD_FLAG_NUMERIC 0x0001u
/* These go into the cmd_flags of an ENGINE_CMD_DEFN and describe the input a command takes, so
   that a caller holding just a command's name can find out how to pass its value. */
#define ENGINE_CMD_FLAG_STRING 0x0002u
#define ENGINE_CMD_FLAG_NO_INPUT 0x0004u
#define ENGINE_CMD_FLAG_INTERNAL 0x0008u

/* Control commands every engine answers. */
#define ENGINE_CTRL_SET_LOGSTREAM 1
/* The shared controls use 1 to 7 and 10 to 18, all below ENGINE_CMD_BASE, so a number alone tells
   a shared control from one of an engine's own commands. */
#define ENGINE_CTRL_SET_PASSWORD_CALLBACK 2
#define ENGINE_CTRL_HUP 3
#define ENGINE_CTRL_SET_USER_INTERFACE 4
#define ENGINE_CTRL_SET_CALLBACK_DATA 5
#define ENGINE_CTRL_LOAD_CONFIGURATION 6
#define ENGINE_CTRL_LOAD_SECTION 7
/* From here to 18 the controls ask about an engine's command table instead of changing the engine:
   stepping through the commands, turning a name into a number, and reading a command's name,
   description and flags. The two length questions (14 and 16) let a caller size its buffer before
   asking for the text (15 and 17). */
#define ENGINE_CTRL_HAS_CTRL_FUNCTION 10
#define ENGINE_CTRL_GET_FIRST_CMD_TYPE 11
#define ENGINE_CTRL_GET_NEXT_CMD_TYPE 12
#define ENGINE_CTRL_GET_CMD_FROM_NAME 13
#define ENGINE_CTRL_GET_NAME_LEN_FROM_CMD 14
#define ENGINE_CTRL_GET_NAME_FROM_CMD 15
#define ENGINE_CTRL_GET_DESC_LEN_FROM_CMD 16
#define ENGINE_CTRL_GET_DESC_FROM_CMD 17
#define ENGINE_CTRL_GET_CMD_FLAGS 18
/* An engine's own commands are numbered from here. */
#define ENGINE_CMD_BASE 200
/* The commands of the engine "dynamic", which loads no engine here (there
 * are no shared objects to load) but takes its settings. */
#define DYNAMIC_CMD_SO_PATH ENGINE_CMD_BASE
/* The commands of "dynamic" run from 200 (the path) to 206 (the load). The parentheses keep each
   sum whole when the macro stands inside a larger expression. */
#define DYNAMIC_CMD_NO_VCHECK (ENGINE_CMD_BASE + 1)
#define DYNAMIC_CMD_ID (ENGINE_CMD_BASE + 2)
#define DYNAMIC_CMD_LIST_ADD (ENGINE_CMD_BASE + 3)
#define DYNAMIC_CMD_DIR_LOAD (ENGINE_CMD_BASE + 4)
#define DYNAMIC_CMD_DIR_ADD (ENGINE_CMD_BASE + 5)
#define DYNAMIC_CMD_LOAD (ENGINE_CMD_BASE + 6)

/* One control command; a table ends with number 0 or a null name and is
 * ordered by ascending number. */
typedef struct ENGINE_CMD_DEFN_st {
  /* Zero ends the table, so a real command cannot have that number. Keep new rows in ascending
     order and above the shared controls, for example rows 200 and 201 followed by {0, NULL, NULL,
     0}. */
  uint32_t cmd_num;
  const char *cmd_name;
  const char *cmd_desc;
  /* An OR of ENGINE_CMD_FLAG_ bits. */
  uint32_t cmd_flags;
} ENGINE_CMD_DEFN;

/* One signature serves the init, finish and destroy hooks, so the compiler does not notice when
   two of them are swapped between their setters. */
typedef int (*ENGINE_GEN_INT_FUNC_PTR)(ENGINE *e);
/* The arguments are those of ENGINE_ctrl, so a control can be handed on unchanged: i carries a
   number, p a data pointer and f a function pointer, which C does not let a program pass portably
   as a void pointer. */
typedef int (*ENGINE_CTRL_FUNC_PTR)(ENGINE *e, int cmd, long i, void *p, void (*f)(void));
/* Shared by the private and the public loader. key_id is text whose meaning belongs to the engine,
   and callback_data accompanies ui_method for any prompt the engine makes. */
typedef EVP_PKEY *(*ENGINE_LOAD_KEY_PTR)(ENGINE *e, const char *key_id, UI_METHOD *ui_method,
                                         void *callback_data);
/* ca_dn is the input that narrows the choice of certificate; the certificate, its key and the
   further certificates come back through pcert, pkey and pother. */
typedef int (*ENGINE_SSL_CLIENT_CERT_PTR)(ENGINE *e, SSL *ssl, KORVANE_STACK_OF(X509_NAME) *ca_dn,
                                          X509 **pcert, EVP_PKEY **pkey, KORVANE_STACK_OF(X509) **pother,
                                          UI_METHOD *ui_method, void *callback_data);
/* Selectors: with a null record pointer they list the identifiers they
 * serve in *nids and return the count; otherwise they give the method of
 * nid (or null) and return 1 when there is one. */
typedef int (*ENGINE_CIPHERS_PTR)(ENGINE *e, const EVP_CIPHER **cipher, const int **nids, int nid);
/* For example, f(e, NULL, &nids, 0) returning 2 means nids points at two identifiers, and f(e,
   &md, NULL, nids[0]) then asks for the method of the first. nid plays no part in the listing
   call, and nids none in the lookup. */
typedef int (*ENGINE_DIGESTS_PTR)(ENGINE *e, const EVP_MD **md, const int **nids, int nid);
/* The two key selectors give out non-const methods, unlike the cipher and digest selectors, so the
   four function types are not interchangeable. */
typedef int (*ENGINE_PKEY_METHS_PTR)(ENGINE *e, EVP_PKEY_METHOD **pmeth, const int **nids, int nid);
typedef int (*ENGINE_PKEY_ASN1_METHS_PTR)(ENGINE *e, EVP_PKEY_ASN1_METHOD **ameth, const int **nids,
                                          int nid);

/* ---- objects ---- */
ENGINE *ENGINE_new(void);
/* Gives up one structural reference, the counterpart of ENGINE_new and ENGINE_up_ref. It does not
   undo ENGINE_init, which ENGINE_finish pairs with. */
int ENGINE_free(ENGINE *e);
int ENGINE_up_ref(ENGINE *e);
int ENGINE_set_id(ENGINE *e, const char *id);
const char *ENGINE_get_id(const ENGINE *e);
int ENGINE_set_name(ENGINE *e, const char *name);
const char *ENGINE_get_name(const ENGINE *e);
int ENGINE_set_destroy_function(ENGINE *e, ENGINE_GEN_INT_FUNC_PTR destroy_f);
ENGINE_GEN_INT_FUNC_PTR ENGINE_get_destroy_function(const ENGINE *e);
int ENGINE_set_init_function(ENGINE *e, ENGINE_GEN_INT_FUNC_PTR init_f);
ENGINE_GEN_INT_FUNC_PTR ENGINE_get_init_function(const ENGINE *e);
int ENGINE_set_finish_function(ENGINE *e, ENGINE_GEN_INT_FUNC_PTR finish_f);
ENGINE_GEN_INT_FUNC_PTR ENGINE_get_finish_function(const ENGINE *e);
int ENGINE_set_ctrl_function(ENGINE *e, ENGINE_CTRL_FUNC_PTR ctrl_f);
ENGINE_CTRL_FUNC_PTR ENGINE_get_ctrl_function(const ENGINE *e);
int ENGINE_set_flags(ENGINE *e, int flags);
int ENGINE_get_flags(const ENGINE *e);
/* defns points at the first row of a table, not at a single command; without the closing row
   described at ENGINE_CMD_DEFN a walk would run past its end. */
int ENGINE_set_cmd_defns(ENGINE *e, const ENGINE_CMD_DEFN *defns);
const ENGINE_CMD_DEFN *ENGINE_get_cmd_defns(const ENGINE *e);
int ENGINE_set_load_privkey_function(ENGINE *e, ENGINE_LOAD_KEY_PTR loadpriv_f);
ENGINE_LOAD_KEY_PTR ENGINE_get_load_privkey_function(const ENGINE *e);
int ENGINE_set_load_pubkey_function(ENGINE *e, ENGINE_LOAD_KEY_PTR loadpub_f);
ENGINE_LOAD_KEY_PTR ENGINE_get_load_pubkey_function(const ENGINE *e);
int ENGINE_set_load_ssl_client_cert_function(ENGINE *e, ENGINE_SSL_CLIENT_CERT_PTR loadssl_f);
/* The name lacks the "load" of its setter, ENGINE_set_load_ssl_client_cert_function. */
ENGINE_SSL_CLIENT_CERT_PTR ENGINE_get_ssl_client_cert_function(const ENGINE *e);
int ENGINE_set_ex_data(ENGINE *e, int idx, void *arg);
void *ENGINE_get_ex_data(const ENGINE *e, int idx);
void *ENGINE_get_static_state(void);

/* ---- the list ---- */
int ENGINE_add(ENGINE *e);
int ENGINE_remove(ENGINE *e);
ENGINE *ENGINE_get_first(void);
ENGINE *ENGINE_get_last(void);
ENGINE *ENGINE_get_next(ENGINE *e);
ENGINE *ENGINE_get_prev(ENGINE *e);
ENGINE *ENGINE_by_id(const char *id);
void ENGINE_load_builtin_engines(void);

/* ---- initialisation ---- */
int ENGINE_init(ENGINE *e);
/* Pairs with a successful ENGINE_init. This working reference is counted apart from the structural
   one that ENGINE_up_ref and ENGINE_free handle, so a caller that initialised an engine has both
   to give back. */
int ENGINE_finish(ENGINE *e);

/* ---- control ---- */
int ENGINE_ctrl(ENGINE *e, int cmd, long i, void *p, void (*f)(void));
/* Asks by number, while the two calls below take the command's name; ENGINE_CTRL_GET_CMD_FROM_NAME
   turns the one into the other. */
int ENGINE_cmd_is_executable(ENGINE *e, int cmd);
/* cmd_optional tells the call to tolerate an engine that does not know cmd_name, so a setting can
   be offered to engines that may lack it. */
int ENGINE_ctrl_cmd(ENGINE *e, const char *cmd_name, long i, void *p, void (*f)(void), int cmd_optional);
/* The value is text whatever the command expects, which suits settings read from a configuration;
   ENGINE_ctrl_cmd is the form for a number, a pointer or a callback. */
int ENGINE_ctrl_cmd_string(ENGINE *e, const char *cmd_name, const char *arg, int cmd_optional);

/* ---- defaults ---- */
int ENGINE_set_default_string(ENGINE *e, const char *def_list);
/* flags is an OR of ENGINE_METHOD_ bits: 0x0801 asks for RSA and EC. ENGINE_set_default_string is
   the same choice given as text. */
int ENGINE_set_default(ENGINE *e, unsigned int flags);
int ENGINE_register_complete(ENGINE *e);
int ENGINE_register_all_complete(void);

/* ---- keys ---- */
EVP_PKEY *ENGINE_load_private_key(ENGINE *e, const char *key_id, UI_METHOD *ui_method, void *callback_data);
EVP_PKEY *ENGINE_load_public_key(ENGINE *e, const char *key_id, UI_METHOD *ui_method, void *callback_data);
int ENGINE_load_ssl_client_cert(ENGINE *e, SSL *s, KORVANE_STACK_OF(X509_NAME) *ca_dn, X509 **pcert,
                                EVP_PKEY **ppkey, KORVANE_STACK_OF(X509) **pother, UI_METHOD *ui_method,
                                void *callback_data);

/* ---- configuration ---- */
void ENGINE_add_conf_module(void);

/* ---- algorithm tables ---- */
#define ENGINE_TABLE_FLAG_NOINIT (unsigned int)0x0001
/* Neither table-flag function takes an engine, so the flags apply to the algorithm tables as a
   whole and a change reaches other users of those tables. */
unsigned int ENGINE_get_table_flags(void);
void ENGINE_set_table_flags(unsigned int flags);
/* RSA, DSA, DH, EC and RAND share this set of six calls. Registering offers an engine as a
   candidate for the algorithm, while setting the default puts it first in line. The register_all
   form returns nothing, so a caller cannot learn from it that an engine was refused. */
int ENGINE_register_RSA(ENGINE *e);
void ENGINE_register_all_RSA(void);
int ENGINE_set_default_RSA(ENGINE *e);
ENGINE *ENGINE_get_default_RSA(void);
const RSA_METHOD *ENGINE_get_RSA(const ENGINE *e);
int ENGINE_set_RSA(ENGINE *e, const RSA_METHOD *meth);
int ENGINE_register_DSA(ENGINE *e);
void ENGINE_register_all_DSA(void);
int ENGINE_set_default_DSA(ENGINE *e);
ENGINE *ENGINE_get_default_DSA(void);
const DSA_METHOD *ENGINE_get_DSA(const ENGINE *e);
int ENGINE_set_DSA(ENGINE *e, const DSA_METHOD *meth);
int ENGINE_register_DH(ENGINE *e);
void ENGINE_register_all_DH(void);
int ENGINE_set_default_DH(ENGINE *e);
ENGINE *ENGINE_get_default_DH(void);
const DH_METHOD *ENGINE_get_DH(const ENGINE *e);
int ENGINE_set_DH(ENGINE *e, const DH_METHOD *meth);
int ENGINE_register_EC(ENGINE *e);
void ENGINE_register_all_EC(void);
int ENGINE_set_default_EC(ENGINE *e);
ENGINE *ENGINE_get_default_EC(void);
const EC_KEY_METHOD *ENGINE_get_EC(const ENGINE *e);
int ENGINE_set_EC(ENGINE *e, const EC_KEY_METHOD *meth);
int ENGINE_register_RAND(ENGINE *e);
void ENGINE_register_all_RAND(void);
int ENGINE_set_default_RAND(ENGINE *e);
ENGINE *ENGINE_get_default_RAND(void);
const RAND_METHOD *ENGINE_get_RAND(const ENGINE *e);
int ENGINE_set_RAND(ENGINE *e, const RAND_METHOD *meth);
/* From here on an engine supplies a selector function instead of one method table, because it can
   serve many identifiers of the kind. There is no get_default of this kind; the lookups by nid
   below take its place. */
int ENGINE_register_ciphers(ENGINE *e);
void ENGINE_register_all_ciphers(void);
int ENGINE_set_default_ciphers(ENGINE *e);
ENGINE_CIPHERS_PTR ENGINE_get_ciphers(const ENGINE *e);
int ENGINE_set_ciphers(ENGINE *e, ENGINE_CIPHERS_PTR f);
int ENGINE_register_digests(ENGINE *e);
void ENGINE_register_all_digests(void);
int ENGINE_set_default_digests(ENGINE *e);
ENGINE_DIGESTS_PTR ENGINE_get_digests(const ENGINE *e);
int ENGINE_set_digests(ENGINE *e, ENGINE_DIGESTS_PTR f);
int ENGINE_register_pkey_meths(ENGINE *e);
void ENGINE_register_all_pkey_meths(void);
int ENGINE_set_default_pkey_meths(ENGINE *e);
ENGINE_PKEY_METHS_PTR ENGINE_get_pkey_meths(const ENGINE *e);
int ENGINE_set_pkey_meths(ENGINE *e, ENGINE_PKEY_METHS_PTR f);
int ENGINE_register_pkey_asn1_meths(ENGINE *e);
void ENGINE_register_all_pkey_asn1_meths(void);
int ENGINE_set_default_pkey_asn1_meths(ENGINE *e);
ENGINE_PKEY_ASN1_METHS_PTR ENGINE_get_pkey_asn1_meths(const ENGINE *e);
int ENGINE_set_pkey_asn1_meths(ENGINE *e, ENGINE_PKEY_ASN1_METHS_PTR f);
/* The default is kept per identifier, so two ciphers can be served by two engines. The method
   itself is then asked of the chosen engine with the same nid through the functions that follow. */
ENGINE *ENGINE_get_cipher_engine(int nid);
ENGINE *ENGINE_get_digest_engine(int nid);
ENGINE *ENGINE_get_pkey_meth_engine(int nid);
ENGINE *ENGINE_get_pkey_asn1_meth_engine(int nid);
const EVP_CIPHER *ENGINE_get_cipher(ENGINE *e, int nid);
const EVP_MD *ENGINE_get_digest(ENGINE *e, int nid);
EVP_PKEY_METHOD *ENGINE_get_pkey_meth(ENGINE *e, int nid);
const EVP_PKEY_ASN1_METHOD *ENGINE_get_pkey_asn1_meth(ENGINE *e, int nid);
/* By PEM name, compared in full ignoring case; len -1 means up to the
 * terminator. The search of all engines hands out the engine with a
 * structural reference in *pe (null when nothing matched). */
const EVP_PKEY_ASN1_METHOD *ENGINE_get_pkey_asn1_meth_str(ENGINE *e, const char *str, int len);
const EVP_PKEY_ASN1_METHOD *ENGINE_pkey_asn1_find_str(ENGINE **pe, const char *str, int len);

#ifdef __cplusplus
}
#endif

#endif
