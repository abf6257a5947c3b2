#ifndef QV_HDR_REGISTER_TYPES_H
#define QV_HDR_REGISTER_TYPES_H

// The HDR module: its image loader, registered with the image loaders.

void register_hdr_types();
void unregister_hdr_types();

#endif // QV_HDR_REGISTER_TYPES_H
