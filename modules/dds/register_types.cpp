#include "modules/dds/register_types.h"

void register_dds_types() {
}

void unregister_dds_types() {
}
