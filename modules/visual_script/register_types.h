/*
 * Declares the module's setup and its matching teardown, called in that order.
 */
#ifndef QV_VISUAL_SCRIPT_REGISTER_TYPES_H
#define QV_VISUAL_SCRIPT_REGISTER_TYPES_H

void register_visual_script_types();
void unregister_visual_script_types();

#endif // QV_VISUAL_SCRIPT_REGISTER_TYPES_H
