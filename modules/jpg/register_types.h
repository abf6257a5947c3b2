#ifndef QV_JPG_REGISTER_TYPES_H
#define QV_JPG_REGISTER_TYPES_H

// The JPEG module: its image loader, registered with the image loaders.

void register_jpg_types();
void unregister_jpg_types();

#endif // QV_JPG_REGISTER_TYPES_H
