#ifndef QV_TGA_REGISTER_TYPES_H
#define QV_TGA_REGISTER_TYPES_H

// The TGA module: its image loader, registered with the image loaders.

void register_tga_types();
void unregister_tga_types();

#endif // QV_TGA_REGISTER_TYPES_H
