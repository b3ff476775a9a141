// Folder mode of the converter: every model under a source folder converted into a
// mirrored tree under a destination folder, in parallel, incrementally, with a
// progress line, a summary and an exit status. It knows nothing of the writers: the
// caller hands it the conversion of one file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct FileOutcome {
    bool ok = false;
    std::string error;  // why, when not ok
};

// Converts one model file to `destination` (written through a temporary file).
using ConvertOne =
    std::function<FileOutcome(const std::filesystem::path& source, const std::filesystem::path& destination)>;
// What an output of `source` depends on besides the source: the files it was made from
// (textures, motion files), each of which must be older than the output, and the files
// that are written with it and that it refers to (the PNG copies of its textures),
// each of which must exist. Their times are not compared with the output's: one written
// just before the output may carry the same time.
struct OutputInputs {
    std::vector<std::filesystem::path> madeFrom, writtenWith;
};
// An output is kept only when its inputs allow it; nothing when they cannot be told,
// and then the file is converted again.
using InputsOf = std::function<std::optional<OutputInputs>(const std::filesystem::path& source)>;

struct FolderJob {
    std::filesystem::path sourceDir, destinationDir;
    std::string extension;  // of the outputs, with its dot
    unsigned jobs = 0;      // worker threads; 0 is one per core
    bool force = false;     // rewrite outputs that are up to date
    ConvertOne convert;
    InputsOf inputsOf;  // may be empty: the source alone
    // Folders that must not lie inside the source folder either (the textures folder).
    std::vector<std::filesystem::path> moreOutputDirs;
};

// Runs the job; returns the exit status: 0 when nothing failed, 1 when a file failed
// or the folders are refused, 130 or 143 after SIGINT or SIGTERM.
int runFolderMode(const FolderJob& job);

// True when the first bytes of a file make it a model for folder mode: one that the
// load driver reads (DDS images excepted, they are textures here), or any file whose
// name has a model extension (it fails to load and is reported).
bool isFolderModel(const std::filesystem::path& file);

// Whether `path` names a model extension (".ogf", ".object" and the other inputs').
bool hasModelExtension(const std::filesystem::path& path);

// `inner` is `outer` or lies inside it (both made absolute and normal first).
bool isSameOrInside(const std::filesystem::path& inner, const std::filesystem::path& outer);
