// Where certificates live by default: the toolkit's own volume, and the
// environment variables that override the file and the directory list.
#include "include/internal/install_dirs.h"
#include "include/korvane/x509_vfy.h"

extern "C" {

const char *X509_get_default_cert_area(void) { return krvn_get_korvanedir(); }
const char *X509_get_default_cert_dir(void) { return "Quorix:certs"; }
const char *X509_get_default_cert_file(void) { return "Quorix:cert.pem"; }
const char *X509_get_default_private_dir(void) { return "Quorix:private"; }
const char *X509_get_default_cert_dir_env(void) { return "SSL_CERT_DIR"; }
const char *X509_get_default_cert_file_env(void) { return "SSL_CERT_FILE"; }

}  // extern "C"
