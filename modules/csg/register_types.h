/*
 * Declares the call that registers the CSG classes with ClassDB.
 */
#ifndef QV_CSG_REGISTER_TYPES_H
#define QV_CSG_REGISTER_TYPES_H

void register_csg_types();

#endif // QV_CSG_REGISTER_TYPES_H
