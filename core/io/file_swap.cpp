#include "core/io/file_swap.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"

Error FileSwap::open(const String &p_target, const String &p_temp, FileAccess *p_writer) {
	_discard();
	target = p_target;
	temp = p_temp;
	if (!p_writer) {
		p_writer = FileAccess::create_for_path(p_temp);
		ERR_FAIL_COND_V(!p_writer, ERR_CANT_CREATE);
	}
	Error err = p_writer->_open(p_temp, FileAccess::WRITE);
	if (err != OK) {
		memdelete(p_writer);
		temp = String(); // nothing was made
		return err;
	}
	file = p_writer;
	return OK;
}

void FileSwap::_discard() {
	if (file) {
		file->close();
		memdelete(file);
		file = nullptr;
	}
	if (temp != String()) {
		DirAccessRef da(DirAccess::create_for_path(temp));
		if (da) {
			da->remove(temp);
		}
		temp = String();
	}
}

Error FileSwap::commit() {
	ERR_FAIL_COND_V(!file, ERR_UNCONFIGURED);
	file->close();
	const bool written = file->get_error() == OK || file->get_error() == ERR_FILE_EOF;
	memdelete(file);
	file = nullptr;
	if (written) {
		DirAccessRef da(DirAccess::create_for_path(target));
		if (da && da->rename(temp, target) == OK) {
			temp = String();
			return OK;
		}
	}
	_discard();
	return ERR_FILE_CANT_WRITE;
}
