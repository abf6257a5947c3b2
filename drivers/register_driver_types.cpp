#include "drivers/register_driver_types.h"

void register_core_driver_types() {
}

void unregister_core_driver_types() {
}
