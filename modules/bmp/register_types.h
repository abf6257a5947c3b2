#ifndef QV_BMP_REGISTER_TYPES_H
#define QV_BMP_REGISTER_TYPES_H

// The BMP module: its image loader, registered with the image loaders.

void register_bmp_types();
void unregister_bmp_types();

#endif // QV_BMP_REGISTER_TYPES_H
