#include "core/io/image_loader.h"

#include "core/io/file_access.h"

Error ImageLoader::load_image(const String &p_file, Ref<Image> p_image) {
	ERR_FAIL_COND_V(p_image.is_null(), ERR_INVALID_PARAMETER);
	Error err = OK;
	FileAccess *f = FileAccess::open(p_file, FileAccess::READ, &err);
	if (!f) {
		ERR_PRINT("Error opening file '" + p_file + "'.");
		return err;
	}
	memdelete(f);
	ERR_PRINT("Error loading image: " + p_file);
	return ERR_FILE_UNRECOGNIZED;
}
