// The stream forms of error printing and of adding text to the newest error.
#include "include/korvane/bio.h"
#include "include/korvane/err.h"

namespace {

int write_line(const char *str, size_t len, void *u) {
  return BIO_write(static_cast<BIO *>(u), str, static_cast<int>(len));
}

}  // namespace

extern "C" {

void ERR_print_errors(BIO *bp) { ERR_print_errors_cb(write_line, bp); }

void ERR_add_error_mem_bio(const char *sep, BIO *bio) {
  if (bio == nullptr) return;
  char *data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  // The contents go in as one text, so they must end in a zero byte.
  if (len > 0 && data[len - 1] != '\0') {
    if (BIO_write(bio, "", 1) <= 0) return;
    len = BIO_get_mem_data(bio, &data);
  }
  if (len > 1) ERR_add_error_txt(sep, data);
}

}  // extern "C"
