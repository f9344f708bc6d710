// A toolkit source that reaches up into the providers.
#include "providers/common/prov_fixture.h"

int bn_fixture_value() { return prov_fixture_value(); }
