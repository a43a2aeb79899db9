// Embedded assets.
//
// Every file under assets/ (and every generated asset such as a building template) is compiled into
// the program as an element_t: an unsigned 64-bit byte count followed by the bytes, then one zero
// byte that the count does not include, so a text asset (a shader source) is also a C string.
// Nothing is read from disk at run time. The build generates <elements.h>, which declares one
// `const element_t` per asset, named from its path (blocks/floor0.png -> blocks_floor0_png), and a
// table of all of them for look-up by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zven {

struct element_t {
    std::uint64_t size;  // byte count, trailing zero not included

    // The bytes follow the count directly in the embedded image. The empty asm hides the
    // pointer's origin from the optimiser, which would otherwise treat reads past the 8-byte
    // struct as out of bounds.
    const unsigned char* data() const noexcept {
        const unsigned char* base = reinterpret_cast<const unsigned char*>(this);
        __asm__("" : "+r"(base));
        return base + sizeof(std::uint64_t);
    }
    const char* text() const noexcept { return reinterpret_cast<const char*>(data()); }
};
static_assert(sizeof(element_t) == 8);

struct element_entry {
    const char* name;
    const element_t* element;
};

}  // namespace zven
