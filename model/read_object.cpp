#include "byte_reader.h"
#include "readers.h"

void readEditorObject(std::span<const std::uint8_t>, Model&) { failLoad("reading editor objects is not supported yet"); }
