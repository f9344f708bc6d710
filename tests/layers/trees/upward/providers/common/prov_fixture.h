// A providers header, which the toolkit below must not reach.
#ifndef QUORIX_FIXTURE_PROV_FIXTURE_H
#define QUORIX_FIXTURE_PROV_FIXTURE_H

inline int prov_fixture_value() { return 1; }

#endif
