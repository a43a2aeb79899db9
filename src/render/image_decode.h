// Decoding embedded images to RGBA bytes on worker threads.
//
// The interface atlases and the menu background take most of the start-up time when they are
// decoded on the main thread. An ImageBatch decodes them on its own threads while the main thread
// opens the window and starts GL; the main thread then takes the images in the order they were
// given and uploads them. Decoding touches no GL state, so it needs no context.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "bridge/element.h"

namespace zven {

struct decoded_image {
    const element_t* file = nullptr;
    unsigned char* pixels = nullptr;  // width × height × 4 bytes, or null when decoding failed
    int width = 0;
    int height = 0;
    const char* failure = nullptr;    // the decoder's reason when pixels is null
};

// Decodes one embedded image to four channels on the calling thread.
decoded_image decodeImage(const element_t* file);

// Frees the pixels of an image (null is fine) and clears them.
void freeDecodedImage(decoded_image& image);

class ImageBatch {
public:
    ImageBatch() = default;
    ImageBatch(const ImageBatch&) = delete;
    ImageBatch& operator=(const ImageBatch&) = delete;
    // Waits for the workers and frees every image not taken.
    ~ImageBatch();

    // Starts decoding `files` on `threads` worker threads (at least one). Only on an idle batch.
    void start(std::vector<const element_t*> files, unsigned threads);

    // Whether start ran and the images were not all taken back yet.
    bool started() const noexcept { return !files_.empty(); }

    // Waits for every decode and returns the images in the order of the files; the caller owns the
    // pixels from then on (freeDecodedImage) and the batch is idle again.
    std::vector<decoded_image> take();

private:
    void join();

    std::vector<const element_t*> files_;
    std::vector<decoded_image> images_;  // slot i written only by the worker that claimed index i
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> workers_;
};

}  // namespace zven
