/* A public header in every declaration form the slot check must read. */
#ifndef SLOT_FIXTURE_H
#define SLOT_FIXTURE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fixture_record {
  int (*method)(int);
};
typedef struct fixture_record FIXTURE_RECORD;

int fixture_plain(int value);
struct fixture_record *fixture_record_result(void);
const FIXTURE_RECORD *fixture_const_result(const FIXTURE_RECORD *record);
int (*fixture_method_result(const struct fixture_record *record))(int);
#define FIXTURE_DECLARE_NAME(name) const char *name##_name(void)
FIXTURE_DECLARE_NAME(fixture_macro);

/* Exempt: variadic, internal, inline, declared but not built. */
int fixture_printf(const char *format, ...);
int krvn_fixture_internal(void);
static inline int fixture_inline(void) { return 1; }
int fixture_not_built(void);

#ifdef __cplusplus
}
#endif

#endif
