#include "byte_reader.h"
#include "readers.h"

void readM2033(std::span<const std::uint8_t>, ModelType, Model&) { failLoad("reading m2033 models is not supported yet"); }
