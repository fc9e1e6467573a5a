// Degree texts and distances between places.
//
// Texts are UTF-8; the degree sign counts as one character, so the texts are
// worked on in their 1252 form. Numbers are written and read in the C locale.
#pragma once

#include <string>

// FormatDegrees flags.
constexpr int DEGREES_COMPACT = 0x10;      // degrees, then minutes and seconds only while not zero
constexpr int DEGREES_DEGREES = 0x01;
constexpr int DEGREES_MINUTES = 0x02;
constexpr int DEGREES_SECONDS = 0x04;
constexpr int DEGREES_DECIMAL = 0x08;      // with the three above: seconds with two decimals
constexpr int DEGREES_NORTH_SOUTH = 0x20;
constexpr int DEGREES_EAST_WEST = 0x40;    // only without DEGREES_NORTH_SOUTH

// Replaces text with the value as degrees, minutes and seconds, rounded to
// the nearest unit of the last field shown (carried into the minutes and
// degrees), and an optional hemisphere letter. Returns 1.
int FormatDegrees(double degrees, std::string& text, int flags);

// Reads degrees, minutes and seconds back: three digit runs, each followed
// by one separator character; negative when the text holds W, w, S or s.
double ParseDegrees(const std::string& text);

// Kilometres along the great circle; degrees, north and east positive.
double GreatCircleDistance(double latitude1, double longitude1, double latitude2, double longitude2);
