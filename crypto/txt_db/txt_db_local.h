// The parts of reading and writing a text database that do not touch the
// stream: making the empty database, turning one line into a row, and
// turning a row back into a line.
#ifndef QUORIX_CRYPTO_TXT_DB_LOCAL_H
#define QUORIX_CRYPTO_TXT_DB_LOCAL_H

#include <cstddef>

#include "include/korvane/buffer.h"
#include "include/korvane/txt_db.h"

// An empty database of num fields, or null when memory runs out.
TXT_DB *krvn_txt_db_new(int num);

// Splits one line (without its LF; it ends at len or at a NUL) into a row
// of one allocation and appends it. 0 with the database's error set
// (wrong number of fields, memory) when it fails.
int krvn_txt_db_add_line(TXT_DB *db, const char *line, size_t len);

// The line of a row, TAB-separated with every TAB inside a field escaped
// by a backslash and ending in LF, into buf; its length through *len.
int krvn_txt_db_format_row(const TXT_DB *db, KORVANE_STRING *row, BUF_MEM *buf, size_t *len);

#endif
