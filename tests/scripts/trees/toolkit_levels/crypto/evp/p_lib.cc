#include "include/internal/x509_cert.h"
#include "include/internal/rsa_backend.h"
