// What the frame calls of the toolkit core when an opener starts and ends.
#ifndef QUORIX_INTERNAL_TOOLKIT_HOOKS_H
#define QUORIX_INTERNAL_TOOLKIT_HOOKS_H

extern "C" {
int krvn_threads_init(void);
void krvn_threads_fini(void);
void KORVANE_cleanup(void);
}

#endif
