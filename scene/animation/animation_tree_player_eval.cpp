// AnimationTreePlayer's graph evaluation: from the output node down to the
// animation nodes, each kind turning the pass's time step (or seek) into
// times below it and scaling the weight context it hands to each input.
// The main input works on the context received; every further input gets
// a copy as it was on entry. Reached animation nodes are chained in the
// order they were reached, which is the order their tracks are summed.

#include "scene/animation/animation_tree_player.h"

#include "core/math/math_funcs.h"

#include <cmath>
#include <limits>

// Walks the graph recursively: _process_node finds a node by name and branches on its kind, and
// the per-kind helpers call it again for their inputs. Weights go down as a pair, a table of
// per-path entries and a fallback for every path without one, which _compute_weights scales in
// place. The time left comes back up, and one-shots use it to end, transitions to advance.
// r_prev_anim is the tail of the chain headed by reached_animations; the caller clears both before
// a pass. Evaluation also moves the playback state kept in the nodes, so it is not a mere query.
void AnimationTreePlayer::_compute_weights(float *p_fallback_weight, WeightTable *p_weights, float p_coeff, const Filter *p_filter, float p_filtered_coeff) {
	if (p_filter) {
		// Filtered paths go first because a new entry needs the fallback as received. With
		// fallback 0.5, coefficient 0.25 and filtered coefficient 1, the path gets 0.5 while the
		// fallback ends at 0.125.
		for (const NodePath *K = p_filter->next(nullptr); K; K = p_filter->next(K)) {
			float *w = p_weights->find_value(*K);
			if (w) {
				*w *= p_filtered_coeff;
			} else {
				(*p_weights)[*K] = *p_fallback_weight * p_filtered_coeff;
			}
		}
	}
	for (const NodePath *K = p_weights->next(nullptr); K; K = p_weights->next(K)) {
		if (p_filter && p_filter->has(*K)) {
			continue;
		}
		(*p_weights)[*K] *= p_coeff;
	}
	*p_fallback_weight *= p_coeff;
}

float AnimationTreePlayer::_process_animation_node(AnimationNode *an, AnimationNode **r_prev_anim, float p_time, bool p_seek, float p_fallback_weight, WeightTable *p_weights) {
	float left = 0;
	if (an->animation.is_valid()) {
		if (p_seek) {
			an->time = p_time;
			an->step = 0;
		} else {
			an->step = p_time;
			// Stepping backwards stops at 0 even in a looping animation: time 0.2 with step -0.5
			// gives 0.
			an->time = MAX(0.0f, an->time + p_time);
		}
		const float len = an->animation->get_length();
		const bool loop = an->animation->has_loop();
		// A zero length is kept out of fmod, which would return NaN. With length 2, time 2.5 wraps
		// to 0.5.
		if (loop && len != 0) {
			float r = std::fmod(an->time, len);
			if ((r < 0 && len > 0) || (r > 0 && len < 0)) {
				r += len;
			}
			an->time = r;
		} else if (!loop && an->time > len) {
			an->time = len;
		}

		// Stays true unless some track weighs enough; _blend_tracks then passes the node over,
		// though its time has still moved.
		an->skip = true;
		for (List<TrackLink>::Element *E = an->track_links.front(); E; E = E->next()) {
			TrackLink &tl = E->get();
			const NodePath path = an->animation->track_get_path(tl.track_index);
			if (an->filter.has(path)) {
				tl.weight = 0;
			} else {
				const float *w = p_weights ? p_weights->find_value(path) : nullptr;
				tl.weight = w ? *w : p_fallback_weight;
			}
			if (double(tl.weight) > 0.00001) {
				an->skip = false;
			}
		}
		// A loop of positive length never gets to 0 here, since its time wraps to below the
		// length. A one-shot playing it directly therefore does not end by itself.
		left = len - an->time;
	}

	if (!*r_prev_anim) {
		reached_animations = an;
	} else {
		(*r_prev_anim)->next_reached = an;
	}
	// The link may still hold a node from an earlier pass, so the new tail must be cut off.
	an->next_reached = nullptr;
	*r_prev_anim = an;
	return left;
}

