// Socket operations over the calling task's socket library: each failed
// call is recorded with the system's error number and the call's name,
// then with the stream reason. Nothing is retried here.
#include "include/internal/bio.h"

extern "C" {

int BIO_sock_init(void) { return 1; }

void bio_sock_cleanup(void) {}

}  // extern "C"
