#ifndef QV_SKY_H
#define QV_SKY_H

// Sky: the background an environment shows, and the panorama the renderer
// turns into its radiance map, held as one sky object of the rendering
// server by each kind of sky. Sky itself keeps only the radiance size (the
// edge of the radiance map) and tells its kind when it changes.
// PanoramaSky shows a texture the user gives (files of old name it
// "ImageSkyBox"); ProceduralSky (procedural_sky.h) computes its own.

#include "core/object/resource.h"
#include "scene/resources/texture.h"

class Sky : public Resource {
	QVCLASS(Sky, Resource);

public:
	enum RadianceSize {
		RADIANCE_SIZE_32,
		RADIANCE_SIZE_64,
		RADIANCE_SIZE_128,
		RADIANCE_SIZE_256,
		RADIANCE_SIZE_512,
		RADIANCE_SIZE_1024,
		RADIANCE_SIZE_2048,
		RADIANCE_SIZE_MAX
	};

private:
	RadianceSize radiance_size = RADIANCE_SIZE_128; // always below RADIANCE_SIZE_MAX

protected:
	static void _bind_methods();
	// Called after the radiance size is stored: the kind tells the server.
	virtual void _radiance_changed() = 0;

public:
	// The radiance map's edge in pixels for a size (32 << size).
	static int radiance_edge(RadianceSize p_size) { return 32 << int(p_size); }
	// Refuses (with the index report) a value outside the sizes.
	void set_radiance_size(int p_size);
	int get_radiance_size() const { return radiance_size; }
};

class PanoramaSky : public Sky {
	QVCLASS(PanoramaSky, Sky);

	RID server_sky; // made by the constructor, freed by the destructor
	Ref<Texture> panorama; // equirectangular; may be empty

protected:
	static void _bind_methods();
	void _radiance_changed() override;

public:
	// Stores the texture and sends it (again, also when unchanged); an
	// empty one detaches the panorama from the server sky.
	void set_panorama(const Ref<Texture> &p_panorama);
	Ref<Texture> get_panorama() const { return panorama; }
	RID get_rid() const override { return server_sky; }

	PanoramaSky();
	~PanoramaSky() override;
};

#endif // QV_SKY_H
