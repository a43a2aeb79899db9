// Text table listing and the artifact description filler (see text_table.h).

#include "bridge/text_table.h"

#include <cstdio>
#include <cstring>

#include "bridge/artifact_catalogue.h"
#include "bridge/block_catalogue.h"

namespace zven {

// Each row becomes {"T_Play", &T_Play}: the # operator turns the identifier into its name string,
// and the address points at the inline constant from text_table.h, so the entries keep the table's
// order.
#define ZVEN_LIST_TEXT(name, code, string) text_entry{#name, &name},
// constinit makes the compiler reject this definition unless every element is a constant
// expression, so the table is built at compile time and needs no start-up code.
constinit const text_entry textTable[TEXT_COUNT] = {ZVEN_TEXT_TABLE(ZVEN_LIST_TEXT)};
#undef ZVEN_LIST_TEXT

#define ZVEN_COUNT_TEXT(name, code, string) +1
// Each row expands to +1 after a leading 0, so 217 rows add up to 217, and adding or removing a
// row without changing TEXT_COUNT stops the build here.
static_assert(0 ZVEN_TEXT_TABLE(ZVEN_COUNT_TEXT) == TEXT_COUNT);
#undef ZVEN_COUNT_TEXT

namespace {

// The block the artifact's primary usage places.
const block_st& placedBlock(const artifact_st& artifactIQ, zint_t layer) {
    // layer & 1 keeps the first index at 0 or 1 whatever the usage stores, so only block[0] or
    // block[1] is ever read, and the usage's represent field picks the block within it.
    return block[layer & 1][artifactIQ.primary.sub.place.represent];
}

// snprintf reports the length it wanted; turn that into the number of characters written.
std::size_t written(int wanted, std::size_t bufferSZ) {
    if (wanted < 0 || bufferSZ == 0) return 0;
    const std::size_t want = static_cast<std::size_t>(wanted);
    // For example, with bufferSZ at 256, a wanted length of 40 gives 40, 300 gives 255 (the
    // characters that fit before the terminator), and a negative result gives 0.
    return want < bufferSZ ? want : bufferSZ - 1;
}

}  // namespace

std::size_t fillArtifactDescription(char* buffer, std::size_t bufferSZ, const artifact_st& artifactIQ) {
    if (!buffer || bufferSZ == 0) return 0;
    const translate_t* desc = artifactIQ.desc;
    if (!desc || !desc->text) {
        buffer[0] = '\0';
        return 0;
    }
    // The text is a format only under the codes below, whose placeholders the text table pins
    // (each code's texts take exactly the values passed here).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const usage_st& primary = artifactIQ.primary;
    int wanted;
    switch (desc->format) {
        case SWORD_FORMAT:
            wanted = std::snprintf(buffer, bufferSZ, desc->text,
                                   static_cast<unsigned long long>(primary.sub.slice.decay));
            break;
        case BROADSWORD_FORMAT:
            wanted = std::snprintf(buffer, bufferSZ, desc->text,
                                   static_cast<unsigned long long>(primary.sub.slice.decay),
                                   static_cast<unsigned long long>(artifactIQ.defense[ATTACK_DAMAGE]));
            break;
        case BREAKER_FORMAT:
            wanted = std::snprintf(buffer, bufferSZ, desc->text, static_cast<double>(primary.useTM),
                                   static_cast<double>(primary.range));
            break;
        case TIMING_FORMAT:
            wanted = std::snprintf(
                buffer, bufferSZ, desc->text,
                static_cast<unsigned long long>(
                    placedBlock(artifactIQ, primary.sub.place.layer).sub.timeCheck.duration / 60));
            break;
        case NOURISH_FORMAT:
            wanted = std::snprintf(
                buffer, bufferSZ, desc->text,
                static_cast<unsigned long long>(placedBlock(artifactIQ, primary.sub.place.layer).sub.zEnergy));
            break;
        case FISHING_FORMAT:
            wanted = std::snprintf(buffer, bufferSZ, desc->text, static_cast<double>(primary.useTM));
            break;
        case PORTSTONE_FORMAT:
            // Layer 1 is fixed here rather than taken from the usage's own place layer.
            wanted = std::snprintf(buffer, bufferSZ, desc->text,
                                   static_cast<unsigned>(placedBlock(artifactIQ, 1).sub.Portstone.radius));
            break;
        case NO_FORMAT:
        default:
            // The text goes through "%s", so a percent sign in it is printed as it stands and is
            // never read as a directive.
            wanted = std::snprintf(buffer, bufferSZ, "%s", desc->text);
            break;
    }
#pragma GCC diagnostic pop
    return written(wanted, bufferSZ);
}

}  // namespace zven
