/*
 * Declares the function that registers the interface class and its instance.
 */
#ifndef QV_MOBILE_VR_REGISTER_TYPES_H
#define QV_MOBILE_VR_REGISTER_TYPES_H

void register_mobile_vr_types();

#endif // QV_MOBILE_VR_REGISTER_TYPES_H
