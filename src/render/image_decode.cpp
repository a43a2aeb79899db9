#include "render/image_decode.h"

#include <stb/stb_image.h>

#include <limits>
#include <utility>

namespace zven {

decoded_image decodeImage(const element_t* file) {
    decoded_image image;
    image.file = file;
    if (file->size > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        image.failure = "image too large";
        return image;
    }
    // Always four channels: the upload reads RGBA bytes, so an image stored with fewer channels
    // must not be handed over as it is.
    int channels = 0;
    image.pixels = stbi_load_from_memory(file->data(), static_cast<int>(file->size), &image.width,
                                         &image.height, &channels, STBI_rgb_alpha);
    // The decoder keeps its failure reason per thread: read it on the thread that decoded.
    if (!image.pixels) image.failure = stbi_failure_reason();
    return image;
}

void freeDecodedImage(decoded_image& image) {
    if (image.pixels) stbi_image_free(image.pixels);
    image.pixels = nullptr;
}

ImageBatch::~ImageBatch() {
    join();
    for (decoded_image& image : images_) freeDecodedImage(image);
}

void ImageBatch::start(std::vector<const element_t*> files, unsigned threads) {
    join();
    for (decoded_image& image : images_) freeDecodedImage(image);
    files_ = std::move(files);
    images_.assign(files_.size(), decoded_image{});
    next_.store(0);
    if (threads == 0) threads = 1;
    if (threads > files_.size()) threads = static_cast<unsigned>(files_.size());
    for (unsigned t = 0; t < threads; ++t)
        workers_.emplace_back([this] {
            for (std::size_t i = next_.fetch_add(1); i < files_.size(); i = next_.fetch_add(1))
                images_[i] = decodeImage(files_[i]);
        });
}

std::vector<decoded_image> ImageBatch::take() {
    join();
    files_.clear();
    return std::exchange(images_, {});
}

void ImageBatch::join() {
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
    workers_.clear();
}

}  // namespace zven
