// loadImageLibrary: the image library's shared objects, opened at run time.
#include "image_library.h"

#include <dlfcn.h>

namespace {

// error is empty only when every entry of the table was found.
struct Loaded {
    ImageLibrary table{};
    std::string error;  // empty once the table is whole
};

// The utilities' object names the library itself among the objects it needs.
constexpr const char* libraryName = "libIL.so.1";
constexpr const char* utilitiesName = "libILU.so.1";

template <class Function>
bool find(void* object, const char* name, Function& function, std::string& error) {
    // This clears any earlier loader error, so the message read after a failed dlsym belongs to
    // this lookup. When the loader gives no message, the name itself is reported missing.
    dlerror();
    void* address = dlsym(object, name);
    if (!address) {
        const char* why = dlerror();
        error = why ? why : std::string(name) + " is missing";
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}

Loaded openLibrary() {
    Loaded loaded;
    std::string& error = loaded.error;
    // RTLD_NOW resolves every symbol at open time, so a missing dependency fails here rather than
    // at a later call. RTLD_LOCAL keeps the symbols out of the global namespace, so they are
    // reached only through these handles.
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    // The utilities are only opened once the library itself has opened.
    void* utilities = library ? dlopen(utilitiesName, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!library || !utilities) {
        const char* why = dlerror();
        error = why ? why : "cannot be opened";
        return loaded;
    }
    // Stops at the first function that is missing, with the loader's reason in `error`.
    ImageLibrary& t = loaded.table;
    // The && chain stops at the first name that is not found. The entries after it stay null from
    // the value-initialised table, and error is left non-empty.
    find(library, "ilInit", t.init, error) && find(library, "ilShutDown", t.shutDown, error) &&
        find(library, "ilGenImages", t.genImages, error) && find(library, "ilBindImage", t.bindImage, error) &&
        find(library, "ilDeleteImages", t.deleteImages, error) && find(library, "ilLoadL", t.loadL, error) &&
        find(library, "ilLoadImage", t.loadImage, error) && find(library, "ilGetInteger", t.getInteger, error) &&
        find(library, "ilGetData", t.getData, error) && find(library, "ilConvertImage", t.convertImage, error) &&
        find(library, "ilEnable", t.enable, error) && find(library, "ilOriginFunc", t.originFunc, error) &&
        find(utilities, "iluInit", t.iluInit, error) && find(utilities, "iluScale", t.iluScale, error) &&
        find(utilities, "iluImageParameter", t.iluImageParameter, error);
    return loaded;
}

}  // namespace

const ImageLibrary* loadImageLibrary(std::string& why) {
    // The function-local static is initialised once. A failure is kept too, so later calls do not
    // retry and report the same reason.
    static const Loaded loaded = openLibrary();
    if (!loaded.error.empty()) {
        why = "the image library cannot be loaded: " + loaded.error;
        return nullptr;
    }
    return &loaded.table;
}
