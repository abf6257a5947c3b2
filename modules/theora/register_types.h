/*
 * Entry points that set up and remove Theora video support.
 */
#ifndef QV_THEORA_REGISTER_TYPES_H
#define QV_THEORA_REGISTER_TYPES_H

void register_theora_types();
void unregister_theora_types();

#endif // QV_THEORA_REGISTER_TYPES_H
