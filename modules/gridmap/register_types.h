/*
 * Declares the gridmap module's registration entry point, which adds GridMap to ClassDB.
 */
#ifndef QV_GRIDMAP_REGISTER_TYPES_H
#define QV_GRIDMAP_REGISTER_TYPES_H

void register_gridmap_types();

#endif // QV_GRIDMAP_REGISTER_TYPES_H
