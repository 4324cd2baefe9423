#pragma once

// The whole 2D library: grid collections, colours and planar angles.

#include "collections/grid_2d.hpp"
#include "collections/sparse_grid_2d.hpp"
#include "color/color_type.hpp"
#include "flatland_types.hpp"
#include "glmh/angle.hpp"
