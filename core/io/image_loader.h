#ifndef QV_IMAGE_LOADER_H
#define QV_IMAGE_LOADER_H

// ImageFormatLoader: the decoder of one image file format; ImageLoader: the
// process-wide table of decoders, asked by file extension in registration
// order. The table does not own its decoders: whoever registers one deletes
// it after removing it (cleanup empties the table at shutdown first). The
// table is written during start-up and shutdown only and read without a
// lock by any loading thread; a decoder keeps no state between calls.
//
// ResourceFormatLoaderImage loads ".image" files: "QVIM", a 32-bit length
// and that many bytes of extension, then one image file of that format,
// decoded by the first loader of the extension. Its constructor also gives
// Image::load its way here.

#include "core/classes/image.h"
#include "core/io/resource_loader.h"
#include "core/templates/vector.h"

class FileAccess;

class ImageFormatLoader {
	friend class ImageLoader;
	friend class ResourceFormatLoaderImage;

protected:
	// Decodes from p_fileaccess's current position into p_image; the flag and
	// the scale are the decoder's to interpret. ERR_FILE_UNRECOGNIZED lets
	// the next decoder of the extension read on from where this one stopped.
	virtual Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) = 0;
	// Appends the extensions decoded, lower case, without the dot.
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	// Whether p_extension is one of them, ignoring case.
	bool recognize(const String &p_extension) const;

public:
	virtual ~ImageFormatLoader() {}
};

class ImageLoader {
	friend class ResourceFormatLoaderImage;

	static Vector<ImageFormatLoader *> loader; // in registration order; not owned

public:
	// Decodes the file into p_image (which the caller made) with the
	// decoders of its extension; p_custom, when given, is read instead of
	// opening the path (and stays the caller's).
	static Error load_image(const String &p_file, Ref<Image> p_image, FileAccess *p_custom = nullptr, bool p_force_linear = false, float p_scale = 1.0);
	// Appends every extension of every decoder, in table order.
	static void get_recognized_extensions(List<String> *p_extensions);
	// The first decoder of the extension, or null.
	static ImageFormatLoader *recognize(const String &p_extension);

	// Appends a decoder (no limit, no test for one registered twice).
	static void add_image_format_loader(ImageFormatLoader *p_loader);
	static void remove_image_format_loader(ImageFormatLoader *p_loader);
	static const Vector<ImageFormatLoader *> &get_image_format_loaders() { return loader; }
	// Empties the table (the decoders are not deleted).
	static void cleanup();
};

class ResourceFormatLoaderImage : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderImage, ResourceFormatLoader);

public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;

	ResourceFormatLoaderImage();
};

#endif // QV_IMAGE_LOADER_H
