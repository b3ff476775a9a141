// The image library (DevIL) and its utilities, loaded when the first image is wanted
// rather than when a program starts: a conversion without textures, which is most of
// them, does not pay for mapping the image library and the dozen libraries it brings
// (about a millisecond and a half of every run). Its functions are called through
// this table, found by name when it is loaded.
#pragma once

#include <IL/il.h>
#include <IL/ilu.h>

#include <string>

struct ImageLibrary {
    decltype(&::ilInit) init;
    decltype(&::ilShutDown) shutDown;
    decltype(&::ilGenImages) genImages;
    decltype(&::ilBindImage) bindImage;
    decltype(&::ilDeleteImages) deleteImages;
    decltype(&::ilLoadL) loadL;
    decltype(&::ilLoadImage) loadImage;
    decltype(&::ilGetInteger) getInteger;
    decltype(&::ilGetData) getData;
    decltype(&::ilConvertImage) convertImage;
    decltype(&::ilEnable) enable;
    decltype(&::ilOriginFunc) originFunc;
    decltype(&::iluInit) iluInit;
    decltype(&::iluScale) iluScale;
    decltype(&::iluImageParameter) iluImageParameter;
};

// Loads the library once (later calls give the first answer): its table, or null with
// the loader's reason in `why`.
const ImageLibrary* loadImageLibrary(std::string& why);
