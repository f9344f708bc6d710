// A providers source that reaches up into TLS.
#include "ssl/tls_fixture.h"

int prov_tls_fixture_value() { return tls_fixture_value(); }
