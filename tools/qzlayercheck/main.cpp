// qzlayercheck ROOT: checks every include below ROOT against ROOT/layers.txt; lists each include that
// breaks the order and exits with 1 when there is one.
#include <cstdio>
#include <string>

#include "tools/qzLayerCheck.h"

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : ".";
    qzLayerOrder order;
    std::string error;
    if (!ReadLayerOrder(root + "/layers.txt", &order, &error)) {
        std::fprintf(stderr, "qzlayercheck: %s\n", error.c_str());
        return 2;
    }
    const auto violations = CheckLayers(root, order);
    for (const qzLayerViolation& v : violations) std::printf("%s\n", DescribeLayerViolation(v).c_str());
    if (!violations.empty()) {
        std::printf("qzlayercheck: %zu includes break the order of layers.txt\n", violations.size());
        return 1;
    }
    std::printf("qzlayercheck: every include follows layers.txt\n");
    return 0;
}
