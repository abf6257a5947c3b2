/*
 * Defines the storage behind record ids.
 */
#include "core/templates/rid.h"

// _set_id increments before using it, so the first id is 2.
uint64_t RID_AllocBase::base_id = 1;
