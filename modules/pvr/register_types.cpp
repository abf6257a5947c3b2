#include "modules/pvr/register_types.h"

void register_pvr_types() {
}

void unregister_pvr_types() {
}
