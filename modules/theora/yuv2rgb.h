#ifndef QV_YUV2RGB_H
#define QV_YUV2RGB_H

// YUV to RGBA for the video playbacks: three 8-bit planes (Y, Cb, Cr) become
// 32-bit pixels R, G, B, 255. The chroma planes are at half width and half
// height (4:2:0), half width (4:2:2) or full size (4:4:4). Spans are signed
// byte distances between rows, so bottom-up planes are passed with their top
// row and a negative span; the UV span serves both chroma planes. Only the
// width x height pixels are written.
//
// Every pixel follows one rule (luma 16..239 studio range, chroma centred
// on 128, each channel clamped to 0..255), evaluated through one packed
// table: a lookup per plane and two additions give all three channels.

#include <cstdint>

void yuv420_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_u, const uint8_t *p_v, int p_width, int p_height, int p_y_span, int p_uv_span, int p_dst_span);
void yuv422_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_u, const uint8_t *p_v, int p_width, int p_height, int p_y_span, int p_uv_span, int p_dst_span);
void yuv444_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_u, const uint8_t *p_v, int p_width, int p_height, int p_y_span, int p_uv_span, int p_dst_span);

#endif // QV_YUV2RGB_H
