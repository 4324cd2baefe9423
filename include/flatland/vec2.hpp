#pragma once

// The 2-vectors shared by the whole library: float directions, signed points of the unbounded
// plane and unsigned sizes and cell coordinates of dense grids, and their text forms in failed
// checks (`Vec2I64 { x: -1, y: 2 }`).

#include <cstdint>
#include <glm/ext/vector_float2.hpp>
#include <glm/ext/vector_int2_sized.hpp>
#include <glm/ext/vector_uint2_sized.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include <flatland/text_form.hpp>

namespace flatland {

using Vec2 = glm::vec2;
using Vec2I64 = glm::i64vec2;
using Vec2U64 = glm::u64vec2;

}  // namespace flatland

// glm's vectors live in glm's namespace, which is not ours to extend, hence the specialisation.
template <class T, glm::qualifier Q>
struct flatland::core::TextForm<glm::vec<2, T, Q>> {
    static void write(std::string& out, const glm::vec<2, T, Q>& value) {
        RecordForm(out, type_name()).field("x", value.x).field("y", value.y).finish();
    }

  private:
    static constexpr std::string_view type_name() {
        if constexpr (std::is_same_v<T, float>) {
            return "Vec2";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return "Vec2I64";
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            return "Vec2U64";
        } else {
            return "vec2";
        }
    }
};
