/*
 * Writes a color's text form as a record named `Color`, with its fields in the order r, g, b, a.
 */
#include <string>

#include <flatland/check.hpp>
#include <flatland/color.hpp>
#include <flatland/text_form.hpp>

namespace flatland::color::color_type {

void write_text_form(std::string& out, const Color& color) {
    core::RecordForm(out, "Color")
        .field("r", color.r)
        .field("g", color.g)
        .field("b", color.b)
        .field("a", color.a)
        .finish();
}

}  // namespace flatland::color::color_type
