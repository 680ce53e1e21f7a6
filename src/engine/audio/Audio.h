// The audio layer's public header: clips (WAV, Ogg Vorbis), sound sources and the mixer on
// OpenAL Soft or the null device, and their scene components (SoundSource, SoundListener).
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Loudness.h"
#include "engine/audio/SoundComponents.h"
