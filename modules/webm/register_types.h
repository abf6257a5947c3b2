/*
 * Declares the paired calls that add and withdraw WebM support.
 */
#ifndef QV_WEBM_REGISTER_TYPES_H
#define QV_WEBM_REGISTER_TYPES_H

void register_webm_types();
void unregister_webm_types();

#endif // QV_WEBM_REGISTER_TYPES_H
