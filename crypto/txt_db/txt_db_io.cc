// Reading a text database from a stream and writing it back: lines of
// TAB-separated fields, "#" lines at the start of a line being comments.
#include <cstring>

#include "crypto/txt_db/txt_db_local.h"
#include "include/korvane/bio.h"
#include "include/korvane/stack.h"

namespace {

constexpr uint32_t kStep = 512;

}  // namespace

extern "C" {

TXT_DB *TXT_DB_read(BIO *in, int num) {
  BUF_MEM *buf = BUF_MEM_new();
  TXT_DB *db = nullptr;
  if (buf == nullptr || BUF_MEM_grow(buf, kStep) == 0 || (db = krvn_txt_db_new(num)) == nullptr) {
    BUF_MEM_free(buf);
    return nullptr;
  }
  uint32_t offset = 0;
  for (;;) {
    buf->data[offset] = '\0';
    BIO_gets(in, buf->data + offset, static_cast<int>(buf->length - offset));
    size_t got = std::strlen(buf->data + offset);
    if (got == 0) {
      // End of the stream. A last line without its LF still counts: dropping
      // it would lose the row.
      if (offset > 0 && buf->data[0] != '#' && krvn_txt_db_add_line(db, buf->data, offset) == 0) break;
      BUF_MEM_free(buf);
      return db;
    }
    if (offset == 0 && buf->data[0] == '#') {
      // A comment; one longer than the buffer goes on as an ordinary line.
      continue;
    }
    offset += static_cast<uint32_t>(got);
    if (buf->data[offset - 1] != '\n') {
      if (BUF_MEM_grow(buf, buf->length + kStep) == 0) break;
      continue;
    }
    if (krvn_txt_db_add_line(db, buf->data, offset - 1) == 0) break;
    offset = 0;
  }
  BUF_MEM_free(buf);
  TXT_DB_free(db);
  return nullptr;
}

long TXT_DB_write(BIO *out, TXT_DB *db) {
  BUF_MEM *buf = BUF_MEM_new();
  if (buf == nullptr) return -1;
  long total = 0;
  int rows = KORVANE_sk_num(db->data);
  for (int i = 0; i < rows; ++i) {
    size_t len = 0;
    auto *row = static_cast<KORVANE_STRING *>(KORVANE_sk_value(db->data, i));
    if (krvn_txt_db_format_row(db, row, buf, &len) == 0 ||
        BIO_write(out, buf->data, static_cast<int>(len)) != static_cast<int>(len)) {
      total = -1;
      break;
    }
    total += static_cast<long>(len);
  }
  BUF_MEM_free(buf);
  return total;
}

}  // extern "C"
