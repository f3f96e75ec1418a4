/*
 * Checks that quoted includes point down the folder ranking. ReadLayerOrder turns the order file
 * into folders with ranks; CheckLayers then walks the tree, finds the folder of each source and of
 * the files it includes, and collects the violations, which DescribeLayerViolation puts into
 * words. Paths are compared as text relative to the top with '/' separators, so they are brought
 * to that form before FolderOf sees them.
 */
#include "tools/qzLayerCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The slash test stops a folder from matching a longer name: "tools" holds "tools/a.cpp" but not
// "toolset/a.cpp".
bool Holds(const std::string& folder, const std::string& file) {
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

bool IsSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".c" || ext == ".cpp";
}

// Looks at the first path part alone, so "build/x/a.h" is skipped and "engine/tests/a.h" is not.
// For a file directly at the top that part is its own name.
bool Skipped(const std::string& relative) {
    const std::string top = relative.substr(0, relative.find('/'));
    return top == "tests" || top == "build" || (!top.empty() && top[0] == '.');
}

// The quoted name of an #include line, or empty.
std::string QuotedInclude(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    // Blanks may stand before and after the '#', so "  #  include" is accepted too.
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"') return {};
    const size_t end = line.find('"', i + 1);
    return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

// The include as a path relative to the top, or empty when it names no file of the tree.
std::string Resolve(const fs::path& root, const std::string& fromFile, const std::string& name) {
    std::error_code ec;
    if (fs::is_regular_file(root / name, ec)) return fs::path(name).lexically_normal().generic_string();
    const fs::path beside = fs::path(fromFile).parent_path() / name;
    if (fs::is_regular_file(root / beside, ec)) {
        const std::string relative = beside.lexically_normal().generic_string();
        // Normalizing turns "tools/../engine/a.h" into "engine/a.h"; what still starts with ".."
        // leads out of the tree.
        if (relative.rfind("..", 0) != 0) return relative;
    }
    return {};
}

} // namespace

// The pointer goes into folders and is good until that vector changes. CheckLayers compares these
// pointers to tell whether two files share a folder, which works because ReadLayerOrder refuses a
// folder listed twice.
const qzLayerFolder* qzLayerOrder::FolderOf(const std::string& file) const {
    const qzLayerFolder* best = nullptr;
    for (const qzLayerFolder& folder : folders)
        if (Holds(folder.path, file) && (!best || folder.path.size() > best->path.size())) best = &folder;
    return best;
}

// Both pointers must be set. When a line is refused, order keeps the folders read before it.
bool ReadLayerOrder(const std::string& orderFile, qzLayerOrder* order, std::string* error) {
    std::ifstream in(orderFile);
    if (!in) {
        *error = "cannot read " + orderFile;
        return false;
    }
    order->folders.clear();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string rankWord;
        // Blank and comment-only lines still count in number, so messages give the real line of
        // the file.
        if (!(words >> rankWord)) continue;
        char* end = nullptr;
        const long rank = std::strtol(rankWord.c_str(), &end, 10);
        // The whole word must be a number: "2" passes, "2x" leaves end at the x and is refused, as
        // is "-1".
        if (*end != '\0' || rank < 0) {
            *error = orderFile + ":" + std::to_string(number) + ": a line starts with its rank";
            return false;
        }
        std::string folder;
        // Trailing slashes are dropped below because Holds expects the slash right after the
        // folder's text, and so that "tools/" and "tools" count as the same folder.
        while (words >> folder) {
            while (!folder.empty() && folder.back() == '/') folder.pop_back();
            for (const qzLayerFolder& known : order->folders)
                if (known.path == folder) {
                    *error = orderFile + ":" + std::to_string(number) + ": " + folder + " is listed twice";
                    return false;
                }
            order->folders.push_back({folder, int(rank)});
        }
    }
    return true;
}

std::string DescribeLayerViolation(const qzLayerViolation& v) {
    std::ostringstream out;
    out << v.file << ":" << v.line << ": ";
    // An empty fromFolder marks a file outside the listed folders; it has no include to report, so
    // the text ends here.
    if (v.fromFolder.empty()) {
        out << "lies in no folder of the order file";
        return out.str();
    }
    out << "includes " << v.included << " (";
    if (v.toFolder.empty())
        out << "in no folder of the order file";
    else
        out << "folder " << v.toFolder << ", rank " << v.toRank;
    out << ") from folder " << v.fromFolder << ", rank " << v.fromRank;
    return out.str();
}

std::vector<qzLayerViolation> CheckLayers(const std::string& rootName, const qzLayerOrder& order) {
    std::vector<qzLayerViolation> found;
    const fs::path root(rootName);
    std::vector<std::string> files;
    std::error_code ec;
    // increment(ec) sets ec anew before the condition reads it, so a failed query in the body does
    // not end the walk, while a failed step does, without throwing.
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative = fs::relative(it->path(), root, ec).generic_string();
        if (it->is_directory(ec)) {
            // A build folder may lie inside the tree (cmake -B b): what it generates is not ours to rank.
            if (Skipped(relative) || fs::exists(it->path() / "CMakeCache.txt", ec))
                it.disable_recursion_pending();
            continue;
        }
        // Skipped folders are never entered, so for files this test matters just for those
        // directly at the top, such as a hidden one.
        if (it->is_regular_file(ec) && IsSource(it->path()) && !Skipped(relative)) files.push_back(relative);
    }
    // Directory order is unspecified; sorting makes the report come out the same on each run.
    std::sort(files.begin(), files.end());

    for (const std::string& file : files) {
        const qzLayerFolder* from = order.FolderOf(file);
        if (!from) {
            // Without a rank of its own the file has nothing to compare with, so its includes are
            // not looked at.
            found.push_back({file, 0, {}, {}, {}, -1, -1});
            continue;
        }
        std::ifstream in(root / file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string name = QuotedInclude(line);
            if (name.empty()) continue;
            const std::string target = Resolve(root, file, name);
            if (target.empty()) continue;
            const qzLayerFolder* to = order.FolderOf(target);
            if (to == from) continue;
            // The rank must be strictly lower: a folder of rank 2 may include from rank 1, but not
            // from another folder of rank 2. A target in no listed folder fails this test too and
            // is reported with rank -1.
            if (to && to->rank < from->rank) continue;
            found.push_back({file, number, target, from->path, to ? to->path : std::string(), from->rank,
                             to ? to->rank : -1});
        }
    }
    return found;
}
