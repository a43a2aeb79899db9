// Synthesised sound samples: select click, damage thud, five mining sounds, flame shot, ignition.
// Each is mono, under one second, starts and ends at silence, and is normalised so that its
// loudest 10 ms have the same level as every other sample's, with the peak kept below full scale.
#pragma once

#include <string>
#include <vector>

namespace zven::art {

struct Sound {
    std::string path;          // relative to assets/, e.g. "select.flac"
    int rate;                  // samples per second
    std::vector<float> data;   // -1 … 1
};

std::vector<Sound> makeSounds();

// Writes 16-bit mono FLAC with libsndfile; false on failure.
bool writeFlac(const std::string& path, const Sound& s);

// Loudness measure used for normalising: the largest RMS over 10 ms windows.
float windowRms(const std::vector<float>& data, int rate);

}  // namespace zven::art
