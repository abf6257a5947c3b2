/*
 * Declares the pair that adds and removes the DDS loader.
 */
#ifndef QV_DDS_REGISTER_TYPES_H
#define QV_DDS_REGISTER_TYPES_H

void register_dds_types();
void unregister_dds_types();

#endif // QV_DDS_REGISTER_TYPES_H
