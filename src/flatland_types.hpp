#pragma once

// The 2-vectors shared by the whole library: float directions, signed points of the unbounded
// plane and unsigned sizes and cell coordinates of dense grids.

#include <glm/ext/vector_float2.hpp>
#include <glm/ext/vector_int2_sized.hpp>
#include <glm/ext/vector_uint2_sized.hpp>

namespace flatland {

using Vec2 = glm::vec2;
using Vec2I64 = glm::i64vec2;
using Vec2U64 = glm::u64vec2;

}  // namespace flatland
