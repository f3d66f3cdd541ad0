// Writes the sample image installed for a first session: 8 KiB, the size of a 27C64,
// that the display shows recognisably: a line of text at the start of every 256
// bytes, a rising count of bytes after it, and FF in the last 256 bytes so that the
// checksum of a partly programmed device differs from the image's.
//   velkor_make_sample_image OUTPUT
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kImageBytes = 8192;
constexpr size_t kPageBytes = 256;
constexpr size_t kTextBytes = 32;  // two rows of the display

std::vector<unsigned char> SampleImage() {
  std::vector<unsigned char> image(kImageBytes, 0xFF);
  for (size_t page = 0; page + kPageBytes < kImageBytes; page += kPageBytes) {
    char line[32];
    std::snprintf(line, sizeof line, "Velkor sample image, page %02zx", page / kPageBytes);
    std::string text(line);
    text.resize(kTextBytes, ' ');
    for (size_t k = 0; k < kPageBytes; ++k) {
      image[page + k] = k < text.size() ? static_cast<unsigned char>(text[k])
                                        : static_cast<unsigned char>(k);
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velkor_make_sample_image OUTPUT\n");
    return 2;
  }
  const std::vector<unsigned char> image = SampleImage();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
