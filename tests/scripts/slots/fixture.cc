// The archive side of the slot check's fixture: everything the header
// declares except the one function that is not built.
#include "fixture.h"

namespace {
int twice(int v) { return 2 * v; }
fixture_record the_record = {twice};
}  // namespace

extern "C" {
int fixture_plain(int value) { return value; }
fixture_record *fixture_record_result(void) { return &the_record; }
const FIXTURE_RECORD *fixture_const_result(const FIXTURE_RECORD *record) { return record; }
int (*fixture_method_result(const fixture_record *record))(int) { return record->method; }
const char *fixture_macro_name(void) { return "macro"; }
int fixture_printf(const char *format, ...) { return format != nullptr; }
int krvn_fixture_internal(void) { return fixture_inline(); }
}
