/*
 * Weights each byte by its position: "ab" gives 293, "ba" 292.
 */
#include "base/keyed_table.h"

std::uint32_t KeyHash(std::string_view Key) {
    std::uint32_t Hash = 0;
    std::uint32_t Position = 0;
    for (char C : Key) Hash += ++Position * static_cast<unsigned char>(C);
    return Hash;
}
