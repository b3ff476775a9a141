#include "byte_reader.h"
#include "readers.h"

void readOrion(std::span<const std::uint8_t>, ModelType, Model&) { failLoad("reading orion msh files is not supported yet"); }
