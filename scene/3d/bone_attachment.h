#ifndef QV_BONE_ATTACHMENT_H
#define QV_BONE_ATTACHMENT_H

// BoneAttachment: placed directly below a Skeleton, it follows one bone
// chosen by name: bound to the bone, it receives the bone's global pose as
// its transform at every skeleton update, so whatever hangs below it moves
// with the bone.

#include "scene/3d/spatial.h"

class BoneAttachment : public Spatial {
	QVCLASS(BoneAttachment, Spatial);

	bool is_bound = false; // registered with a bone of the parent skeleton
	String bone_name;

	void _check_bind();
	void _check_unbind();

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_bone_name(const String &p_name);
	String get_bone_name() const { return bone_name; }
};

#endif // QV_BONE_ATTACHMENT_H
