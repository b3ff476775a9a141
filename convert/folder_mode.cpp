#include "folder_mode.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <thread>

#include "model.h"
#include "progress.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void onStopSignal(int number) { caughtSignal = number; }

// SIGINT and SIGTERM only set the flag for the run's lifetime; the previous handlers
// come back afterwards.
class StopSignals {
public:
    StopSignals() {
        caughtSignal = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
};

bool stopRequested() { return caughtSignal != 0; }

// A model found: all that is held per model until it is converted (a few dozen bytes,
// so that memory hardly grows with the tree).
struct Item {
    std::uintmax_t size = 0;
    std::string relative;  // of the source, under the source folder, '/' separated
};

// The relative output path of a relative source path: the extension of its last
// component replaced, or appended when it has none.
std::string outputOf(const std::string& relative, const std::string& extension) {
    const std::size_t nameStart = relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/') + 1;
    const std::size_t dot = relative.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return (hasExtension ? relative.substr(0, dot) : relative) + extension;
}

fs::path normalAbsolute(const fs::path& path) {
    std::error_code error;
    fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) full = fs::absolute(path, error).lexically_normal();
    return full;
}

// Why nothing is written through the link at `path`.
std::string linkRefused(const fs::path& path) {
    std::string why = "'";
    why += path.string();
    why += "' is a symbolic link; nothing is written through it";
    return why;
}

// The folders below `base` down to `parent` exist as real folders, created where
// missing; a link or a file among them stops the write.
bool makeFolders(const fs::path& base, const fs::path& relativeParent, std::string& why) {
    fs::path at = base;
    for (const fs::path& part : relativeParent) {
        at /= part;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(at, error);
        if (fs::is_symlink(status)) {
            why = linkRefused(at);
            return false;
        }
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) {
            why = "cannot create the folder '" + at.string() + "': a file is in the way";
            return false;
        }
        // Another worker may create it at the same time.
        if (!fs::create_directory(at, error) && !fs::is_directory(fs::symlink_status(at, error))) {
            why = "cannot create the folder '" + at.string() + "': " + error.message();
            return false;
        }
    }
    return true;
}

// Modification time of `path`, or nothing when it cannot be read.
std::optional<fs::file_time_type> modified(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return time;
}

bool upToDate(const FolderJob& job, const fs::path& source, const fs::path& output) {
    const auto outputTime = modified(output), sourceTime = modified(source);
    if (!outputTime || !sourceTime || *outputTime <= *sourceTime) return false;
    if (!job.inputsOf) return true;
    const auto inputs = job.inputsOf(source);
    if (!inputs) return false;
    return std::all_of(inputs->madeFrom.begin(), inputs->madeFrom.end(),
                       [&](const fs::path& input) {
                           const auto inputTime = modified(input);
                           return inputTime && *inputTime < *outputTime;
                       }) &&
           std::all_of(inputs->writtenWith.begin(), inputs->writtenWith.end(),
                       [&](const fs::path& file) { return modified(file).has_value(); });
}

// The models under the source folder, with their outputs; everything else counted as
// skipped. Links to folders are not followed.
std::vector<Item> walk(const FolderJob& job, Progress& progress) {
    std::vector<Item> items;
    std::error_code error;
    fs::recursive_directory_iterator it(job.sourceDir, fs::directory_options::skip_permission_denied, error), end;
    if (error) {
        progress.failed(job.sourceDir.string(), error.message());
        return items;
    }
    for (; it != end && !stopRequested(); it.increment(error)) {
        if (error) {
            progress.failed(job.sourceDir.string(), "cannot read the folder: " + error.message());
            break;
        }
        const fs::directory_entry& entry = *it;
        std::error_code statusError;
        if (entry.is_symlink(statusError) && entry.is_directory(statusError)) {
            progress.note("not following the link to a folder '" + entry.path().string() + "'");
            progress.skipped();
            continue;
        }
        if (entry.is_directory(statusError)) continue;
        if (!entry.is_regular_file(statusError) || !isFolderModel(entry.path())) {
            progress.skipped();
            continue;
        }
        Item item;
        item.size = entry.file_size(statusError);
        item.relative = entry.path().lexically_relative(job.sourceDir).generic_string();
        items.push_back(std::move(item));
    }
    return items;
}

