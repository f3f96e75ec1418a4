/*
 * Hosts the streamer and its loader. An active loader is polled before the children update, so
 * files finished since the last poll can be taken by the streamer's next walk. The streamer calls
 * back into BuildModelPath to turn a descriptor's name into a file path.
 */
#include "engine/object/qzModelStreamComponent.h"

#include <cstring>

qzModelStreamComponent::qzModelStreamComponent() : m_streamer(this) {}

qzModelStreamComponent::qzModelStreamComponent(bool threadedLoader)
    : m_streamer(this), m_loader(threadedLoader) {}

qzModelStreamComponent::~qzModelStreamComponent() {
    for (qzComponent* child : m_children) delete child;
    m_children.clear();
}

void qzModelStreamComponent::Update(float step) {
    if (m_loader.IsActive()) m_loader.Poll();
    for (qzComponent* child : m_children) child->Update(step);
}

bool qzModelStreamComponent::BuildModelPath(const char* name, char* out, size_t outSize) const {
    if (!out || outSize == 0) return false;
    out[0] = 0;
    if (!name) return false;
    std::string path = name;
    if (!strchr(name, ':')) path = m_pakName + ":" + path + ".qz3d";
    const size_t colon = path.find(':');
    const size_t dot = path.find('.', colon + 1);
    std::string result;
    // With pak "city_env", the name "rock" is first "city_env:rock.qz3d"; colon is 8, the four
    // characters before it match, and the result is "city:rock.qz3d". Testing colon >= 4 keeps the
    // subtraction from wrapping.
    if (colon >= 4 && path.compare(colon - 4, 4, "_env") == 0) {
        result = path.substr(0, colon - 4) + ":" +
                 path.substr(colon + 1, dot == std::string::npos ? std::string::npos : dot - colon - 1) +
                 ".qz3d";
    } else if (dot == std::string::npos) {
        result = path + ".qz3d";
    } else {
        result = path.substr(0, dot + 1) + "qz3d";
    }
    if (result.size() >= outSize) return false;
    memcpy(out, result.c_str(), result.size() + 1);
    return true;
}
