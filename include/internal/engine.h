// The built-in engines' loaders, run by the initialisation stages.
#ifndef QUORIX_INTERNAL_ENGINE_H
#define QUORIX_INTERNAL_ENGINE_H

void engine_load_korvane_int(void);
void engine_load_rdrand_int(void);
void engine_load_dynamic_int(void);
// Runs the engine layer's clean-up list and ends its lock.
void engine_cleanup_int(void);

#endif
