#ifndef QV_SKELETON_2D_H
#define QV_SKELETON_2D_H

// Skeleton2D and Bone2D: the bone hierarchy that skins 2D polygons. A bone
// registers with the nearest skeleton above an unbroken chain of bones. The
// skeleton numbers its bones in tree order, keeps each bone's inverse rest in
// its own space and sends the server, per bone, the transform from rest to
// the current pose. Structure and pose changes each set a flag and queue one
// deferred call, so any number of changes between two flushes of the
// message queue cost one bone setup and one transform pass.

#include "scene/2d/node_2d.h"

class Skeleton2D;

class Bone2D : public Node2D {
	QVCLASS(Bone2D, Node2D);

	friend class Skeleton2D;

	Bone2D *parent_bone = nullptr; // the parent node when it is a bone, inside the tree
	Skeleton2D *skeleton = nullptr; // registered with; null when not
	Transform2D rest = Transform2D(0, 0, 0, 0, 0, 0); // all zero: never set
	float default_length = 16;
	int skeleton_index = -1; // written by each bone setup; kept after leaving

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_rest(const Transform2D &p_rest);
	Transform2D get_rest() const { return rest; }
	void apply_rest() { set_transform(rest); }
	Transform2D get_skeleton_rest() const;
	String get_configuration_warning() const override;
	void set_default_length(float p_length) { default_length = p_length; }
	float get_default_length() const { return default_length; }
	int get_index_in_skeleton() const;

	Bone2D();
};

class Skeleton2D : public Node2D {
	QVCLASS(Skeleton2D, Node2D);

	friend class Bone2D;

	struct Bone {
		bool operator<(const Bone &p_bone) const { return p_bone.bone->is_greater_than(bone); }
		Bone2D *bone = nullptr;
		int parent_index = -1; // -1: the parent is not a bone; < own index after a setup
		Transform2D accum_transform; // the current pose in the skeleton's space
		Transform2D rest_inverse; // inverse of the rest in the skeleton's space
	};

	Vector<Bone> bones; // tree order after a setup
	bool bone_setup_dirty = true;
	bool transform_dirty = true;
	RID skeleton; // owned

	void _make_bone_setup_dirty();
	void _update_bone_setup();
	void _make_transform_dirty();
	void _update_transform();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	int get_bone_count() const;
	Bone2D *get_bone(int p_idx);
	RID get_skeleton() const { return skeleton; }

	Skeleton2D();
	~Skeleton2D() override;
};

#endif // QV_SKELETON_2D_H
