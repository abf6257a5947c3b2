/*
 * Entry points for the module's start and shutdown.
 */
#ifndef QV_BULLET_REGISTER_TYPES_H
#define QV_BULLET_REGISTER_TYPES_H

void register_bullet_types();
void unregister_bullet_types();

#endif // QV_BULLET_REGISTER_TYPES_H