// Two sources with the same output: the first by name is converted, the others fail.
void dropClashes(std::vector<Item>& items, const FolderJob& job, Progress& progress) {
    const auto output = [&](const Item& item) { return outputOf(item.relative, job.extension); };
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        const std::string outA = output(a), outB = output(b);
        return outA != outB ? outA < outB : a.relative < b.relative;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (kept > 0 && output(items[i]) == output(items[kept - 1])) {
            progress.failed((job.sourceDir / items[i].relative).string(),
                            "gives the same output '" + (job.destinationDir / output(items[i])).string() + "' as '" +
                                (job.sourceDir / items[kept - 1].relative).string() + "'; not converted");
            continue;
        }
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
}

void convertItem(const FolderJob& job, const Item& item, Progress& progress) {
    const fs::path source = job.sourceDir / item.relative;
    const fs::path relativeOutput = outputOf(item.relative, job.extension);
    const fs::path output = job.destinationDir / relativeOutput;
    progress.started(item.relative);
    std::string why;
    if (!makeFolders(job.destinationDir, relativeOutput.parent_path(), why))
        return progress.failed(source.string(), why);
    if (fs::is_symlink(fs::symlink_status(output)))
        return progress.failed(source.string(), linkRefused(output));
    if (!job.force && upToDate(job, source, output)) return progress.kept();
    const FileOutcome outcome = job.convert(source, output);
    if (outcome.ok)
        progress.converted();
    else
        progress.failed(source.string(), outcome.error);
}

}  // namespace

bool hasModelExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::array<const char*, 5> known = {".ogf", ".object", ".model", ".msh", ".ds2md"};
    return std::find(known.begin(), known.end(), extension) != known.end();
}

bool isFolderModel(const fs::path& file) {
    if (hasModelExtension(file)) return true;
    std::array<char, 8> head{};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(head.data(), head.size())) return false;
    const auto kind = detectModelType(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
    // The converter reads no 3DS file; an unknown OGF-like header (an empty model)
    // counts only under a model extension; DDS images are textures.
    return kind && *kind != modeltype::threeDs && *kind != modeltype::none && *kind != modeltype::dds;
}

bool isSameOrInside(const fs::path& inner, const fs::path& outer) {
    const fs::path a = normalAbsolute(inner), b = normalAbsolute(outer);
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty() && std::next(bi) == b.end()) break;  // a trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

int runFolderMode(const FolderJob& job) {
    Progress progress(stderr, ::isatty(STDERR_FILENO) == 1);
    for (const fs::path& output : [&] {
             std::vector<fs::path> all{job.destinationDir};
             all.insert(all.end(), job.moreOutputDirs.begin(), job.moreOutputDirs.end());
             return all;
         }()) {
        if (isSameOrInside(output, job.sourceDir) || isSameOrInside(job.sourceDir, output)) {
            std::fprintf(stderr,
                         "MORVANE: the output folder '%s' and the source folder '%s' overlap; nothing written.\n",
                         output.string().c_str(), job.sourceDir.string().c_str());
            return 1;
        }
    }
    std::error_code error;
    fs::create_directories(job.destinationDir, error);
    if (!fs::is_directory(job.destinationDir)) {
        std::fprintf(stderr, "MORVANE: cannot create the folder '%s': %s\n", job.destinationDir.string().c_str(),
                     error.message().c_str());
        return 1;
    }

    const StopSignals signals;
    std::vector<Item> items = walk(job, progress);
    dropClashes(items, job, progress);
    // The largest first, so that a huge model does not finish last alone.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.size != b.size ? a.size > b.size : a.relative < b.relative;
    });
    progress.setTotal(items.size());

    unsigned jobs = job.jobs != 0 ? job.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(items.size(), 1)));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; !stopRequested() && (i = next++) < items.size();) convertItem(job, items[i], progress);
    };
    std::vector<std::jthread> workers;
    for (unsigned w = 1; w < jobs; ++w) workers.emplace_back(work);
    work();
    workers.clear();  // joins

    const int signal = caughtSignal;
    progress.finish(signal != 0);
    if (signal != 0) return 128 + signal;
    return progress.counts().failed == 0 ? 0 : 1;
}
