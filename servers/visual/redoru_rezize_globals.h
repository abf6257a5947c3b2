#ifndef QV_REDORU_REZIZE_GLOBALS_H
#define QV_REDORU_REZIZE_GLOBALS_H

// RedoruRezizeGlobals: where the parts of the working rendering server find
// each other. Filled once by the server's construction and cleared by its
// destruction; read on the thread that runs the server.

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
