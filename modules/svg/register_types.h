/*
 * Entry points that add and remove the SVG image loader.
 */
#ifndef QV_SVG_REGISTER_TYPES_H
#define QV_SVG_REGISTER_TYPES_H

void register_svg_types();
void unregister_svg_types();

#endif // QV_SVG_REGISTER_TYPES_H
