#pragma once
// The game's particle effects are object templates, not particle files:
// the template's typed parameters describe an emitter (image and frames,
// colour, sizes, lives, velocities, source shape). `createParticles` reads
// them into an engine emitter and places it with a matrix, whose average
// axis length scales the sizes and whose rotation turns the velocities.
//
// A template whose "Reborn" is false starts full and empties as its
// particles die; every other emitter keeps respawning.

#include "core/uid.h"
#include "math/matrix.h"
#include "mesh/particles.h"

// False, with the emitter untouched, for a zero id or a template that
// cannot be loaded; true once the emitter is set up.
ZR::Bool createParticles(const ZR::UID& object_id, const ZR::Matrix& matrix, ZR::Particles& particles);
