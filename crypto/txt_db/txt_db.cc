// The text database: rows, unique indexes over them, and the line format.
// A row read from a stream is one block: the pointer array, then the
// field texts; the end mark points just past the last text, so a field
// that a caller replaced can be told apart by its address.
#include <cstdint>
#include <cstring>

#include "crypto/txt_db/txt_db_local.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"

namespace {

// Keeps rows in one stack that owns them, with an optional hash index per field that points at the
// same rows. A field's qualifier decides which rows its index covers; without one it covers them
// all. Lines become rows through krvn_txt_db_add_line, which touches no index, so
// TXT_DB_create_index is what enters rows read earlier, while TXT_DB_insert keeps existing indexes
// up to date. Failures leave a code in the database's error field, and clashes also fill its arg
// fields.
bool qualifies(const TXT_DB *db, int field, KORVANE_STRING *row) {
  TXT_DB_QUALIFIER q = db->qual[field];
  return q == nullptr || krvn_call(q, row) != 0;
}

// Frees a row with its fields: every field of a caller's row (null end
// mark), but of a read row only the fields that point outside its block.
void free_row(KORVANE_STRING *row, int num) {
  if (row == nullptr) return;
  // Compared as integers, since ordering pointers into unrelated blocks is unspecified in C++.
  uintptr_t start = reinterpret_cast<uintptr_t>(row);
  uintptr_t end = reinterpret_cast<uintptr_t>(row[num]);
  for (int j = 0; j < num; ++j) {
    uintptr_t p = reinterpret_cast<uintptr_t>(row[j]);
    if (end == 0 || p < start || p >= end) KRVN_free(row[j]);
  }
  KRVN_free(row);
}

int row_position(const TXT_DB *db, const KORVANE_STRING *row) {
  int n = KORVANE_sk_num(db->data);
  for (int i = 0; i < n; ++i)
    if (KORVANE_sk_value(db->data, i) == row) return i;
  return -1;
}

}  // namespace

TXT_DB *krvn_txt_db_new(int num) {
  // A row needs num + 1 pointers, and their size must fit in 32 bits. With 8-byte pointers the
  // largest num is 536870910, whose table takes 4294967288 bytes.
  if (num <= 0 || static_cast<uint32_t>(num) > 0xFFFFFFFFu / sizeof(void *) - 1) return nullptr;
  auto *db = static_cast<TXT_DB *>(KRVN_zalloc(sizeof(TXT_DB)));
  if (db == nullptr) return nullptr;
  db->num_fields = num;
  db->data = KORVANE_sk_new_null();
  db->index = static_cast<KORVANE_LHASH **>(KRVN_zalloc(static_cast<uint32_t>(sizeof(KORVANE_LHASH *) * num)));
  db->qual = static_cast<TXT_DB_QUALIFIER *>(KRVN_zalloc(static_cast<uint32_t>(sizeof(TXT_DB_QUALIFIER) * num)));
  if (db->data == nullptr || db->index == nullptr || db->qual == nullptr) {
    TXT_DB_free(db);
    return nullptr;
  }
  return db;
}

int krvn_txt_db_add_line(TXT_DB *db, const char *line, size_t len) {
  const int num = db->num_fields;
  const size_t table = (static_cast<size_t>(num) + 1) * sizeof(char *);
  // Cannot wrap below zero, because krvn_txt_db_new bounds the table size.
  if (len > 0xFFFFFFFFu - 1 - table) {
    db->error = DB_ERROR_MALLOC;
    return 0;
  }
  auto *row = static_cast<KORVANE_STRING *>(KRVN_malloc(static_cast<uint32_t>(table + len + 1)));
  if (row == nullptr) {
    db->error = DB_ERROR_MALLOC;
    return 0;
  }
  char *p = reinterpret_cast<char *>(row) + table;
  const char *f = line;
  const char *end = line + len;
  int n = 0;
  bool esc = false;
  row[n++] = p;
  while (f < end && *f != '\0') {
    // With two fields, the text a, backslash, TAB, b, TAB, c gives "a TAB b" and "c": the first
    // TAB overwrites its backslash, the second ends the field.
    if (*f == '\t') {
      if (esc) {
        --p;  // the backslash only marked this TAB as part of the field
      } else {
        *p++ = '\0';
        ++f;
        // All fields are filled. If the line stops here, this was one trailing TAB and the row is
        // accepted; any text after it fails the check below.
        if (n >= num) break;
        row[n++] = p;
        continue;
      }
    }
    esc = *f == '\\';
    *p++ = *f++;
  }
  *p++ = '\0';
  if (n != num || (f < end && *f != '\0')) {
    KRVN_free(row);
    db->error = DB_ERROR_WRONG_NUM_FIELDS;
    return 0;
  }
  row[num] = p;
  if (!KORVANE_sk_push(db->data, row)) {
    KRVN_free(row);
    db->error = DB_ERROR_MALLOC;
    return 0;
  }
  return 1;
}

