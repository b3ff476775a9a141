#include "byte_reader.h"
#include "readers.h"

void readDs2md(std::span<const std::uint8_t>, Model&) { failLoad("reading ds2md files is not supported yet"); }
