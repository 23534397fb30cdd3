// The graphics configuration format: an indented "key: value" text naming
// the image folder and the items cut from its pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of the configuration.
struct TGraphicLibraryCFLine {
    std::int32_t Indent = 0;  // leading blanks; a tab ends the indentation
    std::string Key;
    std::string Value;
};

// One item as configured; every field starts empty or 0.
struct TGraphicLibraryItemConfig {
    std::string FileName;
    std::string Name;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t OriginX = 0;
    std::int32_t OriginY = 0;
    std::string Type;
};

struct TGraphicLibraryConfig {
    std::string Path;  // the image folder, relative to the program's directory
    std::vector<TGraphicLibraryItemConfig> Items;
};

// Splits one line (without its line end) into indentation, key and value.
TGraphicLibraryCFLine ParseLine(std::string_view Line);

// A configuration value as a number: a decimal integer that fits 32 bits,
// with an optional sign; anything else reads as 0.
std::int32_t ParseConfigNumber(std::string_view Value);

// Parses the whole configuration. Returns 0 on success, otherwise the 1-based
// number of the first line of none of the accepted forms.
std::uint32_t ParseGraphicConfig(std::string_view Bytes, TGraphicLibraryConfig& Config);
