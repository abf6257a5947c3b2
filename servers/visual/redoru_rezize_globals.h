#ifndef QV_REDORU_REZIZE_GLOBALS_H
#define QV_REDORU_REZIZE_GLOBALS_H

// RedoruRezizeGlobals: where the parts of the working rendering server find
// each other. Filled once by the server's construction and cleared by its
// destruction; read on the thread that runs the server.
//
// The rendering server goes by four spellings in the tree; they are one
// server seen from different sides:
// - RedoruRezize (servers/redoru_rezize.h): the interface every caller
//   uses, its singleton (RedoruRezize::get_singleton()) and its enums;
// - "visual": the folder servers/visual/, which holds the working server
//   (RedoruRezizeRaster), its threaded proxy, its canvas, viewport and scene
//   parts, the rasterizer interfaces the GL drivers implement and the
//   shading language; also the word in node and resource names that reach
//   the server (VisualInstance, visual shaders);
// - RSG: short for this class (the define at the end), spelled so only
//   inside servers/visual/; everything else that reaches for these parts
//   (the drivers, the XR modules, tests) spells it out in full,
//   RedoruRezizeGlobals, and the nodes call RedoruRezize::get_singleton()
//   with no shorthand of their own.

class RasterizerStorage;
class RasterizerCanvas;
class RasterizerScene;
class Rasterizer;
class RedoruRezizeCanvas;
class RedoruRezizeViewport;
class RedoruRezizeScene;

class RedoruRezizeGlobals {
public:
	static RasterizerStorage *storage;
	static RasterizerCanvas *canvas_render;
	static RasterizerScene *scene_render;
	static Rasterizer *rasterizer;
	static RedoruRezizeCanvas *canvas;
	static RedoruRezizeViewport *viewport;
	static RedoruRezizeScene *scene;
};

#define RSG RedoruRezizeGlobals

#endif // QV_REDORU_REZIZE_GLOBALS_H
