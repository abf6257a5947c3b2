/*
 * Declares the paired calls that add and remove PVR support.
 */
#ifndef QV_PVR_REGISTER_TYPES_H
#define QV_PVR_REGISTER_TYPES_H

void register_pvr_types();
void unregister_pvr_types();

#endif // QV_PVR_REGISTER_TYPES_H
