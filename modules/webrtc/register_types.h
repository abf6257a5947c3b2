#ifndef QV_WEBRTC_REGISTER_TYPES_H
#define QV_WEBRTC_REGISTER_TYPES_H

// Declares the WebRTC buffer setting, points WebRTCPeerConnection's hook at
// the native-library implementation and registers the classes. Nothing is
// undone at shutdown: a registered library stays registered.
void register_webrtc_types();
void unregister_webrtc_types();

#endif // QV_WEBRTC_REGISTER_TYPES_H