int krvn_txt_db_format_row(const TXT_DB *db, KORVANE_STRING *row, BUF_MEM *buf, size_t *len) {
  const int num = db->num_fields;
  // The worst case is a backslash before every character, plus one separator per field. Fields "a
  // TAB b" and "c" reserve 2 + 6 + 2 = 10 bytes and use 7.
  uint64_t size = static_cast<uint64_t>(num);
  for (int j = 0; j < num; ++j)
    if (row[j] != nullptr) size += 2 * static_cast<uint64_t>(std::strlen(row[j]));
  if (size > 0xFFFFFFFFu || BUF_MEM_grow(buf, static_cast<uint32_t>(size)) == 0) return 0;
  char *p = buf->data;
  for (int j = 0; j < num; ++j) {
    for (const char *f = row[j]; f != nullptr && *f != '\0'; ++f) {
      if (*f == '\t') *p++ = '\\';
      *p++ = *f;
    }
    *p++ = '\t';
  }
  // The last separator becomes the line end; num is at least 1, so there is one.
  p[-1] = '\n';
  *len = static_cast<size_t>(p - buf->data);
  return 1;
}

extern "C" {

// Also used by krvn_txt_db_new on a half-built database, hence the null checks. Rows are freed
// through the stack alone, as the indexes merely share them.
void TXT_DB_free(TXT_DB *db) {
  if (db == nullptr) return;
  const int num = db->num_fields;
  if (db->index != nullptr)
    for (int i = num - 1; i >= 0; --i) KORVANE_LH_free(db->index[i]);
  KRVN_free(db->index);
  KRVN_free(db->qual);
  if (db->data != nullptr) {
    for (int i = KORVANE_sk_num(db->data) - 1; i >= 0; --i)
      free_row(static_cast<KORVANE_STRING *>(KORVANE_sk_value(db->data, i)), num);
    KORVANE_sk_free(db->data);
  }
  KRVN_free(db);
}

int TXT_DB_create_index(TXT_DB *db, int field, TXT_DB_QUALIFIER qual, KORVANE_LH_HASHFUNC hash,
                        KORVANE_LH_COMPFUNC cmp) {
  if (field < 0 || field >= db->num_fields) {
    db->error = DB_ERROR_INDEX_OUT_OF_RANGE;
    return 0;
  }
  KORVANE_LHASH *idx = KORVANE_LH_new(hash, cmp);
  if (idx == nullptr) {
    db->error = DB_ERROR_MALLOC;
    return 0;
  }
  int n = KORVANE_sk_num(db->data);
  for (int i = 0; i < n; ++i) {
    auto *row = static_cast<KORVANE_STRING *>(KORVANE_sk_value(db->data, i));
    if (qual != nullptr && krvn_call(qual, row) == 0) continue;
    // Insertion hands back the row it displaced, which means two rows share a key. Here arg1 and
    // arg2 are row positions, whereas TXT_DB_insert puts the field number in arg1.
    auto *held = static_cast<KORVANE_STRING *>(KORVANE_LH_insert(idx, row));
    if (held != nullptr) {
      db->error = DB_ERROR_INDEX_CLASH;
      db->arg1 = row_position(db, held);
      db->arg2 = i;
      KORVANE_LH_free(idx);
      return 0;
    }
    // A null from the insertion does not tell success from lack of memory, so the row is looked up
    // again.
    if (KORVANE_LH_retrieve(idx, row) == nullptr) {
      db->error = DB_ERROR_MALLOC;
      KORVANE_LH_free(idx);
      return 0;
    }
  }
  // The old index is replaced once the new one is complete, so a failure leaves it in use.
  KORVANE_LH_free(db->index[field]);
  db->index[field] = idx;
  db->qual[field] = qual;
  return 1;
}

KORVANE_STRING *TXT_DB_get_by_index(TXT_DB *db, int idx, KORVANE_STRING *value) {
  if (idx < 0 || idx >= db->num_fields) {
    db->error = DB_ERROR_INDEX_OUT_OF_RANGE;
    return nullptr;
  }
  KORVANE_LHASH *lh = db->index[idx];
  if (lh == nullptr) {
    db->error = DB_ERROR_NO_INDEX;
    return nullptr;
  }
  // Lets the caller tell "no such row" (null with DB_ERROR_OK) from a failed call.
  db->error = DB_ERROR_OK;
  return static_cast<KORVANE_STRING *>(KORVANE_LH_retrieve(lh, value));
}

// On success the database owns the row, which TXT_DB_free later releases; on 0 it stays the
// caller's. The row needs num + 1 slots, the last one null if its fields were allocated
// separately.
int TXT_DB_insert(TXT_DB *db, KORVANE_STRING *row) {
  const int num = db->num_fields;
  int i;
  // All indexes are checked before any is changed, so a clash needs no undoing.
  for (i = 0; i < num; ++i) {
    if (db->index[i] == nullptr || !qualifies(db, i, row)) continue;
    auto *held = static_cast<KORVANE_STRING *>(KORVANE_LH_retrieve(db->index[i], row));
    if (held != nullptr) {
      db->error = DB_ERROR_INDEX_CLASH;
      db->arg1 = i;
      db->arg_row = held;
      return 0;
    }
  }
  for (i = 0; i < num; ++i) {
    if (db->index[i] == nullptr || !qualifies(db, i, row)) continue;
    KORVANE_LH_insert(db->index[i], row);
    if (KORVANE_LH_retrieve(db->index[i], row) == nullptr) break;
  }
  // After a break, i names the index that did not take the row; after a failed push it equals num.
  // Stepping back from i therefore covers just the indexes that hold the row, provided the
  // qualifiers answer as before.
  if (i == num && KORVANE_sk_push(db->data, row)) return 1;
  db->error = DB_ERROR_MALLOC;
  // Take the row back out of every index it went into.
  for (--i; i >= 0; --i)
    if (db->index[i] != nullptr && qualifies(db, i, row)) KORVANE_LH_delete(db->index[i], row);
  return 0;
}

}  // extern "C"
