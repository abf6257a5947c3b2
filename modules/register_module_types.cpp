#include "modules/register_module_types.h"

#include "core/config/project_settings.h"
#include "modules/bmp/register_types.h"
#include "modules/bullet/register_types.h"
#include "modules/csg/register_types.h"
#include "modules/dds/register_types.h"
#include "modules/enet/register_types.h"
#include "modules/gridmap/register_types.h"
#include "modules/hdr/register_types.h"
#include "modules/jpg/register_types.h"
#include "modules/jsonrpc/register_types.h"
#include "modules/mbedtls/register_types.h"
#include "modules/mobile_vr/register_types.h"
#include "modules/qvnative/register_types.h"
#include "modules/opensimplex/register_types.h"
#include "modules/pvr/register_types.h"
#include "modules/qvscript/register_types.h"
#include "modules/regex/register_types.h"
#include "modules/squish/register_types.h"
#include "modules/stb_vorbis/register_types.h"
#include "modules/svg/register_types.h"
#include "modules/tga/register_types.h"
#include "modules/theora/register_types.h"
#include "modules/upnp/register_types.h"
#include "modules/visual_script/register_types.h"
#include "modules/webm/register_types.h"
#include "modules/webp/register_types.h"
#include "modules/webrtc/register_types.h"
#include "modules/websocket/register_types.h"

// In one fixed order, the native-library and script modules before the grid
// map (the image loader table keeps the image modules in it after the core's
// PNG; the two video loaders go in front of every loader, WebM ahead of
// Theora).
void register_module_types() {
	register_bmp_types();
	register_bullet_types();
	register_csg_types();
	register_dds_types();
	register_enet_types();
	register_qvnative_types();
	register_qvscript_types();
	register_gridmap_types();
	register_hdr_types();
	register_jpg_types();
	register_jsonrpc_types();
	register_mbedtls_types();
	register_mobile_vr_types();
	register_opensimplex_types();
	register_pvr_types();
	register_regex_types();
	register_squish_types();
	register_stb_vorbis_types();
	register_svg_types();
	register_tga_types();
	register_theora_types();
	register_upnp_types();
	register_visual_script_types();
	register_webm_types();
	register_webp_types();
	register_webrtc_types();
	register_websocket_types();
}

// The modules that install something to undo, in their own order; the
// others (the physics server factory, the CSG and grid map classes, ENet,
// JSON-RPC, the phone XR interface, noise, regular expressions, the texture
// codecs, Vorbis, UPnP, WebRTC and WebSocket) keep what they installed.
void unregister_module_types() {
	unregister_bmp_types();
	unregister_dds_types();
	unregister_qvnative_types();
	unregister_qvscript_types();
	unregister_hdr_types();
	unregister_jpg_types();
	unregister_mbedtls_types();
	unregister_pvr_types();
	unregister_svg_types();
	unregister_tga_types();
	unregister_theora_types();
	unregister_visual_script_types();
	unregister_webm_types();
	unregister_webp_types();
}
