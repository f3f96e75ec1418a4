// The layer check: every quoted include of a source or header must name a file of its own folder or of
// a folder of a lower rank. The ranks come from the order file (layers.txt at the top of the tree):
// lines "<rank> <folder> <folder> ...", '#' starts a comment. A file's folder is the longest listed
// folder that holds it.
#pragma once

#include <string>
#include <vector>

struct qzLayerFolder {
    std::string path; // relative to the tree's top, with '/'
    int rank = 0;
};

struct qzLayerOrder {
    std::vector<qzLayerFolder> folders;
    // The folder that holds the file (path relative to the top), or none.
    const qzLayerFolder* FolderOf(const std::string& file) const;
};

// False, with the reason in error, when the file cannot be read or a line does not parse.
bool ReadLayerOrder(const std::string& orderFile, qzLayerOrder* order, std::string* error);

struct qzLayerViolation {
    std::string file; // relative to the top
    int line = 0;
    std::string included;             // the included file, relative to the top
    std::string fromFolder, toFolder; // empty when the file lies in no listed folder
    int fromRank = -1, toRank = -1;
};

// One line per violation: "file:line: includes X (folder F, rank R) from folder G, rank S".
std::string DescribeLayerViolation(const qzLayerViolation& violation);

// Checks every .h, .hpp, .c and .cpp below root, except those under the skipped top-level folders
// (tests, build and hidden ones) and any build folder (one holding a CMakeCache.txt). A file in no listed
// folder is a violation of its own (line 0). An include is resolved against the top of the tree, then against
// the including file's folder; one that names no file of the tree (a system or generated header) is not
// checked.
std::vector<qzLayerViolation> CheckLayers(const std::string& root, const qzLayerOrder& order);
