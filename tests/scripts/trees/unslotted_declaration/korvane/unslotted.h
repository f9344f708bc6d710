/* Laid over a copy of include/: one public declaration that no slot of
 * interface "main" serves, as a header would hold one by mistake. */
#ifndef KORVANE_UNSLOTTED_H
#define KORVANE_UNSLOTTED_H

#ifdef __cplusplus
extern "C" {
#endif

int KORVANE_unslotted_probe(int value);

#ifdef __cplusplus
}
#endif

#endif
