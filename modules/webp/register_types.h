#ifndef QV_WEBP_REGISTER_TYPES_H
#define QV_WEBP_REGISTER_TYPES_H

// The WebP module: its image loader, registered with the image loaders.

void register_webp_types();
void unregister_webp_types();

#endif // QV_WEBP_REGISTER_TYPES_H
