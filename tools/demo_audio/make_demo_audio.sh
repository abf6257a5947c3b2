#!/usr/bin/env bash
# Makes the demo's music and sound effects from nothing but synthesis (sox,
# oggenc), then wraps them as the engine's stream resources with
# qv_audio_wrap. Usage: make_demo_audio.sh WRAP_TOOL OUT_DIR
# OUT_DIR/audio/ receives music.oggstr (a looping 8-second tune), and
# jump.sample, coin.sample and hit.sample.
set -euo pipefail
wrap=$1
out=$2/audio
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rate=44100

# One note of the lead: a plucked string, 0.25 s.
note() { sox -q -n -r $rate -c 2 -b 16 "$work/$1.wav" synth 0.25 pluck "$2" fade 0 0.25 0.05 vol 0.5; }
# One bar of the bass: a soft square, 1 s.
bass() { sox -q -n -r $rate -c 2 -b 16 "$work/$1.wav" synth 1 square "$2" lowpass 800 fade 0.01 1 0.1 vol 0.25; }

melody=(C5 E5 G5 E5 A4 C5 E5 C5 F4 A4 C5 A4 G4 B4 D5 G5
        C5 E5 G5 C6 A4 C5 E5 A5 F4 A4 C5 F5 G4 B4 D5 B4)
lead=()
for i in "${!melody[@]}"; do
	note "lead$i" "${melody[$i]}"
	lead+=("$work/lead$i.wav")
done
sox -q "${lead[@]}" "$work/lead.wav"

roots=(C2 A1 F1 G1 C2 A1 F1 G1)
low=()
for i in "${!roots[@]}"; do
	bass "bass$i" "${roots[$i]}"
	low+=("$work/bass$i.wav")
done
sox -q "${low[@]}" "$work/bass.wav"

sox -q -m "$work/lead.wav" "$work/bass.wav" "$work/music.wav" reverb 30 norm -3
oggenc -Q -q 4 -o "$work/music.ogg" "$work/music.wav"
"$wrap" ogg "$work/music.ogg" "$out/music.oggstr" loop

sfx() {
	local name=$1
	shift
	sox -q -n -r $rate -c 1 -b 16 -e signed-integer -L -t raw "$work/$name.raw" "$@"
	"$wrap" pcm16 "$work/$name.raw" $rate 1 "$out/$name.sample"
}
sfx jump synth 0.15 sine 300-900 fade 0 0.15 0.05 vol 0.6
sfx coin synth 0.08 square 988 : synth 0.22 square 1319 fade 0 0.22 0.15 vol 0.3
sfx hit synth 0.12 brownnoise fade 0 0.12 0.1 vol 0.8
