/* The text database: rows of a fixed number of TAB-separated text fields,
 * read from and written to a stream, with unique hash indexes over chosen
 * fields. A row is an array of field texts followed by one end mark. */
#ifndef KORVANE_TXT_DB_H
#define KORVANE_TXT_DB_H

#include <stdint.h>

#include "korvane/lhash.h"
#include "korvane/stack.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Values of the database's error field. */
#define DB_ERROR_OK 0
#define DB_ERROR_MALLOC 1
#define DB_ERROR_INDEX_CLASH 2
#define DB_ERROR_INDEX_OUT_OF_RANGE 3
#define DB_ERROR_NO_INDEX 4
#define DB_ERROR_WRONG_NUM_FIELDS 6

/* Decides which rows an index covers: 0 leaves the row out. */
typedef int (*TXT_DB_QUALIFIER)(KORVANE_STRING *row);

typedef struct txt_db_st {
  int32_t num_fields;
  KORVANE_STACK *data;          /* the rows, in file order, then insertion order */
  KORVANE_LHASH **index;        /* one per field, or null */
  TXT_DB_QUALIFIER *qual;       /* one per field, or null */
  int32_t error;                /* DB_ERROR_* of the last operation that failed */
  int32_t arg1;                 /* details of that error */
  int32_t arg2;
  KORVANE_STRING *arg_row;      /* the row an insertion clashed with */
} TXT_DB;

TXT_DB *TXT_DB_read(BIO *in, int num);
long TXT_DB_write(BIO *out, TXT_DB *db);
int TXT_DB_create_index(TXT_DB *db, int field, TXT_DB_QUALIFIER qual, KORVANE_LH_HASHFUNC hash,
                        KORVANE_LH_COMPFUNC cmp);
void TXT_DB_free(TXT_DB *db);
KORVANE_STRING *TXT_DB_get_by_index(TXT_DB *db, int idx, KORVANE_STRING *value);
int TXT_DB_insert(TXT_DB *db, KORVANE_STRING *value);

#ifdef __cplusplus
}
#endif

#endif
