#include "byte_reader.h"
#include "readers.h"

void readDdsQuad(std::span<const std::uint8_t>, Model&) { failLoad("reading DDS images is not supported yet"); }
