// What the particle techniques share: the sprite sheet's layout.
#ifndef PARTICLE_GLSL
#define PARTICLE_GLSL

BUFFER(12) uniform ParticleFrames_ {
  vec2 ParticleFrames;  // columns, rows
};

#endif
