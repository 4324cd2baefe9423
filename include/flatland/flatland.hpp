#pragma once

// The whole 2D library: grid collections, colours and planar angles.

#include <flatland/angle.hpp>
#include <flatland/color.hpp>
#include <flatland/grid_2d.hpp>
#include <flatland/sparse_grid_2d.hpp>
#include <flatland/vec2.hpp>