float AnimationTreePlayer::_process_oneshot_node(OneShotNode *osn, AnimationNode **r_prev_anim, float p_time, bool p_seek, float p_fallback_weight, WeightTable *p_weights) {
	if (!osn->active) {
		// Input 1 is not evaluated while inactive, so its animations stand still.
		return _process_node(osn->inputs[0].source, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
	}
	if (p_seek) {
		osn->time = p_time;
	}
	// The first pass after a start seeks input 1 to p_time, whatever position its last run left it
	// at.
	const bool os_seek = osn->start_pending ? true : p_seek;

	float blend;
	// The pending case comes first because time and remaining still belong to the previous run.
	// Later, fade-in wins over fade-out: fade_in 0.5 at time 0.1 gives 0.2, and fade_out 0.4 with
	// 0.1 remaining gives 0.25.
	if (osn->start_pending) {
		osn->time = 0;
		blend = osn->fade_in > 0 ? 0 : 1;
	} else if (osn->fade_in > osn->time) {
		blend = osn->fade_in > 0 ? osn->time / osn->fade_in : 0;
	} else if (osn->fade_out != 0 && osn->fade_out > osn->remaining) {
		blend = osn->remaining / osn->fade_out;
	} else {
		blend = 1;
	}

	WeightTable os_weights = *p_weights;
	float os_fallback = p_fallback_weight;
	const float main_coeff = osn->mix ? 1.0f : float(1.0 - double(blend));
	// Filtered paths stay wholly with input 0: coefficient 1 here, 0 for the one-shot.
	_compute_weights(&p_fallback_weight, p_weights, main_coeff, &osn->filter, 1);
	_compute_weights(&os_fallback, &os_weights, blend, &osn->filter, 0);

	const float main_rem = _process_node(osn->inputs[0].source, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
	const float os_rem = _process_node(osn->inputs[1].source, r_prev_anim, p_time, os_seek, os_fallback, &os_weights);

	if (osn->start_pending) {
		osn->start_pending = false;
		osn->remaining = os_rem;
	}
	// A seek neither advances nor ends the shot. On a normal step, an input that reports 0, such
	// as an animation node without an animation, ends it at once.
	if (!p_seek) {
		osn->time += p_time;
		osn->remaining = os_rem;
		if (osn->remaining <= 0) {
			osn->active = false;
		}
	}
	return MAX(main_rem, osn->remaining);
}

float AnimationTreePlayer::_process_transition_node(TransitionNode *tn, AnimationNode **r_prev_anim, float p_time, bool p_seek, float p_fallback_weight, WeightTable *p_weights) {
	// Inputs deleted or dropped since the indices were set: keep both within
	// the inputs, and never evaluate one input twice in a pass.
	const int count = tn->inputs.size();
	if (tn->current >= count) {
		tn->current = count - 1;
	}
	if (tn->previous >= count || tn->previous == tn->current) {
		tn->previous = -1;
	}

	WeightTable prev_weights = *p_weights;
	float prev_fallback = p_fallback_weight;
	float rem;
	if (tn->previous < 0) {
		rem = _process_node(tn->inputs[tn->current].source, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
		if (p_seek) {
			tn->time = p_time;
		} else {
			tn->time += p_time;
		}
		// Advancing while xfade seconds remain lets the fade cover the tail: with 3 seconds and
		// xfade 0.5 it happens from 2.5 on. The last input wraps to input 0.
		if (tn->input_data[tn->current].auto_advance && rem <= tn->xfade) {
			tn->set_current((tn->current + 1) % count);
		}
		return rem;
	}

	const float blend = tn->xfade == 0 ? 1.0f : tn->previous_fade_left / tn->xfade;
	// With xfade 0.5 and 0.2 left, the previous input weighs 0.4 and the current one 0.6.
	_compute_weights(&p_fallback_weight, p_weights, 1.0f - blend);
	_compute_weights(&prev_fallback, &prev_weights, blend);
	if (!p_seek && tn->switched) {
		// The first step after a switch restarts the new input at 0.
		rem = _process_node(tn->inputs[tn->current].source, r_prev_anim, 0, true, p_fallback_weight, p_weights);
	} else {
		rem = _process_node(tn->inputs[tn->current].source, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
	}
	tn->switched = false;
	if (p_seek) {
		// A seek moves only the current input; the previous one gets a zero step and the fade does
		// not progress.
		_process_node(tn->inputs[tn->previous].source, r_prev_anim, 0, false, prev_fallback, &prev_weights);
		tn->time = p_time;
	} else {
		_process_node(tn->inputs[tn->previous].source, r_prev_anim, p_time, false, prev_fallback, &prev_weights);
		tn->time += p_time;
		tn->previous_fade_left -= p_time;
		if (tn->previous_fade_left < 0) {
			tn->previous = -1;
		}
	}
	return rem;
}

float AnimationTreePlayer::_process_node(const StringName &p_node, AnimationNode **r_prev_anim, float p_time, bool p_seek, float p_fallback_weight, WeightTable *p_weights) {
	// An unknown name counts as having no time left.
	ERR_FAIL_COND_V(!node_map.has(p_node), 0);
	NodeBase *nb = node_map[p_node];
	// Only the output node starts a context; every other kind scales one it was given.
	WeightTable empty;
	if (!p_weights) {
		p_weights = &empty;
	}

	switch (nb->type) {
		case NODE_OUTPUT: {
			WeightTable weights;
			return _process_node(nb->inputs[0].source, r_prev_anim, p_time, p_seek, p_fallback_weight, &weights);
		}
		case NODE_ANIMATION:
			return _process_animation_node(static_cast<AnimationNode *>(nb), r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
		case NODE_ONESHOT:
			return _process_oneshot_node(static_cast<OneShotNode *>(nb), r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
		case NODE_MIX: {
			const MixNode *mn = static_cast<MixNode *>(nb);
			// Copied before input 0 runs, because nodes below it scale the caller's table in
			// place. Input 0 keeps its full weight, so the total exceeds 1 for a positive amount.
			WeightTable second = *p_weights;
			float second_fallback = p_fallback_weight;
			_compute_weights(&second_fallback, &second, mn->amount);
			const float rem = _process_node(mn->inputs[0].source, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			_process_node(mn->inputs[1].source, r_prev_anim, p_time, p_seek, second_fallback, &second);
			return rem;
		}
		case NODE_BLEND2: {
			Blend2Node *bn = static_cast<Blend2Node *>(nb);
			WeightTable second = *p_weights;
			float second_fallback = p_fallback_weight;
			_compute_weights(&p_fallback_weight, p_weights, 1.0f - bn->amount, &bn->filter, 1);
			_compute_weights(&second_fallback, &second, bn->amount, &bn->filter, 0);
			const float rem = _process_node(bn->inputs[0].source, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			_process_node(bn->inputs[1].source, r_prev_anim, p_time, p_seek, second_fallback, &second);
			return rem;
		}
		case NODE_BLEND3: {
			const Blend3Node *bn = static_cast<Blend3Node *>(nb);
			// Input 1 is the centre: -0.25 gives input 0 0.25, input 1 0.75 and input 2 nothing.
			const float a = bn->amount;
			const float lower = a < 0 ? -a : 0;
			const float main = a < 0 ? 1 + a : 1 - a;
			const float upper = a < 0 ? 0 : a;
			WeightTable upper_weights = *p_weights;
			WeightTable lower_weights = *p_weights;
			float upper_fallback = p_fallback_weight;
			float lower_fallback = p_fallback_weight;
			_compute_weights(&upper_fallback, &upper_weights, upper);
			_compute_weights(&p_fallback_weight, p_weights, main);
			_compute_weights(&lower_fallback, &lower_weights, lower);
			const float rem = _process_node(bn->inputs[1].source, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			_process_node(bn->inputs[0].source, r_prev_anim, p_time, p_seek, lower_fallback, &lower_weights);
			_process_node(bn->inputs[2].source, r_prev_anim, p_time, p_seek, upper_fallback, &upper_weights);
			return rem;
		}
		case NODE_BLEND4: {
			const Blend4Node *bn = static_cast<Blend4Node *>(nb);
			// Two independent pairs are added together, so their coefficients total 2, not 1.
			WeightTable weights_a = *p_weights, weights_b = *p_weights, weights_c = *p_weights;
			float fallback_a = p_fallback_weight, fallback_b = p_fallback_weight, fallback_c = p_fallback_weight;
			_compute_weights(&p_fallback_weight, p_weights, 1.0f - bn->amount.x);
			_compute_weights(&fallback_a, &weights_a, bn->amount.x);
			_compute_weights(&fallback_b, &weights_b, 1.0f - bn->amount.y);
			_compute_weights(&fallback_c, &weights_c, bn->amount.y);
			const float rem0 = _process_node(bn->inputs[0].source, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			_process_node(bn->inputs[1].source, r_prev_anim, p_time, p_seek, fallback_a, &weights_a);
			const float rem2 = _process_node(bn->inputs[2].source, r_prev_anim, p_time, p_seek, fallback_b, &weights_b);
			_process_node(bn->inputs[3].source, r_prev_anim, p_time, p_seek, fallback_c, &weights_c);
			return MAX(rem0, rem2);
		}
		case NODE_TIMESCALE: {
			const TimeScaleNode *tsn = static_cast<TimeScaleNode *>(nb);
			float rem;
			if (!p_seek) {
				// Only steps are scaled; a seek position passes through unchanged.
				rem = _process_node(tsn->inputs[0].source, r_prev_anim, p_time * tsn->scale, false, p_fallback_weight, p_weights);
			} else {
				rem = _process_node(tsn->inputs[0].source, r_prev_anim, p_time, true, p_fallback_weight, p_weights);
			}
			if (tsn->scale == 0) {
				return std::numeric_limits<float>::infinity();
			}
			// Converts back to the caller's time: 2 seconds left at scale 0.5 take 4. At scale 0
			// the input never finishes, hence the infinity above.
			return rem / tsn->scale;
		}
		case NODE_TIMESEEK: {
			TimeSeekNode *tsn = static_cast<TimeSeekNode *>(nb);
			if (tsn->seek_position >= 0 && !p_seek) {
				p_time = tsn->seek_position;
				p_seek = true;
			}
			// The request is dropped even when a seek from above overrode it.
			tsn->seek_position = -1;
			return _process_node(tsn->inputs[0].source, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
		}
		case NODE_TRANSITION:
			return _process_transition_node(static_cast<TransitionNode *>(nb), r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
		default:
			break;
	}
	return 0;
}
